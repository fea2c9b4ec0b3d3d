// The variants of the period filter that the reports and the dashboard use: the preset a
// picked range selects, breakpoints, arrangements, the trailing widget, the clear mark and a
// picker shown in light colours.

#include <QApplication>
#include <QComboBox>
#include <QLabel>
#include <QPushButton>
#include <QTest>
#include <QToolButton>
#include <gtest/gtest.h>

#include "core/utils/deferred_resume.h"
#include "core/app_theme.h"
#include "core/ui/date_range_picker.h"
#include "core/ui/dialogs.h"
#include "screens/transaction/period_filter.h"
#include "support/await_task.h"

namespace {

// The time of day is a fixed afternoon hour, so the filter has to derive its dates from a clock
// that is not at midnight.
QDateTime at(int y, int m, int d) { return QDateTime(QDate(y, m, d), QTime(15, 20)); }

} // namespace

// Presets are tried in the order today, week, month, and a range matching none of them is custom.
// The week starts on Monday, and each preset must end today: with today at 7 March, 1 to 6 March
// is custom although it starts with the month.
TEST(PeriodVariants, DetectRangePrefersTheEarlierPreset) {
    struct Case {
        QDate today, start, end;
        const char *preset;
    };
    const Case cases[] = {
        {QDate(2025, 3, 3), QDate(2025, 3, 3), QDate(2025, 3, 3), "today"},   // a Monday: also the week
        {QDate(2025, 3, 9), QDate(2025, 3, 3), QDate(2025, 3, 9), "week"},    // a Sunday
        {QDate(2025, 3, 7), QDate(2025, 3, 1), QDate(2025, 3, 7), "month"},
        {QDate(2025, 3, 7), QDate(2025, 3, 1), QDate(2025, 3, 6), "custom"},
        {QDate(2025, 3, 1), QDate(2025, 3, 1), QDate(2025, 3, 1), "today"},   // the 1st: also the month
        {QDate(2025, 4, 2), QDate(2025, 3, 31), QDate(2025, 4, 2), "week"},   // a week across two months
        {QDate(2025, 3, 7), QDate(2025, 3, 7), QDate(2025, 3, 1), "custom"},  // reversed
    };
    // The arguments are start, end, today, whereas the table lists today first.
    for (const Case &c : cases)
        EXPECT_EQ(PeriodFilter::detectRange(c.start, c.end, c.today), c.preset) << c.today.toString(Qt::ISODate).toStdString();
}

TEST(PeriodVariants, APickedRangeSetsThePresetByTheVariant) {
    for (const auto &[rule, expected] : {std::pair{PickedRangePreset::Detect, "today"}, std::pair{PickedRangePreset::Clear, ""},
                                         std::pair{PickedRangePreset::Keep, "month"}}) {
        PeriodFilterOptions o;
        // Starting from the month makes the rules distinguishable: the picked day is today, so
        // Detect moves to that preset, while Keep stays on the month even though the range no
        // longer matches it.
        o.initialPreset = "month";
        o.pickedRange = rule;
        // The clock is replaced so that the result does not depend on the day the test runs.
        o.now = [] { return at(2025, 3, 3); }; // Monday
        PeriodFilter filter(o);
        int changes = 0;
        filter.setChangeHandler([&changes]() -> QCoro::Task<> {
            ++changes;
            co_return;
        });
        awaitTask(filter.setPickedRange(QDate(2025, 3, 3), QDate(2025, 3, 3)));
        EXPECT_EQ(filter.preset(), expected);
        EXPECT_EQ(filter.startText(), "2025-03-03");
        // Whatever happens to the preset, one picked range causes exactly one reload.
        EXPECT_EQ(changes, 1);
    }
}

TEST(PeriodVariants, ArrangementsByBreakpointAndLayout) {
    struct Case {
        int windowWidth;
        // Widths strictly below this value stack the controls. Reaching it is not enough for a
        // single row, as the second case shows.
        double narrowBelow;
        PeriodWideLayout wide;
        PeriodNarrowLayout narrow;
        int height;
        bool twoRows; // below the breakpoint, or where one row would cut the range
    };
    const Case cases[] = {
        {599, 600, PeriodWideLayout::FixedButtons, PeriodNarrowLayout::EqualShares, 46, true}, // dashboard, narrow
        // At the breakpoint, but the buttons and the status box would leave the range too little.
        {600, 600, PeriodWideLayout::FixedButtons, PeriodNarrowLayout::EqualShares, 46, true},
        {900, 600, PeriodWideLayout::FixedButtons, PeriodNarrowLayout::EqualShares, 46, false}, // dashboard, wide
        {1000, 720, PeriodWideLayout::EqualBox, PeriodNarrowLayout::EqualShares, 44, false},    // visitor / shift audit
        {700, 720, PeriodWideLayout::EqualBox, PeriodNarrowLayout::OwnWidths, 44, true},
    };
    for (const Case &c : cases) {
        QWidget window;
        window.resize(c.windowWidth, 500);
        PeriodFilterOptions o;
        o.narrowBelow = c.narrowBelow;
        o.wideLayout = c.wide;
        o.narrowLayout = c.narrow;
        o.buttonHeight = c.height;
        // The window owns the filter, so each case's filter is destroyed with its window at the
        // end of the loop body.
        auto *filter = new PeriodFilter(o, &window);
        auto *combo = new QComboBox;
        combo->setObjectName("statusFilter");
        filter->setTrailingWidget(combo);
        // The window has no layout, so the filter gets its size by hand.
        filter->setGeometry(0, 0, c.windowWidth, 200);
        window.show();
        // Pending layout work has to run before positions and sizes are measured.
        QApplication::processEvents();
        auto *today = filter->findChild<QPushButton *>("presetToday");
        auto *week = filter->findChild<QPushButton *>("presetWeek");
        auto *month = filter->findChild<QPushButton *>("presetMonth");
        auto *field = filter->findChild<QPushButton *>("periodRangeField");
        const bool narrow = c.twoRows;
        // Positions are mapped to the filter because x() and y() are relative to the direct
        // parent, which need not be the filter for every control.
        const auto top = [filter](QWidget *w) { return w->mapTo(filter, QPoint(0, 0)).y(); };
        const auto left = [filter](QWidget *w) { return w->mapTo(filter, QPoint(0, 0)).x(); };
        SCOPED_TRACE(c.windowWidth);
        EXPECT_EQ(filter->isNarrowArrangement(), narrow);
        // The label must hold the full text, so an arrangement that shortens the range fails here.
        EXPECT_EQ(filter->findChild<QLabel *>("periodRangeText")->text(), filter->rangeText()) << "the whole range";
        EXPECT_EQ(today->height(), c.height);
        EXPECT_EQ(field->height(), c.height);
        EXPECT_EQ(week->x() - (today->x() + today->width()), 8);
        // Stacked, the presets, the range field and the trailing widget follow one another with
        // gaps of 10, the last two over the full width.
        if (narrow) {
            EXPECT_EQ(top(field) - (top(today) + today->height()), 10);
            EXPECT_EQ(field->width(), c.windowWidth);
            EXPECT_EQ(combo->y() - (field->y() + field->height()), 10);
            EXPECT_EQ(combo->width(), c.windowWidth);
            if (c.narrow == PeriodNarrowLayout::EqualShares) {
                // Three buttons and two gaps of 8 in a width of 599 leave 583 / 3, about 194.3
                // each, so whole pixels can differ by one.
                EXPECT_NEAR(today->width(), week->width(), 1);
                EXPECT_NEAR(left(month) + month->width(), c.windowWidth, 1);
            } else {
                // With their own widths the buttons do not stretch: at 700 they must end before
                // 350.
                EXPECT_LT(left(month) + month->width(), c.windowWidth / 2);
            }
        } else {
            EXPECT_EQ(top(field), top(today));
            const int boxEnd = left(month) + month->width();
            // Fixed buttons take 3 x 120 + 2 x 8 = 376. The equal box is 380 wide in total, which
            // leaves about 121.3 for each button, hence the tolerance of one below.
            if (c.wide == PeriodWideLayout::FixedButtons) EXPECT_EQ(today->width(), 120);
            else EXPECT_EQ(boxEnd, 380);
            EXPECT_NEAR(today->width(), month->width(), 1);
            // The range field takes what is left. At 900 that is 900 - 376 - 16 - 12 - 150 = 346;
            // at 600 it would be only 46, which is why that case is stacked.
            EXPECT_EQ(field->x() - boxEnd, 16);
            EXPECT_EQ(combo->width(), 150);
            EXPECT_EQ(combo->x() - (field->x() + field->width()), 12);
            EXPECT_EQ(combo->x() + combo->width(), c.windowWidth);
        }
    }
}

TEST(PeriodVariants, ClearMarkReturnsToTheMonthAndReloadsWithoutWaiting) {
    PeriodFilterOptions o;
    o.hasPresets = false;
    o.hasClearMark = true;
    o.firstDate = QDate(2020, 1, 1);
    // The starting range lies outside the current month, so the reset is visible in the text.
    o.initialRange = std::make_pair(QDate(2025, 1, 10), QDate(2025, 2, 20));
    o.now = [] { return at(2025, 3, 7); };
    PeriodFilter filter(o);
    filter.resize(400, 60);
    filter.show();
    int started = 0;
    bool finished = false;
    // The handler writes to the test's local variables after its pause, so the test has to see it
    // finish before they go out of scope.
    filter.setChangeHandler([&]() -> QCoro::Task<> {
        ++started;
        coro::Pause pause{30};
        co_await pause;
        finished = true;
    });
    auto *mark = filter.findChild<QToolButton *>("periodClearMark");
    ASSERT_NE(mark, nullptr);
    QTest::mouseClick(mark, Qt::LeftButton);
    // The handler starts within the click itself, before control returns to the test.
    EXPECT_EQ(started, 1);
    EXPECT_FALSE(finished); // not awaited
    EXPECT_EQ(filter.rangeText(), "01/03/2025 - 07/03/2025");
    // Clearing resets the chosen range but leaves the earliest selectable date alone.
    EXPECT_EQ(filter.pickerOptions().firstDate, QDate(2020, 1, 1));
    // Runs the event loop until the paused handler resumes, for at most two seconds.
    EXPECT_TRUE(QTest::qWaitFor([&] { return finished; }, 2000));
    EXPECT_FALSE(ui::findOpenDialog(QStringLiteral("dateRangePicker"))); // the mark opens no picker
}

TEST(PeriodVariants, PickerForcedLightUnderADarkTheme) {
    // The palette belongs to the whole application, so it is saved here and put back at the end
    // for the tests that follow.
    const QPalette before = QApplication::palette();
    QApplication::setPalette(AppTheme::darkTheme().palette);
    PeriodFilterOptions o;
    o.pickerForcedLight = true;
    o.now = [] { return at(2025, 3, 7); };
    PeriodFilter filter(o);
    // The task is kept rather than awaited at once: it ends only when the dialog closes, and the
    // test must first inspect the dialog and cancel it.
    auto task = filter.pickDateRange();
    auto *picker = ui::findOpenDialog(QStringLiteral("dateRangePicker"));
    ASSERT_NE(picker, nullptr);
    // Lightness runs from 0 to 255, so a window colour above 200 is clearly light although the
    // application palette is dark.
    EXPECT_GT(picker->palette().color(QPalette::Window).lightness(), 200);
    QTest::mouseClick(picker->findChild<QPushButton *>("dialogCancel"), Qt::LeftButton);
    // The click has closed the picker, so the task can now run to its end while the filter still
    // exists.
    awaitTask(std::move(task));
    EXPECT_EQ(filter.rangeText(), "01/03/2025 - 07/03/2025"); // cancelled: nothing changed
    QApplication::setPalette(before);
}
