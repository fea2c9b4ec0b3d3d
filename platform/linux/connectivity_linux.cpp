/*
 * Sorts the active network interfaces into kinds and tells listeners when the list changes. The
 * timer runs only while there are listeners; each poll() probes again and compares the result with
 * m_last, the list all listeners share. check() probes on its own and leaves m_last untouched.
 */
#include "connectivity_linux.h"

#include <QNetworkInterface>

namespace platform {

LinuxConnectivity::LinuxConnectivity(Probe probe, int pollIntervalMs, QObject *parent)
    : QObject(parent), m_probe(probe ? std::move(probe) : Probe(&LinuxConnectivity::probeInterfaces)) {
    m_timer.setInterval(pollIntervalMs);
    connect(&m_timer, &QTimer::timeout, this, &LinuxConnectivity::poll);
}

QStringList LinuxConnectivity::probeInterfaces() {
    QStringList kinds;
    const auto interfaces = QNetworkInterface::allInterfaces();
    for (const QNetworkInterface &i : interfaces) {
        const auto flags = i.flags();
        if (!(flags & QNetworkInterface::IsUp) || !(flags & QNetworkInterface::IsRunning)) continue;
        if (flags & QNetworkInterface::IsLoopBack) continue;
        bool routable = false;
        for (const QNetworkAddressEntry &e : i.addressEntries()) {
            const QHostAddress a = e.ip();
            if (a.isLoopback() || a.isLinkLocal() || a.isNull()) continue;
            routable = true;
        }
        if (!routable) continue;
        QString kind;
        switch (i.type()) {
        case QNetworkInterface::Wifi:
        case QNetworkInterface::Ieee80216: kind = QStringLiteral("wifi"); break;
        case QNetworkInterface::Ethernet: kind = QStringLiteral("ethernet"); break;
        case QNetworkInterface::Ppp:
        case QNetworkInterface::Phonet:
        case QNetworkInterface::Ieee802154:
        case QNetworkInterface::SixLoWPAN: kind = QStringLiteral("mobile"); break;
        case QNetworkInterface::Virtual: kind = QStringLiteral("vpn"); break;
        case QNetworkInterface::Ieee1394: kind = QStringLiteral("other"); break;
        default: kind = QStringLiteral("other"); break;
        }
        // Two active Ethernet interfaces give a single "ethernet"; "none" appears only when no
        // kind was found.
        if (!kinds.contains(kind)) kinds << kind;
    }
    if (kinds.isEmpty()) kinds << QStringLiteral("none");
    return kinds;
}

QCoro::Task<QStringList> LinuxConnectivity::check() { co_return m_probe(); }

int LinuxConnectivity::onChanged(std::function<void(QStringList)> listener) {
    const int id = m_nextId++;
    m_listeners.emplace(id, std::move(listener));
    // Takes a starting list, so the first listener is not called merely because polling began.
    if (!m_hasLast) {
        m_last = m_probe();
        m_hasLast = true;
    }
    if (!m_timer.isActive()) m_timer.start();
    return id;
}

void LinuxConnectivity::removeListener(int id) {
    m_listeners.erase(id);
    if (m_listeners.empty()) m_timer.stop();
}

void LinuxConnectivity::poll() {
    const QStringList now = m_probe();
    if (m_hasLast && now == m_last) return;
    m_last = now;
    m_hasLast = true;
    // Copy: a listener may add or remove listeners.
    const auto listeners = m_listeners;
    // Looking the id up again skips a listener that an earlier one removed in this round; one
    // added in this round is not in the copy and waits for the next change.
    for (const auto &[id, listener] : listeners)
        if (listener && m_listeners.count(id)) listener(now);
}

} // namespace platform
