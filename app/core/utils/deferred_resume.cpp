/*
 * Keeps suspended coroutines in a list and resumes each one once, either from a timer or from a
 * routine run when the application object is destroyed. Whichever comes first takes the handle out
 * of the list, so a timer whose id is gone does nothing. The list and its flags have no lock.
 */
#include "core/utils/deferred_resume.h"

#include <QCoreApplication>
#include <QTimer>
#include <vector>

namespace coro {

namespace {

struct Pending {
    quint64 id;
    std::coroutine_handle<> waiter;
};

std::vector<Pending> &pending() {
    static std::vector<Pending> list;
    return list;
}

quint64 nextId = 1;
bool shutdownHookSet = false;

void resumeOne(quint64 id) {
    auto &list = pending();
    for (auto it = list.begin(); it != list.end(); ++it) {
        if (it->id != id) continue;
        const std::coroutine_handle<> waiter = it->waiter;
        // Removed before resuming, since the coroutine may queue another wait and so invalidate
        // the iterator.
        list.erase(it);
        waiter.resume();
        return;
    }
}

// At the end of the application: one by one, as a resumed coroutine may queue another.
void resumeAll() {
    // Cleared so that a later application object gets its own hook.
    shutdownHookSet = false;
    auto &list = pending();
    while (!list.empty()) {
        const std::coroutine_handle<> waiter = list.front().waiter;
        list.erase(list.begin());
        waiter.resume();
    }
}

} // namespace

void resumeLater(std::coroutine_handle<> waiter) { resumeAfter(waiter, 0); }

void resumeAfter(std::coroutine_handle<> waiter, int ms) {
    QCoreApplication *app = QCoreApplication::instance();
    if (!app) {
        waiter.resume();
        return;
    }
    if (!shutdownHookSet) {
        shutdownHookSet = true;
        qAddPostRoutine(&resumeAll);
    }
    const quint64 id = nextId++;
    pending().push_back({id, waiter});
    QTimer::singleShot(ms, app, [id] { resumeOne(id); });
}

} // namespace coro
