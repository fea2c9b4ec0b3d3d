#pragma once
// The ESC/POS thermal printer paired over Bluetooth. One object for the process; the
// connection lives in the link, the service remembers which device it connected.

#include "services/print/receipt_data.h"

#include <platform/bluetooth_link.h>

#include <QByteArray>
#include <optional>
#include <vector>

class BluetoothPrintService {
public:
    static BluetoothPrintService &instance();

    // The desktop asks no permission for Bluetooth: both answer true.
    QCoro::Task<bool> hasBluetoothPermissions();
    QCoro::Task<bool> ensureBluetoothPermissions();

    // False when the link fails or the program has no Bluetooth service.
    QCoro::Task<bool> isBluetoothEnabled();
    QCoro::Task<bool> isConnected();

    // The paired devices; throws std::runtime_error when the link cannot list them.
    QCoro::Task<std::vector<platform::BluetoothDevice>> getPairedDevices();

    // Connects by the device's address; a refused device keeps the earlier connectedDevice.
    QCoro::Task<bool> connect(platform::BluetoothDevice device);
    QCoro::Task<bool> disconnect();

    const std::optional<platform::BluetoothDevice> &connectedDevice() const { return m_connectedDevice; }

    // Build the receipt or test page and hand it to the link; the link's answer.
    QCoro::Task<bool> printReceipt(ReceiptData data);
    QCoro::Task<bool> printTestPage();

    // The Bluetooth receipt with the application's logo asset when it decodes.
    static QByteArray buildReceiptBytes(const ReceiptData &data);

private:
    BluetoothPrintService() = default;
    QCoro::Task<bool> writeBytes(QByteArray bytes);

    std::optional<platform::BluetoothDevice> m_connectedDevice;
};
