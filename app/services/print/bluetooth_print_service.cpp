/*
 * Sends thermal receipts and test pages through the platform's Bluetooth link. A print goes from
 * printReceipt() or printTestPage() to isConnected(), then to the byte builders of
 * escpos_receipts, and last to writeBytes(). Whether printing may start is asked of the link each
 * time; the remembered device plays no part in it. Exceptions from the link become false, except
 * in getPairedDevices(), which passes them on to its caller.
 */
#include "services/print/bluetooth_print_service.h"

#include "core/platform_access.h"
#include "services/print/escpos_receipts.h"
#include "services/print/print_assets.h"

#include <exception>

// Every awaited answer below is named before it is tested: this compiler leaks the frame of a
// coroutine that awaits inside an if condition.

namespace {
// Looked up anew on each call and null without a Bluetooth service, so callers test it before use.
platform::BluetoothLink *link() { return platform::services().bluetooth; }
} // namespace

BluetoothPrintService &BluetoothPrintService::instance() {
    static BluetoothPrintService service;
    return service;
}

QCoro::Task<bool> BluetoothPrintService::hasBluetoothPermissions() { co_return true; }

QCoro::Task<bool> BluetoothPrintService::ensureBluetoothPermissions() { co_return true; }

QCoro::Task<bool> BluetoothPrintService::isBluetoothEnabled() {
    const bool permitted = co_await hasBluetoothPermissions();
    if (!permitted || !link()) co_return false;
    try {
        co_return co_await link()->isEnabled();
    } catch (const std::exception &) {
    }
    co_return false;
}

QCoro::Task<bool> BluetoothPrintService::isConnected() {
    const bool permitted = co_await hasBluetoothPermissions();
    if (!permitted || !link()) co_return false;
    try {
        co_return co_await link()->isConnected();
    } catch (const std::exception &) {
    }
    co_return false;
}

QCoro::Task<std::vector<platform::BluetoothDevice>> BluetoothPrintService::getPairedDevices() {
    const bool permitted = co_await ensureBluetoothPermissions();
    if (!permitted || !link()) co_return {};
    // No try block here, so a caller can tell a failed listing from an empty one.
    co_return co_await link()->pairedDevices();
}

QCoro::Task<bool> BluetoothPrintService::connect(platform::BluetoothDevice device) {
    const bool permitted = co_await ensureBluetoothPermissions();
    if (!permitted || !link()) co_return false;
    bool ok = false;
    try {
        ok = co_await link()->connect(device.address);
    } catch (const std::exception &) {
        ok = false;
    }
    // Set only after success: a refusal or an exception leaves the device remembered before in
    // place.
    if (ok) m_connectedDevice = device;
    co_return ok;
}

QCoro::Task<bool> BluetoothPrintService::disconnect() {
    // Without a link there is nothing to close, which counts as success.
    bool ok = true;
    if (link()) {
        try {
            ok = co_await link()->disconnect();
        } catch (const std::exception &) {
            ok = false;
        }
    }
    // The device is forgotten even when the link failed to disconnect.
    m_connectedDevice.reset();
    co_return ok;
}

QByteArray BluetoothPrintService::buildReceiptBytes(const ReceiptData &data) {
    // The logo is decoded again for each receipt; a null image adds no bytes.
    return escpos_receipts::bluetoothReceipt(data, print_assets::loadImage(print_assets::path(QStringLiteral("img/logo.png"))));
}

QCoro::Task<bool> BluetoothPrintService::writeBytes(QByteArray bytes) {
    if (!link()) co_return false;
    try {
        co_return co_await link()->write(std::move(bytes));
    } catch (const std::exception &) {
    }
    co_return false;
}

QCoro::Task<bool> BluetoothPrintService::printReceipt(ReceiptData data) {
    const bool connected = co_await isConnected();
    if (!connected) co_return false;
    // The receipt is built in full before the first byte is written, so a failure while building
    // prints nothing.
    QByteArray bytes;
    try {
        bytes = buildReceiptBytes(data);
    } catch (const std::exception &) {
        co_return false;
    }
    co_return co_await writeBytes(std::move(bytes));
}

QCoro::Task<bool> BluetoothPrintService::printTestPage() {
    const bool connected = co_await isConnected();
    if (!connected) co_return false;
    co_return co_await writeBytes(escpos_receipts::bluetoothTestPage(QDateTime::currentDateTime()));
}
