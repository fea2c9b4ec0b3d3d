/*
 * Holds one open serial port and sends finished ESC/POS bytes through it. A successful connect()
 * sets the port, the device and the connected flag together, and disconnect() clears all three; a
 * failed write changes none of them. Both update the members before they wait for an old port to
 * close, so code that runs during the wait sees the new state. Printing checks the connection,
 * builds the bytes and passes them to writeBytes(), which checks again.
 */
#include "services/print/usb_print_service.h"

#include "core/platform_access.h"
#include "services/print/escpos_receipts.h"
#include "services/print/print_assets.h"

#include <QDir>
#include <QFileInfo>

#include <exception>

UsbPrintService &UsbPrintService::instance() {
    static UsbPrintService service;
    return service;
}

QCoro::Task<std::vector<platform::UsbDevice>> UsbPrintService::listDevices() {
    platform::UsbSerial *link = platform::services().usbSerial;
    if (!link) co_return {};
    co_return co_await link->listDevices();
}

QCoro::Task<bool> UsbPrintService::connect(platform::UsbDevice device) {
    platform::UsbSerial *link = platform::services().usbSerial;
    if (!link) co_return false;
    std::shared_ptr<platform::UsbSerialPort> port;
    try {
        port = link->createPort(device);
        if (!port) co_return false;
        const bool opened = co_await port->open(); // named: awaiting inside a condition leaks
        if (!opened) co_return false;
    } catch (const std::exception &) {
        m_connected = false;
        co_return false;
    }

    // An exception handler cannot contain co_await, so the failure is carried out in a flag and
    // the opened port is closed below.
    bool lineSet = true;
    try {
        co_await port->setPortParameters(115200, 8, platform::UsbStopBits::One, platform::UsbParity::None);
    } catch (const std::exception &) {
        lineSet = false;
    }
    if (!lineSet) {
        m_connected = false;
        try {
            co_await port->close();
        } catch (const std::exception &) {
        }
        co_return false;
    }

    // The old port is taken out before it is closed; an error while closing it does not affect the
    // new connection, which is already in place.
    std::shared_ptr<platform::UsbSerialPort> previous = std::exchange(m_serialPort, port);
    m_connectedDevice = device;
    m_connected = true;
    // A port replaced by a new connection is unreachable from now on: let its device go.
    if (previous && previous != port) {
        try {
            co_await previous->close();
        } catch (const std::exception &) {
        }
    }
    co_return true;
}

QCoro::Task<> UsbPrintService::disconnect() {
    std::shared_ptr<platform::UsbSerialPort> port = std::exchange(m_serialPort, nullptr);
    m_connectedDevice.reset();
    m_connected = false;
    if (port) {
        try {
            co_await port->close();
        } catch (const std::exception &) {
        }
    }
}

QString UsbPrintService::connectedDeviceName() const {
    if (!m_connectedDevice) return QStringLiteral("USB Printer");
    return QStringLiteral("USB Printer (") + m_connectedDevice->deviceId + QStringLiteral(")");
}

QByteArray UsbPrintService::buildReceiptBytes(const ReceiptData &data) {
    QImage logo;
    const QString logoFile = QDir::current().filePath(QStringLiteral("assets/img/logo.png"));
    if (QFileInfo::exists(logoFile)) logo = print_assets::loadImage(logoFile);
    return escpos_receipts::usbReceipt(data, logo);
}

QCoro::Task<bool> UsbPrintService::writeBytes(QByteArray bytes) {
    // The local reference keeps the port object alive while the write is suspended, even if
    // connect() or disconnect() replaces the member meanwhile.
    std::shared_ptr<platform::UsbSerialPort> port = m_serialPort;
    if (!m_connected || !port || !port->isOpen()) co_return false;
    try {
        co_await port->write(std::move(bytes));
    } catch (const std::exception &) {
        co_return false;
    }
    co_return true;
}

QCoro::Task<bool> UsbPrintService::printReceipt(ReceiptData data) {
    // Tested before building, so that without a connection no logo is loaded and no receipt
    // rendered.
    if (!m_connected || !m_serialPort || !m_serialPort->isOpen()) co_return false;
    QByteArray bytes;
    try {
        bytes = buildReceiptBytes(data);
    } catch (const std::exception &) {
        co_return false;
    }
    co_return co_await writeBytes(std::move(bytes));
}

QCoro::Task<bool> UsbPrintService::printTestPage() {
    if (!m_connected || !m_serialPort || !m_serialPort->isOpen()) co_return false;
    co_return co_await writeBytes(escpos_receipts::usbTestPage(QDateTime::currentDateTime()));
}
