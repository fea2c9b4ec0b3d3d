#pragma once
// Connectivity double: the test sets the network kinds; listeners hear of real changes only.

#include <QStringList>
#include <functional>
#include <map>

#include <platform/connectivity.h>

class FakeConnectivity : public platform::Connectivity {
public:
    QStringList kinds{QStringLiteral("wifi")};
    int checks = 0;
    // Told of "connectivity.check" and "connectivity.listen" (order across doubles).
    std::function<void(const QString &)> journal;

    // Changes the kinds and tells the listeners when they differ from the previous ones.
    void setKinds(const QStringList &now);
    // Tells the listeners of `now` even when it equals the previous kinds (a platform that
    // repeats itself).
    void deliver(const QStringList &now);
    bool isOnline() const { return !kinds.contains(QStringLiteral("none")); }

    QCoro::Task<QStringList> check() override;
    int onChanged(std::function<void(QStringList)> listener) override;
    void removeListener(int id) override { m_listeners.erase(id); }
    size_t listenerCount() const { return m_listeners.size(); }

private:
    std::map<int, std::function<void(QStringList)>> m_listeners;
    int m_next = 1;
};
