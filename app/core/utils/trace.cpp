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

std::atomic<double> firstMark{-1.0};

QByteArray threadLabel() {
    const QCoreApplication *app = QCoreApplication::instance();
    QThread *thread = QThread::currentThread();
    if (app && thread == app->thread()) return QByteArrayLiteral("ui");
    const QString name = thread->objectName();
    if (!name.isEmpty()) return name.toUtf8();
    return "thread " + QByteArray::number(quintptr(thread), 16);
}

} // namespace

bool enabled() {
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
    auto last = std::make_shared<double>(monotonicMs());
    QObject::connect(timer, &QTimer::timeout, timer, [timer, last, thresholdMs, until] {
        const double now = monotonicMs();
        const double held = now - *last;
        if (held > thresholdMs)
            mark(QStringLiteral("ui: event loop held %1 ms (since %2)").arg(held, 0, 'f', 1).arg(*last, 0, 'f', 3));
        *last = monotonicMs();
        if (now > until) timer->deleteLater();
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
    widget->installEventFilter(new PaintMarker(widget, std::move(what), times));
}

} // namespace trace
