#pragma once
// Network connectivity on Linux: the kinds of the network interfaces that are up, running
// and hold an address beyond loopback and link-local ones. Changes are found by polling.

#include <QObject>
#include <QStringList>
#include <QTimer>
#include <map>

#include <platform/connectivity.h>

namespace platform {

class LinuxConnectivity : public QObject, public Connectivity {
public:
    using Probe = std::function<QStringList()>;
    // `probe` defaults to reading the system's interfaces.
    explicit LinuxConnectivity(Probe probe = {}, int pollIntervalMs = 2000, QObject *parent = nullptr);

    QCoro::Task<QStringList> check() override;
    int onChanged(std::function<void(QStringList)> listener) override;
    void removeListener(int id) override;

    // The interface reading itself.
    static QStringList probeInterfaces();
    // Runs one poll now (the timer does this on its own).
    void poll();

private:
    Probe m_probe;
    QTimer m_timer;
    std::map<int, std::function<void(QStringList)>> m_listeners;
    int m_nextId = 1;
    QStringList m_last;
    bool m_hasLast = false;
};

} // namespace platform
