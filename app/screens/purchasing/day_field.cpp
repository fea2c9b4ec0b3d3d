/*
 * Keeps the chosen day as the line edit's own text, so `day` parses what is shown and no second
 * copy has to be kept in step. Left click, Space, Return and Enter lead to `pick`, a coroutine
 * that waits for the picker.
 */
#include "screens/purchasing/day_field.h"

#include <QAction>
#include <QKeyEvent>
#include <QMouseEvent>
#include <QPointer>

#include "core/ui/icons.h"
#include "screens/purchasing/purchasing_values.h"

namespace purchasing {

DayField::DayField(QDate day, ui::DatePickerOptions options, QWidget *parent)
    : QLineEdit(dayText(day), parent), m_options(options) {
    setReadOnly(true);
    setCursor(Qt::PointingHandCursor);
    setMinimumHeight(40);
    addAction(ui::icon(QStringLiteral("calendar_today"), kMuted), QLineEdit::TrailingPosition)->setText(QStringLiteral("Pilih tanggal"));
}

QDate DayField::day() const { return QDate::fromString(text(), QStringLiteral("yyyy-MM-dd")); }

QCoro::Task<> DayField::pick() {
    // A second click or key press while the picker is open ends here, so one field never waits on
    // two pickers.
    if (m_picking) co_return;
    QPointer<DayField> self(this);
    m_picking = true;
    const ui::DatePickerOptions options = m_options;
    const std::optional<QDate> picked = co_await ui::pickDate(this, options);
    // The field may be destroyed during the wait, so no member is touched before this check.
    if (!self) co_return;
    m_picking = false;
    if (picked) setText(dayText(*picked));
}

void DayField::mouseReleaseEvent(QMouseEvent *event) {
    QLineEdit::mouseReleaseEvent(event);
    if (event->button() == Qt::LeftButton) pick();
}

void DayField::keyPressEvent(QKeyEvent *event) {
    const int key = event->key();
    if (key == Qt::Key_Space || key == Qt::Key_Return || key == Qt::Key_Enter) {
        pick();
        return;
    }
    QLineEdit::keyPressEvent(event);
}

} // namespace purchasing
