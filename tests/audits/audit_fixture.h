#pragma once
// What the audit and returns tests share: the fake back-office, a signed-in sign-in state, a
// navigator standing for the shell, and small waits and readers.

#include <QApplication>
#include <QLabel>
#include <QTest>
#include <memory>

#include "core/ui/navigator.h"
#include "core/ui/snack_bar.h"
#include "providers/auth_provider.h"
#include "support/api_fixture.h"
#include "support/screen_probe.h"

namespace audit_test {

inline Json ok(Json data) { return Json{{"success", true}, {"status", "success"}, {"data", std::move(data)}}; }

inline const Json kAdmin{{"user_id", 10},
                         {"id", 99},
                         {"display_name", "Admin Demo"},
                         {"permissions", Json::array({"bump_report.view"})}};

// Friday 7 March 2025, afternoon.
inline QDateTime friday() { return QDateTime(QDate(2025, 3, 7), QTime(15, 30)); }

inline bool waitFor(const std::function<bool()> &condition, int ms = 5000) { return QTest::qWaitFor(condition, ms); }

class AuditFixture : public ApiFixture {
protected:
    void signIn(const Json &user) { awaitTask(auth.updateUser(user)); }

    // A navigator standing for the window: "/home" is a page the test fills in.
    ui::Navigator &shell(std::function<QWidget *()> home = {}) {
        nav = std::make_unique<ui::Navigator>();
        nav->setRouteFactory([home](const QString &, const Json &) -> QWidget * {
            if (home) return home();
            auto *w = new QWidget;
            w->setObjectName(QStringLiteral("home"));
            return w;
        });
        nav->pushAndRemoveAll(QStringLiteral("/home"));
        nav->resize(1200, 860);
        nav->show();
        return *nav;
    }

    // The text of the snack bar over the navigator's window; empty when none.
    QString snackText() const { return test_support::snackText(nav.get()); }
    void clearSnack() {
        if (nav) ui::hideSnackBar(nav.get());
    }

    AuthProvider auth;
    std::unique_ptr<ui::Navigator> nav;
};

} // namespace audit_test
