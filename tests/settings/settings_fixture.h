#pragma once
// The settings page in a window with a navigator, over the fake back-office, a private local
// database, the connectivity double and the printer link doubles; a user signed in from the
// stored token and record. "/diagnostic" and "/profile" are built as the route table builds them.

#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QTest>

#include "profile/profile_fixture.h"
#include "providers/dark_mode_provider.h"
#include "routes/app_routes.h"
#include "screens/settings/settings_screen.h"
#include "screens/settings/settings_widgets.h"
#include "services/print/bluetooth_print_service.h"
#include "services/print/usb_print_service.h"
#include "support/fake_bluetooth_link.h"
#include "support/fake_usb_serial.h"

namespace settings_test {

using auth_test::j;
using auth_test::wait;
using profile_test::waitFor;
using profile_test::waitForDialog;

// {"success": true, "data": data}
inline FakeReply okData(const Json &data) { return FakeReply::json(Json{{"success", true}, {"data", data}}); }

inline Json cashier() {
    return j(R"({"user_id": 1, "bump_user_id": 1, "id": 1, "branch_id": 1, "full_name": "Siti Aminah",
                 "username": "kasir1", "role": "Kasir", "portal": "BUMP"})");
}

inline Json admin() {
    return j(R"({"user_id": 10, "bump_user_id": 10, "id": 10, "branch_id": "3", "full_name": "Admin Demo",
                 "username": "admin", "role": "Admin", "portal": "BUMP"})");
}

// A cash sale as the checkout queues it.
inline Json sale(double total = 15000, const char *customer = "Budi") {
    Json s = j(R"({"items": [{"product_id": 7, "qty": 1}, {"product_id": 8, "qty": 2}], "payment_method": "cash",
                   "payment_method_id": 1, "customer_id": null})");
    s["customer_name"] = customer;
    s["total_amount"] = total;
    return s;
}

class SettingsFixture : public profile_test::ScreenFixture {
protected:
    void SetUp() override {
        ScreenFixture::SetUp();
        services.bluetooth = &bt;
        services.usbSerial = &usb;
        server.on("GET", "sync/status",
                  okData(j(R"({"pending_count": 0, "conflict_count": 0, "failed_count": 0, "last_sync_at": null})")));
        darkMode = std::make_unique<DarkModeProvider>();
        nav->setRouteFactory([this](const QString &name, const Json &) -> QWidget * {
            if (factory && name == QLatin1String("/screen")) return factory();
            if (name == QLatin1String("/diagnostic")) return AppRoutes::buildDiagnostic();
            if (name == QLatin1String("/profile")) {
                AppState state;
                state.auth = auth.get();
                return AppRoutes::buildProfile(state);
            }
            auto *page = new QLabel(name);
            page->setObjectName(name);
            return page;
        });
    }

    void TearDown() override {
        nav->pushAndRemoveAll(QStringLiteral("/home"));
        QTest::qWait(20);
        wait(sync().waitUntilSyncIdle());
        wait(UsbPrintService::instance().disconnect());
        (void)wait(BluetoothPrintService::instance().disconnect());
        darkMode.reset();
        ScreenFixture::TearDown();
    }

    // Opens the settings page and waits for its first status load.
    SettingsScreen *openSettings() {
        const int loads = int(server.requestsTo(QStringLiteral("sync/status")).size());
        SettingsScreen *screen = open<SettingsScreen>([this] { return new SettingsScreen(auth.get(), darkMode.get()); });
        EXPECT_TRUE(waitFor([&] { return server.requestsTo(QStringLiteral("sync/status")).size() > loads; }));
        EXPECT_TRUE(waitFor([&] { return !screen->syncStatus().empty(); }));
        return screen;
    }

    QString queue(const Json &s = sale()) { return json::textOf(wait(sync().saveOfflineTransaction(s)), "uuid"); }

    // The push reply giving each of `uuids` the verdict `status` (with `reason`).
    static FakeReply verdicts(const QStringList &uuids, const char *status, const char *reason = "Stok tidak cukup") {
        Json details = Json::array();
        for (const QString &id : uuids)
            details.push_back(Json{{"transaction_uuid", id.toStdString()}, {"sync_status", status}, {"conflict_reason", reason}});
        return FakeReply::json(Json{{"success", true}, {"data", Json{{"details", details}}}});
    }

    // Pushes the outbox once, the server giving each of `uuids` the verdict `status`.
    void pushAs(const QStringList &uuids, const char *status, const char *reason = "Stok tidak cukup") {
        server.enqueue("POST", "sync/push", verdicts(uuids, status, reason));
        (void)wait(sync().syncTransactions());
    }

    QString text(const QString &objectName) const {
        auto *label = find<QLabel>(objectName);
        return label ? label->text() : QStringLiteral("<missing %1>").arg(objectName);
    }

    void tap(const QString &objectName) {
        QWidget *w = find<QWidget>(objectName);
        ASSERT_NE(w, nullptr) << objectName.toStdString();
        QTest::mouseClick(w, Qt::LeftButton, {}, w->rect().center());
    }

    int requestsTo(const QString &path) const { return int(server.requestsTo(path).size()); }

    FakeBluetoothLink bt;
    FakeUsbSerial usb;
    std::unique_ptr<DarkModeProvider> darkMode;
};

} // namespace settings_test
