#pragma once
// Bytes the process's heap holds in use: to see that memory taken for a request was given back.

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QEvent>
#include <QtGlobal>

#include <cstddef>
#include <malloc.h>

// The address sanitizer's own count (its runtime's interface; GCC ships no header for it), there
// when the program runs under it (support/sanitized.h).
extern "C" std::size_t __sanitizer_get_current_allocated_bytes() __attribute__((weak));

inline qint64 heapInUse() {
    // Objects whose deletion was posted go first.
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    QCoreApplication::processEvents();
    if (&__sanitizer_get_current_allocated_bytes != nullptr) return qint64(__sanitizer_get_current_allocated_bytes());
    const struct mallinfo2 heap = mallinfo2();
    return qint64(heap.uordblks + heap.hblkhd);
}

// Whether the heap gets back to at most `level` bytes in use while the event loop runs (both
// ends of a connection let go of what they held once they saw it close), within `waitMs`.
inline bool heapReturnsTo(qint64 level, int waitMs = 5000) {
    QElapsedTimer clock;
    clock.start();
    while (heapInUse() > level) {
        if (clock.elapsed() > waitMs) return false;
        QCoreApplication::processEvents(QEventLoop::AllEvents, 20);
    }
    return true;
}
