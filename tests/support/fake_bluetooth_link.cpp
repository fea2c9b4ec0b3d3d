/*
 * Answers each call from public fields that a test sets beforehand, and records the addresses,
 * bytes and disconnects it is given. connect() and disconnect() share the flag that isConnected()
 * reports; write() does not consult it.
 */
#include "fake_bluetooth_link.h"

#include <stdexcept>

QCoro::Task<bool> FakeBluetoothLink::isEnabled() {
    if (failState) throw std::runtime_error("adapter gone");
    co_return enabled;
}

// A copy: QCoro moves from an lvalue that is co_returned.
QCoro::Task<std::vector<platform::BluetoothDevice>> FakeBluetoothLink::pairedDevices() {
    if (pairedFails) throw std::runtime_error("org.bluez.Error.NotReady");
    co_return std::vector<platform::BluetoothDevice>(paired);
}

QCoro::Task<bool> FakeBluetoothLink::connect(QString address) {
    connectCalls << address;
    // A refused address also ends an earlier connection, because the flag is overwritten either
    // way.
    connected = !refusedAddresses.contains(address);
    co_return connected;
}

QCoro::Task<bool> FakeBluetoothLink::isConnected() {
    if (failState) throw std::runtime_error("adapter gone");
    co_return connected;
}

QCoro::Task<bool> FakeBluetoothLink::write(QByteArray data) {
    writes.push_back(data);
    co_return writeResult;
}

QCoro::Task<bool> FakeBluetoothLink::disconnect() {
    ++disconnectCalls;
    connected = false;
    co_return true;
}
