// The printer card: connect, disconnect and test the Bluetooth and the USB receipt printer,
// and open the standard receipt as a PDF preview. The connected printers live in their
// print services, so they outlive this page and a logout.

#include "screens/settings/settings_screen.h"

#include <QDateTime>
#include <QLabel>
#include <QVBoxLayout>
#include <exception>

#include <platform/bluetooth_link.h>
#include <platform/usb_serial.h>

#include "core/app_theme.h"
#include "core/platform_access.h"
#include "core/ui/bottom_sheet.h"
#include "core/ui/screen_guard.h"
#include "core/ui/snack_bar.h"
#include "core/ui/widgets.h"
#include "screens/settings/settings_widgets.h"
#include "services/print/bluetooth_print_service.h"
#include "services/print/print_service.h"
#include "services/print/usb_print_service.h"

using namespace settings_ui;

namespace {

// The content of a picker sheet: a title and one entry per device; an entry closes the
// sheet with its index.
QWidget *pickerContent(const QString &objectName, const QString &title,
                       const std::vector<std::pair<QString, QString>> &entries) {
    // Built without a parent, because the sheet it belongs to does not exist yet; both pickers
    // hand it to BottomSheet::show.
    auto *content = new QWidget;
    content->setObjectName(objectName);
    auto *column = new QVBoxLayout(content);
    column->setContentsMargins(8, 16, 8, 16);
    column->setSpacing(4);
    auto *heading = plainLabel(objectName + QStringLiteral("Title"), title, content);
    heading->setStyleSheet(QStringLiteral("font-size: 16px; font-weight: bold; padding: 0 16px 8px 16px;"));
    column->addWidget(heading);
    // The position in this loop is the only link back to the device: the callers fill entries in
    // the order of their device list, so tapping the third entry closes the sheet with 2, which
    // stands for devices[2]. Sorting or filtering here would connect the wrong printer.
    for (size_t i = 0; i < entries.size(); ++i) {
        auto *entry = new ActionRow(QStringLiteral("printerPickerEntry"), QStringLiteral("print"), QColor::fromRgba(kBlue),
                                    entries[i].first, entries[i].second, content, QStringLiteral("chevron_right"));
        // The index is captured by value, since the loop variable is gone when the tap comes. The
        // entry is also the context object, so the connection ends with it.
        QObject::connect(entry, &ActionRow::tapped, entry, [entry, i] {
            // The sheet is looked up at the tap, not while building, as the content is only placed
            // in a sheet afterwards.
            if (ui::BottomSheet *sheet = ui::BottomSheet::of(entry)) sheet->closeWith(Json(qint64(i)));
        });
        column->addWidget(entry);
    }
    return content;
}

// The index a picker sheet was closed with; none when it was dismissed.
std::optional<size_t> pickedIndex(const Json &result, size_t count) {
    // A result that is not an integer is taken as a dismissal, so callers need no separate test
    // for it.
    if (!result.is_number_integer()) return std::nullopt;
    const qint64 i = result.get<qint64>();
    // The sign is tested before the cast to the unsigned type. With a count of 3, the values 0 to
    // 2 pass, while -1 and 3 give none, so a returned index can be used on the device list without
    // another check.
    if (i < 0 || size_t(i) >= count) return std::nullopt;
    return size_t(i);
}

} // namespace

// Creates m_btRow and m_usbRow, which applyPrinterRows uses without a null check, so the
// constructor has to call this before its first applyState.
QWidget *SettingsScreen::_buildPrinterCard() {
    auto *card = ui::cardFrame(QStringLiteral("printerCard"), this, 16);
    auto *column = new QVBoxLayout(card);
    column->setContentsMargins(0, 4, 0, 4);
    column->setSpacing(0);
    m_btRow = new PrinterRow(QStringLiteral("bluetoothPrinter"), QStringLiteral("bluetooth"),
                             QStringLiteral("Printer Bluetooth"), card);
    column->addWidget(m_btRow);
    column->addWidget(divider(card));
    m_usbRow = new PrinterRow(QStringLiteral("usbPrinter"), QStringLiteral("usb"), QStringLiteral("Printer USB"), card);
    column->addWidget(m_usbRow);
    column->addWidget(divider(card));
    auto *preview = new ActionRow(QStringLiteral("receiptPreviewRow"), QStringLiteral("receipt_long"), QColor::fromRgba(kBlue),
                                  QStringLiteral("Uji Cetak Struk"),
                                  QStringLiteral("Buka preview template struk standar untuk verifikasi format cetak"), card,
                                  QStringLiteral("picture_as_pdf"));
    column->addWidget(preview);

    // The handlers drop the returned task: no caller waits for a flow or sees its result, so each
    // flow has to catch its errors and tell the user itself.
    connect(m_btRow, &PrinterRow::connectClicked, this, [this] { (void)_showBluetoothPicker(); });
    connect(m_btRow, &PrinterRow::disconnectClicked, this, [this] { (void)_disconnectBluetooth(); });
    connect(m_btRow, &PrinterRow::testClicked, this, [this] { (void)_testBluetoothPrint(); });
    connect(m_usbRow, &PrinterRow::connectClicked, this, [this] { (void)_showUsbPicker(); });
    connect(m_usbRow, &PrinterRow::disconnectClicked, this, [this] { (void)_disconnectUsb(); });
    connect(m_usbRow, &PrinterRow::testClicked, this, [this] { (void)_testUsbPrint(); });
    connect(preview, &ActionRow::tapped, this, [this] { (void)_openReceiptPreview(); });
    return card;
}

// Copies the fields of both printers into their rows. Changing a flag or a name has no visible
// effect until this runs, which is why the flows below call it after each change.
void SettingsScreen::applyPrinterRows() {
    PrinterRow::State bt;
    // No device is passed on as an empty name.
    bt.deviceName = _btDeviceName.value_or(QString());
    bt.connected = _isBtConnected;
    // The two busy flags cover different steps: for Bluetooth the adapter query and the reading of
    // the paired list, for USB the connecting itself.
    bt.busy = _isBtScanning;
    bt.testing = _isBtTesting;
    m_btRow->apply(bt);
    PrinterRow::State usb;
    usb.deviceName = _usbDeviceName.value_or(QString());
    usb.connected = _isUsbConnected;
    usb.busy = _isUsbConnecting;
    usb.testing = _isUsbTesting;
    m_usbRow->apply(usb);
}

// ---------------------------------------------------------------- connection state

QCoro::Task<> SettingsScreen::_checkBtConnection() {
    // The page can be destroyed while a coroutine is suspended. The guard notices this, so it is
    // tested after a wait and before any member is touched again.
    ui::ScreenGuard self(this);
    bool connected = false;
    try {
        connected = co_await _btService->isConnected();
    } catch (...) {
        // A query that throws counts as not connected, so the row offers no printer whose state is
        // unknown.
        connected = false;
    }
    if (!self) co_return;
    _isBtConnected = connected;
    // Cleared first, so that a printer that has gone does not leave its name behind.
    _btDeviceName.reset();
    if (connected) {
        // A connection may come without a device or with a device that has no name; the row then
        // shows the word "Printer" instead of a blank.
        const auto &device = _btService->connectedDevice();
        _btDeviceName = device && !device->name.isEmpty() ? device->name : QStringLiteral("Printer");
    }
    applyPrinterRows();
}

// The USB service answers at once, so unlike the Bluetooth check this needs no guard and the row
// is up to date when it returns.
void SettingsScreen::_checkUsbConnection() {
    const UsbPrintService &usb = UsbPrintService::instance();
    _isUsbConnected = usb.connected();
    _usbDeviceName.reset();
    if (_isUsbConnected) _usbDeviceName = usb.connectedDeviceName();
    applyPrinterRows();
}

// ---------------------------------------------------------------- Bluetooth

QCoro::Task<> SettingsScreen::_showBluetoothPicker() {
    if (_isBtScanning) co_return;
    ui::ScreenGuard self(this);
    try {
        const bool allowed = co_await _btService->ensureBluetoothPermissions();
        if (!self) co_return;
        if (!allowed) {
            ui::showSnackBar(this, QStringLiteral("Izin Bluetooth diperlukan untuk menghubungkan printer."), ui::SnackKind::Error);
            co_return;
        }
        // Set only once the permission is granted, so the refusal above has no flag to take back.
        // From here on, each way out before the sheet opens has to clear it.
        _isBtScanning = true;
        applyPrinterRows();
        const bool enabled = co_await _btService->isBluetoothEnabled();
        if (!self) co_return;
        if (!enabled) {
            _isBtScanning = false;
            applyPrinterRows();
            ui::showSnackBar(this, QStringLiteral("Bluetooth tidak aktif. Aktifkan Bluetooth terlebih dahulu."),
                             ui::SnackKind::Error);
            co_return;
        }
        // Kept in the coroutine until the sheet closes, because the picked index refers to this
        // very list; reading the list again could shift the positions.
        const std::vector<platform::BluetoothDevice> devices = co_await _btService->getPairedDevices();
        if (!self) co_return;
        // Cleared before the list is looked at, so neither an empty list nor a sheet left open
        // keeps the row busy.
        _isBtScanning = false;
        applyPrinterRows();
        if (devices.empty()) {
            ui::showSnackBar(this,
                             QStringLiteral("Tidak ada perangkat Bluetooth yang terpasangkan. Pasangkan printer di "
                                            "pengaturan Bluetooth HP terlebih dahulu."),
                             ui::SnackKind::Warning);
            co_return;
        }

        std::vector<std::pair<QString, QString>> entries;
        // The name becomes the entry's title and the address its second line, which tells apart
        // two printers of the same name.
        for (const platform::BluetoothDevice &d : devices) entries.emplace_back(d.name, d.address);
        QWidget *content = pickerContent(QStringLiteral("bluetoothPicker"), QStringLiteral("Pilih Printer"), entries);
        const Json picked = co_await ui::BottomSheet::show(this, content);
        if (!self) co_return;
        const std::optional<size_t> index = pickedIndex(picked, devices.size());
        // Dismissing the sheet is a choice, not an error, so the flow ends without a message.
        if (!index) co_return;

        const platform::BluetoothDevice device = devices[*index];
        const bool connected = co_await _btService->connect(device);
        // The row is filled from what the service reports now, not from the result of connect;
        // that result only selects the message.
        co_await _checkBtConnection();
        if (!self) co_return;
        if (connected)
            ui::showSnackBar(this, QStringLiteral("Terhubung ke ") + device.name, ui::SnackKind::Success);
        else
            ui::showSnackBar(this, QStringLiteral("Gagal terhubung ke ") + device.name, ui::SnackKind::Error);
    } catch (const std::exception &e) {
        // A link error ends the busy state and says what happened.
        if (!self) co_return;
        // The error can come from before the flag was set, while it was set or after it was
        // cleared. Clearing it regardless covers all three cases, and without it a failed query
        // would block the picker at its first line.
        _isBtScanning = false;
        applyPrinterRows();
        ui::showSnackBar(this, QStringLiteral("Terjadi kesalahan: ") + QString::fromUtf8(e.what()), ui::SnackKind::Error);
    }
}

QCoro::Task<> SettingsScreen::_disconnectBluetooth() {
    ui::ScreenGuard self(this);
    try {
        (void)co_await _btService->disconnect();
    } catch (...) {
    }
    if (!self) co_return;
    // The state is read back even when disconnecting threw, so the row follows the service and not
    // the outcome of the call.
    co_await _checkBtConnection();
    if (!self) co_return;
    ui::showSnackBar(this, QStringLiteral("Printer Bluetooth terputus"), ui::SnackKind::Success);
}

QCoro::Task<> SettingsScreen::_testBluetoothPrint() {
    // The flag is cleared only when the print has ended, so a second tap during a print does not
    // start another.
    if (_isBtTesting) co_return;
    ui::ScreenGuard self(this);
    const bool allowed = co_await _btService->ensureBluetoothPermissions();
    if (!self) co_return;
    if (!allowed) {
        ui::showSnackBar(this, QStringLiteral("Izin Bluetooth diperlukan untuk menghubungkan printer."), ui::SnackKind::Error);
        co_return;
    }
    // Raised after the permission answer, so a refusal leaves the row as it was.
    _isBtTesting = true;
    applyPrinterRows();
    bool printed = false;
    try {
        printed = co_await _btService->printTestPage();
    } catch (...) {
        // An exception and a plain false lead to the same message, and both pass through the reset
        // of the flag below.
        printed = false;
    }
    if (!self) co_return;
    _isBtTesting = false;
    applyPrinterRows();
    if (printed)
        ui::showSnackBar(this, QStringLiteral("Struk demo berhasil dicetak!"), ui::SnackKind::Success);
    else
        ui::showSnackBar(this, QStringLiteral("Gagal mencetak. Periksa koneksi printer."), ui::SnackKind::Error);
}

// ---------------------------------------------------------------- USB

QCoro::Task<> SettingsScreen::_showUsbPicker() {
    if (_isUsbConnecting) co_return;
    ui::ScreenGuard self(this);
    // The platform may offer no USB serial object. The initialisation is then skipped and the
    // service is still asked for its devices.
    if (platform::UsbSerial *usb = platform::services().usbSerial) {
        try {
            co_await usb->init();
        } catch (...) {
            co_return; // no USB access: the flow ends without a message
        }
    }
    std::vector<platform::UsbDevice> devices;
    try {
        devices = co_await UsbPrintService::instance().listDevices();
    } catch (...) {
        devices.clear(); // an unreadable list counts as empty
    }
    // One test serves both outcomes of the listing, as the catch block touches only a local
    // variable.
    if (!self) co_return;
    if (devices.empty()) {
        ui::showSnackBar(this, QStringLiteral("Tidak ada perangkat USB terdeteksi. Colokkan printer USB dan coba lagi."),
                         ui::SnackKind::Warning);
        co_return;
    }

    // The device id is the title, with a line made from the vendor and product ids below it.
    std::vector<std::pair<QString, QString>> entries;
    for (const platform::UsbDevice &d : devices)
        entries.emplace_back(d.deviceId, settings_texts::usbIdsLine(d.vendorId, d.productId));
    QWidget *content = pickerContent(QStringLiteral("usbPicker"), QStringLiteral("Pilih Printer USB"), entries);
    const Json picked = co_await ui::BottomSheet::show(this, content);
    if (!self) co_return;
    const std::optional<size_t> index = pickedIndex(picked, devices.size());
    // The flag is tested a second time because it is only set after a pick: while this sheet was
    // open, another run of the flow may have started connecting.
    if (!index || _isUsbConnecting) co_return;

    ui::showSnackBar(this, QStringLiteral("Menghubungkan ke printer USB..."), QColor::fromRgba(AppTheme::accent));
    // Set right before the one step it covers. Exceptions from connect are caught, so the reset
    // below is reached whenever the page still exists.
    _isUsbConnecting = true;
    applyPrinterRows();
    const platform::UsbDevice device = devices[*index];
    bool connected = false;
    try {
        connected = co_await UsbPrintService::instance().connect(device);
    } catch (...) {
        connected = false;
    }
    if (!self) co_return;
    _isUsbConnecting = false;
    // The flag has to be cleared before this call, which ends by applying the rows and so shows
    // the new connection and the end of the busy state in one go.
    _checkUsbConnection();
    // The name in the message is asked from the service after the connection stands, not taken
    // from the picked entry, whose title was the device id.
    if (connected)
        ui::showSnackBar(this, QStringLiteral("Terhubung ke ") + UsbPrintService::instance().connectedDeviceName(),
                         ui::SnackKind::Success);
    else
        ui::showSnackBar(this, QStringLiteral("Gagal terhubung ke printer USB"), ui::SnackKind::Error);
}

QCoro::Task<> SettingsScreen::_disconnectUsb() {
    ui::ScreenGuard self(this);
    try {
        co_await UsbPrintService::instance().disconnect();
    } catch (...) {
    }
    if (!self) co_return;
    // Read back from the service whether or not disconnecting threw, as in the Bluetooth flow.
    _checkUsbConnection();
    ui::showSnackBar(this, QStringLiteral("Printer USB terputus"), ui::SnackKind::Success);
}

QCoro::Task<> SettingsScreen::_testUsbPrint() {
    if (_isUsbTesting) co_return;
    ui::ScreenGuard self(this);
    // There is no permission step here, so the flag is raised before the first wait and a second
    // tap is already stopped at the top.
    _isUsbTesting = true;
    applyPrinterRows();
    bool printed = false;
    try {
        printed = co_await UsbPrintService::instance().printTestPage();
    } catch (...) {
        printed = false;
    }
    if (!self) co_return;
    // Cleared before the message for both outcomes, so a failed print can be tried again at once.
    _isUsbTesting = false;
    applyPrinterRows();
    if (printed)
        ui::showSnackBar(this, QStringLiteral("Struk demo USB berhasil dicetak!"), ui::SnackKind::Success);
    else
        ui::showSnackBar(this, QStringLiteral("Gagal mencetak. Periksa koneksi printer USB."), ui::SnackKind::Error);
}

// ---------------------------------------------------------------- preview

QCoro::Task<> SettingsScreen::_openReceiptPreview() {
    ui::ScreenGuard self(this);
    // The demo receipt carries the current time, so each preview is built anew. It is moved into
    // the call below and must not be used after it.
    ReceiptData receipt = settings_texts::demoReceipt(QDateTime::currentDateTime());
    bool opened = false;
    try {
        opened = co_await PrintService::printPdfPreview(std::move(receipt));
    } catch (...) {
        // A preview that throws is reported just like one that could not be opened. No flag is
        // involved, so there is nothing to reset.
        opened = false;
    }
    if (!self) co_return;
    if (opened)
        ui::showSnackBar(this, QStringLiteral("PDF struk demo dibuka di viewer"), ui::SnackKind::Success);
    else
        ui::showSnackBar(this, QStringLiteral("Gagal membuka PDF"), ui::SnackKind::Error);
}
