#include "core/ui/debouncer.h"

#include <QLineEdit>

namespace ui {

Debouncer::Debouncer(QLineEdit *field, int delayMs, Fire fire) : QObject(field), m_field(field), m_fire(std::move(fire)) {
    m_timer.setSingleShot(true);
    m_timer.setInterval(delayMs);
    connect(&m_timer, &QTimer::timeout, this, &Debouncer::fire);
    if (field) connect(field, &QLineEdit::textEdited, this, [this] { m_timer.start(); });
}

void Debouncer::flush() {
    if (!m_timer.isActive()) return;
    m_timer.stop();
    fire();
}

void Debouncer::fire() {
    if (m_field && m_fire) m_fire(m_field->text());
}

} // namespace ui
