#pragma once
// The period filter the sales history, reports, dashboard and finance screens share: the
// preset buttons "Hari Ini", "Minggu Ini", "Bulan Ini", and a range field that opens the
// date-range picker. Requests take the two dates as "yyyy-MM-dd"; the time of day is never sent.
//
// Each screen states its own variant through PeriodFilterOptions (defaults: the sales
// history's variant). The layout follows the window width: at or above `narrowBelow` one row
// (buttons, 16, range field, 12, trailing widget); below it, and wherever the filter has less
// room than that row needs to show the whole range (a page beside the open side menu), the
// buttons in one row, the range field 10 below across the width, the trailing widget 10 below
// that.
//
// Objects: "presetToday", "presetWeek", "presetMonth" (buttons), "periodRangeField" (the
// range field, a button), "periodRangeText" (its "dd/MM/yyyy - dd/MM/yyyy" text, cut with an
// ellipsis when it does not fit), "periodClearMark" (the clear mark, with hasClearMark).

#include <QCoroTask>
#include <QDate>
#include <QDateTime>
#include <QPointer>
#include <QString>
#include <QWidget>
#include <functional>
#include <optional>
#include <utility>

#include "core/ui/date_range_picker.h"

class QLabel;
class QLayout;
class QPushButton;
class QToolButton;
class QVBoxLayout;

// How the preset buttons stand on a wide view.
enum class PeriodWideLayout {
    FixedButtons, // each 120 wide, 8 apart
    EqualBox,     // three equal widths sharing a box 380 wide, 8 apart
};

// How the preset buttons stand on a narrow view.
enum class PeriodNarrowLayout {
    OwnWidths,   // natural widths, 8 apart, from the left
    EqualShares, // the three share the row equally, 8 apart
};

// What a picked range does to the preset key.
enum class PickedRangePreset {
    Clear,  // no preset selected
    Keep,   // the preset stays as it was
    Detect, // the preset whose range the picked days equal (detectRange), else none
};

struct PeriodFilterOptions {
    // Whether the three preset buttons are shown.
    bool hasPresets = true;
    // The preset active on opening ("" none, "today", "week", "month"); it sets the period.
    QString initialPreset;
    // The period on opening when there is no initial preset; nullopt: the first day of the
    // current month to today.
    std::optional<std::pair<QDate, QDate>> initialRange;
    // First selectable day of the picker (the dashboard and the debt report: 2020-01-01).
    QDate firstDate = QDate(2024, 1, 1);
    // Last selectable day, from the moment the picker opens; default: that moment plus
    // 365 days (31,536,000 seconds).
    std::function<QDate(const QDateTime &now)> lastDate;
    // The picker's language.
    ui::PickerLanguage pickerLanguage = ui::PickerLanguage::English;
    // Whether a picked range clears the active preset (used when pickedRange is not set).
    bool pickClearsPreset = true;
    // What a picked range does to the preset; overrides pickClearsPreset when set.
    std::optional<PickedRangePreset> pickedRange;
    // The clock ("today" is its date at 00:00); default: the current local time.
    std::function<QDateTime()> now;

    // Window width (logical pixels) below which the narrow arrangement is used.
    double narrowBelow = 720;
    // Height of the preset buttons and the range field (46, or 44).
    int buttonHeight = 46;
    PeriodWideLayout wideLayout = PeriodWideLayout::FixedButtons;
    PeriodNarrowLayout narrowLayout = PeriodNarrowLayout::OwnWidths;
    // A clear mark at the end of the range field in place of the chevron: it returns the
    // period to the first day of the current month to today, clears the preset and reloads.
    bool hasClearMark = false;
    // The picker in the light colours whatever the application's theme.
    bool pickerForcedLight = false;
};

class PeriodFilter : public QWidget {
    Q_OBJECT
public:
    // Runs after a change of period. A preset or the clear mark starts it without waiting; a
    // picked range awaits it.
    using ChangeHandler = std::function<QCoro::Task<>()>;

    explicit PeriodFilter(PeriodFilterOptions options = {}, QWidget *parent = nullptr);

    void setChangeHandler(ChangeHandler handler) { m_onChange = std::move(handler); }
    // A widget at the end of the filter (a drop-down): 150 wide, 12 after the range field on
    // a wide view; across the width, 10 below the range field on a narrow one. Owned by the
    // filter from then on; nullptr removes (and deletes) the one set before.
    void setTrailingWidget(QWidget *widget);
    QWidget *trailingWidget() const { return m_trailing; }

    QDate startDate() const { return m_start; }
    QDate endDate() const { return m_end; }
    QString preset() const { return m_preset; }
    const PeriodFilterOptions &options() const { return m_options; }
    // "yyyy-MM-dd" texts for requests.
    QString startText() const { return m_start.toString(QStringLiteral("yyyy-MM-dd")); }
    QString endText() const { return m_end.toString(QStringLiteral("yyyy-MM-dd")); }
    // "dd/MM/yyyy - dd/MM/yyyy" as the range field shows it.
    QString rangeText() const;
    // Whether the narrow arrangement is in use.
    bool isNarrowArrangement() const { return m_arrangedNarrow == 1; }
    // The width the one-row arrangement needs to show the whole range (a bar that places the
    // filter beside other fields keeps it at least this wide).
    int oneRowWidth() const;

    // Applies a preset ("today", "week", "month"); any other key changes nothing.
    // Applying the active preset again reloads again.
    void applyPreset(const QString &key);
    // Opens the picker; a picked range sets the period (whole days) and, by the variant,
    // sets the preset; cancelling changes nothing.
    QCoro::Task<> pickDateRange();
    // Sets a picked range as the picker would (for callers that pick elsewhere).
    QCoro::Task<> setPickedRange(QDate start, QDate end);
    // The clear mark: the first day of the current month to today, no preset; reloads.
    void clearRange();
    // The picker's options as they are now.
    ui::DateRangeOptions pickerOptions() const;

    // The period of a preset for `today`; nullopt for an unknown key. Weeks start on Monday.
    static std::optional<std::pair<QDate, QDate>> presetRange(const QString &key, QDate today);
    // The preset whose range has these days, tried as "today", "week", "month" in that order
    // (so a one-day range on a Monday or on the 1st is "today"); "custom" when none.
    static QString detectRange(QDate start, QDate end, QDate today);

signals:
    // After every change of period (preset pressed, range picked, or cleared).
    void periodChanged();

protected:
    void resizeEvent(QResizeEvent *event) override;
    bool event(QEvent *event) override;
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    QDateTime now() const;
    void refresh();
    void arrange(bool force = false);
    void placeNow();
    void elideRangeText();
    static void clearLayout(QLayout *layout);

    PeriodFilterOptions m_options;
    ChangeHandler m_onChange;
    QDate m_start;
    QDate m_end;
    QString m_preset;

    QVBoxLayout *m_column = nullptr;
    QWidget *m_buttonBox = nullptr;
    QPushButton *m_today = nullptr;
    QPushButton *m_week = nullptr;
    QPushButton *m_month = nullptr;
    QPushButton *m_rangeField = nullptr;
    QLabel *m_rangeText = nullptr;
    QToolButton *m_clearMark = nullptr;
    QPointer<QWidget> m_trailing;
    QPointer<QWidget> m_watchedWindow;
    int m_arrangedNarrow = -1;
};
