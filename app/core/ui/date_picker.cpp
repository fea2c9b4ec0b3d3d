/*
 * Shows a calendar from which one day is picked, in English or Indonesian. The constructor settles
 * the starting day first; after that every click goes through chooseDate, which keeps m_date, the
 * calendar's selection and the header text in step. pickDate wraps the dialog in a coroutine: it
 * builds it, waits in awaitDialog until it finishes, and reads the day only if it was accepted and
 * still exists.
 */
#include "core/ui/date_picker.h"

#include <QCalendarWidget>
#include <QHBoxLayout>
#include <QLabel>
#include <QLocale>
#include <QPointer>
#include <QPushButton>
#include <QVBoxLayout>

#include "core/ui/dialogs.h"

namespace ui {

// With bounds of 5 and 20 May, 2 May becomes 5 May and 28 May becomes 20 May. The upper bound is
// applied last, so it wins if the bounds are ever the wrong way round.
QDate DatePickerDialog::clampDate(QDate date, QDate first, QDate last) {
    if (!date.isValid()) date = QDate::currentDate();
    if (first.isValid() && date < first) date = first;
    if (last.isValid() && date > last) date = last;
    return date;
}

DatePickerDialog::DatePickerDialog(QWidget *parent, DatePickerOptions options)
    : QDialog(parent ? parent->window() : nullptr), m_options(std::move(options)) {
    const bool indonesian = m_options.language == PickerLanguage::Indonesian;
    setObjectName(QStringLiteral("datePicker"));
    setWindowTitle(indonesian ? QStringLiteral("Pilih tanggal") : QStringLiteral("Select date"));
    auto *layout = new QVBoxLayout(this);
    layout->setContentsMargins(16, 16, 16, 12);
    m_header = new QLabel(this);
    m_header->setObjectName(QStringLiteral("datePickerHeader"));
    m_header->setStyleSheet(QStringLiteral("font-size: 20px; font-weight: bold;"));
    layout->addWidget(m_header);

    m_calendar = new QCalendarWidget(this);
    m_calendar->setObjectName(QStringLiteral("datePickerCalendar"));
    m_calendar->setLocale(indonesian ? QLocale(QLocale::Indonesian, QLocale::Indonesia)
                                     : QLocale(QLocale::English, QLocale::UnitedStates));
    m_calendar->setFirstDayOfWeek(indonesian ? Qt::Monday : Qt::Sunday);
    m_calendar->setVerticalHeaderFormat(QCalendarWidget::NoVerticalHeader);
    if (m_options.firstDate.isValid()) m_calendar->setMinimumDate(m_options.firstDate);
    if (m_options.lastDate.isValid()) m_calendar->setMaximumDate(m_options.lastDate);
    // Set directly, because chooseDate would ignore an initial day outside the bounds where this
    // moves it to the nearest bound.
    m_date = clampDate(m_options.initialDate, m_options.firstDate, m_options.lastDate);
    m_calendar->setSelectedDate(m_date);
    layout->addWidget(m_calendar);
    connect(m_calendar, &QCalendarWidget::clicked, this, &DatePickerDialog::chooseDate);
    // A double click or Enter takes the day and closes in one step; m_date must be set before
    // accept() so that date() already gives the new day.
    connect(m_calendar, &QCalendarWidget::activated, this, [this](QDate d) {
        chooseDate(d);
        accept();
    });

    auto *buttons = new QHBoxLayout;
    buttons->addStretch();
    auto *cancel = new QPushButton(indonesian ? QStringLiteral("Batal") : QStringLiteral("Cancel"), this);
    cancel->setObjectName(QStringLiteral("dialogCancel"));
    cancel->setProperty("variant", QStringLiteral("text"));
    auto *ok = new QPushButton(indonesian ? QStringLiteral("Pilih") : QStringLiteral("OK"), this);
    ok->setObjectName(QStringLiteral("dialogOk"));
    ok->setProperty("variant", QStringLiteral("text"));
    ok->setDefault(true);
    buttons->addWidget(cancel);
    buttons->addWidget(ok);
    layout->addLayout(buttons);
    connect(cancel, &QPushButton::clicked, this, &QDialog::reject);
    connect(ok, &QPushButton::clicked, this, &QDialog::accept);
    refresh();
}

void DatePickerDialog::chooseDate(QDate date) {
    if (!date.isValid()) return;
    if (m_options.firstDate.isValid() && date < m_options.firstDate) return;
    if (m_options.lastDate.isValid() && date > m_options.lastDate) return;
    m_date = date;
    // Needed when the call comes from code and not from a click. It doesn't emit clicked, so
    // chooseDate isn't entered again.
    m_calendar->setSelectedDate(date);
    refresh();
}

void DatePickerDialog::refresh() {
    const QLocale locale = m_options.language == PickerLanguage::Indonesian ? QLocale(QLocale::Indonesian, QLocale::Indonesia)
                                                                            : QLocale(QLocale::English, QLocale::UnitedStates);
    m_header->setText(locale.toString(m_date, QStringLiteral("ddd, d MMM yyyy")));
}

QCoro::Task<std::optional<QDate>> pickDate(QWidget *parent, DatePickerOptions options) {
    // The parent window may delete the dialog while the coroutine is suspended; the pointer then
    // turns null and the answer is nullopt.
    QPointer<DatePickerDialog> dialog = new DatePickerDialog(parent, std::move(options));
    const int result = co_await awaitDialog(dialog);
    std::optional<QDate> picked;
    if (dialog && result == QDialog::Accepted) picked = dialog->date();
    if (dialog) dialog->deleteLater();
    co_return picked;
}

} // namespace ui
