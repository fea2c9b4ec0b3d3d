/*
 * Delays a callback until edits pause, on one of two time sources. restart() uses the QTimer, or,
 * while a DebounceClock exists, notes a due time that advance() later reaches. Both ways end in
 * fire(), which reads the field's text at that moment.
 */
#include "core/ui/debouncer.h"

#include <QLineEdit>

namespace ui {

DebounceClock *DebounceClock::s_current = nullptr;

Debouncer::Debouncer(QLineEdit *field, int delayMs, Fire fire) : QObject(field), m_field(field), m_fire(std::move(fire)) {
    m_timer.setSingleShot(true);
    m_timer.setInterval(delayMs);
    connect(&m_timer, &QTimer::timeout, this, &Debouncer::fire);
    if (field) connect(field, &QLineEdit::textEdited, this, &Debouncer::restart);
}

void Debouncer::restart() {
    DebounceClock *clock = DebounceClock::s_current;
    if (!clock) {
        m_timer.start();
        return;
    }
    m_dueAt = clock->m_now + m_timer.interval();
    if (!clock->m_waiting.contains(this)) clock->m_waiting.append(this);
}

// The wait may be on either source, so both are cleared. An entry left in m_waiting is dropped by
// the next advance().
void Debouncer::cancel() {
    m_timer.stop();
    m_dueAt.reset();
}

void Debouncer::flush() {
    if (!isPending()) return;
    cancel();
    fire();
}

void Debouncer::fire() {
    if (m_field && m_fire) m_fire(m_field->text());
}

DebounceClock::DebounceClock() {
    Q_ASSERT(!s_current);
    s_current = this;
}

DebounceClock::~DebounceClock() {
    for (const QPointer<Debouncer> &d : std::as_const(m_waiting))
        if (d) d->m_dueAt.reset();
    s_current = nullptr;
}

void DebounceClock::advance(int ms) {
    const qint64 until = m_now + std::max(ms, 0);
    for (;;) {
        // A search that fires may start other waits (or this one again): look again each time.
        m_waiting.removeIf([](const QPointer<Debouncer> &d) { return !d || !d->m_dueAt; });
        Debouncer *next = nullptr;
        for (const QPointer<Debouncer> &d : std::as_const(m_waiting))
            if (*d->m_dueAt <= until && (!next || *d->m_dueAt < *next->m_dueAt)) next = d;
        if (!next) break;
        m_now = *next->m_dueAt;
        // Cleared before firing, so that a restart() made by the callback keeps its new due time.
        next->m_dueAt.reset();
        next->fire();
    }
    m_now = until;
}

} // namespace ui
