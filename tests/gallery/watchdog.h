#pragma once
// A walk's watchdog. A page that holds the UI thread for good (a layout measuring a 10 MB text
// over and over), or a scene that waits for what never comes, would hold the walk until
// ctest's time-out, which tells nothing. The watchdog, a thread of its own, ends the program
// with the case named when the event loop has not turned for stalledS() seconds or a case runs
// past kCaseS.

#include <QString>
#include <QTimer>
#include <functional>
#include <memory>

namespace gallery {

class Watchdog {
public:
    static constexpr int kStalledS = 30;
    static constexpr int kCaseS = 150;
    // Under the address sanitizer the code runs several times slower: one turn that builds a
    // long list (Detail Transaksi's 215 sales, 2.6 s there alone) takes 30 s on processors
    // shared with three other walks. A page that holds the thread for good still ends the walk.
    static constexpr int kSanitizedStalledS = 90;
    static int stalledS();

    using Guard = std::unique_ptr<QTimer, std::function<void(QTimer *)>>;

    // The one watchdog of the process; `walk` names the walk in what it prints
    // ("HOSTILE WALK FAULT <case>: ...").
    static Watchdog &instance(const char *walk);
    // Watches the case named `what` until the returned guard goes.
    Guard watch(const QString &what);

private:
    explicit Watchdog(const char *walk);
    struct State;
    State *m_state; // shared with the watchdog's thread, which outlives every case
};

} // namespace gallery
