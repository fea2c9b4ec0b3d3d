/*
 * Ends the process from a second thread when a watched case stops making progress. watch() records
 * the case's name and start, and a QTimer on the calling thread refreshes the heartbeat each 200
 * ms. The detached thread wakes each 500 ms and compares both times with their limits, through one
 * State that is never freed.
 */
#include "watchdog.h"

#include "support/sanitized.h"

#include <atomic>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <mutex>
#include <string>
#include <thread>

namespace gallery {

namespace {
double now() { return std::chrono::duration<double>(std::chrono::steady_clock::now().time_since_epoch()).count(); }
} // namespace

struct Watchdog::State {
    std::string walk;
    std::mutex mutex;
    std::string current;
    std::atomic<double> heartbeat{0}, caseStart{0};
    std::atomic<bool> active{false};
};

Watchdog &Watchdog::instance(const char *walk) {
    static Watchdog *dog = new Watchdog(walk); // lives to the end of the process, as its thread
    return *dog;
}

Watchdog::Watchdog(const char *walk) : m_state(new State) {
    m_state->walk = walk;
    std::thread([s = m_state, stalledLimit = stalledS()] {
        for (;;) {
            std::this_thread::sleep_for(std::chrono::milliseconds(500));
            if (!s->active) continue;
            const double t = now();
            const bool stalled = t - s->heartbeat > stalledLimit;
            // The stall is tested first, so a case that breaks both limits is reported as stalled.
            const char *what = stalled                      ? "the UI thread's event loop has not turned for"
                               : t - s->caseStart > kCaseS ? "the case is still running after"
                                                            : nullptr;
            if (!what) continue;
            std::lock_guard lock(s->mutex);
            std::fprintf(stderr, "\n%s FAULT %s: %s %d s; the walk stops here\n", s->walk.c_str(), s->current.c_str(), what,
                         stalled ? stalledLimit : kCaseS);
            std::fflush(stderr);
            // _Exit runs no destructors or exit handlers, which might wait for the stuck thread.
            std::_Exit(1);
        }
    }).detach();
}

int Watchdog::stalledS() { return addressSanitized() ? kSanitizedStalledS : kStalledS; }

Watchdog::Guard Watchdog::watch(const QString &what) {
    State *s = m_state;
    {
        std::lock_guard lock(s->mutex);
        s->current = what.toStdString();
    }
    // Both times are set before `active`; otherwise the thread could measure a new case against
    // the times of the last one and end it at once.
    s->caseStart = now();
    s->heartbeat = now();
    auto beat = std::make_unique<QTimer>();
    beat->setInterval(200);
    QObject::connect(beat.get(), &QTimer::timeout, [s] { s->heartbeat = now(); });
    beat->start();
    s->active = true;
    return Guard(beat.release(), [s](QTimer *t) {
        s->active = false;
        delete t;
    });
}

} // namespace gallery
