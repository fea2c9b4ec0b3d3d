/*
 * Finds paired Bluetooth devices and keeps at most one current serial-port socket, through which
 * the printer data goes. m_socket is the shared state: connect() sets it, write() and
 * isConnected() use it, and disconnect() or a newer connect() takes it away. The methods are
 * coroutines that suspend while waiting, so another call can change m_socket in between. They
 * therefore hold their own guarded pointer to the socket and check it after each wait.
 */
#include "bluetooth_link_linux.h"

#include <QBluetoothAddress>
#include <QBluetoothLocalDevice>
#include <QBluetoothSocket>
#include <QBluetoothUuid>
#include <QCoroSignal>
#include <QDBusArgument>
#include <QDBusConnection>
#include <QDBusMessage>
#include <QDBusMetaType>
#include <QDBusObjectPath>
#include <QDBusPendingCallWatcher>
#include <QDBusPendingReply>
#include <QDeadlineTimer>
#include <QMap>
#include <QVariantMap>

#include <chrono>
#include <stdexcept>

using BluezInterfaces = QMap<QString, QVariantMap>;
using BluezObjects = QMap<QDBusObjectPath, BluezInterfaces>;
Q_DECLARE_METATYPE(BluezInterfaces)
Q_DECLARE_METATYPE(BluezObjects)

namespace platform {

namespace {

constexpr int kConnectTimeoutMs = 15000;
constexpr int kWriteTimeoutMs = 20000;
constexpr int kBusTimeoutMs = 10000;

// Gives the time left for one wait, at least 1 ms. With a 15000 ms deadline, 11000 is left after
// 4000; past the deadline the result is 1, so the wait ends at once and the caller's loop sees the
// expiry.
std::chrono::milliseconds remaining(const QDeadlineTimer &deadline) {
    return std::chrono::milliseconds(std::max<qint64>(1, deadline.remainingTime()));
}

} // namespace

LinuxBluetoothLink::LinuxBluetoothLink() {
    // Has to happen before pairedDevices(), because QtDBus can unpack the nested BlueZ answer
    // (object path, interface, property, value) only into registered types.
    qDBusRegisterMetaType<BluezInterfaces>();
    qDBusRegisterMetaType<BluezObjects>();
}

LinuxBluetoothLink::~LinuxBluetoothLink() { dropSocket(); }

void LinuxBluetoothLink::dropSocket() {
    if (!m_socket) return;
    QBluetoothSocket *socket = m_socket;
    // Cleared before abort(), whose signals can resume a waiting connect() or write(); connect()
    // must then find that its socket is no longer the current one. deleteLater() keeps the object
    // alive until such signal handling is over.
    m_socket = nullptr;
    socket->abort();
    socket->deleteLater();
}

QCoro::Task<bool> LinuxBluetoothLink::isEnabled() {
    // With no adapter there is nothing to ask, and the default local device below is not built.
    if (QBluetoothLocalDevice::allDevices().isEmpty()) co_return false;
    QBluetoothLocalDevice local;
    co_return local.isValid() && local.hostMode() != QBluetoothLocalDevice::HostPoweredOff;
}

QCoro::Task<std::vector<BluetoothDevice>> LinuxBluetoothLink::pairedDevices() {
    QDBusConnection bus = QDBusConnection::systemBus();
    if (!bus.isConnected()) throw std::runtime_error("Bluetooth is not available: no system bus");
    QDBusMessage call = QDBusMessage::createMethodCall(QStringLiteral("org.bluez"), QStringLiteral("/"),
                                                       QStringLiteral("org.freedesktop.DBus.ObjectManager"),
                                                       QStringLiteral("GetManagedObjects"));
    auto *watcher = new QDBusPendingCallWatcher(bus.asyncCall(call, kBusTimeoutMs));
    // Schedules the watcher's deletion on each way out, including the throw. Deletion is deferred
    // because the coroutine may be resumed from inside the watcher's own signal.
    std::unique_ptr<QDBusPendingCallWatcher, void (*)(QDBusPendingCallWatcher *)> guard(
        watcher, [](QDBusPendingCallWatcher *w) { w->deleteLater(); });
    if (!watcher->isFinished()) co_await qCoro(watcher, &QDBusPendingCallWatcher::finished);
    QDBusPendingReply<BluezObjects> reply = *watcher;
    if (reply.isError()) throw std::runtime_error("Bluetooth is not available: " + reply.error().message().toStdString());

    std::vector<BluetoothDevice> devices;
    const BluezObjects objects = reply.value();
    for (auto it = objects.cbegin(); it != objects.cend(); ++it) {
        // BlueZ also lists adapters and other objects; only those with the Device1 interface are
        // remote devices. A missing "Paired" property reads as false.
        const auto device = it.value().constFind(QStringLiteral("org.bluez.Device1"));
        if (device == it.value().cend()) continue;
        const QVariantMap &props = device.value();
        if (!props.value(QStringLiteral("Paired")).toBool()) continue;
        BluetoothDevice d;
        d.address = props.value(QStringLiteral("Address")).toString();
        // Alias comes first, and Name fills in only when Alias is empty. A device without an
        // address is left out, since connect() could not use it.
        d.name = props.value(QStringLiteral("Alias")).toString();
        if (d.name.isEmpty()) d.name = props.value(QStringLiteral("Name")).toString();
        if (!d.address.isEmpty()) devices.push_back(d);
    }
    co_return devices;
}

QCoro::Task<bool> LinuxBluetoothLink::connect(QString address) {
    const QBluetoothAddress target(address);
    // Checked before dropSocket(), so a malformed address throws and leaves the present connection
    // alone.
    if (target.isNull()) throw std::runtime_error("Invalid Bluetooth address: " + address.toStdString());
    dropSocket();

    auto *socket = new QBluetoothSocket(QBluetoothServiceInfo::RfcommProtocol);
    m_socket = socket;
    QPointer<QBluetoothSocket> guard(socket);
    socket->connectToService(target, QBluetoothUuid(QBluetoothUuid::ServiceClassUuid::SerialPort));

    // One deadline covers all state changes: if the service lookup takes 6000 ms, 9000 remain for
    // connecting. Each wake-up only makes the loop test the state again.
    const QDeadlineTimer deadline(kConnectTimeoutMs);
    while (guard && guard->state() != QBluetoothSocket::SocketState::ConnectedState) {
        if (guard->state() == QBluetoothSocket::SocketState::UnconnectedState ||
            guard->error() != QBluetoothSocket::SocketError::NoSocketError || deadline.hasExpired())
            break;
        co_await qCoro(guard.data(), &QBluetoothSocket::stateChanged, remaining(deadline));
    }
    // Another connect() or a disconnect() may have replaced m_socket during the wait. This call
    // then reports false and must not drop a socket that is no longer its own.
    const bool ok = guard && m_socket == guard.data() &&
                    guard->state() == QBluetoothSocket::SocketState::ConnectedState;
    if (!ok && guard && m_socket == guard.data()) dropSocket();
    co_return ok;
}

QCoro::Task<bool> LinuxBluetoothLink::isConnected() {
    co_return m_socket && m_socket->state() == QBluetoothSocket::SocketState::ConnectedState;
}

QCoro::Task<bool> LinuxBluetoothLink::write(QByteArray data) {
    if (!m_socket || m_socket->state() != QBluetoothSocket::SocketState::ConnectedState)
        throw std::runtime_error("No Bluetooth printer is connected");
    QPointer<QBluetoothSocket> socket(m_socket);
    // The socket takes the bytes into its buffer, so a full count does not yet mean they were
    // sent. The loop below waits for the buffer to drain: with 3000 bytes queued and 1000 sent,
    // 2000 remain and it waits again. A lost connection or 20 seconds in total give false.
    if (socket->write(data) != data.size()) co_return false;
    const QDeadlineTimer deadline(kWriteTimeoutMs);
    while (socket && socket->bytesToWrite() > 0) {
        if (socket->state() != QBluetoothSocket::SocketState::ConnectedState || deadline.hasExpired()) co_return false;
        co_await qCoro(static_cast<QIODevice *>(socket.data()), &QIODevice::bytesWritten, remaining(deadline));
    }
    co_return socket && socket->state() == QBluetoothSocket::SocketState::ConnectedState;
}

QCoro::Task<bool> LinuxBluetoothLink::disconnect() {
    if (m_socket) {
        QPointer<QBluetoothSocket> socket(m_socket);
        // Taken away first, so isConnected() answers false at once and a new connect() can start
        // while the old socket closes. The wait for that is limited to 3 seconds, and the result
        // is true even if nothing was connected.
        m_socket = nullptr;
        socket->disconnectFromService();
        if (socket && socket->state() != QBluetoothSocket::SocketState::UnconnectedState)
            co_await qCoro(socket.data(), &QBluetoothSocket::disconnected, std::chrono::milliseconds(3000));
        if (socket) socket->deleteLater();
    }
    co_return true;
}

} // namespace platform
