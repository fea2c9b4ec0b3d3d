/*
 * Prints timed lines to standard error while the trace is switched on, and does next to nothing
 * otherwise. The event-loop timer and the paint filter both report through mark(), so their lines
 * share its start time and its lock with direct marks. The timer measures the gap between its own
 * callbacks; the filter delivers the paint itself so that it can mark the moment afterwards.
 */
#include "core/utils/trace.h"

#include <QCoreApplication>
#include <QEvent>
#include <QWidget>
#include <QObject>
#include <QThread>
#include <QTimer>

#include <atomic>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <ctime>
#include <memory>
#include <mutex>

namespace trace {

namespace {

bool readSwitch() {
    const char *value = std::getenv("BREVOLAN_TRACE");
    return value && *value && std::strcmp(value, "0") != 0;
}

// Negative until the first mark stores its time; later offsets count from that value.
std::atomic<double> firstMark{-1.0};

QByteArray threadLabel() {
    const QCoreApplication *app = QCoreApplication::instance();
    QThread *thread = QThread::currentThread();
    // Before the application object exists, the main thread is labelled by name or address
    // instead.
    if (app && thread == app->thread()) return QByteArrayLiteral("ui");
    const QString name = thread->objectName();
    if (!name.isEmpty()) return name.toUtf8();
    return "thread " + QByteArray::number(quintptr(thread), 16);
}

// The calling thread's time spent ready to run but waiting for a processor, in milliseconds
// (the second field of /proc/thread-self/schedstat; 0 where the kernel does not keep it).
double threadWaitedMs() {
    std::FILE *f = std::fopen("/proc/thread-self/schedstat", "r");
    if (!f) return 0;
    unsigned long long onCpu = 0, waited = 0;
    const int read = std::fscanf(f, "%llu %llu", &onCpu, &waited);
    std::fclose(f);
    // The kernel counts in nanoseconds: 2500000 waited gives 2.5 ms.
    return read == 2 ? double(waited) / 1e6 : 0;
}

} // namespace

double threadProcessorMs() {
    timespec now{};
    clock_gettime(CLOCK_THREAD_CPUTIME_ID, &now);
    return double(now.tv_sec) * 1000.0 + double(now.tv_nsec) / 1e6;
}

bool enabled() {
    // Read once, at the first call; later changes to the environment have no effect.
    static const bool on = readSwitch();
    return on;
}

double monotonicMs() {
    timespec now{};
    clock_gettime(CLOCK_MONOTONIC, &now);
    return double(now.tv_sec) * 1000.0 + double(now.tv_nsec) / 1e6;
}

void mark(const char *what) {
    if (!enabled()) return;
    const double now = monotonicMs();
    double first = -1.0;
    // Only the first mark's exchange succeeds and leaves -1 in `first`, so it prints +0.0;
    // otherwise the stored time is loaded: 1000.0 stored and 1052.3 now print +52.3.
    firstMark.compare_exchange_strong(first, now);
    if (first < 0) first = now;
    static std::mutex mutex;
    std::lock_guard lock(mutex);
    std::fprintf(stderr, "trace %.3f +%.1f [%s] %s\n", now, now - first, threadLabel().constData(), what);
    std::fflush(stderr);
}

void mark(const QString &what) {
    if (enabled()) mark(what.toUtf8().constData());
}

void watchEventLoop(double thresholdMs, int seconds) {
    if (!enabled()) return;
    auto *timer = new QTimer;
    timer->setTimerType(Qt::PreciseTimer);
    timer->setInterval(1);
    const double until = monotonicMs() + seconds * 1000.0;
    struct Turn {
        double at = 0, processor = 0, waited = 0;
    };
    const auto sample = [] { return Turn{monotonicMs(), threadProcessorMs(), threadWaitedMs()}; };
    auto last = std::make_shared<Turn>(sample());
    QObject::connect(timer, &QTimer::timeout, timer, [timer, last, thresholdMs, until, sample] {
        const Turn now = sample();
        // Counted from the end of the previous callback, after its line was written, so it leaves
        // out the cost of tracing but includes the timer's own 1 ms wait.
        const double held = now.at - last->at;
        // The thread's own processor time over the turn, and its time ready to run but waiting
        // for a processor, tell its own work from a busy machine (the rest it was blocked).
        if (held > thresholdMs)
            mark(QStringLiteral("ui: event loop held %1 ms (since %2), %3 ms on the processor, %4 ms waiting for one")
                     .arg(held, 0, 'f', 1)
                     .arg(last->at, 0, 'f', 3)
                     .arg(now.processor - last->processor, 0, 'f', 1)
                     .arg(now.waited - last->waited, 0, 'f', 1));
        *last = sample();
        // The deadline is checked only in a callback, so a loop held past it still gets its last
        // line.
        if (now.at > until) timer->deleteLater();
    });
    timer->start();
}

namespace {

class PaintMarker final : public QObject {
public:
    PaintMarker(QWidget *widget, std::function<QString()> what, int times)
        : QObject(widget), m_what(std::move(what)), m_left(times) {}

protected:
    bool eventFilter(QObject *watched, QEvent *event) override {
        if (event->type() == QEvent::Paint && m_left > 0) {
            --m_left;
            // After the paint itself: the mark tells when the pixels were done.
            watched->removeEventFilter(this);
            watched->event(event);
            mark(m_what());
            if (m_left > 0) watched->installEventFilter(this);
            else deleteLater();
            // Stops Qt from delivering the same paint a second time.
            return true;
        }
        return false;
    }

private:
    std::function<QString()> m_what;
    int m_left;
};

} // namespace

void markPaints(QWidget *widget, std::function<QString()> what, int times) {
    if (!enabled() || !widget || times <= 0) return;
    // The widget owns the marker as its parent, so the marker goes with it if fewer paints come.
    widget->installEventFilter(new PaintMarker(widget, std::move(what), times));
}

} // namespace trace
