// Dashboard (page 0) driven with real widgets against the fake back-office: who sees which
// view and who sends a request, a failed load and its retry, the charts read back, the layouts
// at 599 and 600 pixels, and the cashier view's edge cases.

#include <QApplication>
#include <QCategoryAxis>
#include <QChart>
#include <QChartView>
#include <QElapsedTimer>
#include <QLabel>
#include <QLineSeries>
#include <QPushButton>
#include <QSet>
#include <QTemporaryDir>
#include <QTest>

#include "core/utils/formatters.h"
#include "core/ui/pill.h"
#include "providers/auth_provider.h"
#include "providers/cart_provider.h"
#include "screens/dashboard/dashboard_charts.h"
#include "screens/dashboard/dashboard_screen.h"
#include "screens/reports/report_summary_screen.h"
#include "screens/reports/report_table.h"
#include "screens/reports/report_widgets.h"
#include "screens/transaction/period_filter.h"
#include "support/api_fixture.h"
#include "support/fake_connectivity.h"
#include "support/screen_probe.h"
#include "services/sync/sync_service.h"
#include "widgets/layout/main_layout.h"

namespace {

// Wraps a payload in the envelope of a successful reply. Both the admin report and the shift
// endpoint are answered through it, while the failure replies in these tests are written out by
// hand because they carry no data.
Json dashboardReply(Json data) { return Json{{"success", true}, {"status", "success"}, {"message", "OK"}, {"data", std::move(data)}}; }

// The permission bump_report.view decides between the two views: this user has it and gets the
// admin view, kCashier lacks it and gets the cashier view. Their other keys play no part in the
// tests here.
const Json kAdmin{{"user_id", 10}, {"display_name", "Admin Demo"}, {"permissions", Json::array({"bump.terminal", "bump_report.view"})}};
const Json kCashier{{"user_id", 1}, {"name", "Siti Aminah"}, {"permissions", Json::array({"bump.terminal", "bump.shifts"})}};

// Friday 7 March 2025, afternoon.
QDateTime friday() { return QDateTime(QDate(2025, 3, 7), QTime(15, 30)); }

// Builds consecutive days from 10 February 2025 with known irregularities. Revenue is 1000 times
// the index except for 1,250,000 at index 5, and trx is text cycling "1" to "4", so index 3
// carries "4". No row has a profit, so the profit chart meets a missing member. ChartsReadBack
// depends on these exact figures.
Json trends(int days) {
    Json rows = Json::array();
    for (int i = 0; i < days; ++i)
        rows.push_back(Json{{"date", QDate(2025, 2, 10).addDays(i).toString(Qt::ISODate).toStdString()},
                            {"revenue", i == 5 ? 1250000 : 1000 * i},
                            {"trx", std::to_string(i % 4 + 1)}});
    return rows;
}

// Reads an axis's labels as a person sees them. QCategoryAxis does not accept a label it already
// holds, so equal-looking labels can coexist only with an invisible difference; stripping the
// zero-width space makes them comparable to plain text. The cast is unchecked, so the caller must
// pass a category axis.
QStringList labels(QAbstractAxis *axis) {
    QStringList out;
    for (QString l : static_cast<QCategoryAxis *>(axis)->categoriesLabels()) out << l.remove(QChar(0x200B));
    return out;
}

// Fixture that ties real screens to one AuthProvider and to the fake server inherited from
// ApiFixture. A test usually signs in, sets up the replies, opens the screen and then settles it,
// in that order, because the admin load starts on its own once the screen is shown. The screens
// keep a pointer to auth and a callback into this fixture, so they must be destroyed before it,
// which holding them in test-local unique_ptrs ensures.
class DashboardTest : public ApiFixture {
protected:
    // Waits until the user update has finished, so the permissions are in place before a screen
    // chooses its view.
    void signIn(const Json &user) { awaitTask(auth.updateUser(user)); }

    // Shows a screen whose clock is frozen at the given moment, which makes the date ranges it
    // asks for predictable. The screen gets no parent, so the returned pointer is its sole owner.
    // It returns without waiting for a load; admin tests call settle() next.
    std::unique_ptr<DashboardScreen> open(int width = 1280, int height = 900, QDateTime now = friday()) {
        auto screen = std::make_unique<DashboardScreen>(&auth, [this](int page) { navigated << page; }, nullptr,
                                                        [now] { return now; });
        screen->resize(width, height);
        screen->show();
        return screen;
    }
    // Waits for the admin load that follows the first frame.
    void settle(DashboardScreen &s) {
        // The loading flag is also false before the load has begun, so the flag alone would let
        // this return too early; a recorded request proves that it started. The count covers every
        // request since the last clearRequests(), so a test that opens several screens must clear
        // between them, or the wait ends on an earlier screen's request.
        EXPECT_TRUE(QTest::qWaitFor([&] { return server.requestsTo("reports/dashboard").size() > 0 && !auth.isDashboardLoading(); },
                                    5000));
        // Lets updates queued by the end of the load run before the test inspects the widgets.
        QApplication::processEvents();
    }
    // Finds a descendant by type and object name and gives null when there is none, so tests use
    // it to check both presence and absence. The default type matches labels only; a container or
    // button needs its type spelled out.
    template <class T = QLabel>
    static T *child(QWidget &w, const char *name) {
        return w.findChild<T *>(QString::fromLatin1(name));
    }
    static QString text(QWidget &w, const char *name) {
        auto *l = child(w, name);
        return l ? l->text() : QStringLiteral("<none>");
    }
    // Goes through the card first because the value labels of all cards share the name
    // "statValue"; a search from the screen would return whichever comes first.
    static QString cardValue(QWidget &w, const char *card) {
        QWidget *c = child<QWidget>(w, card);
        auto *v = c ? c->findChild<QLabel *>("statValue") : nullptr;
        return v ? v->text() : QStringLiteral("<none>");
    }
    // Queues one shift reply and lets auth fetch it. It works before a screen is opened, so that
    // the first build has the data, and afterwards, to check that an open screen follows the
    // change.
    void shift(const Json &data) {
        server.enqueue("GET", "shifts/dashboard", FakeReply::json(dashboardReply(data)));
        awaitTask(auth.checkActiveShift());
    }

    // A member of the fixture, so it outlives the screens that tests hold in local variables.
    AuthProvider auth;
    // Page numbers in the order in which the screen asked for them.
    QList<int> navigated;
};

} // namespace

// The cashier half comes first because it asserts that no report request was ever recorded; after
// the admin half that could no longer be checked without clearing.
TEST_F(DashboardTest, WhoSeesWhichViewAndWhoAsks) {
    // The second user has no permissions member at all, which must count as having none.
    for (const Json &user : {kCashier, Json{{"user_id", 1}, {"name", "Offline"}}}) {
        signIn(user);
        auto screen = open();
        // The absence of a request cannot be waited for, so the event loop runs for a fixed time
        // in which a wrongly started load would reach the server.
        QTest::qWait(100);
        EXPECT_TRUE(child<QWidget>(*screen, "dashboardCashierView")) << user.dump();
        EXPECT_FALSE(child<QWidget>(*screen, "dashboardAdminView"));
        EXPECT_TRUE(server.requestsTo("reports/dashboard").isEmpty());
    }

    signIn(kAdmin);
    // An empty object is a successful reply with every section missing; it must still bring up the
    // admin view.
    server.on("GET", "reports/dashboard", FakeReply::json(dashboardReply(Json::object())));
    auto screen = open();
    settle(*screen);
    const auto requests = server.requestsTo("reports/dashboard");
    // Stops the test here if the count is wrong, because the next line indexes the first request.
    ASSERT_EQ(requests.size(), 1);
    // The month preset runs from the first of the month to today, not to the month's end: with the
    // clock at 7 March it asks for 1 to 7 March.
    EXPECT_EQ(requests[0].query, "start_date=2025-03-01&end_date=2025-03-07");
    EXPECT_TRUE(child<QWidget>(*screen, "dashboardAdminView"));
    EXPECT_TRUE(child<QPushButton>(*screen, "presetMonth")->property("active").toBool());
    EXPECT_EQ(screen->preset(), "month");

    // Losing the key turns the same page into the cashier view.
    signIn(kCashier);
    // The same screen object stays open, so events must run for it to react to the new user before
    // the view is looked up.
    QApplication::processEvents();
    EXPECT_TRUE(child<QWidget>(*screen, "dashboardCashierView"));
}

// The three queued replies are used up in order: a failure without a message on opening, a failure
// with a message on the first press, and a success on the second press.
TEST_F(DashboardTest, AFailedLoadKeepsThePeriodBarAndAPresetRetries) {
    signIn(kAdmin);
    server.enqueue("GET", "reports/dashboard", FakeReply::json(Json{{"success", false}}));
    // The delay keeps this load pending long enough for the loading state to be observed after the
    // click.
    server.enqueue("GET", "reports/dashboard", FakeReply::json(Json{{"success", false}, {"message", "Server sibuk"}}).withDelay(150));
    server.enqueue("GET", "reports/dashboard", FakeReply::json(dashboardReply(Json{{"summary", Json{{"total_transactions", 9}}}})));
    auto screen = open();
    settle(*screen);
    EXPECT_EQ(text(*screen, "dashboardFailure"), "Tidak dapat memuat data dashboard");
    EXPECT_FALSE(child(*screen, "dashboardFailureMessage")); // nothing more to say
    EXPECT_TRUE(screen->periodFilter()->isVisible());

    QTest::mouseClick(child<QPushButton>(*screen, "presetWeek"), Qt::LeftButton);
    // Nothing waits between the click and these two checks, so the loading state must replace the
    // content as part of handling the click.
    EXPECT_TRUE(child<QWidget>(*screen, "dashboardLoading")); // the spinner alone
    EXPECT_FALSE(screen->periodFilter()->isVisible());
    // Waiting on the flag alone is enough here, unlike in settle(), because the click has already
    // set it.
    ASSERT_TRUE(QTest::qWaitFor([&] { return !auth.isDashboardLoading(); }, 5000));
    QApplication::processEvents();
    // Weeks start on Monday: from Friday 7 March the range goes back to 3 March and ends today
    // rather than on Sunday.
    EXPECT_EQ(server.lastRequest().query, "start_date=2025-03-03&end_date=2025-03-07");
    EXPECT_EQ(text(*screen, "dashboardFailureMessage"), "Server sibuk");

    // Pressing the selected preset again loads again.
    QTest::mouseClick(child<QPushButton>(*screen, "presetWeek"), Qt::LeftButton);
    ASSERT_TRUE(QTest::qWaitFor([&] { return !auth.isDashboardLoading(); }, 5000));
    QApplication::processEvents();
    // One request from opening and one from each press. The third shows that the repeated press
    // was not ignored for leaving the selection unchanged.
    EXPECT_EQ(server.requestsTo("reports/dashboard").size(), 3);
    EXPECT_FALSE(child(*screen, "dashboardFailure"));
    EXPECT_EQ(cardValue(*screen, "statTransactions"), "9");
}

// A range picked by hand is compared with the ranges the presets have today, so the highlighted
// preset depends on the clock as well as on the dates.
TEST_F(DashboardTest, PickedRangesSelectThePresetTheyEqual) {
    signIn(kAdmin);
    server.on("GET", "reports/dashboard", FakeReply::json(dashboardReply(Json::object())));
    // The screen's clock, the range picked in it, and the preset that must end up selected.
    struct Case {
        QDateTime now;
        QDate start, end;
        const char *preset;
    };
    // On Monday 3 March, "today" and "week" are the same single day, and "today" must win. On
    // Friday, 1 to 7 March equals the month so far, while 1 to 6 March misses today and is
    // therefore custom.
    const Case cases[] = {
        {QDateTime(QDate(2025, 3, 3), QTime(9, 0)), QDate(2025, 3, 3), QDate(2025, 3, 3), "today"}, // Monday
        {friday(), QDate(2025, 3, 1), QDate(2025, 3, 7), "month"},
        {friday(), QDate(2025, 3, 1), QDate(2025, 3, 6), "custom"},
    };
    for (const Case &c : cases) {
        // A fresh screen for each case, because the clock is handed over at construction.
        auto screen = open(1280, 900, c.now);
        settle(*screen);
        // Picking a range also starts a load; the preset is checked as soon as the task is done,
        // and the wait below covers the load before its request is read.
        awaitTask(screen->periodFilter()->setPickedRange(c.start, c.end));
        EXPECT_EQ(screen->preset(), c.preset);
        ASSERT_TRUE(QTest::qWaitFor([&] { return !auth.isDashboardLoading(); }, 5000));
        EXPECT_EQ(server.lastRequest().queryValue("start_date"), DashboardScreen::formatDate(c.start));
        // Without this, settle() in the next round would be satisfied by this round's requests
        // before the new screen has sent its own.
        server.clearRequests();
    }
    // 9 March is a Sunday and still belongs to the week that began on Monday 3 March, as its
    // seventh day.
    EXPECT_EQ(DashboardScreen::rangeForPreset("week", QDate(2025, 3, 9)), std::make_pair(QDate(2025, 3, 3), QDate(2025, 3, 9)));
    // An unknown preset name falls back to the month's range.
    EXPECT_EQ(DashboardScreen::rangeForPreset("other", QDate(2025, 3, 9)), std::make_pair(QDate(2025, 3, 1), QDate(2025, 3, 9)));
    // The screen is a temporary that dies at the end of this statement, so the options are kept by
    // value. It is never shown, and here friday itself is passed as the clock.
    const ui::DateRangeOptions picker = DashboardScreen(&auth, {}, nullptr, friday).periodFilter()->pickerOptions();
    EXPECT_EQ(picker.firstDate, QDate(2020, 1, 1));
    // The picker reaches one year past the clock's day, so ranges in the future can be chosen.
    EXPECT_EQ(picker.lastDate, QDate(2026, 3, 7));
}

// Reads the drawn values, labels and steps back from the chart objects, using the figures of
// trends(), and then checks the helper functions directly on edge values.
TEST_F(DashboardTest, ChartsReadBack) {
    signIn(kAdmin);
    server.on("GET", "reports/dashboard", FakeReply::json(dashboardReply(Json{{"daily_trends", trends(20)}})));
    auto screen = open();
    settle(*screen);

    auto *revenue = child<QWidget>(*screen, "chartRevenue")->findChild<QChartView *>("chartView");
    ASSERT_NE(revenue, nullptr);
    QLineSeries *line = nullptr;
    // A chart can hold other series besides the line, so the line is found by its object name. The
    // static_cast relies on that name being given to a line series only.
    for (QAbstractSeries *s : revenue->chart()->series())
        if (s->objectName() == "chartLine") line = static_cast<QLineSeries *>(s);
    ASSERT_NE(line, nullptr);
    const QList<QPointF> points = line->points();
    // Twenty days are sent but fourteen are drawn, and they are the first fourteen: the last label
    // below is 02-23, which is 10 February plus 13 days, not the newest day sent.
    ASSERT_EQ(points.size(), 14);
    EXPECT_EQ(points.first().x(), 0);
    EXPECT_EQ(points.last().x(), 13);
    // A point's x is its row index, so the peak stays at x = 5.
    EXPECT_EQ(points[5].y(), 1250000);
    EXPECT_EQ(revenue->property("gridInterval").toDouble(), 500000); // round steps over 0 .. 1,250,000
    EXPECT_DOUBLE_EQ(line->pen().widthF(), 2.5);
    EXPECT_EQ(revenue->chart()->animationDuration(), 150);
    const QStringList bottom = labels(revenue->chart()->axes(Qt::Horizontal).first());
    ASSERT_EQ(bottom.size(), 14);
    EXPECT_EQ(bottom.first(), "02-10");
    EXPECT_EQ(bottom.last(), "02-23");
    // The axis ends at the first whole step at or above the largest value: 1,250,000 with steps of
    // 500,000 gives 1,500,000. Below a thousand amounts are written out, thousands are shortened
    // to "rb", and millions to "jt" with one decimal.
    EXPECT_EQ(labels(revenue->chart()->axes(Qt::Vertical).first()),
              QStringList({"Rp 0", "500rb", "1.0jt", "1.5jt"}));
    EXPECT_FALSE(revenue->chart()->axes(Qt::Horizontal).first()->isGridLineVisible());

    auto *trx = child<QWidget>(*screen, "chartTransactions")->findChild<QChartView *>("chartView");
    // Index 3 holds the text "4" (3 % 4 + 1), which must be plotted as a number. The line is the
    // last series added to the chart.
    EXPECT_EQ(static_cast<QLineSeries *>(trx->chart()->series().last())->points()[3].y(), 4); // "4" as text
    EXPECT_EQ(trx->property("gridInterval").toDouble(), 1);
    // The axis starts at the smallest value, not at zero: counts from 1 to 4 give no "0" label.
    // The revenue axis starts at 0 only because its first day is 0.
    EXPECT_EQ(labels(trx->chart()->axes(Qt::Vertical).first()), QStringList({"1", "2", "3", "4"}));
    auto *profit = child<QWidget>(*screen, "chartProfit")->findChild<QChartView *>("chartView");
    // trends() sends no profit, so each day counts as 0. The flat line must still get a usable
    // step, checked below, since its range is zero.
    for (const QPointF &p : static_cast<QLineSeries *>(profit->chart()->series().last())->points()) EXPECT_EQ(p.y(), 0);
    EXPECT_EQ(profit->property("gridInterval").toDouble(), 1);

    // The tooltip gives the plain figure with a decimal and without grouping or currency, unlike
    // the axis labels.
    EXPECT_EQ(dashboard::tooltipText(1250000), "1250000.0");
    EXPECT_EQ(dashboard::axisScale({QPointF(0, 1000000)}, true).step, 100000); // one value: one step above it
    EXPECT_EQ(dashboard::axisScale({QPointF(0, 3)}, false).step, 1);
    // Even without points the scale has two labels, so an axis built from it never has zero
    // height.
    EXPECT_EQ(dashboard::axisScale({}, false).labels, QStringList({"0", "1"}));
    EXPECT_EQ(dashboard::dayLabel(Json{{"date", "2025-3-7"}}), ""); // shorter than ten characters
    // The label is the month and day cut from a date of the form YYYY-MM-DD, and anything after
    // the tenth character is ignored.
    EXPECT_EQ(dashboard::dayLabel(Json{{"date", "2025-03-07 10:00"}}), "03-07");
}

// Whatever daily figures a server sends, each chart is built at once with a handful of round,
// distinct labels on the left that cover every value.
TEST(DashboardChartAxis, EveryServerSeriesGetsAFewRoundLabels) {
    // Stores each value under both profit and trx, so one list drives the money chart and the
    // whole-number chart. All rows share one date, so the horizontal axis also has to cope with
    // labels that read the same.
    const auto series = [](std::initializer_list<Json> values) {
        Json rows = Json::array();
        for (const Json &v : values) rows.push_back(Json{{"date", "2025-03-07"}, {"profit", v}, {"trx", v}});
        return rows;
    };
    // A full leap year. Profit cycles through seven values from -370,372.5 to 370,372.5, crossing
    // zero with fractions, and trx climbs from 0 to 365.
    Json year = Json::array();
    for (int i = 0; i < 366; ++i)
        year.push_back(Json{{"date", QDate(2024, 1, 1).addDays(i).toString(Qt::ISODate).toStdString()},
                            {"profit", (i % 7 - 3) * 123457.5}, {"trx", i}});
    // The expected labels apply to the money run only; the whole-number run of the same data goes
    // through the general checks alone.
    struct Case {
        const char *name;
        Json trends;
        QStringList moneyLabels; // empty: only the general checks
    };
    // Exact labels run from the last step at or below the minimum to the first at or above the
    // maximum: 5 and -2000 with steps of 500 give -2000 to 500. For the single value 1e15 the
    // second label is 0.1 million higher, since a smaller step would be written the same. At 1e17
    // neighbouring doubles are 16 apart and at 1e18 they are 128 apart, so a step of 1 would
    // vanish there. Text is parsed with its spaces trimmed, but "NaN" and "Infinity" count as 0.
    const Case cases[] = {
        {"all zero", series({0, 0, 0, 0, 0, 0, 0}), {"Rp 0", "Rp 1"}},
        {"all negative", series({-5, -120000, -75000}), {"-Rp 150.000", "-Rp 100.000", "-Rp 50.000", "Rp 0"}},
        {"a loss after nothing", series({0, -250000}),
         {"-Rp 250.000", "-Rp 200.000", "-Rp 150.000", "-Rp 100.000", "-Rp 50.000", "Rp 0"}},
        {"a small gain, a loss", series({5, -2000}), {"-Rp 2.000", "-Rp 1.500", "-Rp 1.000", "-Rp 500", "Rp 0", "Rp 500"}},
        {"a million lost", series({100, -1000000}), {"-Rp 1.000.000", "-Rp 500.000", "Rp 0", "500rb"}},
        {"1e15", series({1e15}), {"1000000000.0jt", "1000000000.1jt"}},
        {"-1e17", series({-1e17}), {}},
        {"-1e17 and 0", series({0, -1e17, 5}), {}},
        {"beyond any amount", series({1e300, -1e300}), {}},
        {"a count of 1e18", series({1e18, 1e18}), {}},
        {"1e-307 beside -1e18", series({1e-307, -1e18}), {}},
        {"-1e-307 beside 1e18", series({-1e-307, 1e18}), {}},
        {"numbers as text", series({"-250000", " 12.5 ", "1e6"}), {"-Rp 500.000", "Rp 0", "500rb", "1.0jt"}},
        {"NaN and Infinity as text", series({"NaN", "Infinity", "-Infinity", "nan"}), {"Rp 0", "Rp 1"}},
        {"one day", series({-42}), {}},
        {"366 days", year, {}},
    };
    for (const Case &c : cases) {
        // The money flag selects the value key as well as the label style, so each case builds two
        // different charts from the same rows.
        for (const bool money : {true, false}) {
            SCOPED_TRACE(std::string(c.name) + (money ? " (money)" : " (whole numbers)"));
            // The time covers building, showing and the first round of events, so an endless loop
            // in layout or painting would show up too.
            QElapsedTimer clock;
            clock.start();
            const dashboard::ChartInfo info{QStringLiteral("chartProfit"), QStringLiteral("Grafik Laba"),
                                            money ? "profit" : "trx", QColor(Qt::green), money};
            // Built without a parent, so the unique_ptr deletes it at the end of each round.
            std::unique_ptr<QWidget> card(dashboard::buildChartCard(info, c.trends, nullptr));
            card->resize(600, 240);
            card->show();
            QApplication::processEvents();
            // Generous: a build takes milliseconds; this only catches a chart that never ends.
            EXPECT_LT(clock.elapsed(), 3000);

            auto *view = card->findChild<QChartView *>("chartView");
            ASSERT_NE(view, nullptr);
            auto *axis = static_cast<QCategoryAxis *>(view->chart()->axes(Qt::Vertical).first());
            const QStringList shown = axis->categoriesLabels();
            EXPECT_GE(shown.size(), 2);
            EXPECT_LE(shown.size(), dashboard::kMaxAxisLabels);
            // A set drops duplicates, so equal sizes mean that no two labels read the same.
            EXPECT_EQ(QSet<QString>(shown.begin(), shown.end()).size(), shown.size()) << shown.join(", ").toStdString();
            // The left labels must differ in what can be read. An invisible character would
            // satisfy the axis but leave two identical texts, so the raw labels are used here
            // instead of the labels() helper.
            for (const QString &label : shown) EXPECT_FALSE(label.contains(QChar(0x200B)));
            if (money && !c.moneyLabels.isEmpty()) EXPECT_EQ(shown, c.moneyLabels);

            // Every point lies within the axis, and the labels stand a whole step apart.
            const QList<QPointF> points = dashboard::chartPoints(c.trends, info.valueKey);
            // Taken from the view, so the checks below use the step the chart really has and do
            // not calculate their own.
            const double step = view->property("gridInterval").toDouble();
            EXPECT_GE(step, 1);
            // Amounts such as 1e300 must have been brought into the range of the axis as well; a
            // point outside it would be drawn beyond the chart.
            for (const QPointF &p : points) {
                EXPECT_GE(p.y(), axis->min());
                EXPECT_LE(p.y(), axis->max());
            }
            // Compared without tolerance, so labels at 1e18 must sit on values a double holds
            // exactly. If rounding moved one of them, the difference would no longer equal the
            // step.
            for (int i = 1; i < shown.size(); ++i)
                EXPECT_EQ(axis->endValue(shown[i]) - axis->endValue(shown[i - 1]), step);
            // Whole-number labels name their values exactly: a step apart as written too.
            if (!money)
                for (int i = 1; i < shown.size(); ++i)
                    EXPECT_EQ(shown[i].toLongLong() - shown[i - 1].toLongLong(), qint64(step)) << shown[i].toStdString();
        }
    }
    EXPECT_EQ(dashboard::axisLabel(-250000, true), "-Rp 250.000");
    // A negative value that rounds to zero must lose its sign: "0", not "-0".
    EXPECT_EQ(dashboard::axisLabel(-0.4, false), "0");
    // Whole numbers are written with all their digits, never in exponent form.
    EXPECT_EQ(dashboard::axisLabel(-1e17, false), "-100000000000000000");
}

// The same data shape as the "a loss after nothing" case, but sent through the server and the
// whole screen, where a chart that fails to finish would block the page from opening.
TEST_F(DashboardTest, AWeekOfLossesOpensTheDashboard) {
    signIn(kAdmin);
    Json week = Json::array();
    // A single loss of 250,000 on the second day; all other figures are 0, so the revenue and
    // transaction charts are flat at the same time.
    for (int i = 0; i < 7; ++i)
        week.push_back(Json{{"date", QDate(2025, 3, 1).addDays(i).toString(Qt::ISODate).toStdString()},
                            {"revenue", 0}, {"trx", 0}, {"profit", i == 1 ? -250000 : 0}});
    server.on("GET", "reports/dashboard", FakeReply::json(dashboardReply(Json{{"daily_trends", week}})));
    auto screen = open();
    settle(*screen);
    auto *profit = child<QWidget>(*screen, "chartProfit")->findChild<QChartView *>("chartView");
    ASSERT_NE(profit, nullptr);
    EXPECT_EQ(labels(profit->chart()->axes(Qt::Vertical).first()),
              QStringList({"-Rp 250.000", "-Rp 200.000", "-Rp 150.000", "-Rp 100.000", "-Rp 50.000", "Rp 0"}));
    EXPECT_EQ(labels(profit->chart()->axes(Qt::Horizontal).first()).first(), "03-01");
}

TEST_F(DashboardTest, NoTrendsShowTidakAdaDataInEveryChart) {
    signIn(kAdmin);
    // The trends arrive as text instead of a list, which must count as having no rows.
    server.on("GET", "reports/dashboard", FakeReply::json(dashboardReply(Json{{"daily_trends", "none"}})));
    auto screen = open();
    settle(*screen);
    for (const char *chart : {"chartRevenue", "chartTransactions", "chartProfit"}) {
        EXPECT_EQ(child<QWidget>(*screen, chart)->findChild<QLabel *>("chartEmpty")->text(), "Tidak ada data") << chart;
        // Searches by type without a name, so a chart view of any name would be found: the empty
        // card shows its text in place of a chart, not over one.
        EXPECT_FALSE(child<QWidget>(*screen, chart)->findChild<QChartView *>()) << chart;
    }
}

// Below 600 pixels the summary cards and the charts are stacked, and from 600 on they stand side
// by side. The cash cards and the period filter keep their compact form at both widths.
TEST_F(DashboardTest, NarrowBelow600) {
    signIn(kAdmin);
    server.on("GET", "reports/dashboard", FakeReply::json(dashboardReply(Json{{"daily_trends", trends(3)}})));
    // The last narrow width and the first wide one, so an off-by-one in the threshold fails one of
    // the two rounds.
    for (const int width : {599, 600}) {
        SCOPED_TRACE(width);
        server.clearRequests();
        auto screen = open(width, 900);
        settle(*screen);
        const bool narrow = width < 600;
        auto *transactions = child<QWidget>(*screen, "statTransactions");
        ASSERT_NE(transactions, nullptr);
        auto *revenue = child<QWidget>(*screen, "statRevenue");
        // Comparing with the flag checks both directions: the second card must be lower at 599 and
        // must not be lower at 600.
        EXPECT_EQ(revenue->y() > transactions->y(), narrow);
        auto *chartA = child<QWidget>(*screen, "chartRevenue");
        auto *chartB = child<QWidget>(*screen, "chartTransactions");
        EXPECT_EQ(chartB->y() > chartA->y(), narrow);
        auto *in = child<QWidget>(*screen, "cashIn");
        auto *out = child<QWidget>(*screen, "cashOut");
        auto *unsettled = child<QWidget>(*screen, "cashUnsettled");
        auto *expenses = child<QWidget>(*screen, "cashExpenses");
        // 2 by 2: on a narrow window, and at 600 too, where four in a row would cut the
        // expenses' heading.
        EXPECT_EQ(out->y(), in->y());
        EXPECT_GT(unsettled->y(), in->y());
        EXPECT_EQ(expenses->y(), unsettled->y());
        const QLabel *heading = expenses->findChild<QLabel *>(QStringLiteral("cardTitle"));
        // Measures the heading in its own font against the space it really has, so text that is
        // cut fails even though the label still reports it whole.
        EXPECT_LE(heading->fontMetrics().horizontalAdvance(heading->text()), heading->contentsRect().width());
        // A pixel of tolerance, because an odd width cannot be split evenly.
        EXPECT_NEAR(in->width(), expenses->width(), 1);
        EXPECT_EQ(in->height(), out->height());
        // The filter in two rows at 600 too: beside its buttons one row would cut its range.
        EXPECT_TRUE(screen->periodFilter()->isNarrowArrangement());
        // The label must hold the complete range and not a shortened form of it.
        EXPECT_EQ(child<QLabel>(*screen, "periodRangeText")->text(), screen->periodFilter()->rangeText());
    }
}

// Expenses whose sum overflows: the cash-out card shows the sum as unknown, not as Rp 0; each
// figure beyond any shop's is unknown too, never 309 digits.
TEST_F(DashboardTest, AnOverflowingSumIsShownAsUnknown) {
    signIn(kAdmin);
    // The largest double is about 1.8e308, so the two expenses of 1e308 are finite one by one but
    // add up to infinity. The checks on cashIn and expenseOperational cover the other half: a
    // finite figure can still be too large to show.
    server.on("GET", "reports/dashboard",
              FakeReply::json(dashboardReply(Json{{"cash_flow", Json{{"cash_sales", 1e308}, {"expense_operational", 1e308},
                                                                     {"expense_inventory", 1e308}}}})));
    auto screen = open();
    settle(*screen);
    EXPECT_EQ(cardValue(*screen, "cashOut"), Formatters::kUnknown);
    EXPECT_EQ(cardValue(*screen, "cashIn"), Formatters::kUnknown);
    EXPECT_EQ(text(*screen, "expenseOperational"), Formatters::kUnknown);
}

// Figures that stand in the reply but are no number (null, thousands grouped, a flag) are
// unknown wherever they show, and so is a sum they enter; never Rp 0 nor a smaller sum.
TEST_F(DashboardTest, FiguresThatCannotBeReadAreUnknownNotZero) {
    signIn(kAdmin);
    // Parsed from text so that null, true and a grouped "5.000" stand exactly as a server would
    // send them. The second product leaves out its quantity and revenue, to set a missing member
    // against one that is present but unreadable.
    server.on("GET", "reports/dashboard",
              FakeReply::json(dashboardReply(Json::parse(R"({
                  "summary": {"total_revenue": null, "total_profit": "5.000"},
                  "cash_flow": {"cash_sales": null, "expense_operational": null, "expense_inventory": 250000,
                                "unsettled_amount": true},
                  "top_products": [{"name": "Roti", "qty": null, "revenue": null}, {"name": "Susu"}],
                  "low_stock_alerts": [{"product_name": "Teh", "stock": null, "min_stock": 5}]})"))));
    auto screen = open();
    settle(*screen);
    const QString unknown = Formatters::kUnknown;
    // cashOut belongs here because one of its two parts is null: showing only the readable 250,000
    // would understate the expenses.
    for (const char *card : {"statRevenue", "statProfit", "cashIn", "cashOut", "cashUnsettled"})
        EXPECT_EQ(cardValue(*screen, card), unknown) << card;
    EXPECT_EQ(text(*screen, "expenseOperational"), unknown);
    // The readable part keeps its own figure although the sum it enters is unknown.
    EXPECT_EQ(text(*screen, "expenseInventory"), "250rb");
    // Each side of the slash is judged separately, so the minimum stays visible beside an unknown
    // stock.
    EXPECT_EQ(text(*child<QWidget>(*screen, "lowStockAlerts"), "lowStockQty"), unknown + QStringLiteral(" / 5"));
    auto *products = child<QWidget>(*screen, "tableProducts")->findChild<reports::ReportTableView *>();
    ASSERT_NE(products, nullptr);
    // Reads what a cell displays: column 1 is the quantity and column 2 the revenue.
    const auto cellText = [&](int row, int column) { return products->model()->index(row, column).data().toString(); };
    EXPECT_EQ(cellText(0, 1), unknown);
    EXPECT_EQ(cellText(0, 2), unknown);
    EXPECT_EQ(cellText(1, 1), "0"); // left out: none sold
    EXPECT_EQ(cellText(1, 2), "Rp 0");
}

TEST_F(DashboardTest, SectionsFromLooseData) {
    signIn(kAdmin);
    // From complete to useless: all members, an empty note without a product, a type alone, and a
    // 7 that is no object. Each must still produce a row.
    Json audit = Json::array({Json{{"type", "Restock"}, {"product_name", "Pulpen"}, {"qty", 50}, {"notes", "PO-12"}},
                              Json{{"type", "SALE"}, {"qty", 2.5}, {"notes", ""}}, Json{{"type", "transfer"}}, 7});
    // Seven categories, two more than the table shows.
    Json categories = Json::array();
    for (int i = 0; i < 7; ++i) categories.push_back(Json{{"category_name", "K" + std::to_string(i)}, {"trx_count", i}, {"revenue", i}});
    // Numbers sent as text count like numbers: the expenses "1500000" and 250000 add up to
    // 1,750,000.
    server.on("GET", "reports/dashboard",
              FakeReply::json(dashboardReply(Json{{"summary", Json{{"total_transactions", 12.0}, {"total_revenue", "4130000"}}},
                                      {"cash_flow", Json{{"cash_sales", 2950000}, {"expense_operational", "1500000"},
                                                         {"expense_inventory", 250000}, {"unsettled_amount", "abc"}}},
                                      {"top_categories", categories},
                                      {"low_stock_alerts", Json::array()},
                                      {"stock_audit", audit}})));
    auto screen = open();
    settle(*screen);
    EXPECT_EQ(cardValue(*screen, "statTransactions"), "12.0"); // as received
    EXPECT_EQ(cardValue(*screen, "statRevenue"), "Rp 4.130.000");
    // The summary has no profit at all, and a missing amount is 0; only one that is present but
    // unreadable is unknown.
    EXPECT_EQ(cardValue(*screen, "statProfit"), "Rp 0");
    EXPECT_EQ(cardValue(*screen, "cashOut"), "Rp 1.750.000");
    EXPECT_EQ(cardValue(*screen, "cashUnsettled"), Formatters::kUnknown); // "abc" is no amount, nor 0
    EXPECT_EQ(text(*screen, "expenseOperational"), "1.5jt");
    EXPECT_EQ(text(*screen, "expenseInventory"), "250rb");
    // With no alerts the section is left out altogether, whereas tables and charts without data
    // keep their card and show a text.
    EXPECT_FALSE(child<QWidget>(*screen, "lowStockAlerts"));
    EXPECT_FALSE(child<QWidget>(*screen, "shiftBanner"));

    auto *table = child<QWidget>(*screen, "tableCategories")->findChild<reports::ReportTableView *>();
    ASSERT_NE(table, nullptr);
    EXPECT_EQ(table->model()->rowCount(), 5);
    EXPECT_EQ(table->model()->headerData(1, Qt::Horizontal).toString(), "Trx");
    // The name column is three times as wide as the next; the tolerance allows for whole pixels.
    EXPECT_NEAR(double(table->columnWidth(0)) / table->columnWidth(1), 3.0, 0.05);
    EXPECT_EQ(child<QWidget>(*screen, "tableProducts")->findChild<QLabel *>("noData")->text(), "Tidak ada data");

    // The loop below pairs rows with expectations by index, so it relies on findChildren()
    // returning siblings in the order in which they were created.
    const auto rows = child<QWidget>(*screen, "stockAudit")->findChildren<QWidget *>("stockAuditRow");
    ASSERT_EQ(rows.size(), 4);
    struct Badge {
        const char *text;
        QRgb color;
        const char *product;
        const char *qty;
        bool note;
    };
    // Types are shown in capitals and coloured by their meaning; an unknown or missing type is
    // grey. A missing product or type becomes a dash and a missing quantity "x0". A quantity of
    // 2.5 keeps its fraction, while 50 gets no decimals.
    const Badge expected[] = {{"RESTOCK", reports::kGreen, "Pulpen", "x50", true},
                              {"SALE", reports::kBlue, "-", "x2.5", false},
                              {"TRANSFER", 0xFF9E9E9E, "-", "x0", false},
                              {"-", 0xFF9E9E9E, "-", "x0", false}};
    for (int i = 0; i < 4; ++i) {
        auto *pill = rows[i]->findChild<ui::Pill *>("stockAuditType");
        EXPECT_EQ(pill->text(), expected[i].text);
        EXPECT_EQ(pill->color(), QColor::fromRgba(expected[i].color)) << i;
        EXPECT_EQ(text(*rows[i], "stockAuditProduct"), expected[i].product);
        EXPECT_EQ(text(*rows[i], "stockAuditQty"), expected[i].qty);
        // An empty note creates no label at all, so it takes up no space in the row.
        EXPECT_EQ(bool(rows[i]->findChild<QLabel *>("stockAuditNote")), expected[i].note) << i;
    }
    QTest::mouseClick(child<QPushButton>(*screen, "stockAuditMore"), Qt::LeftButton);
    EXPECT_EQ(navigated, QList<int>({9}));
}

// Long texts from the server (a name of a hundred characters, one of five hundred without a
// space) keep to the window: the summary cards share their row, the figures beside a text stay
// whole and in view, names end in "…".
TEST_F(DashboardTest, LongTextsKeepToTheWindow) {
    signIn(kAdmin);
    const std::string real = "Susu UHT Full Cream Rasa Cokelat Kemasan Kotak 250 ml Isi 24 Karton Edisi Promo Ramadhan Keluarga";
    // Without a space there is nowhere to wrap, and W is a wide letter, so a layout that grows
    // with its text would be pushed far past the window.
    const std::string endless(500, 'W');
    Json products = Json::array(), alerts = Json::array(), audit = Json::array();
    // Each list gets the ordinary long name as row 0 and the unbroken one as row 1.
    for (const std::string &name : {real, endless}) {
        products.push_back(Json{{"name", name}, {"qty", 3}, {"revenue", 123456789}});
        alerts.push_back(Json{{"product_name", name}, {"stock", 2}, {"min_stock", 10}});
        audit.push_back(Json{{"type", "in"}, {"product_name", name}, {"qty", 5}, {"created_by_name", name}, {"notes", "x"}});
    }
    // The transaction total is itself the 500-letter text. That card shows its value as received,
    // so it is the one most likely to squeeze its neighbours.
    server.on("GET", "reports/dashboard",
              FakeReply::json(dashboardReply(Json{{"summary", Json{{"total_transactions", endless}, {"total_revenue", 987654321},
                                                                  {"total_profit", 12345678}}},
                                                  {"daily_trends", trends(7)},
                                                  {"top_products", products},
                                                  {"low_stock_alerts", alerts},
                                                  {"stock_audit", audit}})));
    for (const int width : {1600, 1024}) {
        SCOPED_TRACE(width);
        server.clearRequests();
        auto screen = open(width, 800);
        settle(*screen);
        // The names are joined and compared with an empty string, so a failure lists the offending
        // widgets.
        EXPECT_EQ(test_support::widgetsPastRightEdge(screen.get()).join(QLatin1Char('\n')).toStdString(), "");
        auto *transactions = child<QWidget>(*screen, "statTransactions");
        auto *revenue = child<QWidget>(*screen, "statRevenue");
        auto *profit = child<QWidget>(*screen, "statProfit");
        // The lines below dereference all three cards, so the test stops here if one is missing.
        ASSERT_TRUE(transactions && revenue && profit);
        EXPECT_NEAR(transactions->width(), revenue->width(), 1);
        EXPECT_NEAR(revenue->width(), profit->width(), 1);
        for (QWidget *card : {revenue, profit}) {
            auto *value = card->findChild<QLabel *>("statValue");
            EXPECT_LE(value->fontMetrics().horizontalAdvance(value->text()), value->contentsRect().width()) << "cut figure";
        }
        EXPECT_FALSE(transactions->findChild<QLabel *>("statValue")->toolTip().isEmpty()); // cut, whole as tooltip
        auto *table = child<QWidget>(*screen, "tableProducts")->findChild<reports::ReportTableView *>();
        ASSERT_NE(table, nullptr);
        for (int row = 0; row < 2; ++row) {
            // Quantity and revenue must stay whole in both rows; the name column gives way, which
            // is checked on the unbroken name.
            EXPECT_FALSE(table->isCut(table->model()->index(row, 1)));
            EXPECT_FALSE(table->isCut(table->model()->index(row, 2))) << "revenue of row " << row;
        }
        EXPECT_TRUE(table->isCut(table->model()->index(1, 0)));
        for (QWidget *row : child<QWidget>(*screen, "lowStockAlerts")->findChildren<QWidget *>("lowStockRow")) {
            auto *qty = row->findChild<QLabel *>("lowStockQty");
            // A label narrower than its size hint would cut the figure, however long the name
            // beside it is.
            EXPECT_GE(qty->width(), qty->sizeHint().width()) << "stock figure squeezed";
        }
    }
}

TEST_F(DashboardTest, WrongTypedMembersStillBuild) {
    signIn(kAdmin);
    Json alerts = Json::array();
    // Eight alerts, of which the first is plain text and not an object.
    for (int i = 0; i < 8; ++i) alerts.push_back(i == 0 ? Json("odd") : Json{{"product_name", "P"}, {"stock", 2.5}, {"min_stock", 5}});
    // Each member has the wrong type: a list for the summary, text for the cash flow, a number
    // among the trends and an object for the product list. They must be read as empty rather than
    // stop the page from building.
    server.on("GET", "reports/dashboard", FakeReply::json(dashboardReply(Json{{"summary", Json::array({1})},
                                                                  {"cash_flow", "x"},
                                                                  {"daily_trends", Json::array({5, Json{{"date", "2025-03-01"}}})},
                                                                  {"low_stock_alerts", alerts},
                                                                  {"top_products", Json{{"name", "x"}}}})));
    auto screen = open();
    settle(*screen);
    EXPECT_EQ(cardValue(*screen, "statTransactions"), "0");
    EXPECT_EQ(cardValue(*screen, "cashIn"), "Rp 0");
    const auto rows = child<QWidget>(*screen, "lowStockAlerts")->findChildren<QWidget *>("lowStockRow");
    // The list ends at five rows. The unreadable entry is not skipped but takes the first place,
    // with a dash for its name.
    ASSERT_EQ(rows.size(), 5);
    EXPECT_EQ(text(*rows[0], "lowStockName"), "-");
    EXPECT_EQ(text(*rows[1], "lowStockQty"), "2.5 / 5");
    auto *chart = child<QWidget>(*screen, "chartRevenue")->findChild<QChartView *>("chartView");
    ASSERT_NE(chart, nullptr);
    // The entry 5 has no date, so its label is empty, but it keeps its place and the real day
    // stays at x = 1.
    EXPECT_EQ(labels(chart->chart()->axes(Qt::Horizontal).first()), QStringList({"", "03-01"}));
}

TEST_F(DashboardTest, ShiftBannerOfTheAdminView) {
    signIn(kAdmin);
    // The shift is loaded before the screen exists, so the banner has to come from data that auth
    // already holds.
    shift(Json{{"active_shift", Json{{"shift_id", 5}, {"opened_at", "2025-03-07 08:05:00"}}}});
    server.on("GET", "reports/dashboard", FakeReply::json(dashboardReply(Json::object())));
    auto screen = open();
    settle(*screen);
    EXPECT_EQ(text(*screen, "shiftBannerTitle"), "Shift Aktif");
    // The whole sentence is read from the property, so the check does not depend on how much of it
    // fits the label's width.
    EXPECT_EQ(child(*screen, "shiftBannerStatus")->property("fullText").toString(), "Shift terbuka sejak: 08:05");
    auto *button = child<QPushButton>(*screen, "shiftBannerButton");
    EXPECT_EQ(button->text(), "Buka Terminal");
    QTest::mouseClick(button, Qt::LeftButton);
    EXPECT_EQ(navigated, QList<int>({1}));

    struct Case {
        const char *text;
        const char *time;
    };
    // The time is taken as written: neither "Z" nor "+07:00" shifts the hour. A date alone counts
    // as midnight, and text that is no date comes back unchanged.
    for (const Case &c : {Case{"2025-03-07 08:05:00", "08:05"}, Case{"2025-03-07T08:05:00Z", "08:05"},
                          Case{"2025-03-07T23:40:00+07:00", "23:40"}, Case{"2025-03-07", "00:00"}, Case{"pagi", "pagi"}})
        EXPECT_EQ(DashboardScreen::formatTime(c.text), c.time) << c.text;
}

TEST_F(DashboardTest, OnlyTheLatestOfOverlappingAdminLoadsCounts) {
    signIn(kAdmin);
    // Each load is answered by its own range, whichever reaches the server first; the older one
    // is answered last.
    server.on("GET", "reports/dashboard", [](const RecordedRequest &r) {
        // The range starting on 1 March belongs to the older load, and its reply is held back for
        // 400 ms so that it arrives after the newer one.
        if (r.query.contains("2025-03-01"))
            return FakeReply::json(dashboardReply(Json{{"summary", Json{{"total_transactions", 1}}}})).withDelay(400);
        return FakeReply::json(dashboardReply(Json{{"summary", Json{{"total_transactions", 2}}}}));
    });
    auto older = auth.loadAdminDashboard("2025-03-01", "2025-03-07");
    // Gives the first load time to get under way while staying well within its 400 ms delay, so
    // the two overlap.
    QTest::qWait(50);
    auto newer = auth.loadAdminDashboard("2025-03-07", "2025-03-07");
    awaitTask(std::move(newer));
    // The newest load alone decides the flag: it is already false here although the older load is
    // still waiting for its reply.
    EXPECT_FALSE(auth.isDashboardLoading());
    EXPECT_EQ(auth.adminDashboardData()["summary"]["total_transactions"], 2);
    // Waits for the late reply to come in; it must be dropped, leaving the newer total of 2 in
    // place.
    awaitTask(std::move(older));
    EXPECT_EQ(auth.adminDashboardData()["summary"]["total_transactions"], 2);
}

// ---------------------------------------------------------------------------------------------
// Cashier view

TEST_F(DashboardTest, CashierWithoutAShift) {
    // No name is given, so the greeting falls back to "Kasir".
    signIn(Json{{"user_id", 1}, {"permissions", Json::array()}});
    // There is no settle() in the cashier tests: this view sends no report request, so the wait
    // would run into its timeout.
    auto screen = open();
    EXPECT_EQ(text(*screen, "cashierTitle"), "Dashboard Kasir");
    EXPECT_EQ(text(*screen, "cashierGreeting"), "Selamat Datang, Kasir");
    EXPECT_TRUE(child<QWidget>(*screen, "welcomeCard"));
    EXPECT_FALSE(child<QWidget>(*screen, "paymentBreakdown"));
    QTest::mouseClick(child<QPushButton>(*screen, "openShiftButton"), Qt::LeftButton);
    EXPECT_EQ(navigated, QList<int>({2}));
}

// The screen is already open when the shift arrives, so this also checks that the welcome card
// gives way to the shift's figures without reopening the page.
TEST_F(DashboardTest, CashierWithAShift) {
    signIn(kCashier);
    auto screen = open();
    // The first sale has no payment method, the second has no code and an unreadable total, and
    // the third is not an object.
    Json sales = Json::array({Json{{"sale_code", "TRX-1"}, {"grand_total", "15000"}, {"created_date", "2025-03-07 14:30:00"}},
                              Json{{"method_name", "RFID"}, {"created_date", "2025-03-07"}, {"grand_total", "gratis"}},
                              "broken"});
    // Brings the list to seven sales, of which five are shown.
    for (int i = 0; i < 4; ++i) sales.push_back(Json{{"sale_code", "TRX-X"}});
    // Cash and non-cash come to 300,000, which gives shares of 66.7% and 33.3%, and an average of
    // 100,000 over three transactions. Roti carries both stock and current_stock, and stock takes
    // precedence.
    shift(Json{{"active_shift", Json{{"shift_id", 9}}},
               {"shift_summary", Json{{"cash_sales", 200000}, {"non_cash_sales", "100000"}}},
               {"shift_trx_count", 3},
               {"recent_sales", sales},
               {"low_stock_items", Json::array({Json{{"name", "Susu"}, {"current_stock", 3}, {"min_stock", 10}},
                                                Json{{"product_name", "Roti"}, {"stock", 2.5}, {"current_stock", 9}}})}});
    QApplication::processEvents();
    EXPECT_EQ(text(*screen, "cashierGreeting"), "Selamat Datang, Siti Aminah");
    EXPECT_FALSE(child<QWidget>(*screen, "welcomeCard"));
    EXPECT_EQ(text(*screen, "shiftBannerTitle"), "Sesi Aktif");
    // The shift has no opening time, so the banner says only that it is active.
    EXPECT_EQ(child(*screen, "shiftBannerStatus")->property("fullText").toString(), "Shift sedang aktif");

    auto bars = child<QWidget>(*screen, "paymentBreakdown")->findChildren<reports::ShareBar *>();
    ASSERT_EQ(bars.size(), 2);
    // Ordered from top to bottom, so that index 0 is the cash bar regardless of the order in which
    // the search finds them.
    std::sort(bars.begin(), bars.end(), [](auto *a, auto *b) { return a->y() < b->y(); });
    EXPECT_EQ(bars[0]->shareText(), "66.7%");
    EXPECT_NEAR(bars[0]->fraction(), 2.0 / 3, 0.001);
    EXPECT_EQ(bars[1]->shareText(), "33.3%");
    EXPECT_EQ(bars[1]->amountText(), "Rp 100.000");
    EXPECT_EQ(child<QWidget>(*screen, "statTrxCount")->findChild<QLabel *>("statValue")->text(), "3");
    EXPECT_EQ(child<QWidget>(*screen, "statAverage")->findChild<QLabel *>("statValue")->text(), "Rp 100.000");

    const auto stock = child<QWidget>(*screen, "cashierLowStock")->findChildren<QWidget *>("lowStockRow");
    ASSERT_EQ(stock.size(), 2);
    EXPECT_EQ(text(*stock[0], "lowStockName"), "Susu");
    EXPECT_EQ(text(*stock[0], "lowStockQty"), "3 / 10");
    // The 2.5 comes from stock, not from the 9 in current_stock, and the missing minimum counts as
    // 0.
    EXPECT_EQ(text(*stock[1], "lowStockQty"), "2.5 / 0");

    const auto recent = child<QWidget>(*screen, "recentSales")->findChildren<QWidget *>("recentSaleRow");
    ASSERT_EQ(recent.size(), 5);
    EXPECT_EQ(text(*recent[0], "recentSaleSubtitle"), QString::fromUtf8("Tunai • 14:30"));
    EXPECT_EQ(text(*recent[0], "recentSaleTotal"), "Rp 15.000");
    EXPECT_EQ(text(*recent[1], "recentSaleTitle"), "-");
    // A date without a time is shown here as it is, whereas formatTime() turns one into "00:00".
    EXPECT_EQ(text(*recent[1], "recentSaleSubtitle"), QString::fromUtf8("RFID • 2025-03-07"));
    EXPECT_EQ(text(*recent[1], "recentSaleTotal"), Formatters::kUnknown); // "gratis" is no amount, nor 0
    EXPECT_EQ(text(*recent[3], "recentSaleTotal"), "Rp 0");                  // none given
    EXPECT_EQ(text(*recent[2], "recentSaleSubtitle"), QString::fromUtf8("Tunai • ")); // not a map: all absent

    QTest::mouseClick(child<QPushButton>(*screen, "shiftBannerButton"), Qt::LeftButton);
    EXPECT_EQ(navigated, QList<int>({1}));
    EXPECT_TRUE(server.requestsTo("reports/dashboard").isEmpty());
}

// With no sales the shares and the average would divide by zero; they must come out as 0 and not
// as unknown, because nothing here is unreadable.
TEST_F(DashboardTest, CashierShiftWithoutSalesOrSummary) {
    signIn(kCashier);
    shift(Json{{"active_shift", Json{{"opened_at", "2025-03-07 07:00:00"}}}, {"shift_trx_count", 0}});
    // Opened after the shift is loaded, so the shift view is built at once, without an update in
    // between.
    auto screen = open();
    auto bars = child<QWidget>(*screen, "paymentBreakdown")->findChildren<reports::ShareBar *>();
    ASSERT_EQ(bars.size(), 2);
    for (auto *bar : bars) {
        EXPECT_EQ(bar->shareText(), "0.0%");
        EXPECT_EQ(bar->fraction(), 0.0);
        EXPECT_EQ(bar->amountText(), "Rp 0");
    }
    EXPECT_EQ(child<QWidget>(*screen, "statAverage")->findChild<QLabel *>("statValue")->text(), "Rp 0");
    EXPECT_EQ(text(*screen, "lowStockEmpty"), "Semua stok aman");
    EXPECT_EQ(text(*screen, "recentSalesEmpty"), "Belum ada transaksi hari ini");
    EXPECT_EQ(child(*screen, "shiftBannerStatus")->property("fullText").toString(), "Shift terbuka sejak: 07:00");
}

// A shift figure that cannot be read leaves its sum with the other, the shares and the average
// unknown; a stock given as null is unknown beside the minimum.
TEST_F(DashboardTest, CashierFiguresThatCannotBeReadAreUnknown) {
    signIn(kCashier);
    // The cash figure is null, so the total is unknown and the non-cash share cannot be given as
    // 100%, although its own amount is still shown.
    shift(Json::parse(R"({"active_shift": {"shift_id": 9}, "shift_trx_count": 2,
                          "shift_summary": {"cash_sales": null, "non_cash_sales": 100000},
                          "low_stock_items": [{"name": "Susu", "stock": null, "current_stock": null, "min_stock": 10}]})"));
    auto screen = open();
    auto bars = child<QWidget>(*screen, "paymentBreakdown")->findChildren<reports::ShareBar *>();
    ASSERT_EQ(bars.size(), 2);
    std::sort(bars.begin(), bars.end(), [](auto *a, auto *b) { return a->y() < b->y(); });
    EXPECT_EQ(bars[0]->amountText(), Formatters::kUnknown);
    EXPECT_EQ(bars[1]->amountText(), "Rp 100.000");
    for (auto *bar : bars) {
        EXPECT_EQ(bar->shareText(), Formatters::kUnknown);
        // The bar still needs a number to draw, so an unknown share leaves it empty while the text
        // says that it is unknown.
        EXPECT_EQ(bar->fraction(), 0.0);
    }
    EXPECT_EQ(child<QWidget>(*screen, "statAverage")->findChild<QLabel *>("statValue")->text(), Formatters::kUnknown);
    EXPECT_EQ(text(*child<QWidget>(*screen, "cashierLowStock"), "lowStockQty"), Formatters::kUnknown + QStringLiteral(" / 10"));
}

TEST_F(DashboardTest, TheShellBuildsBothPagesAndFollowsTheDashboardsButtons) {
    signIn(kCashier);
    FakeConnectivity connectivity;
    // The shell uses this object through a pointer; it is declared before the shell and so
    // outlives it.
    services.connectivity = &connectivity;
    // The shell's footer reads the outbox: a private local database.
    QTemporaryDir dir;
    // Set before the shell is built, because the footer would otherwise open the database at its
    // regular path.
    SyncService::setDatabasePathForTesting(dir.filePath(QStringLiteral("local.db")));
    // Locals are destroyed in reverse order, so the shell goes first, then this guard drops the
    // sync service and restores the path, and only then is the temporary directory removed. Moving
    // the guard above the directory or below the shell would break that order. As a destructor it
    // also runs when an ASSERT leaves the test early.
    struct Reset {
        ~Reset() {
            SyncService::resetInstanceForTesting();
            SyncService::setDatabasePathForTesting(QString());
        }
    } reset;
    MainLayout shell(&auth, &CartProvider::instance());
    shell.resize(1280, 800);
    shell.show();
    // The shell starts on the dashboard; the cast gives null if the current page is of another
    // type.
    auto *dashboard = qobject_cast<DashboardScreen *>(shell.currentPage());
    ASSERT_NE(dashboard, nullptr);
    // Here the click runs through the shell's own navigation instead of the recording callback of
    // the fixture.
    QTest::mouseClick(dashboard->findChild<QPushButton *>("openShiftButton"), Qt::LeftButton);
    EXPECT_EQ(shell.currentIndex(), 2);
    // Page 32 is the report summary, and asking for it directly checks that the shell builds that
    // page as well.
    shell.onNavigate(32);
    EXPECT_NE(qobject_cast<ReportSummaryScreen *>(shell.currentPage()), nullptr);
}
