#pragma once
// The period filter the sales history, reports and finance screens share: the preset buttons
// "Hari Ini", "Minggu Ini", "Bulan Ini", and a range field that opens the date-range picker.
// Requests take the two dates as "yyyy-MM-dd"; the time of day is never sent.
//
// Each screen states its own variant through PeriodFilterOptions.
//
// Objects: "presetToday", "presetWeek", "presetMonth" (buttons), "periodRangeField" (the
// range field, a button), "periodRangeText" (its "dd/MM/yyyy - dd/MM/yyyy" text).

#include <QCoroTask>
#include <QDate>
#include <QDateTime>
#include <QString>
#include <QWidget>
#include <functional>
#include <optional>
#include <utility>

#include "core/ui/date_range_picker.h"

class QGridLayout;
class QLabel;
class QPushButton;

struct PeriodFilterOptions {
    // Whether the three preset buttons are shown.
    bool hasPresets = true;
    // The preset active on opening ("" none, "today", "week", "month"); it sets the period.
    QString initialPreset;
    // The period on opening when there is no initial preset; nullopt: the first day of the
    // current month to today.
    std::optional<std::pair<QDate, QDate>> initialRange;
    // First selectable day of the picker.
    QDate firstDate = QDate(2024, 1, 1);
    // Last selectable day, from the moment the picker opens; default: that moment plus
    // 365 days (31,536,000 seconds).
    std::function<QDate(const QDateTime &now)> lastDate;
    // The picker's language.
    ui::PickerLanguage pickerLanguage = ui::PickerLanguage::English;
    // Whether a picked range clears the active preset.
    bool pickClearsPreset = true;
    // The clock ("today" is its date at 00:00); default: the current local time.
    std::function<QDateTime()> now;
};

class PeriodFilter : public QWidget {
    Q_OBJECT
public:
    // Runs after a change of period. A preset starts it without waiting; a picked range awaits it.
    using ChangeHandler = std::function<QCoro::Task<>()>;

    explicit PeriodFilter(PeriodFilterOptions options = {}, QWidget *parent = nullptr);

    void setChangeHandler(ChangeHandler handler) { m_onChange = std::move(handler); }

    QDate startDate() const { return m_start; }
    QDate endDate() const { return m_end; }
    QString preset() const { return m_preset; }
    // "yyyy-MM-dd" texts for requests.
    QString startText() const { return m_start.toString(QStringLiteral("yyyy-MM-dd")); }
    QString endText() const { return m_end.toString(QStringLiteral("yyyy-MM-dd")); }
    // "dd/MM/yyyy - dd/MM/yyyy" as the range field shows it.
    QString rangeText() const;

    // Applies a preset ("today", "week", "month"); any other key changes nothing.
    // Applying the active preset again reloads again.
    void applyPreset(const QString &key);
    // Opens the picker; a picked range sets the period (whole days) and, by the variant,
    // clears the preset; cancelling changes nothing.
    QCoro::Task<> pickDateRange();
    // The picker's options as they are now.
    ui::DateRangeOptions pickerOptions() const;

    // The period of a preset for `today`; nullopt for an unknown key. Weeks start on Monday.
    static std::optional<std::pair<QDate, QDate>> presetRange(const QString &key, QDate today);

signals:
    // After every change of period (preset pressed or range picked).
    void periodChanged();

protected:
    void resizeEvent(QResizeEvent *event) override;
    bool event(QEvent *event) override;

private:
    QDateTime now() const;
    void refresh();
    void arrange();

    PeriodFilterOptions m_options;
    ChangeHandler m_onChange;
    QDate m_start;
    QDate m_end;
    QString m_preset;

    QGridLayout *m_grid = nullptr;
    QPushButton *m_today = nullptr;
    QPushButton *m_week = nullptr;
    QPushButton *m_month = nullptr;
    QPushButton *m_rangeField = nullptr;
    QLabel *m_rangeText = nullptr;
    int m_arrangedNarrow = -1;
};
