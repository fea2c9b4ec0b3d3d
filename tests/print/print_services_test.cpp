// The USB and Bluetooth print services, the receipt routing and the PDF preview, over the
// platform doubles.
#include "support/fake_bluetooth_link.h"
#include "support/fake_print_dialog.h"
#include "support/fake_usb_serial.h"
#include "escpos_bytes.h"
#include "print_test_assets.h"

#include "core/platform_access.h"
#include "services/print/bluetooth_print_service.h"
#include "services/print/desktop_print_service.h"
#include "services/print/print_assets.h"
#include "services/print/print_service.h"
#include "services/print/usb_print_service.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QTemporaryDir>
#include <gtest/gtest.h>

#include <sys/stat.h>

namespace {

// Runs the print services against fakes of the USB port, the Bluetooth link and the print dialog,
// and checks the bytes, calls and answers that come out. The fixture installs the fakes, temporary
// folders and a recording viewer as shared state before a test and removes them afterwards,
// because the USB and Bluetooth services are single instances whose connection would carry over
// into the next test. The routing tests choose which fake is connected or failing and see where a
// receipt ends up. The preview tests follow a receipt into a PDF on disk and on to the viewer,
// which records the path and gives a preset answer.
class RecordingViewer : public FileViewer {
public:
    bool answer = true;
    QStringList opened;
    bool open(const QString &filePath) override {
        opened << filePath;
        return answer;
    }
};

// The amounts agree: 2 x 12500 = 25000, and 30000 paid leaves 5000. The discount is 0, so the
// expected printer bytes further down have no discount row.
ReceiptData sale(const QString &code = QStringLiteral("S-001"), const QString &itemName = QStringLiteral("Teh Manis")) {
    return ReceiptData(code, QDateTime(QDate(2026, 12, 14), QTime(8, 30)), QStringLiteral("Budi"), QStringLiteral("Tunai"),
                       25000, 0, 25000, 30000, 5000, {ReceiptItem(itemName, 2, 12500, 25000)});
}

// Vendor and product are the same for each id, so tests that connect two printers tell them apart
// by the id alone, which also shows in the name "USB Printer (5)".
platform::UsbDevice device(const QString &id) { return {id, 0x1A86, 0x7523, 1}; }

class PrintServicesTest : public ::testing::Test {
protected:
    void SetUp() override {
        // A fatal failure here ends SetUp and the test body is not run, though TearDown still is.
        ASSERT_TRUE(assets.isValid() && previews.isValid());
        ASSERT_TRUE(print_test::fillAssets(assets));
        services.usbSerial = &usb;
        services.bluetooth = &bluetooth;
        services.printing = &dialog;
        // The services struct holds plain pointers to members of this fixture, so TearDown must
        // clear it before they are destroyed.
        platform::setServices(&services);
        print_assets::setFolder(assets.path());
        PrintService::setPreviewFolder(previews.path());
        PrintService::setFileViewer(viewer);
    }
    void TearDown() override {
        // Both disconnects come first, while the fakes are still installed; the two services
        // outlive the fixture and would otherwise keep a connection to objects that are gone.
        QCoro::waitFor(UsbPrintService::instance().disconnect());
        QCoro::waitFor(BluetoothPrintService::instance().disconnect());
        platform::setServices(nullptr);
        print_assets::setFolder(QString());
        PrintService::setPreviewFolder(QString());
        PrintService::setFileViewer(nullptr);
    }

    bool connectUsb(const QString &id = QStringLiteral("5")) {
        // waitFor runs the event loop until the coroutine ends, so a test can use its answer like
        // that of a plain call.
        return QCoro::waitFor(UsbPrintService::instance().connect(device(id)));
    }

    FakeUsbSerial usb;
    FakeBluetoothLink bluetooth;
    FakePrintDialog dialog;
    platform::Services services;
    // Shared with PrintService, so the test can change the answer and read the opened paths after
    // handing the viewer over.
    std::shared_ptr<RecordingViewer> viewer = std::make_shared<RecordingViewer>();
    QTemporaryDir assets;
    QTemporaryDir previews;
};

// --- USB printer ---

TEST_F(PrintServicesTest, UsbConnectSetsTheLineAndPrintsInOneWrite) {
    // The second device has another vendor and product, and both are still listed: the list is not
    // narrowed to known printers.
    usb.devices = {device(QStringLiteral("5")), {QStringLiteral("2"), 0x046D, 0xC31C, 1}};
    EXPECT_EQ(QCoro::waitFor(UsbPrintService::instance().listDevices()).size(), 2u);

    UsbPrintService &service = UsbPrintService::instance();
    EXPECT_EQ(service.connectedDeviceName(), QStringLiteral("USB Printer"));
    ASSERT_TRUE(connectUsb());
    EXPECT_TRUE(service.connected());
    EXPECT_EQ(service.connectedDeviceName(), QStringLiteral("USB Printer (5)"));
    // Comparing the whole list also shows that the line was set just once.
    EXPECT_EQ(usb.log->lines, std::vector<QString>{QStringLiteral("115200 8 1 N")});

    EXPECT_TRUE(QCoro::waitFor(service.printReceipt(sale())));
    ASSERT_EQ(usb.log->writes.size(), 1u);
    EXPECT_EQ(usb.log->writes[0], UsbPrintService::buildReceiptBytes(sale()));
    // The length 6 is given because the sequence ends in two zero bytes, which a plain C string
    // would cut off.
    EXPECT_TRUE(usb.log->writes[0].startsWith(QByteArray("\x1b@\x1b$\x00\x00", 6)));   // no logo here

    EXPECT_TRUE(QCoro::waitFor(service.printTestPage()));
    EXPECT_TRUE(usb.log->writes.back().contains("Uji Cetak USB"));
}

TEST_F(PrintServicesTest, UsbDisconnectForgetsThePrinter) {
    ASSERT_TRUE(connectUsb());
    QCoro::waitFor(UsbPrintService::instance().disconnect());
    EXPECT_FALSE(UsbPrintService::instance().connected());
    EXPECT_EQ(UsbPrintService::instance().connectedDeviceName(), QStringLiteral("USB Printer"));
    EXPECT_EQ(usb.log->closes, 1);
    // With no connection both print calls answer false, and the log stays empty because nothing
    // reaches the closed port.
    EXPECT_FALSE(QCoro::waitFor(UsbPrintService::instance().printReceipt(sale())));
    EXPECT_FALSE(QCoro::waitFor(UsbPrintService::instance().printTestPage()));
    EXPECT_TRUE(usb.log->writes.empty());
}

TEST_F(PrintServicesTest, UsbDeviceThatWillNotOpenKeepsTheEarlierConnection) {
    ASSERT_TRUE(connectUsb(QStringLiteral("5")));
    // The new port has to open before it takes the place of the old one, so this failure leaves
    // printer 5 connected and usable.
    usb.openResult = false;
    EXPECT_FALSE(connectUsb(QStringLiteral("9")));
    EXPECT_TRUE(UsbPrintService::instance().connected());
    EXPECT_EQ(UsbPrintService::instance().connectedDeviceName(), QStringLiteral("USB Printer (5)"));
    EXPECT_TRUE(QCoro::waitFor(UsbPrintService::instance().printReceipt(sale())));
}

TEST_F(PrintServicesTest, UsbLineSettingFailureClearsConnectedAndClosesThePort) {
    // Here the port opens and fails a step later. Unlike a refused open, this leaves the service
    // disconnected, and one open against one close shows that the port is not leaked.
    usb.lineFails = true;
    EXPECT_FALSE(connectUsb());
    EXPECT_FALSE(UsbPrintService::instance().connected());
    EXPECT_EQ(usb.log->opens, 1);
    EXPECT_EQ(usb.log->closes, 1);
}

TEST_F(PrintServicesTest, UsbNewConnectionReleasesTheReplacedPort) {
    ASSERT_TRUE(connectUsb(QStringLiteral("5")));
    ASSERT_TRUE(connectUsb(QStringLiteral("6")));
    // Exactly one close: the port of printer 5 is released and that of printer 6 stays open.
    EXPECT_EQ(usb.log->closes, 1);
    EXPECT_EQ(UsbPrintService::instance().connectedDeviceName(), QStringLiteral("USB Printer (6)"));
}

TEST_F(PrintServicesTest, UsbReceiptWithAnEmojiStillPrints) {
    ASSERT_TRUE(connectUsb());
    EXPECT_TRUE(QCoro::waitFor(UsbPrintService::instance().printReceipt(sale(QStringLiteral("S-9"), QStringLiteral("Kopi \u2615")))));
    ASSERT_EQ(usb.log->writes.size(), 1u);
    // The printer text has no byte for this character, so a single "?" takes its place and the
    // rest of the receipt still prints.
    EXPECT_TRUE(usb.log->writes[0].contains("Kopi ?"));
}

TEST_F(PrintServicesTest, UsbLogoComesFromTheWorkingDirectory) {
    QTemporaryDir cwd;
    QDir(cwd.path()).mkpath(QStringLiteral("assets/img"));
    QImage logo(8, 8, QImage::Format_RGB32);
    logo.fill(Qt::black);
    ASSERT_TRUE(logo.save(cwd.filePath(QStringLiteral("assets/img/logo.png")), "PNG"));
    const QString before = QDir::currentPath();
    // The working directory belongs to the whole process. It is put back before the check and
    // before the temporary folder is deleted, so later tests do not run in a directory that no
    // longer exists.
    QDir::setCurrent(cwd.path());
    const QByteArray withLogo = UsbPrintService::buildReceiptBytes(sale());
    QDir::setCurrent(before);
    // The last two bytes are the image width, low byte first: 8 pixels give 08 00. The length 15
    // keeps the zero bytes in the comparison.
    EXPECT_TRUE(withLogo.startsWith(QByteArray("\x1b@\x1b\x61\x31\x1c.\x1b\x33\x00\x1b*\x21\x08\x00", 15)));
}

TEST_F(PrintServicesTest, UsbWriteFailureAnswersFalse) {
    ASSERT_TRUE(connectUsb());
    usb.writeFails = true;
    EXPECT_FALSE(QCoro::waitFor(UsbPrintService::instance().printReceipt(sale())));
}

// --- Bluetooth printer ---

TEST_F(PrintServicesTest, BluetoothStateAnswersFalseWhenTheLinkFails) {
    BluetoothPrintService &service = BluetoothPrintService::instance();
    EXPECT_TRUE(QCoro::waitFor(service.hasBluetoothPermissions()));
    EXPECT_TRUE(QCoro::waitFor(service.ensureBluetoothPermissions()));
    EXPECT_TRUE(QCoro::waitFor(service.isBluetoothEnabled()));
    // A failing link is turned into a plain false by both queries, so callers need no error
    // handling of their own.
    bluetooth.failState = true;
    EXPECT_FALSE(QCoro::waitFor(service.isBluetoothEnabled()));
    EXPECT_FALSE(QCoro::waitFor(service.isConnected()));
}

TEST_F(PrintServicesTest, BluetoothRefusedDeviceKeepsTheEarlierOne) {
    BluetoothPrintService &service = BluetoothPrintService::instance();
    bluetooth.paired = {{QStringLiteral("RPP02N"), QStringLiteral("AA:BB:CC:DD:EE:01")}};
    ASSERT_EQ(QCoro::waitFor(service.getPairedDevices()).size(), 1u);
    ASSERT_TRUE(QCoro::waitFor(service.connect(bluetooth.paired[0])));
    // Only the second address is refused. The remembered device must change after a successful
    // connect and not before, or the name below would be "Other".
    bluetooth.refusedAddresses << QStringLiteral("AA:BB:CC:DD:EE:02");
    EXPECT_FALSE(QCoro::waitFor(service.connect({QStringLiteral("Other"), QStringLiteral("AA:BB:CC:DD:EE:02")})));
    ASSERT_TRUE(service.connectedDevice().has_value());
    EXPECT_EQ(service.connectedDevice()->name, QStringLiteral("RPP02N"));
}

TEST_F(PrintServicesTest, BluetoothPrintsOnlyWhileTheLinkIsConnected) {
    BluetoothPrintService &service = BluetoothPrintService::instance();
    ASSERT_TRUE(QCoro::waitFor(service.connect({QStringLiteral("P"), QStringLiteral("AA:BB:CC:DD:EE:01")})));
    // The service still remembers its device here, but the live state of the link decides. Once
    // the link is back, the same service prints without a new connect.
    bluetooth.connected = false;   // the link lost the printer
    EXPECT_FALSE(QCoro::waitFor(service.printReceipt(sale())));
    EXPECT_TRUE(bluetooth.writes.empty());

    bluetooth.connected = true;
    EXPECT_TRUE(QCoro::waitFor(service.printReceipt(sale())));
    ASSERT_EQ(bluetooth.writes.size(), 1u);
    // The receipt as the printer gets it, spelled out (no logo in these assets).
    using namespace escpos_bytes;
    QByteArray want = RESET;
    // Style codes are sent only when the style changes. The title turns on centring, bold and
    // double size, the next line turns off bold and size, and the date line needs none. A change
    // in one row can therefore alter the codes expected in the row after it.
    want += pos(0) + align(1) + bold(true) + size(0x11) + FS + "Brevolan" + LF;
    want += pos(0) + bold(false) + size(0x00) + FS + "VELMOR Brevolan" + LF;
    // The month reads "Dec" here and "Des" in the PDF receipt test, so the two outputs do not
    // share their month names.
    want += pos(0) + FS + "14 Dec 2026 08:30" + LF;
    want += pos(0) + align(0) + FS + dashes() + LF;
    want += pos(0) + FS + "No : S-001" + LF;
    want += pos(0) + FS + "Kasir: Budi" + LF;
    want += pos(0) + FS + dashes() + LF;
    want += pos(0) + bold(true) + FS + "Teh Manis" + LF;
    // The amount ends at dot 570, with 12 dots to a character: "Rp 25.000" has 9 characters, so it
    // starts at 570 - 108 = 462. "Rp 5.000" has 8 and starts at 474.
    want += pos(0) + bold(false) + FS + "  2 x Rp 12.500" + pos(462) + align(2) + FS + "Rp 25.000" + LF;
    want += pos(0) + align(0) + FS + dashes() + LF;
    want += pos(0) + FS + "Subtotal" + pos(462) + align(2) + FS + "Rp 25.000" + LF;
    // Double size makes a character 24 dots wide, so the same 9 characters start at 570 - 216 =
    // 354.
    want += pos(0) + align(0) + bold(true) + size(0x11) + FS + "TOTAL" + pos(354) + align(2) + FS + "Rp 25.000" + LF;
    want += pos(0) + align(0) + bold(false) + size(0x00) + FS + dashes() + LF;
    want += pos(0) + FS + "Bayar (Tunai)" + pos(462) + align(2) + FS + "Rp 30.000" + LF;
    want += pos(0) + align(0) + FS + "Kembalian" + pos(474) + align(2) + FS + "Rp 5.000" + LF;
    want += pos(0) + align(0) + FS + dashes() + LF;
    want += pos(0) + align(1) + FS + "Terima kasih atas kunjungan Anda" + LF;
    want += pos(0) + FS + "-- Layanan VELMOR Brevolan --" + LF;
    want += feed(3);
    EXPECT_EQ(show(bluetooth.writes[0]), show(want));

    // The fake still records the bytes, which shows that the page was sent and that the false
    // answer is the link's own.
    bluetooth.writeResult = false;
    EXPECT_FALSE(QCoro::waitFor(service.printTestPage()));
    EXPECT_TRUE(bluetooth.writes.back().contains("Uji Cetak Printer"));

    EXPECT_TRUE(QCoro::waitFor(service.disconnect()));
    EXPECT_FALSE(service.connectedDevice().has_value());
    EXPECT_EQ(bluetooth.disconnectCalls, 1);
}

TEST_F(PrintServicesTest, BluetoothLogoComesFromTheApplicationAssets) {
    QTemporaryDir withLogo;
    ASSERT_TRUE(print_test::fillAssets(withLogo, true));
    print_assets::setFolder(withLogo.path());
    // 0x30 is 48, the width of the logo that fillAssets draws. Unlike the USB receipt, this one
    // takes its logo from the print_assets folder.
    EXPECT_TRUE(BluetoothPrintService::buildReceiptBytes(sale()).contains(QByteArray("\x1b*\x21\x30\x00", 5)));
}

// --- Routing ---

TEST_F(PrintServicesTest, NoPrinterOpensThePrintDialogUnderTheJobName) {
    // The job name is also the dialog's file name for "Print to File": a plain name.
    EXPECT_TRUE(QCoro::waitFor(PrintService::printReceipt(sale(QStringLiteral("TRX/2026/001")))));
    // The slashes of the code become dashes and the prefix "Struk-" is added. The preview file
    // name uses underscores instead.
    ASSERT_EQ(dialog.jobNames, QStringList{QStringLiteral("Struk-TRX-2026-001")});
    EXPECT_TRUE(dialog.documents[0].startsWith("%PDF"));
}

TEST_F(PrintServicesTest, CancelledPrintDialogIsNotReportedAsPrinted) {
    dialog.accept = false;
    EXPECT_FALSE(QCoro::waitFor(PrintService::printReceipt(sale())));
    EXPECT_EQ(dialog.jobNames.size(), 1);
    // Accepting again makes sure that the second false comes from the failure and not from a
    // cancelled dialog.
    dialog.accept = true;
    dialog.fail = true;
    EXPECT_FALSE(QCoro::waitFor(PrintService::printReceipt(sale())));
}

TEST_F(PrintServicesTest, FailingUsbPrinterWithoutBluetoothIsTriedTwiceAndNoDialogOpens) {
    ASSERT_TRUE(connectUsb());
    usb.writeFails = true;
    EXPECT_FALSE(QCoro::waitFor(PrintService::printReceipt(sale())));
    // The second write fits the fallback: while USB is connected, printService() gives the thermal
    // service, which uses the same printer, and not the one that opens a dialog.
    EXPECT_EQ(usb.log->writes.size(), 2u);
    EXPECT_TRUE(dialog.jobNames.isEmpty());
}

TEST_F(PrintServicesTest, FailingUsbPrinterFallsBackToBluetooth) {
    ASSERT_TRUE(connectUsb());
    usb.writeFails = true;
    bluetooth.connected = true;
    EXPECT_TRUE(QCoro::waitFor(PrintService::printReceipt(sale())));
    // One USB attempt and no second: a Bluetooth success ends the routing before the fallback is
    // reached.
    EXPECT_EQ(usb.log->writes.size(), 1u);
    EXPECT_EQ(bluetooth.writes.size(), 1u);
    EXPECT_TRUE(dialog.jobNames.isEmpty());
}

TEST_F(PrintServicesTest, WorkingUsbPrinterIsTheOnlyOutput) {
    ASSERT_TRUE(connectUsb());
    // Both printers are ready, so the empty Bluetooth log shows that USB comes first and that a
    // success there stops the search.
    bluetooth.connected = true;
    EXPECT_TRUE(QCoro::waitFor(PrintService::printReceipt(sale())));
    EXPECT_EQ(usb.log->writes.size(), 1u);
    EXPECT_TRUE(bluetooth.writes.empty());
}

TEST_F(PrintServicesTest, FallbackServiceFollowsTheUsbState) {
    // The service is chosen at the time of the call, so the same call gives another type once USB
    // is connected. The raw pointer is compared within the same expression, while the returned
    // owner is still alive.
    EXPECT_NE(dynamic_cast<DesktopPrintService *>(printService().get()), nullptr);
    ASSERT_TRUE(connectUsb());
    EXPECT_NE(dynamic_cast<DesktopThermalPrintService *>(printService().get()), nullptr);
    QCoro::waitFor(UsbPrintService::instance().disconnect());
    // Created directly, the thermal service still depends on the USB connection and answers false
    // without one.
    EXPECT_FALSE(QCoro::waitFor(DesktopThermalPrintService().printReceipt(sale())));
}

TEST_F(PrintServicesTest, MissingFontFailsThePdfReceiptWithoutADialog) {
    QFile::remove(QDir(assets.path()).filePath(QStringLiteral("fonts/NotoSans-Bold.ttf")));
    QTemporaryDir empty;
    print_assets::setFolder(empty.path());
    // buildReceiptPdf throws when the fonts are missing. The routing turns that into false, and no
    // dialog appears because there is no document to hand over.
    EXPECT_FALSE(QCoro::waitFor(PrintService::printReceipt(sale())));
    EXPECT_TRUE(dialog.jobNames.isEmpty());
}

// --- Preview ---

TEST_F(PrintServicesTest, PreviewWritesASafelyNamedFileAndOpensIt) {
    EXPECT_TRUE(QCoro::waitFor(PrintService::printPdfPreview(sale(QStringLiteral("DEMO/001")))));
    const QString expected = QDir(previews.path()).filePath(QStringLiteral("brevolan_struk_DEMO_001.pdf"));
    ASSERT_EQ(viewer->opened, QStringList{expected});
    QFile file(expected);
    ASSERT_TRUE(file.open(QIODevice::ReadOnly));
    EXPECT_TRUE(file.readAll().startsWith("%PDF"));
    // The mask picks the read bits of group and others; neither may be set on a receipt file.
    EXPECT_EQ(QFileInfo(expected).permissions() & (QFileDevice::ReadOther | QFileDevice::ReadGroup), 0);

    // The same code again replaces the file.
    EXPECT_TRUE(QCoro::waitFor(PrintService::printPdfPreview(sale(QStringLiteral("DEMO/001")))));
    // The same code maps to the same path, so the count stays at one.
    EXPECT_EQ(QDir(previews.path()).entryList(QDir::Files).size(), 1);

    // Dots are kept, and each slash, space, semicolon, dollar sign and bracket becomes one
    // underscore: "a b;$(x)" turns into "a_b___x_".
    EXPECT_EQ(QFileInfo(PrintService::previewFilePath(QStringLiteral("../../etc/a b;$(x)"))).fileName(),
              QStringLiteral("brevolan_struk_.._.._etc_a_b___x_.pdf"));
    // With no slash left in the name, a code full of "../" cannot leave the preview folder.
    EXPECT_EQ(QFileInfo(PrintService::previewFilePath(QStringLiteral("../../etc/x"))).path(), previews.path());
}

TEST_F(PrintServicesTest, PreviewFolderIsClosedToOtherUsers) {
    // A folder of its own is needed because QTemporaryDir already creates its folder with mode
    // 0700; starting from 0755 shows that the service itself tightens the mode.
    const QString folder = QDir(previews.path()).filePath(QStringLiteral("shared"));
    ASSERT_TRUE(QDir().mkpath(folder));
    ::chmod(QFile::encodeName(folder).constData(), 0755);
    PrintService::setPreviewFolder(folder);
    EXPECT_TRUE(QCoro::waitFor(PrintService::printPdfPreview(sale())));
    struct stat st {};
    ASSERT_EQ(::stat(QFile::encodeName(folder).constData(), &st), 0);
    // The 0777 mask drops the file type bits that st_mode also carries.
    EXPECT_EQ(st.st_mode & 0777, 0700u);

    // A folder planted as a link elsewhere is refused.
    const QString link = QDir(previews.path()).filePath(QStringLiteral("link"));
    // The link leads to the folder that was just accepted, so the refusal can only be due to the
    // link itself.
    ASSERT_TRUE(QFile::link(folder, link));
    PrintService::setPreviewFolder(link);
    // The error goes to standard output. Reading the captured text also ends the capture, so the
    // two calls must stay paired.
    testing::internal::CaptureStdout();
    EXPECT_FALSE(QCoro::waitFor(PrintService::printPdfPreview(sale())));
    EXPECT_NE(testing::internal::GetCapturedStdout().find("printPdfPreview error: "), std::string::npos);
}

TEST_F(PrintServicesTest, PreviewThatNoViewerOpensAnswersFalse) {
    // The viewer's refusal becomes the answer of the preview, along with a message of its own that
    // sets it apart from a failed write.
    viewer->answer = false;
    testing::internal::CaptureStdout();
    EXPECT_FALSE(QCoro::waitFor(PrintService::printPdfPreview(sale())));
    EXPECT_NE(testing::internal::GetCapturedStdout().find("printPdfPreview error: No viewer could open"), std::string::npos);
}

} // namespace
