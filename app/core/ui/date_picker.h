#pragma once
// A dialog to pick one day on a calendar between a first and a last selectable day.
// Objects: "datePicker" (dialog), "datePickerCalendar", "datePickerHeader", and the buttons
// "dialogOk" / "dialogCancel".

#include <QCoroTask>
#include <QDate>
#include <QDialog>
#include <optional>

#include "core/ui/date_range_picker.h"

class QCalendarWidget;
class QLabel;

namespace ui {

struct DatePickerOptions {
    QDate firstDate;    // first selectable day (invalid: none)
    QDate lastDate;     // last selectable day (invalid: none)
    QDate initialDate;  // held to first..last; invalid: today, held likewise
    PickerLanguage language = PickerLanguage::English;
};

class DatePickerDialog : public QDialog {
    Q_OBJECT
public:
    DatePickerDialog(QWidget *parent, DatePickerOptions options);

    // The same as a click on that day of the calendar (days outside the bounds are ignored).
    void chooseDate(QDate date);
    QDate date() const { return m_date; }

    // The initial date held to the bounds.
    static QDate clampDate(QDate date, QDate first, QDate last);

private:
    void refresh();

    DatePickerOptions m_options;
    QCalendarWidget *m_calendar = nullptr;
    QLabel *m_header = nullptr;
    QDate m_date;
};

// Opens the picker; completes with the chosen day, or nullopt when cancelled.
QCoro::Task<std::optional<QDate>> pickDate(QWidget *parent, DatePickerOptions options);

} // namespace ui
