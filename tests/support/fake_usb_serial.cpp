/*
 * Hands out ports that write what they are asked into one shared log. A port reads its settings
 * from the FakeUsbSerial at each call, so a test can change them after the port was made.
 */
#include "fake_usb_serial.h"

#include <stdexcept>

#include "core/utils/deferred_resume.h"

namespace {

class FakePort : public platform::UsbSerialPort {
public:
    FakePort(FakeUsbSerial *owner, std::shared_ptr<FakeUsbSerial::Log> log)
        : m_owner(owner), m_log(std::move(log)) {}

    QCoro::Task<bool> open() override {
        // Counts attempts, refused ones included.
        ++m_log->opens;
        if (m_owner->openDelayMs > 0) {
            coro::Pause pause{m_owner->openDelayMs};
            co_await pause;
        }
        // Read after the pause, so a change made during the delay still decides the outcome.
        m_open = m_owner->openResult;
        if (!m_open) m_error = QStringLiteral("cannot open");
        co_return m_open;
    }
    QCoro::Task<> setPortParameters(int baudRate, int dataBits, platform::UsbStopBits stopBits,
                                    platform::UsbParity parity) override {
        if (m_owner->lineFails) throw std::runtime_error("line setting refused");
        // 9600 baud with 7 data bits gives "9600 7 2 P" when the stop bits are not One and the
        // parity is not None: other values are not told apart.
        m_log->lines.push_back(QStringLiteral("%1 %2 %3 %4")
                                   .arg(baudRate)
                                   .arg(dataBits)
                                   .arg(stopBits == platform::UsbStopBits::One ? QStringLiteral("1") : QStringLiteral("2"))
                                   .arg(parity == platform::UsbParity::None ? QStringLiteral("N") : QStringLiteral("P")));
        co_return;
    }
    QCoro::Task<> write(QByteArray data) override {
        // A closed port throws before the bytes are logged, whereas `writeFails` throws after.
        if (!m_open) throw std::runtime_error("port closed");
        m_log->writes.push_back(data);
        if (m_owner->writeFails) throw std::runtime_error("bulk transfer failed");
        co_return;
    }
    QCoro::Task<> close() override {
        // Closing a port that is not open adds nothing to the count.
        if (m_open) ++m_log->closes;
        m_open = false;
        co_return;
    }
    bool isOpen() const override { return m_open; }
    QString errorString() const override { return m_error; }

private:
    // Not owned: the FakeUsbSerial must outlive the open, setPortParameters and write calls on its
    // ports. The log is shared and lives as long as either side.
    FakeUsbSerial *m_owner;
    std::shared_ptr<FakeUsbSerial::Log> m_log;
    bool m_open = false;
    QString m_error;
};

} // namespace

QCoro::Task<> FakeUsbSerial::init() {
    ++log->initCalls;
    if (initFails) throw std::runtime_error("USB access refused");
    co_return;
}

// A copy: QCoro moves from an lvalue that is co_returned.
QCoro::Task<std::vector<platform::UsbDevice>> FakeUsbSerial::listDevices() {
    if (listFails) throw std::runtime_error("Cannot list USB devices: access denied");
    co_return std::vector<platform::UsbDevice>(devices);
}

std::unique_ptr<platform::UsbSerialPort> FakeUsbSerial::createPort(const platform::UsbDevice &) {
    // The device is ignored, and the counts of several ports add up in the one log.
    return std::make_unique<FakePort>(this, log);
}
