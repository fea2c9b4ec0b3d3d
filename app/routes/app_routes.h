#pragma once
// The route table: every page of the application is built here from its name and arguments.

#include <QString>
#include <QStringList>
#include <QWidget>

#include "core/json.h"
#include "routes/app_state.h"

struct MfaArguments {
    Json user = Json::object();
    QStringList methods;
};

class AppRoutes {
public:
    explicit AppRoutes(AppState state) : m_state(state) {}

    // Builds the page for `name`; unknown names give the "Halaman tidak ditemukan" page.
    QWidget *onGenerateRoute(const QString &name, const Json &arguments) const;

    // Argument conversion of "/mfa": "user" when it is a map (else an empty map), "methods"
    // as the text form of each element when it is a list (else empty).
    static MfaArguments mfaArguments(const Json &arguments);
    // Argument conversion of "/product-detail": "productId" read as a whole number, else 0.
    static qint64 productIdArgument(const Json &arguments);

    // One factory per page.
    static QWidget *buildSplash(const AppState &state);
    static QWidget *buildLogin(const AppState &state);
    static QWidget *buildMfa(const AppState &state, const MfaArguments &arguments);
    static QWidget *buildMainLayout(const AppState &state);
    // The notification centre, opened over the shell from the top bar's bell.
    static QWidget *buildNotifications(const AppState &state);
    // The profile opened over another page, with a back control (page 16 has none).
    static QWidget *buildProfile(const AppState &state);
    // The connection test, opened over the shell from the settings page.
    static QWidget *buildDiagnostic();
    static QWidget *buildCheckout(const AppState &state);
    static QWidget *buildProductList(const AppState &state);
    static QWidget *buildProductDetail(const AppState &state, qint64 productId);
    static QWidget *buildNotFound();

private:
    AppState m_state;
};
