/*
 * Runs USB serial calls on a pool limited to one thread and hands their results back to
 * coroutines. Each operation copies what it needs into a job, awaits it, and turns a returned
 * error text into an exception or, in open(), into false plus errorString(). A port and its queued
 * jobs share one PortState, so a job can still reach the device after the port object is gone.
 * Call init() before createPort(), because a port takes the context as it is at that moment.
 */
#include "usb_serial_linux.h"

#include "usb_serial_driver.h"

#include <QCoroFuture>
#include <QThreadPool>
#include <QtConcurrent/QtConcurrentRun>

#include <stdexcept>
#include <string>

namespace platform {

namespace {

// What a worker call gives back: the error text, empty on success.
struct Outcome {
    std::string error;
};

// Runs fn on the worker; the caller keeps the future in a named variable and awaits it.
template <typename Fn>
QFuture<Outcome> onWorker(const std::shared_ptr<QThreadPool> &pool, Fn fn) {
    return QtConcurrent::run(pool.get(), [fn = std::move(fn)]() mutable -> Outcome {
        // Exceptions end here and travel on as text; the awaiting coroutine decides whether to
        // throw again.
        try {
            fn();
            return {};
        } catch (const std::exception &e) {
            return {e.what()};
        } catch (...) {
            // Something thrown that is not a std::exception has no text to read, so it gets a
            // fixed one; an empty text would count as success.
            return {"unknown USB error"};
        }
    });
}

// State shared by a port and the worker calls it started.
struct PortState {
    std::shared_ptr<usb::Context> context;
    // Used only inside worker jobs, which run one at a time, so it needs no lock. Declared after
    // context so that it is destroyed first, while the context still exists.
    std::unique_ptr<usb::SerialDevice> device;
};

class LinuxUsbSerialPort : public UsbSerialPort {
public:
    LinuxUsbSerialPort(std::shared_ptr<QThreadPool> worker, std::shared_ptr<usb::Context> context, UsbDevice device)
        : m_worker(std::move(worker)), m_state(std::make_shared<PortState>()), m_device(std::move(device)) {
        m_state->context = std::move(context);
    }

    ~LinuxUsbSerialPort() override {
        if (m_open) {
            // Closed on the worker after any write still queued.
            auto state = m_state;
            // Captures the state and not this, because the job may run after the port is gone. The
            // destructor itself does not wait.
            m_worker->start([state] {
                if (state->device) state->device->close();
                state->device.reset();
            });
        }
    }

    QCoro::Task<bool> open() override {
        if (m_open) co_return true;
        if (!m_state->context) {
            m_error = QStringLiteral("USB access is not initialised");
            co_return false;
        }
        usb::DeviceEntry entry;
        entry.busNumber = m_device.busNumber;
        // listDevices() writes the address as decimal text, so address 7 travels as "7" and
        // becomes 7 again here.
        entry.address = m_device.deviceId.toInt();
        entry.vendorId = m_device.vendorId;
        entry.productId = m_device.productId;
        auto state = m_state;
        QFuture<Outcome> job = onWorker(m_worker, [state, entry] {
            state->device = usb::SerialDevice::open(state->context, entry);
        });
        const Outcome out = co_await job;
        if (!out.error.empty()) {
            m_error = QString::fromStdString(out.error);
            co_return false;
        }
        // Set only once the worker has reported success, so a write() during the opening is still
        // refused.
        m_open = true;
        m_error.clear();
        co_return true;
    }

    QCoro::Task<> setPortParameters(int baudRate, int dataBits, UsbStopBits stopBits, UsbParity parity) override {
        requireOpen();
        usb::LineSettings line{baudRate, dataBits, stopBits, parity};
        auto state = m_state;
        QFuture<Outcome> job = onWorker(m_worker, [state, line] {
            if (!state->device) throw usb::UsbError("The USB serial port is closed");
            state->device->setLine(line);
        });
        const Outcome out = co_await job;
        fail(out);
    }

    QCoro::Task<> write(QByteArray data) override {
        requireOpen();
        auto state = m_state;
        // The job holds its own QByteArray, which shares the buffer by reference count, so the
        // bytes stay valid until the write ends.
        QFuture<Outcome> job = onWorker(m_worker, [state, data] {
            if (!state->device) throw usb::UsbError("The USB serial port is closed");
            state->device->write(reinterpret_cast<const std::uint8_t *>(data.constData()),
                                 static_cast<std::size_t>(data.size()));
        });
        const Outcome out = co_await job;
        fail(out);
    }

    QCoro::Task<> close() override {
        if (!m_open) co_return;
        // Cleared before the await: a second close() returns at once, and a write() started
        // meanwhile is refused instead of queued behind the close.
        m_open = false;
        auto state = m_state;
        QFuture<Outcome> job = onWorker(m_worker, [state] {
            if (state->device) state->device->close();
            state->device.reset();
        });
        co_await job;
    }

    bool isOpen() const override { return m_open; }
    QString errorString() const override { return m_error; }

private:
    void requireOpen() const {
        if (!m_open) throw std::runtime_error("The USB serial port is not open");
    }
    void fail(const Outcome &out) {
        if (out.error.empty()) return;
        m_error = QString::fromStdString(out.error);
        throw std::runtime_error(out.error);
    }

    std::shared_ptr<QThreadPool> m_worker;
    std::shared_ptr<PortState> m_state;
    UsbDevice m_device;
    bool m_open = false;
    QString m_error;
};

} // namespace

LinuxUsbSerial::LinuxUsbSerial() : m_worker(std::make_shared<QThreadPool>()) {
    // One thread means jobs run in the order they were queued, which PortState relies on in place
    // of a mutex.
    m_worker->setMaxThreadCount(1);
    // A negative timeout keeps the idle thread from expiring.
    m_worker->setExpiryTimeout(-1);
}

// Waits for queued jobs too, including the closes left behind by port destructors.
LinuxUsbSerial::~LinuxUsbSerial() { m_worker->waitForDone(); }

QCoro::Task<> LinuxUsbSerial::init() {
    if (m_context) co_return;
    auto made = std::make_shared<std::shared_ptr<usb::Context>>();
    QFuture<Outcome> job = onWorker(m_worker, [made] { *made = std::make_shared<usb::Context>(); });
    const Outcome out = co_await job;
    if (!out.error.empty()) throw std::runtime_error(out.error);
    // Two init() calls can overlap at the await. The first to finish sets the context and the
    // later one drops its own, so ports keep sharing the first.
    if (!m_context) m_context = std::move(*made);
}

QCoro::Task<std::vector<UsbDevice>> LinuxUsbSerial::listDevices() {
    if (!m_context) co_await init();
    auto context = m_context;
    auto entries = std::make_shared<std::vector<usb::DeviceEntry>>();
    QFuture<Outcome> job = onWorker(m_worker, [context, entries] { *entries = context->listDevices(); });
    const Outcome out = co_await job;
    if (!out.error.empty()) throw std::runtime_error(out.error);
    std::vector<UsbDevice> devices;
    devices.reserve(entries->size());
    for (const auto &e : *entries) {
        UsbDevice d;
        d.deviceId = QString::number(e.address);
        d.vendorId = e.vendorId;
        d.productId = e.productId;
        d.busNumber = e.busNumber;
        devices.push_back(d);
    }
    co_return devices;
}

std::unique_ptr<UsbSerialPort> LinuxUsbSerial::createPort(const UsbDevice &device) {
    // Before init() the context is null and the port keeps that null, so its open() returns false
    // even if init() runs later.
    return std::make_unique<LinuxUsbSerialPort>(m_worker, m_context, device);
}

} // namespace platform
