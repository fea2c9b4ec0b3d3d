// Visitor analysis against the fake back-office: its request and opening preset, the totals'
// fallbacks, the three tabs (counts, colours, Fira Code figures, no reload on a switch), the
// hourly distribution and a failed load.

#include <QFontDatabase>
#include <QHeaderView>
#include <QToolButton>
#include <QLabel>
#include <QPushButton>
#include <QStackedWidget>

#include "core/ui/fira_code.h"
#include "core/ui/pill.h"
#include "report_page_fixture.h"
#include "screens/reports/visitor_analysis_parts.h"
#include "screens/reports/visitor_analysis_screen.h"

using namespace report_test;
using reports::EmptyReportCard;
using reports::ReportTableCard;

namespace {

// The helpers find widgets by object name and the tests read what those widgets show, so renaming
// an object in the screen breaks the lookups here even when the page still looks right.
class VisitorAnalysisTest : public ReportPageFixture {
protected:
    // Fixes the endpoint, so that a test states only the reply it wants answered.
    std::unique_ptr<VisitorAnalysisScreen> openVisitors(const Json &reply) {
        return open<VisitorAnalysisScreen>("reports/traffic", reply);
    }
    // A missing tab bar gives an empty string, which fails the comparison instead of crashing. The
    // key is not checked in the same way: countPill() is dereferenced at once, so the key must be
    // one the bar knows, such as "daily", "type" or "branch".
    static QString tabCount(QWidget &screen, const char *key) {
        auto *tabs = screen.findChild<reports::visitor::TabBar *>("visitorTabs");
        return tabs ? tabs->countPill(key)->text() : QString();
    }
    // Returns the tiles from left to right. findChildren() follows the object tree and not the
    // layout, so the order on screen has to come from x(). That value is relative to the parent,
    // which makes the sort meaningful only while the tiles share one.
    static QList<QWidget *> tiles(QWidget &screen) {
        auto list = screen.findChildren<QWidget *>("hourTile");
        std::sort(list.begin(), list.end(), [](QWidget *a, QWidget *b) { return a->x() < b->x(); });
        return list;
    }
};

} // namespace

TEST_F(VisitorAnalysisTest, FullReplyOnEveryTab) {
    // The rows are irregular on purpose: counts under two different keys, numbers sent as text, a
    // date that is no date, and rows with fields left out. Each tab has to show these rows and
    // count them rather than drop them.
    auto screen = openVisitors(ok(Json{
        {"summary", Json{{"total_trx", 1234}, {"total_revenue", 5000000}, {"avg_per_day", 12.25}}},
        {"daily_trends", Json::array({Json{{"date", "2025-03-01"}, {"trx", 3}, {"revenue", 45000}},
                                      Json{{"date", "kemarin"}, {"transaction_count", 2}, {"revenue", "1000"}},
                                      Json{{"trx", "7.9"}}})},
        {"by_type", Json::array({Json{{"customer_type", "SANTRI"}, {"trx", 10}, {"revenue", 1}, {"avg_spend", 15000}},
                                 Json{{"customer_type", "Ustadzah"}, {"trx", "12.5"}},
                                 Json{{"customer_type", "asatidz"}},
                                 Json{{"customer_type", "umum"}, {"trx", 4}},
                                 Json{{"trx", 1}}})},
        {"by_branch", Json::array({Json{{"branch_name", "Putra"}, {"trx", 8}, {"revenue", 80000}}, Json{{"trx", 2}}})},
        {"by_hour", Json::array({Json{{"hour_of_day", 9}, {"trx", 10}}, Json{{"hour_of_day", 8}, {"trx", 5}},
                                 Json{{"hour_of_day", "13"}, {"trx", "20"}}})},
    }));
    EXPECT_EQ(server.lastRequest().apiPath(), "reports/traffic");
    // The end date is the same day the today preset sends further down, so the month preset runs
    // from the first of the month up to today and not to the month's last day.
    EXPECT_EQ(server.lastRequest().query, "start_date=2025-03-01&end_date=2025-03-07");
    EXPECT_EQ(screen->periodFilter()->preset(), "month"); // "Bulan Ini" marked on opening
    EXPECT_EQ(screen->periodFilter()->options().buttonHeight, 44);
    EXPECT_EQ(screen->findChild<QPushButton *>("presetMonth")->height(), 44);

    // The summary wins over the rows when its figures are not zero. Adding up the daily table
    // would give 3 + 2 + 7 = 12 visits and Rp 46.000 instead.
    EXPECT_EQ(cardValue(*screen, "cardVisits"), "1.234");
    EXPECT_EQ(cardValue(*screen, "cardRevenue"), "Rp 5.000.000");
    // 12.25 is exact in binary and therefore a true tie. The expected text rounds it upwards,
    // where formatting that rounds half to even would give 12.2.
    EXPECT_EQ(cardValue(*screen, "cardAverage"), "12.3"); // one decimal, a point
    EXPECT_EQ(card(*screen, "cardVisits")->findChild<QLabel *>("summarySubLabel")->text(), "Jumlah transaksi pengunjung");

    // The pills count rows, including incomplete ones: the five types include one without a name
    // and one without a count.
    EXPECT_EQ(tabCount(*screen, "daily"), "3");
    EXPECT_EQ(tabCount(*screen, "type"), "5");
    EXPECT_EQ(tabCount(*screen, "branch"), "2");
    EXPECT_TRUE(screen->findChild<QPushButton *>("tabDaily")->property("active").toBool());

    // Daily table with the hours below it.
    auto *daily = screen->findChild<ReportTableCard *>("dailyTable");
    ASSERT_NE(daily, nullptr);
    EXPECT_TRUE(daily->isVisible());
    EXPECT_EQ(headers(daily), QStringList({"NO", "TANGGAL", "TRANSAKSI (KUNJUNGAN)", "PENDAPATAN"}));
    EXPECT_EQ(column(daily, 0), QStringList({"1", "2", "3"}));
    // A date that cannot be parsed is shown as it came, and a missing one becomes a dash.
    EXPECT_EQ(column(daily, 1), QStringList({"01 Mar 2025", "kemarin", "-"}));
    // The first row reads "trx", the second falls back to "transaction_count", and the text "7.9"
    // in the third is cut to 7, not rounded to 8.
    EXPECT_EQ(column(daily, 2), QStringList({"3", "2", "7"}));
    EXPECT_EQ(cell(daily, 0, 3), "Rp 45.000");
    EXPECT_EQ(cellColor(daily, 0, 3), kGreen);
    EXPECT_EQ(cellAlign(daily, 0), Qt::AlignHCenter);
    EXPECT_EQ(cellAlign(daily, 1), Qt::AlignLeft);
    EXPECT_EQ(cellAlign(daily, 2), Qt::AlignRight);
    // The columns fill the viewport but keep a total of at least 600 pixels, so a narrower
    // viewport scrolls sideways instead of squeezing them.
    EXPECT_EQ(daily->view()->horizontalHeader()->length(), qMax(600, daily->view()->viewport()->width()));
    EXPECT_TRUE(daily->offersRefresh()); // always scrollable

    const auto hours = tiles(*screen);
    ASSERT_EQ(hours.size(), 3);
    const QStringList labels{hours[0]->findChild<QLabel *>("hourLabel")->text(), hours[1]->findChild<QLabel *>("hourLabel")->text(),
                             hours[2]->findChild<QLabel *>("hourLabel")->text()};
    EXPECT_EQ(labels, QStringList({"09:00", "08:00", "13:00"})); // the server's order
    // A bar's fraction is its count divided by the largest count of the list, here 20: 10 / 20 =
    // 0.5, 5 / 20 = 0.25 and 20 / 20 = 1.
    EXPECT_DOUBLE_EQ(hours[0]->property("fraction").toDouble(), 0.5);
    EXPECT_DOUBLE_EQ(hours[1]->property("fraction").toDouble(), 0.25);
    EXPECT_DOUBLE_EQ(hours[2]->property("fraction").toDouble(), 1.0); // figures sent as text count too
    EXPECT_EQ(hours[2]->findChild<QLabel *>("hourCount")->text(), "20");

    // Types: capitals and colours; a switch sends nothing.
    click(*screen, "tabType");
    EXPECT_EQ(screen->activeTab(), "type");
    auto *types = screen->findChild<ReportTableCard *>("typeTable");
    ASSERT_NE(types, nullptr);
    EXPECT_TRUE(types->isVisible());
    EXPECT_FALSE(daily->isVisible());
    EXPECT_EQ(column(types, 1), QStringList({"SANTRI", "USTADZAH", "ASATIDZ", "UMUM", "-"}));
    EXPECT_EQ(cellColor(types, 0, 1), QColor(0xFF0284C7));
    // Two different type names share this colour, and the comparison works on capitals, since the
    // first was sent as "Ustadzah" and the second as "asatidz".
    EXPECT_EQ(cellColor(types, 1, 1), QColor(0xFF9333EA));
    EXPECT_EQ(cellColor(types, 2, 1), QColor(0xFF9333EA));
    // An invalid colour means the cell sets none of its own, so a type without a special colour
    // keeps the table's normal text colour.
    EXPECT_FALSE(cellColor(types, 3, 1).isValid());
    // Here the text "12.5" counts as 0, while the daily table cuts "7.9" to 7. The two columns
    // read fractional text by different rules, so sharing one parser between them would change one
    // of these results.
    EXPECT_EQ(column(types, 2), QStringList({"10", "0", "0", "4", "1"}));
    EXPECT_EQ(cell(types, 0, 4), "Rp 15.000");
    EXPECT_EQ(cellFont(types, 0, 4).weight(), QFont::DemiBold);
    EXPECT_EQ(types->view()->horizontalHeader()->length(), qMax(650, types->view()->viewport()->width()));

    click(*screen, "tabBranch");
    auto *branches = screen->findChild<ReportTableCard *>("branchTable");
    ASSERT_NE(branches, nullptr);
    EXPECT_TRUE(branches->isVisible());
    EXPECT_EQ(column(branches, 1), QStringList({"Putra", "-"}));
    EXPECT_EQ(tabCount(*screen, "daily"), "3"); // counts stay with the tab change
    // Gives a request wrongly sent by a tab switch time to reach the server. Without the wait the
    // count could still be 1 simply because it was read too early.
    QTest::qWait(30);
    EXPECT_EQ(server.requestCount(), 1);

    // A preset reloads and keeps the tab.
    click(*screen, "presetToday");
    ASSERT_TRUE(waitLoaded(*screen));
    EXPECT_EQ(server.requestCount(), 2);
    EXPECT_EQ(server.lastRequest().query, "start_date=2025-03-07&end_date=2025-03-07");
    EXPECT_EQ(screen->activeTab(), "branch");
    // The table is looked up again instead of through the earlier pointer, so the check holds even
    // if the reload replaced the widget.
    EXPECT_TRUE(screen->findChild<ReportTableCard *>("branchTable")->isVisible());
}

TEST_F(VisitorAnalysisTest, FiguresAreSetInFiraCode) {
    // QFont::family() returns the requested name even when that font is not installed, so the
    // comparisons below could not notice its absence. This check has to come first.
    ASSERT_TRUE(QFontDatabase::hasFamily(QStringLiteral("Fira Code"))) << "fonts-firacode (scripts/install-deps)";
    auto screen = openVisitors(ok(Json{{"daily_trends", Json::array({Json{{"date", "2025-03-01"}, {"trx", 3}}})},
                                       {"by_hour", Json::array({Json{{"hour_of_day", 7}, {"trx", 1}}})}}));
    ASSERT_TRUE(ui::FiraCode::instance().isLoaded());
    auto *daily = screen->findChild<ReportTableCard *>("dailyTable");
    ASSERT_NE(daily, nullptr);
    EXPECT_EQ(cellFont(daily, 0, 1).family(), "Fira Code"); // the date
    EXPECT_EQ(cellFont(daily, 0, 2).family(), "Fira Code");
    EXPECT_EQ(cellFont(daily, 0, 2).weight(), QFont::Bold);
    EXPECT_NE(cellFont(daily, 0, 0).family(), "Fira Code"); // the position is no figure
    auto *hour = screen->findChild<QLabel *>("hourLabel");
    // A font from a style sheet is applied when the widget is polished. Forcing that here keeps
    // font() from returning the inherited one.
    hour->ensurePolished();
    EXPECT_EQ(hour->font().family(), "Fira Code");
    auto *count = screen->findChild<reports::visitor::TabBar *>("visitorTabs")->countPill("daily")->label();
    count->ensurePolished();
    EXPECT_EQ(count->font().family(), "Fira Code");
    EXPECT_NE(card(*screen, "cardVisits")->findChild<QLabel *>("summaryValue")->font().family(), "Fira Code");
}

TEST_F(VisitorAnalysisTest, TotalsFallBackToTheDays) {
    struct Case {
        const char *name;
        Json data;
        const char *visits;
        const char *revenue;
        const char *average;
    };
    // These rows add up to 3 + 2 + 0 + 5 = 10 visits: "x" reads as 0, and a null "trx" gives way
    // to "transaction_count". Revenue is 1000 + 2500 = 3500. The average divides by all four rows,
    // the unreadable one included, so 10 / 4 = 2.5.
    const Json days = Json::array({Json{{"trx", 3}, {"revenue", 1000}}, Json{{"transaction_count", 2}, {"revenue", "2500"}},
                                   Json{{"trx", "x"}}, Json{{"trx", nullptr}, {"transaction_count", 5}}});
    // A zero total in the summary is treated like a missing one and replaced by the rows' sum.
    // Whole-number text such as "12" is accepted, but "12.0" is not and falls back to the single
    // row's 1. Without rows the average is 0.0 rather than a division by zero, and an absurdly
    // large average shows a dash.
    const Case cases[] = {
        {"no summary", Json{{"daily_trends", days}}, "10", "Rp 3.500", "2.5"},
        {"zeros in the summary", Json{{"summary", Json{{"total_trx", 0}, {"total_revenue", 0}, {"avg_per_day", 0}}},
                                      {"daily_trends", days}},
         "10", "Rp 3.500", "2.5"},
        {"summary a list", Json{{"summary", Json::array({1})}, {"daily_trends", days}}, "10", "Rp 3.500", "2.5"},
        {"no rows", Json{{"summary", Json{{"total_trx", "12"}}}}, "12", "Rp 0", "0.0"},
        {"text with a fraction", Json{{"summary", Json{{"total_trx", "12.0"}}}, {"daily_trends", Json::array({Json{{"trx", 1}}})}},
         "1", "Rp 0", "1.0"},
        {"big", Json{{"summary", Json{{"total_trx", 1234567}}}}, "1.234.567", "Rp 0", "0.0"},
        {"an average beyond any shop's", Json{{"summary", Json{{"total_trx", 5}, {"avg_per_day", 1e308}}}}, "5", "Rp 0", "\u2014"},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        // Each case opens a new screen in the same test, so the script is emptied first to keep an
        // earlier case's reply from answering this one.
        server.clearScript();
        auto screen = openVisitors(ok(c.data));
        EXPECT_EQ(cardValue(*screen, "cardVisits"), c.visits);
        EXPECT_EQ(cardValue(*screen, "cardRevenue"), c.revenue);
        EXPECT_EQ(cardValue(*screen, "cardAverage"), c.average);
    }
}

TEST_F(VisitorAnalysisTest, HoursWithoutDaysAndAFailure) {
    auto screen = openVisitors(ok(Json{{"by_hour", Json::array({Json{{"hour_of_day", 8}, {"trx", 0}}})}}));
    EmptyReportCard *shown = nullptr;
    // Tabs that are not shown can hold an empty card too, so the visible one has to be picked out
    // before its text is compared.
    for (EmptyReportCard *e : screen->findChildren<EmptyReportCard *>())
        if (e->isVisible()) shown = e;
    ASSERT_NE(shown, nullptr);
    EXPECT_EQ(shown->text(), "Belum ada data kunjungan harian");
    EXPECT_FALSE(screen->findChild<QWidget *>("hourlyDistribution")); // only under a daily table

    answer("reports/traffic", ok(Json{{"daily_trends", Json::array({Json{{"trx", 1}}})},
                                      {"by_hour", Json::array({Json{{"hour_of_day", 8}, {"trx", 0}},
                                                               Json{{"hour_of_day", 9}, {"trx", -3}}})}}));
    // Choosing the preset that is already marked still loads again, which is how the new reply
    // reaches the page.
    click(*screen, "presetMonth");
    ASSERT_TRUE(waitLoaded(*screen));
    const auto hours = tiles(*screen);
    ASSERT_EQ(hours.size(), 2);
    // The largest count is 0 here, so dividing by it must be avoided, and the count of -3 must not
    // produce a negative bar.
    for (QWidget *t : hours) EXPECT_DOUBLE_EQ(t->property("fraction").toDouble(), 0.0); // all 0: empty bars

    answer("reports/traffic", failed("Tidak ada akses"));
    click(*screen, "presetWeek");
    ASSERT_TRUE(waitLoaded(*screen));
    // A failed load clears the figures of the load before it. The one visit shown until now must
    // not remain next to an error.
    EXPECT_EQ(cardValue(*screen, "cardVisits"), "0");
    EXPECT_EQ(cardValue(*screen, "cardRevenue"), "Rp 0");
    EXPECT_EQ(cardValue(*screen, "cardAverage"), "0.0");
    for (const char *key : {"daily", "type", "branch"}) EXPECT_EQ(tabCount(*screen, key), "0");
    const auto empties = screen->findChildren<EmptyReportCard *>();
    // One card for each tab, and none left over from earlier loads.
    ASSERT_EQ(empties.size(), 3);
    QStringList texts;
    for (EmptyReportCard *e : empties) {
        texts << e->text();
        EXPECT_EQ(e->message(), "Tidak ada akses");
        EXPECT_FALSE(e->findChild<QToolButton *>("refreshButton")); // no pull on an empty card
    }
    // findChildren() returns the cards in tree order, which is not what is tested, so the texts
    // are sorted before comparing.
    texts.sort();
    EXPECT_EQ(texts, QStringList({"Belum ada data cabang toko", "Belum ada data kunjungan harian",
                                  "Belum ada data tipe pengunjung"}));
}
