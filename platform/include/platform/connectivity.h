#pragma once
// Platform service 1: network connectivity. A result lists the active network kinds:
// "wifi", "ethernet", "mobile", "vpn", "bluetooth", "other", or just "none".
// A network being up says nothing about whether the back-office server is reachable.

#include <QCoroTask>
#include <QStringList>
#include <functional>

namespace platform {

class Connectivity {
public:
    virtual ~Connectivity() = default;
    virtual QCoro::Task<QStringList> check() = 0;
    // Adds a listener, called on the event loop whenever the kinds change; a list equal to
    // the previous one is never reported twice in a row. Returns an id for removeListener.
    virtual int onChanged(std::function<void(QStringList)> listener) = 0;
    virtual void removeListener(int id) = 0;
};

} // namespace platform
