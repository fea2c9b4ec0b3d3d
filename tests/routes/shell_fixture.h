/*
 * Sets up a signed-in main window for a test and takes it down again in the order its parts depend
 * on each other. A test calls signIn first, which fills the stores and restores the session, and
 * then openShell, whose route factory passes raw pointers to the auth and dark-mode providers into
 * the pages it builds. Those providers are made in SetUp and must outlive the window. The
 * navigator belongs to the window, so the pointer to it is of use only while that window exists.
 */
#pragma once
// The signed-in shell in a window with a navigator: the fake back-office, a private local
// database, a connectivity double and a window-manager double, a user signed in from the
// stored token and record. "/home" builds the shell, "/notifications" the notification centre,
// "/login" a stand-in page.

#include <QApplication>
#include <QLabel>
#include <QTest>
#include <QVBoxLayout>
#include <memory>

#include "auth/auth_fixture.h"
#include "core/ui/dialogs.h"
#include "core/ui/navigator.h"
#include "core/ui/snack_bar.h"
#include "providers/auth_provider.h"
#include "providers/cart_provider.h"
#include "providers/dark_mode_provider.h"
#include "screens/notification/notification_screen.h"
#include "support/fake_window_manager.h"
#include "widgets/layout/main_layout.h"
#include "support/qt_print.h"
#include "support/screen_probe.h"

namespace shell_test {

using auth_test::j;

// Keeps the event loop running while it polls, so timers and replies can arrive; false means the
// predicate was still false after timeoutMs.
inline bool waitFor(const std::function<bool()> &predicate, int timeoutMs = 5000) {
    return QTest::qWaitFor(predicate, timeoutMs);
}

using test_support::waitForDialog;

// Every permission key of the page table.
inline Json allPermissions() {
    return j(R"(["bump.terminal", "bump.shifts", "bump_report.view", "bump_cashbook.view", "bump_expense.view",
                 "bump_income.view", "bump_product.view", "bump_stock.adjustment", "bump_stock.history",
                 "bump_stock.opname", "bump_promo.view", "bump_staff.view", "bump_purchase.view",
                 "bump_supplier.view", "bump_consignment.view", "bump_settings.update", "bump_category.view",
                 "bump_branch.view", "bump_settlement.view"])");
}

// The three id fields agree on 10, so code that reads any one of them finds the same user. A test
// for fewer rights can replace "permissions" in the returned copy.
inline Json adminUser() {
    Json u = j(R"({"user_id": 10, "bump_user_id": 10, "id": 10, "branch_id": 1, "full_name": "Admin Demo",
                   "username": "admin", "email": "admin@demo.test", "role": "Admin", "portal": "BUMP"})");
    u["permissions"] = allPermissions();
    return u;
}

class ShellFixture : public auth_test::AuthFixture {
protected:
    void SetUp() override {
        AuthFixture::SetUp();
        // The base SetUp runs first; after it, the window-manager service is pointed at this
        // fixture's own double.
        services.windowManager = &windowManager;
        // 60 * 60 * 1000 ms is one hour, far longer than a test runs. The setting is static, so
        // TearDown puts the default back for the tests that follow.
        MainLayout::setUpdateCheckDelayForTesting(60 * 60 * 1000);  // out of the way unless a test wants it
        server.on("GET", "shifts/dashboard", FakeReply::json(j(R"({"success": true, "data": {"active_shift": null}})")));
        server.on("GET", "sync/device-status", FakeReply::json(j(R"({"success": false})")));
        auth = std::make_unique<AuthProvider>();
        darkMode = std::make_unique<DarkModeProvider>();
    }

    void TearDown() override {
        // Closes what a test left open, such as a dialog. The main window is skipped because the
        // reset below destroys it.
        for (QWidget *w : QApplication::topLevelWidgets())
            if (w->isVisible() && w != window.get()) w->close();
        // The window goes before the providers, since its pages hold raw pointers to them; the
        // short wait lets pending events run while both providers still exist.
        window.reset();
        QTest::qWait(20);
        darkMode.reset();
        auth.reset();
        MainLayout::setUpdateCheckDelayForTesting(std::nullopt);
        AuthFixture::TearDown();
    }

    // Signs `user` in from the stored token and record.
    void signIn(const Json &user, const QString &token = QStringLiteral("token-123")) {
        // Both stores must be filled before restoreSession, which reads the session from them.
        secureStore.entries.insert(QStringLiteral("auth_token"), token);
        preferences.values.insert(QStringLiteral("user_data"), json::dump(user));
        auth_test::wait(auth->restoreSession());
    }

    // Opens the shell in a window of this size.
    MainLayout *openShell(int width, int height = 800) {
        // A second call destroys the earlier window with its navigator and pages, so pointers
        // taken from it are no longer valid.
        window = std::make_unique<QWidget>();
        window->resize(width, height);
        auto *layout = new QVBoxLayout(window.get());
        layout->setContentsMargins(0, 0, 0, 0);
        nav = new ui::Navigator(window.get());
        layout->addWidget(nav);
        nav->setRouteFactory([this](const QString &name, const Json &) -> QWidget * {
            if (name == QLatin1String("/home")) return new MainLayout(auth.get(), &CartProvider::instance(), darkMode.get());
            if (name == QLatin1String("/notifications")) return new NotificationScreen(auth.get());
            auto *page = new QLabel(name);
            page->setObjectName(QStringLiteral("stand-in ") + name);
            return page;
        });
        nav->pushAndRemoveAll(QStringLiteral("/home"));
        window->show();
        (void)QTest::qWaitForWindowExposed(window.get());
        QTest::qWait(10);  // the first frame's work
        return shell();
    }

    // Null before openShell, and also once the navigator shows another page, so a test can tell
    // that the shell was left.
    MainLayout *shell() const { return nav ? qobject_cast<MainLayout *>(nav->currentPage()) : nullptr; }

    // Searches the whole tree under the window, pages included; null when no window is open or
    // nothing of that type and name is there.
    template <class T>
    T *find(const QString &objectName) const {
        return window ? window->findChild<T *>(objectName) : nullptr;
    }

    QString snackText() const { return test_support::snackText(window.get()); }

    FakeWindowManager windowManager;
    std::unique_ptr<AuthProvider> auth;
    std::unique_ptr<DarkModeProvider> darkMode;
    std::unique_ptr<QWidget> window;
    ui::Navigator *nav = nullptr;
};

} // namespace shell_test
