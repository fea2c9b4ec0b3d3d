#pragma once
// The Linux USB serial service: the libusb driver of usb_serial_driver.h behind the
// platform interface. Every libusb call runs on one worker thread, one after the other
// in the order asked, so a long write never blocks the window.

#include <platform/usb_serial.h>

#include <memory>

class QThreadPool;

namespace platform {

namespace usb { class Context; }

class LinuxUsbSerial : public UsbSerial {
public:
    LinuxUsbSerial();
    ~LinuxUsbSerial() override;

    QCoro::Task<> init() override;
    QCoro::Task<std::vector<UsbDevice>> listDevices() override;
    std::unique_ptr<UsbSerialPort> createPort(const UsbDevice &device) override;

private:
    std::shared_ptr<QThreadPool> m_worker;
    std::shared_ptr<usb::Context> m_context;
};

} // namespace platform
