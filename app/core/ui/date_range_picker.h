#pragma once
// A dialog to pick a date range on a calendar: the first click sets the start, the second
// the end (a click before the start starts again). Save with only a start picks that one day.
// Objects: "dateRangePicker" (dialog), "dateRangeCalendar", "dateRangeHeader", and the
// buttons "dialogOk" / "dialogCancel".

#include <QCoroTask>
#include <QDate>
#include <QDialog>
#include <optional>
#include <utility>

class QCalendarWidget;
class QLabel;
class QPushButton;

namespace ui {

enum class PickerLanguage { English, Indonesian };

struct DateRangeOptions {
    QDate firstDate;                                   // first selectable day
    QDate lastDate;                                    // last selectable day
    std::optional<std::pair<QDate, QDate>> initialRange;
    PickerLanguage language = PickerLanguage::English;
    // Shown in the light colours whatever the application's theme.
    bool forceLight = false;
};

class DateRangePickerDialog : public QDialog {
    Q_OBJECT
public:
    explicit DateRangePickerDialog(QWidget *parent, DateRangeOptions options);

    // The same as a click on that day of the calendar.
    void chooseDate(QDate date);
    QDate start() const { return m_start; }
    QDate end() const { return m_end; }
    // The range Save gives now, or nullopt when nothing is chosen.
    std::optional<std::pair<QDate, QDate>> range() const;

    struct Texts {
        QString help, save, cancel, start, end;
    };
    static Texts texts(PickerLanguage language);

private:
    void refresh();

    DateRangeOptions m_options;
    QCalendarWidget *m_calendar = nullptr;
    QLabel *m_header = nullptr;
    QPushButton *m_save = nullptr;
    QDate m_start;
    QDate m_end;
};

// Opens the picker and completes with the chosen range, or nullopt when cancelled.
QCoro::Task<std::optional<std::pair<QDate, QDate>>> pickDateRange(QWidget *parent, DateRangeOptions options);

} // namespace ui
