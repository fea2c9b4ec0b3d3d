// The printer card on the link doubles, the receipt preview, the update check, dark mode and
// the account card.

#include <QCheckBox>
#include <QDir>
#include <QFileInfo>
#include <QTemporaryDir>
#include <QToolButton>

#include "settings_fixture.h"

#include "core/constants/app_constants.h"
#include "core/ui/bottom_sheet.h"
#include "core/ui/pill.h"
#include "services/print/print_service.h"
#include "services/update_service.h"
#include "widgets/common/update_dialog.h"

using namespace settings_test;

namespace {

// Stands in for the viewer that PrintService hands a finished receipt to. It keeps each path it is
// given and returns the preset answer, so a test decides whether opening succeeds and can then
// read the written file itself.
class RecordingViewer : public FileViewer {
public:
    bool answer = true;
    QStringList opened;
    bool open(const QString &filePath) override {
        opened << filePath;
        return answer;
    }
};

// Drives the page as a user does: helpers find widgets by object name on each call and hold no
// pointers, because pickers come and go and one test opens the page twice. Both printer doubles
// live in the fixture, so a flag set on them stays in force until the test changes it.
class DevicesTest : public SettingsFixture {
protected:
    // The base set-up comes first: it hands the link doubles to the services and installs the
    // routes before anyone signs in.
    void SetUp() override {
        SettingsFixture::SetUp();
        signIn(cashier());
    }

    // The entries of the open picker sheet, as "title | subtitle".
    QStringList sheetEntries(const QString &sheetName) const {
        // With no sheet open the list is empty, so a comparison fails with a readable difference
        // and not a crash.
        QStringList out;
        auto *content = find<QWidget>(sheetName);
        if (!content) return out;
        for (auto *row : content->findChildren<settings_ui::ActionRow *>("printerPickerEntry"))
            out << row->titleLabel()->text() + " | " + row->subtitleLabel()->text();
        return out;
    }
    // The index counts from zero in the order sheetEntries() gives, since both run the same
    // search. An ASSERT here leaves only this helper; the caller goes on and fails at its next
    // wait.
    void pickEntry(const QString &sheetName, int index) {
        auto *content = find<QWidget>(sheetName);
        ASSERT_NE(content, nullptr);
        const auto rows = content->findChildren<settings_ui::ActionRow *>("printerPickerEntry");
        ASSERT_LT(index, rows.size());
        QTest::mouseClick(rows[index], Qt::LeftButton, {}, rows[index]->rect().center());
    }
    // Closes with no result, which is how the sheet reports that nothing was picked. The lookup
    // uses the sheet's own name, not the name of the picker inside it.
    void dismissSheet() {
        auto *sheet = find<ui::BottomSheet>("bottomSheet");
        ASSERT_NE(sheet, nullptr);
        sheet->closeWith(nullptr);
    }
    QPushButton *button(const QString &name) const { return find<QPushButton>(name); }
    // Tests whether the widget would show inside the window, so it doesn't depend on the window
    // itself being on screen. A widget that doesn't exist counts as not shown, so a false result
    // covers both cases.
    bool shown(const QString &name) const {
        QWidget *w = find<QWidget>(name);
        return w && w->isVisibleTo(window.get());
    }
    // Returns at the first text of any kind. A message left from an earlier step would end the
    // wait at once, so callers hide the snack bar before the action. On timeout it records a
    // failure and returns an empty string.
    QString awaitSnack() {
        EXPECT_TRUE(waitFor([&] { return !snackText().isEmpty(); }));
        return snackText();
    }
};

} // namespace

// One long session on a single page: each stage starts from the state the last one left, so the
// order of the blocks matters.
TEST_F(DevicesTest, BluetoothFlows) {
    SettingsScreen *screen = openSettings();
    EXPECT_EQ(find<ui::Pill>("bluetoothPrinterBadge")->text(), "Terputus");
    EXPECT_EQ(text("bluetoothPrinterStatus"), "Belum ada printer yang terhubung");
    EXPECT_FALSE(shown("bluetoothPrinterTestButton"));

    struct Case {
        const char *name;
        std::function<void()> arrange;
        const char *shown;
        ui::SnackKind kind;
    };
    // Rows run in order and their changes add up. The first switches Bluetooth off, the second
    // switches it on again with no device listed yet, and the third keeps it on but makes reading
    // the list fail.
    const std::vector<Case> refusals = {
        {"off", [&] { bt.enabled = false; }, "Bluetooth tidak aktif. Aktifkan Bluetooth terlebih dahulu.", ui::SnackKind::Error},
        {"nothing paired", [&] { bt.enabled = true; },
         "Tidak ada perangkat Bluetooth yang terpasangkan. Pasangkan printer di pengaturan Bluetooth HP terlebih dahulu.",
         ui::SnackKind::Warning},
        {"link error", [&] { bt.pairedFails = true; }, "Terjadi kesalahan: org.bluez.Error.NotReady", ui::SnackKind::Error},
    };
    for (const Case &c : refusals) {
        c.arrange();
        ui::hideSnackBar(window.get());
        tap("bluetoothPrinterConnectButton");
        EXPECT_EQ(awaitSnack(), QString::fromUtf8(c.shown)) << c.name;
        EXPECT_TRUE(snackIs(c.kind)) << c.name;
        // After a refusal the page must be idle with its button enabled, or the next row's tap
        // would do nothing.
        EXPECT_FALSE(screen->isBtScanning()) << c.name;
        EXPECT_TRUE(button("bluetoothPrinterConnectButton")->isEnabled()) << c.name;
        EXPECT_EQ(find<ui::BottomSheet>("bottomSheet"), nullptr) << c.name;
    }

    bt.pairedFails = false;
    // The second device has no name, to exercise the fallback text; only the first is set to
    // refuse a connection.
    bt.paired = {{QStringLiteral("RPP02N"), QStringLiteral("AA:BB:CC:00:11:22")}, {QString(), QStringLiteral("AA:BB:CC:00:11:33")}};
    bt.refusedAddresses = {QStringLiteral("AA:BB:CC:00:11:22")};

    // Dismissing the sheet connects nothing; a refused device says so.
    tap("bluetoothPrinterConnectButton");
    ASSERT_TRUE(waitFor([&] { return shown("bluetoothPicker"); }));
    EXPECT_EQ(text("bluetoothPickerTitle"), "Pilih Printer");
    // The picker shows a missing name as an empty title, so the joined entry begins with the
    // separator: "" + " | " + address.
    EXPECT_EQ(sheetEntries("bluetoothPicker"), (QStringList{"RPP02N | AA:BB:CC:00:11:22", " | AA:BB:CC:00:11:33"}));
    ui::hideSnackBar(window.get());
    dismissSheet();
    // The absence of a connection can't be waited for, so the event loop gets a short fixed time
    // in which a wrong one would show up.
    QTest::qWait(30);
    EXPECT_TRUE(bt.connectCalls.isEmpty());
    EXPECT_TRUE(snackText().isEmpty());

    tap("bluetoothPrinterConnectButton");
    ASSERT_TRUE(waitFor([&] { return shown("bluetoothPicker"); }));
    pickEntry("bluetoothPicker", 0);
    EXPECT_EQ(awaitSnack(), "Gagal terhubung ke RPP02N");
    EXPECT_TRUE(snackIs(ui::SnackKind::Error));
    EXPECT_EQ(find<ui::Pill>("bluetoothPrinterBadge")->text(), "Terputus");

    // A device without a name connects and shows as "Printer"; it prints the test page.
    tap("bluetoothPrinterConnectButton");
    ASSERT_TRUE(waitFor([&] { return shown("bluetoothPicker"); }));
    // The refusal from the previous attempt may still be on screen, and awaitSnack() would return
    // it in place of the new result.
    ui::hideSnackBar(window.get());
    pickEntry("bluetoothPicker", 1);
    // The message uses the device's raw name, here empty, so it ends after "ke "; the status row
    // below puts "Printer" in its place.
    EXPECT_EQ(awaitSnack(), "Terhubung ke ");
    EXPECT_TRUE(snackIs(ui::SnackKind::Success));
    EXPECT_EQ(find<ui::Pill>("bluetoothPrinterBadge")->text(), "Aktif");
    EXPECT_EQ(text("bluetoothPrinterStatus"), "Terhubung: Printer");
    EXPECT_TRUE(shown("bluetoothPrinterDisconnectButton"));
    ui::hideSnackBar(window.get());
    tap("bluetoothPrinterTestButton");
    EXPECT_EQ(awaitSnack(), "Struk demo berhasil dicetak!");
    // ASSERT and not EXPECT, because front() on an empty list is undefined.
    ASSERT_EQ(bt.writes.size(), 1u);
    EXPECT_TRUE(bt.writes.front().contains("Uji Cetak Printer"));

    // A failed print is not a lost connection: the message reports it, but the badge must stay
    // "Aktif".
    bt.writeResult = false;
    ui::hideSnackBar(window.get());
    tap("bluetoothPrinterTestButton");
    EXPECT_EQ(awaitSnack(), "Gagal mencetak. Periksa koneksi printer.");
    EXPECT_EQ(find<ui::Pill>("bluetoothPrinterBadge")->text(), "Aktif");

    ui::hideSnackBar(window.get());
    tap("bluetoothPrinterDisconnectButton");
    EXPECT_EQ(awaitSnack(), "Printer Bluetooth terputus");
    EXPECT_EQ(find<ui::Pill>("bluetoothPrinterBadge")->text(), "Terputus");
    // Asks the service directly, so a page that merely looks disconnected would not pass.
    EXPECT_FALSE(BluetoothPrintService::instance().connectedDevice());
}

TEST_F(DevicesTest, UsbFlowsAndTheConnectionOutlivesThePage) {
    SettingsScreen *screen = openSettings();
    struct Case {
        const char *name;
        std::function<void()> arrange;
        const char *shown; // empty: no message at all
    };
    // These rows add up as well. The second has a device but an unreadable list and must read the
    // same as no device. The third leaves that failure on and adds a failed initialisation, which
    // must end the attempt without any message.
    const std::vector<Case> empties = {
        {"no device", [] {}, "Tidak ada perangkat USB terdeteksi. Colokkan printer USB dan coba lagi."},
        {"unreadable list", [&] { usb.listFails = true; usb.devices = {{"3", 0x4B8, 0xE15, 1}}; },
         "Tidak ada perangkat USB terdeteksi. Colokkan printer USB dan coba lagi."},
        {"no USB access", [&] { usb.initFails = true; }, ""},
    };
    for (const Case &c : empties) {
        c.arrange();
        ui::hideSnackBar(window.get());
        tap("usbPrinterConnectButton");
        // A fixed wait replaces awaitSnack() here, because the last row expects silence and would
        // otherwise run into the timeout.
        QTest::qWait(50);
        EXPECT_EQ(snackText(), QString::fromUtf8(c.shown)) << c.name;
        // An empty expected text means no snack bar, so there is no kind to check.
        if (*c.shown) EXPECT_TRUE(snackIs(ui::SnackKind::Warning)) << c.name;
        EXPECT_EQ(find<ui::BottomSheet>("bottomSheet"), nullptr) << c.name;
    }
    usb.initFails = false;
    usb.listFails = false;
    // Ids are plain numbers and the picker formats them: 1208 is 0x4B8 and 3605 is 0xE15, shown in
    // capitals without padding.
    usb.devices = {{"3", 1208, 3605, 1}, {"7", 0x1a86, 0x7523, 1}};

    // Every device is listed with its hexadecimal ids; a device that will not open is refused.
    usb.openResult = false;
    tap("usbPrinterConnectButton");
    ASSERT_TRUE(waitFor([&] { return shown("usbPicker"); }));
    EXPECT_EQ(text("usbPickerTitle"), "Pilih Printer USB");
    EXPECT_EQ(sheetEntries("usbPicker"), (QStringList{"3 | VID: 4B8 PID: E15", "7 | VID: 1A86 PID: 7523"}));
    pickEntry("usbPicker", 0);
    // Waits for the exact text, since a progress message comes up before the result and
    // awaitSnack() would settle for it.
    EXPECT_TRUE(waitFor([&] { return snackText() == "Gagal terhubung ke printer USB"; }));
    EXPECT_TRUE(snackIs(ui::SnackKind::Error));
    EXPECT_EQ(find<ui::Pill>("usbPrinterBadge")->text(), "Terputus");

    // Connecting: "Hubungkan" waits, then the row names the device.
    usb.openResult = true;
    // The slow open holds the page in its connecting state long enough for the checks that follow.
    usb.openDelayMs = 300;
    tap("usbPrinterConnectButton");
    ASSERT_TRUE(waitFor([&] { return shown("usbPicker"); }));
    pickEntry("usbPicker", 1);
    ASSERT_TRUE(waitFor([&] { return screen->isUsbConnecting(); }));
    EXPECT_EQ(snackText(), "Menghubungkan ke printer USB...");
    EXPECT_FALSE(button("usbPrinterConnectButton")->isEnabled());
    EXPECT_TRUE(shown("usbPrinterConnectSpinner"));
    // A tap while connecting must be ignored. The count below proves it: one open for the refused
    // device and one for this, where a tap that got through would make three.
    tap("usbPrinterConnectButton");
    ASSERT_TRUE(waitFor([&] { return snackText() == "Terhubung ke USB Printer (7)"; }));
    EXPECT_TRUE(snackIs(ui::SnackKind::Success));
    EXPECT_EQ(usb.log->opens, 2);
    EXPECT_EQ(text("usbPrinterStatus"), "Terhubung: USB Printer (7)");
    EXPECT_EQ(find<ui::Pill>("usbPrinterBadge")->text(), "Aktif");

    usb.writeFails = true;
    ui::hideSnackBar(window.get());
    tap("usbPrinterTestButton");
    EXPECT_EQ(awaitSnack(), "Gagal mencetak. Periksa koneksi printer USB.");
    usb.writeFails = false;
    ui::hideSnackBar(window.get());
    tap("usbPrinterTestButton");
    EXPECT_EQ(awaitSnack(), "Struk demo USB berhasil dicetak!");
    // Takes the newest write, so it doesn't matter whether the failed attempt before it left one
    // in the log.
    EXPECT_TRUE(usb.log->writes.back().contains("Uji Cetak USB"));

    // Leaving the page keeps the printer; a new page shows it connected.
    nav->pop();
    QTest::qWait(20);
    EXPECT_TRUE(UsbPrintService::instance().connected());
    openSettings();
    EXPECT_EQ(text("usbPrinterStatus"), "Terhubung: USB Printer (7)");
    ui::hideSnackBar(window.get());
    tap("usbPrinterDisconnectButton");
    EXPECT_EQ(awaitSnack(), "Printer USB terputus");
    EXPECT_FALSE(UsbPrintService::instance().connected());
    EXPECT_EQ(text("usbPrinterStatus"), "Belum ada printer yang terhubung");
}

// Swaps in a private folder and the recording viewer before the page is used, then checks the
// success and the failure message of the same row.
TEST_F(DevicesTest, ReceiptPreview) {
    QTemporaryDir folder;
    ASSERT_TRUE(folder.isValid());
    // Shared with PrintService, so the test can still read the recorded paths and change the
    // answer between taps.
    auto viewer = std::make_shared<RecordingViewer>();
    PrintService::setPreviewFolder(folder.path());
    PrintService::setFileViewer(viewer);
    openSettings();

    tap("receiptPreviewRow");
    EXPECT_EQ(awaitSnack(), "PDF struk demo dibuka di viewer");
    EXPECT_TRUE(snackIs(ui::SnackKind::Success));
    ASSERT_EQ(viewer->opened.size(), 1);
    EXPECT_EQ(QFileInfo(viewer->opened.first()).fileName(), "brevolan_struk_DEMO_001.pdf");
    QFile pdf(viewer->opened.first());
    ASSERT_TRUE(pdf.open(QIODevice::ReadOnly));
    // The viewer double opens nothing, so reading the header is what shows that a PDF was really
    // written at the path it was given.
    EXPECT_TRUE(pdf.read(5).startsWith("%PDF"));

    viewer->answer = false;
    ui::hideSnackBar(window.get());
    tap("receiptPreviewRow");
    EXPECT_EQ(awaitSnack(), "Gagal membuka PDF");
    EXPECT_TRUE(snackIs(ui::SnackKind::Error));

    // Folder and viewer are static settings that outlast this test. They are cleared before the
    // temporary folder is deleted, so later tests don't inherit its path.
    PrintService::setFileViewer(nullptr);
    PrintService::setPreviewFolder(QString());
}

// Queues one server reply per tap, and each outcome must leave the button usable for the next.
TEST_F(DevicesTest, UpdateCheckOutcomes) {
    UpdateService &updates = UpdateService::instance();
    updates.resetNetworkForTesting();
    // Pins the version to compare against, so the outcomes don't depend on the build under test:
    // build 18 is not newer, build 30 is.
    updates.setRunningVersionForTesting(std::make_pair(QStringLiteral("0.1.0-alpha"), qint64(18)));
    SettingsScreen *screen = openSettings();

    // No usable reply: the neutral message; the button is back.
    server.enqueue("GET", "/api/v2/app/latest-version", FakeReply::json(j(R"({"message": "boom"})"), 500).withDelay(300));
    tap("checkUpdateButton");
    EXPECT_TRUE(screen->isCheckingUpdate());
    EXPECT_FALSE(shown("checkUpdateButton"));
    EXPECT_TRUE(shown("checkUpdateSpinner"));
    EXPECT_EQ(awaitSnack(), "Gagal memeriksa pembaruan. Pastikan terhubung ke internet.");
    EXPECT_TRUE(snackIs(ui::SnackKind::Normal));
    EXPECT_TRUE(shown("checkUpdateButton"));
    // Exactly one request: a server error is not retried.
    EXPECT_EQ(requestsTo("/api/v2/app/latest-version"), 1);

    // Not newer: the "latest version" dialog.
    server.enqueue("GET", "/api/v2/app/latest-version", FakeReply::json(j(R"({"data": {"version": "0.1.0", "build_number": 18}})")));
    tap("checkUpdateButton");
    QDialog *latest = waitForDialog("messageDialog");
    ASSERT_NE(latest, nullptr);
    EXPECT_EQ(latest->findChild<QLabel *>("dialogTitle")->text(), "Aplikasi Sudah Versi Terbaru");
    // The dialog names the version from the app constants, not the one pinned above.
    EXPECT_EQ(latest->findChild<QLabel *>("dialogMessage")->text(),
              "Brevolan " + AppConstants::versionWithBuild() + " adalah versi terbaru saat ini.");
    latest->accept();

    // Newer: the update dialog.
    server.enqueue("GET", "/api/v2/app/latest-version",
                   FakeReply::json(j(R"({"data": {"version": "0.2.0", "build_number": 30, "download_url": "https://example.test/a.bin"}})")));
    tap("checkUpdateButton");
    AppUpdateDialog *offer = nullptr;
    // The offer is a top-level window, so all of those are searched. The pointer is assigned
    // inside the condition and the search stops at the first visible match, so it is valid
    // whenever the wait succeeds.
    ASSERT_TRUE(waitFor([&] {
        for (QWidget *w : QApplication::topLevelWidgets())
            if ((offer = qobject_cast<AppUpdateDialog *>(w)) && w->isVisible()) return true;
        return false;
    }));
    EXPECT_EQ(offer->info().version, "0.2.0");
    offer->done(QDialog::Rejected);
    EXPECT_FALSE(screen->isCheckingUpdate());
    // The override sits in a singleton, so it is removed before the next test.
    updates.setRunningVersionForTesting(std::nullopt);
}

TEST_F(DevicesTest, DarkModeAndAccount) {
    openSettings();
    auto *dark = find<QCheckBox>("darkModeSwitch");
    ASSERT_NE(dark, nullptr);
    EXPECT_FALSE(dark->isChecked());
    QTest::mouseClick(dark, Qt::LeftButton);
    EXPECT_TRUE(darkMode->isDarkMode());
    EXPECT_TRUE(dark->isChecked());
    // The provider changes at once, but saving the preference finishes later and has to be waited
    // for.
    EXPECT_TRUE(waitFor([&] { return preferences.values.value(QStringLiteral("dark_mode")) == QVariant(true); }));
    darkMode->toggle(); // flipped elsewhere: the switch follows
    EXPECT_FALSE(dark->isChecked());

    EXPECT_EQ(text("accountInitial"), "S");
    EXPECT_EQ(text("accountName"), "Siti Aminah");
    EXPECT_EQ(text("accountLine"), "@kasir1 • Hak Akses: Kasir");
    // Changes the user under the open page, which must follow without being reopened. The initial
    // is upper-cased, "rina" giving "R", and the role "ADMINISTRATOR" reads "Admin".
    wait(auth->updateUser(j(R"({"user_id": 1, "full_name": "rina", "username": "kasir1", "role": "ADMINISTRATOR"})")));
    EXPECT_EQ(text("accountInitial"), "R");
    EXPECT_EQ(text("accountLine"), "@kasir1 • Hak Akses: Admin");

    // "Edit Profil" opens the profile over the page, with a way back.
    QTest::mouseClick(button("editProfileButton"), Qt::LeftButton);
    ASSERT_TRUE(waitFor([&] { return nav->currentName() == QLatin1String("/profile"); }));
    QTest::mouseClick(find<QToolButton>("profileBackButton"), Qt::LeftButton);
    // "/screen" is the name the fixture's route factory gives the page under test, so this means
    // back on settings.
    ASSERT_TRUE(waitFor([&] { return nav->currentName() == QLatin1String("/screen"); }));

    // A cancelled logout changes nothing; a confirmed one signs out and leaves for "/login".
    tap("logoutRow");
    QDialog *ask = waitForDialog("confirmDialog");
    ASSERT_NE(ask, nullptr);
    EXPECT_EQ(ask->findChild<QLabel *>("dialogTitle")->text(), "Konfirmasi Keluar");
    EXPECT_EQ(ask->findChild<QLabel *>("dialogMessage")->text(),
              "Apakah Anda yakin ingin keluar dari akun aplikasi kasir Brevolan?");
    QTest::mouseClick(ask->findChild<QPushButton *>("dialogCancel"), Qt::LeftButton);
    QTest::qWait(30);
    EXPECT_TRUE(auth->isAuthenticated());
    EXPECT_EQ(nav->currentName(), "/screen");

    server.on("POST", "auth/logout", FakeReply::json(j(R"({"status": "success"})")));
    tap("logoutRow");
    // The pointer is fetched again because the second tap asks through a new dialog.
    ask = waitForDialog("confirmDialog");
    ASSERT_NE(ask, nullptr);
    QTest::mouseClick(ask->findChild<QPushButton *>("dialogOk"), Qt::LeftButton);
    ASSERT_TRUE(waitFor([&] { return nav->currentName() == QLatin1String("/login"); }));
    EXPECT_FALSE(auth->isAuthenticated());
    // A depth of one means the login page replaced the whole stack, so going back can't reach the
    // signed-out user's settings.
    EXPECT_EQ(nav->depth(), 1);
}
