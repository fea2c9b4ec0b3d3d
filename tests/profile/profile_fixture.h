#pragma once
// A window with a navigator over the fake back-office and a user signed in from the stored
// token and record; screens are pushed as routes.

#include <QApplication>
#include <QDialog>
#include <QLabel>
#include <QTest>
#include <QVBoxLayout>
#include <functional>
#include <memory>

#include "auth/auth_fixture.h"
#include "core/ui/dialogs.h"
#include "core/ui/navigator.h"
#include "core/ui/snack_bar.h"
#include "providers/auth_provider.h"
#include "support/qt_print.h"
#include "support/screen_probe.h"

namespace profile_test {

using auth_test::j;
using auth_test::wait;

inline bool waitFor(const std::function<bool()> &predicate, int timeoutMs = 5000) {
    return QTest::qWaitFor(predicate, timeoutMs);
}

using test_support::waitForDialog;

class ScreenFixture : public auth_test::AuthFixture {
protected:
    void SetUp() override {
        AuthFixture::SetUp();
        server.on("GET", "shifts/dashboard", FakeReply::json(j(R"({"success": true, "data": {"active_shift": null}})")));
        server.on("GET", "sync/device-status", FakeReply::json(j(R"({"success": false})")));
        auth = std::make_unique<AuthProvider>();
        window = std::make_unique<QWidget>();
        window->resize(1000, 800);
        auto *layout = new QVBoxLayout(window.get());
        layout->setContentsMargins(0, 0, 0, 0);
        nav = new ui::Navigator(window.get());
        layout->addWidget(nav);
        nav->setRouteFactory([this](const QString &name, const Json &) -> QWidget * {
            if (factory && name == QLatin1String("/screen")) return factory();
            auto *page = new QLabel(name);
            page->setObjectName(name);
            return page;
        });
        nav->pushAndRemoveAll(QStringLiteral("/home"));
        window->show();
    }

    void TearDown() override {
        for (QWidget *w : QApplication::topLevelWidgets())
            if (w->isVisible() && w != window.get()) w->close();
        window.reset();
        QTest::qWait(20);
        auth.reset();
        AuthFixture::TearDown();
    }

    void signIn(const Json &user, const QString &token = QStringLiteral("token-123")) {
        secureStore.entries.insert(QStringLiteral("auth_token"), token);
        preferences.values.insert(QStringLiteral("user_data"), json::dump(user));
        wait(auth->restoreSession());
        server.clearRequests();
    }

    // Pushes the screen made by `make` over the home page.
    template <class T>
    T *open(std::function<QWidget *()> make) {
        factory = std::move(make);
        (void)nav->push(QStringLiteral("/screen"));
        QTest::qWait(20);  // laid out and shown
        return qobject_cast<T *>(nav->currentPage());
    }

    // The widget of that name that is shown (a screen drawn again leaves its old parts hidden
    // until they are deleted).
    template <class T>
    T *find(const QString &objectName) const {
        for (T *w : window->findChildren<T *>(objectName))
            if (w->isVisibleTo(window.get())) return w;
        return window->findChild<T *>(objectName);
    }

    QString snackText() const { return test_support::snackText(window.get()); }
    bool snackIs(ui::SnackKind kind) const { return test_support::snackIs(window.get(), kind); }

    std::unique_ptr<AuthProvider> auth;
    std::unique_ptr<QWidget> window;
    ui::Navigator *nav = nullptr;
    std::function<QWidget *()> factory;
};

} // namespace profile_test
