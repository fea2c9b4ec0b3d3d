#pragma once
// The Linux Bluetooth printer link: adapter state and the RFCOMM serial-port connection
// through QtBluetooth, the paired devices from BlueZ over the system bus.

#include <platform/bluetooth_link.h>

#include <memory>

class QBluetoothSocket;

namespace platform {

class LinuxBluetoothLink : public BluetoothLink {
public:
    LinuxBluetoothLink();
    ~LinuxBluetoothLink() override;

    QCoro::Task<bool> isEnabled() override;
    QCoro::Task<std::vector<BluetoothDevice>> pairedDevices() override;
    QCoro::Task<bool> connect(QString address) override;
    QCoro::Task<bool> isConnected() override;
    QCoro::Task<bool> write(QByteArray data) override;
    QCoro::Task<bool> disconnect() override;

private:
    void dropSocket();

    QBluetoothSocket *m_socket = nullptr;
};

} // namespace platform
