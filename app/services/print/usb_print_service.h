#pragma once
// The ESC/POS thermal printer on a USB serial port (115200 baud, 8N1). One object for the
// process; the connected printer is held in memory only.

#include "services/print/receipt_data.h"

#include <platform/usb_serial.h>

#include <QByteArray>
#include <QString>
#include <memory>
#include <optional>
#include <vector>

class UsbPrintService {
public:
    static UsbPrintService &instance();

    // Every USB device the link finds, printers or not. Throws std::runtime_error when USB
    // access fails; empty when the program has no USB service.
    QCoro::Task<std::vector<platform::UsbDevice>> listDevices();

    // Opens the device as a serial port at 115200 baud, 8 data bits, 1 stop bit, no
    // parity. A device that cannot be opened answers false and leaves an earlier connection
    // as it was; a failure after opening clears `connected`.
    QCoro::Task<bool> connect(platform::UsbDevice device);

    // Closes the port (errors ignored) and forgets the device.
    QCoro::Task<> disconnect();

    bool connected() const { return m_connected; }
    const std::optional<platform::UsbDevice> &connectedDevice() const { return m_connectedDevice; }

    // "USB Printer", or "USB Printer (<device id>)" while a device is remembered.
    QString connectedDeviceName() const;

    // One write of the whole receipt; false without a connection or when building or
    // writing failed.
    QCoro::Task<bool> printReceipt(ReceiptData data);
    QCoro::Task<bool> printTestPage();

    // The USB receipt; its logo is the file "assets/img/logo.png" below the current
    // working directory, when there is one that decodes.
    static QByteArray buildReceiptBytes(const ReceiptData &data);

private:
    UsbPrintService() = default;
    QCoro::Task<bool> writeBytes(QByteArray bytes);

    std::shared_ptr<platform::UsbSerialPort> m_serialPort;
    bool m_connected = false;
    std::optional<platform::UsbDevice> m_connectedDevice;
};
