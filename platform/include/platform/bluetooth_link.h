#pragma once
// Platform service 5: the link to a Bluetooth thermal printer (a serial-port profile
// connection to one paired device at a time). Link failures are thrown as
// std::runtime_error with a readable text.

#include <QByteArray>
#include <QCoroTask>
#include <QString>
#include <vector>

namespace platform {

struct BluetoothDevice {
    QString name;
    QString address;   // MAC address, "AA:BB:CC:DD:EE:FF"
};

class BluetoothLink {
public:
    virtual ~BluetoothLink() = default;

    // Whether a Bluetooth adapter is present and switched on.
    virtual QCoro::Task<bool> isEnabled() = 0;

    // The devices paired with this computer, with name and address.
    virtual QCoro::Task<std::vector<BluetoothDevice>> pairedDevices() = 0;

    // Connects the serial-port service of the device; an earlier connection is dropped first.
    virtual QCoro::Task<bool> connect(QString address) = 0;

    virtual QCoro::Task<bool> isConnected() = 0;

    // True once all bytes were handed to the connection.
    virtual QCoro::Task<bool> write(QByteArray data) = 0;

    virtual QCoro::Task<bool> disconnect() = 0;
};

} // namespace platform
