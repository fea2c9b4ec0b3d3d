/*
 * Lets the user pick a first and a last day on one calendar. The whole choice lives in m_start and
 * m_end: chooseDate moves them on with each click, range() turns them into the answer, and
 * refresh() redraws the header, the Save button and the shading from them. Code that changes
 * either date must call refresh() afterwards. pickDateRange runs the dialog as a coroutine and
 * takes range() from it once it is accepted.
 */
#include "core/ui/date_range_picker.h"

#include <QCalendarWidget>
#include <QToolButton>
#include <QHBoxLayout>
#include <QLabel>
#include <QPointer>
#include <QPushButton>
#include <QTextCharFormat>
#include <QVBoxLayout>

#include "core/app_theme.h"
#include "core/ui/dialogs.h"

namespace ui {

// The strings fill Texts by position: help, save, cancel, start, end. Two swapped strings would
// still compile, so keep both languages in that order.
DateRangePickerDialog::Texts DateRangePickerDialog::texts(PickerLanguage language) {
    if (language == PickerLanguage::Indonesian)
        return {QStringLiteral("Pilih rentang tanggal"), QStringLiteral("Simpan"), QStringLiteral("Batal"),
                QStringLiteral("Tanggal mulai"), QStringLiteral("Tanggal akhir")};
    return {QStringLiteral("Select range"), QStringLiteral("Save"), QStringLiteral("Cancel"),
            QStringLiteral("Start Date"), QStringLiteral("End Date")};
}

DateRangePickerDialog::DateRangePickerDialog(QWidget *parent, DateRangeOptions options)
    : QDialog(parent ? parent->window() : nullptr), m_options(std::move(options)) {
    const Texts t = texts(m_options.language);
    setObjectName(QStringLiteral("dateRangePicker"));
    setWindowTitle(t.help);
    if (m_options.forceLight) {
        const ThemeData light = AppTheme::lightTheme();
        setPalette(light.palette);
        setAutoFillBackground(true);
        setStyleSheet(light.styleSheet); // wins over the application's dark sheet in this dialog
        setProperty("forcedLight", true);
    }
    auto *layout = new QVBoxLayout(this);
    layout->setContentsMargins(16, 16, 16, 12);

    auto *help = new QLabel(t.help, this);
    help->setObjectName(QStringLiteral("dateRangeHelp"));
    layout->addWidget(help);
    m_header = new QLabel(this);
    m_header->setObjectName(QStringLiteral("dateRangeHeader"));
    m_header->setStyleSheet(QStringLiteral("font-size: 20px; font-weight: bold;"));
    layout->addWidget(m_header);

    m_calendar = new QCalendarWidget(this);
    m_calendar->setObjectName(QStringLiteral("dateRangeCalendar"));
    m_calendar->setLocale(m_options.language == PickerLanguage::Indonesian ? QLocale(QLocale::Indonesian, QLocale::Indonesia)
                                                                           : QLocale(QLocale::English, QLocale::UnitedStates));
    m_calendar->setFirstDayOfWeek(m_options.language == PickerLanguage::Indonesian ? Qt::Monday : Qt::Sunday);
    m_calendar->setVerticalHeaderFormat(QCalendarWidget::NoVerticalHeader);
    // A bound that isn't valid is not passed on, so the calendar keeps its own limit at that end.
    if (m_options.firstDate.isValid() && m_options.lastDate.isValid())
        m_calendar->setDateRange(m_options.firstDate, m_options.lastDate);
    else if (m_options.firstDate.isValid())
        m_calendar->setMinimumDate(m_options.firstDate);
    else if (m_options.lastDate.isValid())
        m_calendar->setMaximumDate(m_options.lastDate);
    // The month arrows show icons only: they are read by what they do.
    const bool indonesian = m_options.language == PickerLanguage::Indonesian;
    // These are the object names QCalendarWidget gives its own arrow buttons. If one isn't found,
    // its accessible name is simply not set.
    for (const auto &[arrow, name] : {std::pair{"qt_calendar_prevmonth", indonesian ? "Bulan sebelumnya" : "Previous month"},
                                      std::pair{"qt_calendar_nextmonth", indonesian ? "Bulan berikutnya" : "Next month"}})
        if (auto *button = m_calendar->findChild<QToolButton *>(QString::fromLatin1(arrow)))
            button->setAccessibleName(QString::fromUtf8(name));
    layout->addWidget(m_calendar);
    connect(m_calendar, &QCalendarWidget::clicked, this, &DateRangePickerDialog::chooseDate);

    auto *buttons = new QHBoxLayout;
    buttons->addStretch();
    auto *cancel = new QPushButton(t.cancel, this);
    cancel->setObjectName(QStringLiteral("dialogCancel"));
    cancel->setProperty("variant", QStringLiteral("text"));
    m_save = new QPushButton(t.save, this);
    m_save->setObjectName(QStringLiteral("dialogOk"));
    m_save->setProperty("variant", QStringLiteral("text"));
    buttons->addWidget(cancel);
    buttons->addWidget(m_save);
    layout->addLayout(buttons);
    connect(cancel, &QPushButton::clicked, this, &QDialog::reject);
    connect(m_save, &QPushButton::clicked, this, [this] {
        if (range()) accept();
    });

    // An end that is invalid or before the start is dropped: 10 May to 3 May opens with 10 May
    // alone. Without a valid start the whole initial range is ignored.
    if (m_options.initialRange) {
        auto [s, e] = *m_options.initialRange;
        if (s.isValid()) {
            m_start = s;
            m_end = e.isValid() && e >= s ? e : QDate();
            m_calendar->setSelectedDate(s);
        }
    }
    // Has to come after the header, calendar and Save button are made, as it uses all three; it
    // also sets whether Save starts enabled.
    refresh();
}

void DateRangePickerDialog::chooseDate(QDate date) {
    if (!date.isValid()) return;
    if ((m_options.firstDate.isValid() && date < m_options.firstDate)
        || (m_options.lastDate.isValid() && date > m_options.lastDate))
        return;
    // A click starts a new range when there is no start, when the range is complete, or when the
    // day is before the start. Clicking 10, 15, 12 and 8 gives 10 alone, 10 to 15, 12 alone, then
    // 8 alone. Clicking the start again sets the end to the same day, which completes a one-day
    // range.
    if (!m_start.isValid() || m_end.isValid() || date < m_start) {
        m_start = date;
        m_end = QDate();
    } else {
        m_end = date;
    }
    refresh();
}

// m_end stays invalid until a second day is chosen, so callers that need a usable end should take
// it from here and not from end().
std::optional<std::pair<QDate, QDate>> DateRangePickerDialog::range() const {
    if (!m_start.isValid()) return std::nullopt;
    return std::make_pair(m_start, m_end.isValid() ? m_end : m_start);
}

void DateRangePickerDialog::refresh() {
    const Texts t = texts(m_options.language);
    const QLocale locale = m_calendar->locale();
    // A side not chosen yet shows its placeholder, as in "10 May 2024 – End Date".
    const auto fmt = [&](QDate d, const QString &placeholder) {
        return d.isValid() ? locale.toString(d, QStringLiteral("d MMM yyyy")) : placeholder;
    };
    m_header->setText(fmt(m_start, t.start) + QStringLiteral(" – ") + fmt(m_end, t.end));
    m_save->setEnabled(m_start.isValid());

    // Shade the chosen days.
    m_calendar->setDateTextFormat(QDate(), QTextCharFormat());
    // The null date in the call above clears the format of every day; without it, days of an
    // earlier range would stay shaded.
    if (m_start.isValid()) {
        QTextCharFormat inRange;
        inRange.setBackground(QColor(0x4010B981));
        QTextCharFormat edge;
        edge.setBackground(QColor(0xFF10B981));
        edge.setForeground(Qt::white);
        const QDate last = m_end.isValid() ? m_end : m_start;
        // Both ends are included: for 10 to 13 May, 10 and 13 get the edge format, 11 and 12 the
        // inRange one. A lone start is its own last day and gets the edge format.
        for (QDate d = m_start; d <= last; d = d.addDays(1))
            m_calendar->setDateTextFormat(d, d == m_start || d == last ? edge : inRange);
    }
}

QCoro::Task<std::optional<std::pair<QDate, QDate>>> pickDateRange(QWidget *parent, DateRangeOptions options) {
    QPointer<DateRangePickerDialog> dialog = new DateRangePickerDialog(parent, std::move(options));
    const int result = co_await awaitDialog(dialog);
    std::optional<std::pair<QDate, QDate>> chosen;
    // The range must be read while the dialog still exists; if its parent deleted it during the
    // wait, the result stays nullopt.
    if (dialog) {
        if (result == QDialog::Accepted) chosen = dialog->range();
        dialog->deleteLater();
    }
    co_return chosen;
}

} // namespace ui
