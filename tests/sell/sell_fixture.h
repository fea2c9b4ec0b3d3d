#pragma once
// Shared set-up of the selling tests: the fake back-office with the server client pointed at
// it, a connectivity double, the print dialog double, SyncService over a private database
// file, a signed-in AuthProvider (restored from a stored token and user, the shift from
// "shifts/dashboard") and a cart of the test's own.

#include <QApplication>
#include <QCoroTask>
#include <QDialog>
#include <QLabel>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QTest>
#include <QWidget>
#include <gtest/gtest.h>
#include <memory>

#include "core/ui/dialogs.h"
#include "core/ui/navigator.h"
#include "core/ui/snack_bar.h"
#include "providers/auth_provider.h"
#include "providers/cart_provider.h"
#include "services/print/print_assets.h"
#include "services/sync/sync_service.h"
#include "support/api_fixture.h"
#include "support/await_task.h"
#include "support/fake_connectivity.h"
#include "support/fake_print_dialog.h"
#include "support/qt_print.h"
#include "support/screen_probe.h"
#include "support/source_tree.h"

// Readable texts in failure messages.

namespace sell_test {

inline Json j(const char *text) { return Json::parse(text); }

inline FakeReply okData(const Json &data) {
    return FakeReply::json(Json{{"success", true}, {"status", "success"}, {"data", data}});
}

// A product record of the server.
inline Json product(qint64 id, const char *name, const char *code, double price, qint64 stock, qint64 categoryId = 1,
                    Json variants = Json::array()) {
    Json p = Json::object();
    p["product_id"] = id;
    p["product_name"] = name;
    p["product_code"] = code;
    p["purchase_price"] = price / 2;
    p["selling_price"] = price;
    p["stock"] = stock;
    p["min_stock"] = 1;
    p["product_image"] = nullptr;
    p["category_id"] = categoryId;
    p["category_name"] = "Kategori";
    if (!variants.empty()) p["variants"] = variants;
    return p;
}

// Text of the snack bar shown over w's window ("" when none).
using test_support::snackText;

inline bool waitFor(const std::function<bool()> &predicate, int timeoutMs = 5000) {
    return QTest::qWaitFor(predicate, timeoutMs);
}

inline QDialog *waitForDialog(const QString &objectName, int timeoutMs = 5000) {
    QDialog *found = nullptr;
    (void)QTest::qWaitFor([&] { return (found = ui::findOpenDialog(objectName)) != nullptr; }, timeoutMs);
    return found;
}

class SellFixture : public ::testing::Test {
protected:
    void SetUp() override {
        ASSERT_TRUE(env.install()) << "fake back-office did not start";
        print_assets::setFolder(test_support::sourceDir() + QStringLiteral("/assets"));
        env.services.connectivity = &connectivity;
        env.services.printing = &printDialog;
        ASSERT_TRUE(dir.isValid());
        SyncService::resetInstanceForTesting();
        SyncService::setDatabasePathForTesting(dir.filePath(QStringLiteral("local.db")));
        awaitTask(SyncService::init());
        auth = std::make_unique<AuthProvider>();
        installSessionRoutes();
    }

    // The shift the server reports ("shifts/dashboard"), and the device status; again after
    // a test clears the script.
    void installSessionRoutes() {
        server.on("GET", "shifts/dashboard", [this](const RecordedRequest &) {
            return okData(Json{{"active_shift", serverShift}, {"shift_history", Json::array()}});
        });
        server.on("GET", "sync/device-status", FakeReply::json(Json{{"success", false}}));
    }

    void TearDown() override {
        for (QWidget *w : QApplication::topLevelWidgets())
            if (w->isVisible()) w->close();
        window.reset();
        QTest::qWait(20);
        auth.reset();
        SyncService::resetInstanceForTesting();
        SyncService::setDatabasePathForTesting(QString());
        print_assets::setFolder(QString());
        env.uninstall();
    }

    // Signs a user in from the stored token and record, with the shift the server reports.
    void signIn(Json user, Json activeShift) {
        env.secureStore.entries.insert(QStringLiteral("auth_token"), QStringLiteral("token-123"));
        env.preferences.values.insert(QStringLiteral("user_data"), json::dump(user));
        serverShift = activeShift;
        awaitTask(auth->restoreSession());
    }

    void signInCashier(bool withShift = true) {
        signIn(j(R"({"user_id": 5, "id": 5, "branch_id": 1, "full_name": "Kasir Satu", "display_name": "Kasir Satu",
                     "username": "kasir1", "role": "kasir", "permissions": ["bump.terminal", "bump.shifts"]})"),
               withShift ? j(R"({"shift_id": 77, "shift_code": "SHF-77", "opening_cash": 100000})") : Json(nullptr));
    }

    // Fills the three local caches so the terminal passes its cache gate.
    void fillCaches(Json products = Json::array({product(900, "Cache", "C-900", 1000, 5)}),
                    std::vector<Json> customers = {j(R"({"id": 1, "name": "Ahmad", "owner_type": "santri",
                                                        "rfid_number": "RF1", "balance": 50000})")},
                    Json staff = j(R"([{"bump_user_id": 5, "username": "kasir1"}])")) {
        SyncService &sync = SyncService::instance();
        awaitTask(sync.storeProducts(products, true));
        awaitTask(sync.storeCustomers(customers));
        awaitTask(sync.storeStaff(staff));
    }

    void goOffline() { connectivity.kinds = QStringList{QStringLiteral("none")}; }

    // A window with a navigator whose routes build the selling pages.
    ui::Navigator *makeNavigator(const std::function<QWidget *(const QString &, const Json &)> &factory) {
        window = std::make_unique<QWidget>();
        window->resize(1280, 800);
        auto *layout = new QVBoxLayout(window.get());
        layout->setContentsMargins(0, 0, 0, 0);
        auto *nav = new ui::Navigator(window.get());
        nav->setRouteFactory(factory);
        layout->addWidget(nav);
        window->show();
        return nav;
    }

    ApiTestEnvironment env;
    FakeBackOffice &server = env.server;
    FakeConnectivity connectivity;
    FakePrintDialog printDialog;
    QTemporaryDir dir;
    std::unique_ptr<AuthProvider> auth;
    Json serverShift = nullptr;
    CartProvider cart;
    std::unique_ptr<QWidget> window;
};

} // namespace sell_test
