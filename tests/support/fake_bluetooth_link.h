#pragma once
// Test double of the Bluetooth printer link.

#include <platform/bluetooth_link.h>

#include <QByteArray>
#include <QStringList>
#include <vector>

class FakeBluetoothLink : public platform::BluetoothLink {
public:
    bool enabled = true;
    bool connected = false;
    bool failState = false;              // isEnabled / isConnected throw
    bool pairedFails = false;            // pairedDevices throws
    QStringList refusedAddresses;        // connect answers false for these
    bool writeResult = true;             // write answers this
    std::vector<platform::BluetoothDevice> paired;

    QStringList connectCalls;
    std::vector<QByteArray> writes;
    int disconnectCalls = 0;

    QCoro::Task<bool> isEnabled() override;
    QCoro::Task<std::vector<platform::BluetoothDevice>> pairedDevices() override;
    QCoro::Task<bool> connect(QString address) override;
    QCoro::Task<bool> isConnected() override;
    QCoro::Task<bool> write(QByteArray data) override;
    QCoro::Task<bool> disconnect() override;
};
