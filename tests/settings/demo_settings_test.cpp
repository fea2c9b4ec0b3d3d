// The demo back-office's settings data as the real page sees it: provisioning a cashier brings
// that cashier's new offline PIN (a 4-digit card PIN) to the device, and the conflict setting
// fills the dialog.

#include "settings_fixture.h"

#include "support/demo_world.h"

// The three installers are declared by hand, so a changed parameter list in a definition shows up
// when linking, not when compiling.
void installDemoAuth(FakeBackOffice &server, const DemoWorld &world);
void installDemoSync(FakeBackOffice &server, const DemoWorld &world);
void installDemoSettings(FakeBackOffice &server, const DemoWorld &world);

using namespace settings_test;

namespace {

// Adds to the settings fixture a back office that answers from one demo world. A test calls
// installDemo() before it opens the settings page, because sign-in and sync go to the scripted
// server.
class DemoSettingsTest : public SettingsFixture {
protected:
    // The script is cleared first so that no reply set up earlier can answer in place of the
    // demo's handlers. The sign-in comes last because the demo has to answer it.
    void installDemo() {
        server.clearScript();
        installDemoAuth(server, world);
        installDemoSync(server, world);
        installDemoSettings(server, world);
        ASSERT_EQ(json::textOf(wait(auth->login(QStringLiteral("kasir1"), QStringLiteral("kasir123"))), "status"), "success");
    }
    DemoWorld world = demo::makeWorld();
};

} // namespace

TEST_F(DemoSettingsTest, ProvisioningACashierEnablesTheOfflineCardSignInWithTheNewPin) {
    installDemo();
    openSettings();
    tap("provisionRow");
    QDialog *dialog = waitForDialog("provisionDialog");
    ASSERT_NE(dialog, nullptr);
    // Both fields get the same PIN, since the second one repeats the first.
    dialog->findChild<QLineEdit *>("provisionPinField")->setText(QStringLiteral("2468"));
    dialog->findChild<QLineEdit *>("provisionPinAgainField")->setText(QStringLiteral("2468"));
    QTest::mouseClick(dialog->findChild<QPushButton *>("provisionSubmitButton"), Qt::LeftButton);
    ASSERT_TRUE(waitFor([&] { return snackText() == "Perangkat siap offline"; }, 15000)) << snackText().toStdString();
    // The snackbar alone does not show that today's shift has reached the device, so it is waited
    // for separately before the offline sign-ins.
    ASSERT_TRUE(waitFor([&] { return sync().hasOnlineShiftToday(); }, 15000));

    const Json withNewPin = wait(auth->loginRfidOffline(QStringLiteral("RFID-KASIR-0001"), QStringLiteral("2468")));
    EXPECT_EQ(json::textOf(withNewPin, "status"), "success") << withNewPin.dump();
    // Same card as above with only the PIN changed, so the refusal can come only from the PIN. The
    // message is compared so that another kind of failure does not pass.
    const Json withOldPin = wait(auth->loginRfidOffline(QStringLiteral("RFID-KASIR-0001"), QStringLiteral("123456")));
    EXPECT_EQ(json::textOf(withOldPin, "message"), AuthProvider::kOfflineLoginRefused);
}

TEST_F(DemoSettingsTest, TheConflictSettingAnswersQueuedSalesWithAReason) {
    // The variable is set only around installDemo(), so the demo has to read it while installing.
    // Should the sign-in assertion in there fail, it leaves only that helper, and the unset still
    // runs, keeping the setting out of later tests in this process.
    qputenv("BREVOLAN_DEMO_PUSH_CONFLICT", "1");
    installDemo();
    qunsetenv("BREVOLAN_DEMO_PUSH_CONFLICT");
    const QString a = queue(sale(7000, "Budi"));
    openSettings();
    tap("uploadRow");
    ASSERT_TRUE(waitFor([&] { return !snackText().isEmpty(); }));
    // One sale was queued and it met a conflict, which gives 0, 1 and 0.
    EXPECT_EQ(snackText(), "Sinkronisasi transaksi: 0 berhasil, 1 konflik, 0 gagal.");
    EXPECT_TRUE(waitFor([&] { return text("syncConflictsValue") == "1"; }));

    tap("conflictReviewButton");
    QDialog *dialog = waitForDialog("conflictDialog");
    ASSERT_NE(dialog, nullptr);
    auto *reason = dialog->findChild<QLabel *>("conflictReason");
    ASSERT_NE(reason, nullptr);
    EXPECT_TRUE(reason->text().startsWith(QLatin1String("Alasan: Stok di server"))) << reason->text().toStdString();
    // Without this the upload's text would still be showing, and the wait after the confirmation
    // would end at once on the wrong message.
    ui::hideSnackBar(window.get());
    QTest::mouseClick(dialog->findChild<QPushButton *>("conflictForceButton"), Qt::LeftButton);
    QDialog *confirm = waitForDialog("confirmDialog");
    ASSERT_NE(confirm, nullptr);
    QTest::mouseClick(confirm->findChild<QPushButton *>("dialogOk"), Qt::LeftButton);
    ASSERT_TRUE(waitFor([&] { return !snackText().isEmpty(); }));
    EXPECT_EQ(snackText(), "Transaksi berhasil diproses paksa oleh server");
    EXPECT_EQ(sync().conflictCount(), 0);
    EXPECT_TRUE(sync().getConflictTransactions().empty());
    EXPECT_EQ(server.requestsTo(QStringLiteral("sync/resolve-conflict")).last().formValue("transaction_uuid"),
              std::optional<QString>(a));
    dialog->reject();
}
