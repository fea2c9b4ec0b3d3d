#pragma once
// Test double of the USB serial service: a scripted device list and ports that record
// what they were asked to do.

#include <platform/usb_serial.h>

#include <QByteArray>
#include <QString>
#include <memory>
#include <vector>

class FakeUsbSerial : public platform::UsbSerial {
public:
    // What every port does and what it saw, shared with the ports it made.
    struct Log {
        int initCalls = 0;
        int opens = 0;
        int closes = 0;
        std::vector<QString> lines;         // "115200 8 1 N" per setPortParameters
        std::vector<QByteArray> writes;     // each write's bytes, failed writes included
    };

    std::vector<platform::UsbDevice> devices;
    bool initFails = false;     // init() throws
    bool listFails = false;     // listDevices() throws
    int openDelayMs = 0;        // open() answers after this long
    bool openResult = true;     // open() answers this
    bool lineFails = false;     // setPortParameters throws
    bool writeFails = false;    // write throws
    std::shared_ptr<Log> log = std::make_shared<Log>();

    QCoro::Task<> init() override;
    QCoro::Task<std::vector<platform::UsbDevice>> listDevices() override;
    std::unique_ptr<platform::UsbSerialPort> createPort(const platform::UsbDevice &device) override;
};
