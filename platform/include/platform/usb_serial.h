#pragma once
// Platform service 2: USB serial ports. Lists the USB devices and opens one as a serial
// port (CP210x, PL2303 and CH34x bridges by their id tables, any other device as a
// CDC-ACM port), sets its line and writes to it.
//
// Failures of setPortParameters, write and close are thrown as std::runtime_error with a
// readable text; open answers false instead and keeps the reason in errorString().

#include <QByteArray>
#include <QCoroTask>
#include <QString>
#include <memory>
#include <vector>

namespace platform {

struct UsbDevice {
    QString deviceId;   // the device's address on its bus, as decimal text
    int vendorId = 0;
    int productId = 0;
    int busNumber = 0;  // tells apart two devices with the same address on different buses
};

enum class UsbStopBits { One, OnePointFive, Two };
enum class UsbParity { None, Odd, Even, Mark, Space };

class UsbSerialPort {
public:
    virtual ~UsbSerialPort() = default;

    // Opens the device and claims its serial interface. False when the device is gone,
    // cannot be opened or offers no supported serial interface (nothing is claimed then).
    virtual QCoro::Task<bool> open() = 0;

    virtual QCoro::Task<> setPortParameters(int baudRate, int dataBits, UsbStopBits stopBits, UsbParity parity) = 0;

    // Hands all bytes to the device's output endpoint in one bulk transfer.
    virtual QCoro::Task<> write(QByteArray data) = 0;

    // Releases the interface and closes the device; closing a closed port does nothing.
    virtual QCoro::Task<> close() = 0;

    virtual bool isOpen() const = 0;
    virtual QString errorString() const = 0;
};

class UsbSerial {
public:
    virtual ~UsbSerial() = default;

    // Prepares USB access; must run before the first listing (running it again is harmless).
    virtual QCoro::Task<> init() = 0;

    // Every USB device present, printers or not, in the order the system lists them.
    virtual QCoro::Task<std::vector<UsbDevice>> listDevices() = 0;

    // A port object for the device; nothing is opened until UsbSerialPort::open.
    virtual std::unique_ptr<UsbSerialPort> createPort(const UsbDevice &device) = 0;
};

} // namespace platform
