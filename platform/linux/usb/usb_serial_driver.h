#pragma once
// libusb driver of the USB serial bridges the receipt printers sit behind: CP210x,
// PL2303 and CH34x (chosen by their vendor and product ids) and CDC-ACM for every
// other device. Blocking calls; LinuxUsbSerial runs them on a worker thread.
//
// A device is only claimed after its descriptors show a serial interface of the
// expected kind; anything else (a keyboard, a disk) is left alone, kernel driver and all.

#include <platform/usb_serial.h>

#include <cstdint>
#include <memory>
#include <stdexcept>
#include <string>
#include <vector>

struct libusb_context;
struct libusb_device_handle;

namespace platform::usb {

class UsbError : public std::runtime_error {
public:
    using std::runtime_error::runtime_error;
};

enum class BridgeKind { Cp210x, Pl2303, Ch34x, CdcAcm };

BridgeKind bridgeKindFor(int vendorId, int productId);
const char *bridgeKindName(BridgeKind kind);

struct DeviceEntry {
    int busNumber = 0;
    int address = 0;
    int vendorId = 0;
    int productId = 0;
};

struct LineSettings {
    int baudRate = 115200;
    int dataBits = 8;
    UsbStopBits stopBits = UsbStopBits::One;
    UsbParity parity = UsbParity::None;
};

// The register value a CH34x takes for a baud rate (divisor and prescaler), or -1
// when the rate cannot be reached.
int ch34xBaudRegister(int baudRate);

// One libusb session.
class Context {
public:
    Context();   // throws UsbError
    ~Context();
    Context(const Context &) = delete;
    Context &operator=(const Context &) = delete;

    libusb_context *get() const { return m_ctx; }
    std::vector<DeviceEntry> listDevices() const;   // throws UsbError

private:
    libusb_context *m_ctx = nullptr;
};

// One opened serial bridge.
class SerialDevice {
public:
    // Opens the device and claims its serial interface; throws UsbError with the reason.
    static std::unique_ptr<SerialDevice> open(std::shared_ptr<Context> context, const DeviceEntry &device);
    ~SerialDevice();
    SerialDevice(const SerialDevice &) = delete;
    SerialDevice &operator=(const SerialDevice &) = delete;

    BridgeKind kind() const { return m_kind; }
    void setLine(const LineSettings &line);                 // throws UsbError
    void write(const std::uint8_t *data, std::size_t size); // throws UsbError
    void close();                                           // never throws

private:
    SerialDevice() = default;
    void controlOut(std::uint8_t requestType, std::uint8_t request, std::uint16_t value, std::uint16_t index,
                    const std::uint8_t *data = nullptr, std::uint16_t length = 0);
    std::uint8_t vendorRead(std::uint16_t value);
    void startBridge();

    std::shared_ptr<Context> m_context;
    libusb_device_handle *m_handle = nullptr;
    BridgeKind m_kind = BridgeKind::CdcAcm;
    int m_controlInterface = -1;
    int m_dataInterface = -1;
    std::uint8_t m_outEndpoint = 0;
    std::vector<int> m_claimed;
};

} // namespace platform::usb
