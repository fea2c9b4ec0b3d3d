// The demo back-office's reports over its one set of sales: for today, the month so far, the
// whole previous month and a range without sales, the dashboard (report summary, sales and
// profit, product performance), branch performance, visitor analysis, the sales history, the
// cash book, the cashless settlements and the consignment report count the same sales as a sum
// taken straight from the demo world, and the seeded shifts hold the figures of the sales
// booked under them. A sale booked at the terminal shows up in all of them at once; the four
// report pages that once disagreed show the same totals.

#include "core/utils/formatters.h"
#include "report_page_fixture.h"
#include "screens/reports/branch_performance_screen.h"
#include "screens/reports/report_summary_screen.h"
#include "screens/reports/sales_profit_report_screen.h"
#include "screens/reports/visitor_analysis_screen.h"
#include "support/demo_world.h"

// These installers are declared here by hand, so the signatures must match their definitions
// exactly. A differing parameter type still compiles and fails only at link time.
void installDemoCore(FakeBackOffice &server, const DemoWorld &world);
void installDemoAuth(FakeBackOffice &server, const DemoWorld &world);
void installDemoFinance(FakeBackOffice &server, const DemoWorld &world);
void installDemoReports(FakeBackOffice &server, const DemoWorld &world);
void installDemoAnalytics(FakeBackOffice &server, const DemoWorld &world);
void installDemoPurchasing(FakeBackOffice &server, const DemoWorld &world);

using namespace report_test;

namespace {

// What the reports must show for a period, summed straight from the world's sales.
struct Expected {
    qint64 count = 0;
    // Cash is the part of revenue whose payment method is cash. Consignment is summed from line
    // prices before any discount on the sale, so it is not a plain share of revenue.
    double revenue = 0, profit = 0, cash = 0, consignment = 0;
};

// Both ends of the range count. The sum reads the sales directly rather than through the server,
// so a mistake in a report's own arithmetic cannot appear on both sides of a comparison.
Expected fromWorld(const demo::World &w, QDate first, QDate last) {
    Expected e;
    for (const Json &sale : w.sales) {
        // Only the first ten characters, the ISO date, are read, so a sale late on the last day
        // still falls inside the range.
        const QDate day = QDate::fromString(json::textOf(sale, "created_at").left(10), Qt::ISODate);
        if (day < first || day > last) continue;
        // The total is what the customer paid, with the discount already taken off, while the line
        // prices below are undiscounted.
        const double total = json::doubleOf(sale, "total");
        double cost = 0;
        for (const Json &line : sale["items"]) {
            cost += json::doubleOf(line, "qty") * json::doubleOf(line, "cost");
            // The mere presence of the key marks a consignment line; its value is not looked at.
            if (line.contains("consignor_id")) e.consignment += json::doubleOf(line, "qty") * json::doubleOf(line, "price");
        }
        ++e.count;
        e.revenue += total;
        // A discount comes wholly out of the profit: goods priced at 16000 and costing 11000, sold
        // with 1000 off, give 15000 - 11000 = 4000.
        e.profit += total - cost;
        if (json::textOf(sale, "payment_method") == QLatin1String("cash")) e.cash += total;
    }
    return e;
}

// The sum of `key` over a list of report rows.
double sumOf(const Json &rows, const char *key) {
    // An empty list sums to 0, which lets the period without sales go through the same checks as
    // the others.
    double sum = 0;
    for (const Json &row : rows) sum += json::doubleOf(row, key);
    return sum;
}

// A report's `count`, `revenue` and (when named) `profit`, of its one object or summed over
// its rows, against the expected ones.
void expectTotals(const Json &figures, const char *count, const char *revenue, const char *profit, const Expected &e) {
    // A single object is wrapped in a list of one, because looping over the object itself would
    // visit its member values instead of rows.
    const Json rows = figures.is_array() ? figures : Json::array({figures});
    EXPECT_EQ(sumOf(rows, count), e.count) << count;
    // The reports may group and add the amounts in another order than the world's sum, so the
    // comparison tolerates a difference in the last few bits.
    EXPECT_DOUBLE_EQ(sumOf(rows, revenue), e.revenue) << revenue;
    // Callers pass nullptr for breakdowns whose profit is not compared.
    if (profit) EXPECT_DOUBLE_EQ(sumOf(rows, profit), e.profit) << profit;
}

// Both dates belong to the period. The name serves only to label failures.
struct Period {
    const char *name;
    QDate first, last;
};

// GoogleTest builds a new fixture object for each test, so the world is made again each time and a
// sale posted in one test does not change the figures expected in another.
class DemoFiguresTest : public ReportPageFixture {
protected:
    void SetUp() override {
        ReportPageFixture::SetUp();
        // Each installer gets the same world that the tests read. A sale posted to the server
        // therefore also shows up in the next call of fromWorld.
        installDemoCore(server, world);
        installDemoAuth(server, world);
        installDemoFinance(server, world);
        installDemoReports(server, world);
        installDemoAnalytics(server, world);
        installDemoPurchasing(server, world);
    }

    // Waits for the request to finish, so the tests can treat an asynchronous call as a plain
    // function returning the whole answer.
    Json get(const QString &url, Json query = Json::object()) { return awaitTask(api().get(url, std::move(query))); }
    // Sends both dates as ISO text and hands back only the data part of the answer. Success is not
    // checked here; a failed request shows up as differing figures.
    Json report(const QString &url, const Period &p) {
        return get(url, Json{{"start_date", p.first.toString(Qt::ISODate).toStdString()},
                             {"end_date", p.last.toString(Qt::ISODate).toStdString()}})["data"];
    }

    // Every report of the period against the sum from the world.
    void expectAgreement(const Period &p) {
        // The same checks run for several periods, so the trace is what tells which one failed.
        SCOPED_TRACE(p.name);
        // The sum is taken afresh at each call, so the checks stay valid after a test has posted a
        // sale.
        const Expected e = fromWorld(*world, p.first, p.last);

        const Json dash = report(ApiConstants::reportsDashboard(), p);
        expectTotals(dash["summary"], "total_transactions", "total_revenue", "total_profit", e);
        // Summing the days back to the period total catches a sale that the grouping drops or
        // counts twice. The staff, branch and visitor breakdowns are checked in the same way.
        expectTotals(dash["daily_trends"], "trx", "revenue", "profit", e);
        // The daily rows carry their count under two keys, and both must agree.
        EXPECT_EQ(sumOf(dash["daily_trends"], "transactions"), e.count);
        expectTotals(dash["staff_performance"], "trx_count", "total_sales", nullptr, e);
        EXPECT_DOUBLE_EQ(json::doubleOf(dash["cash_flow"], "cash_sales"), e.cash);
        // Every payment method other than cash counts as cashless, so this figure is the remainder
        // of the revenue.
        EXPECT_DOUBLE_EQ(json::doubleOf(dash["cash_flow"], "cashless_sales"), e.revenue - e.cash);
        // The goods' lines sum to what was paid plus the discounts given.
        if (dash["top_products"].size() < 30)
            EXPECT_DOUBLE_EQ(sumOf(dash["top_products"], "revenue"), e.revenue + json::doubleOf(dash["summary"], "total_discount"));

        const Json branches = report(ApiConstants::branchPerformanceReport(), p);
        expectTotals(branches["summary"], "total_transactions", "total_revenue", "total_profit", e);
        expectTotals(branches["branches"], "transaction_count", "total_revenue", "total_profit", e);
        // This holds for the empty period too, so branches without any sale must still be counted.
        EXPECT_EQ(json::intOf(branches["summary"], "branch_count"), 3);

        const Json traffic = report(ApiConstants::visitorReport(), p);
        expectTotals(traffic["summary"], "total_trx", "total_revenue", nullptr, e);
        // Three groupings of the same sales; each of them must account for the full count and
        // revenue on its own.
        for (const char *list : {"daily_trends", "by_type", "by_branch"}) expectTotals(traffic[list], "trx", "revenue", nullptr, e);
        EXPECT_EQ(sumOf(traffic["by_hour"], "trx"), e.count);

        const Json history = report(ApiConstants::transactionHistory(), p);
        // The history has one row per sale, so a list cut short would fail here.
        EXPECT_EQ(qint64(history.size()), e.count);
        EXPECT_DOUBLE_EQ(sumOf(history, "total"), e.revenue);

        // The cash book takes in the cash sales; the settlements wait for the unsettled card sales.
        double cashSales = 0;
        // The entries are copied into a variable before the loop. Looping straight over a part of
        // the returned temporary would leave the loop with a dangling reference.
        const Json cashbook = report(ApiConstants::cashbook(), p)["entries"];
        // Entries are picked by their exact description. If the server words it differently, the
        // sum stays 0 and the check below fails for any period with cash sales.
        for (const Json &entry : cashbook)
            if (json::textOf(entry, "description") == QLatin1String("Penjualan tunai")) cashSales += json::doubleOf(entry, "cash_in");
        EXPECT_DOUBLE_EQ(cashSales, e.cash);
        // Expected does not split settled from unsettled sales, so here two reports are compared
        // with each other instead of with the world.
        EXPECT_DOUBLE_EQ(sumOf(report(ApiConstants::cashlessSettlements(), p)["pending"], "amount"),
                         json::doubleOf(dash["cash_flow"], "unsettled_amount"));

        const Json consignment = report(ApiConstants::consignmentReport(), p);
        // The expected figure is quantity times price before discounts, so the report must value
        // consignment lines in the same way.
        EXPECT_DOUBLE_EQ(json::doubleOf(consignment, "total_revenue"), e.consignment);
        EXPECT_DOUBLE_EQ(sumOf(consignment["transactions"], "revenue"), e.consignment);
        EXPECT_DOUBLE_EQ(json::doubleOf(consignment, "total_margin"),
                         json::doubleOf(consignment, "total_revenue") - json::doubleOf(consignment, "total_cost"));
    }

    // Members are initialised in the order of their declaration: the month start needs today, and
    // the periods need both, so this order must be kept.
    DemoWorld world = demo::makeWorld();
    const QDate today = QDate::currentDate();
    const QDate monthStart = QDate(today.year(), today.month(), 1);
    const Period kToday{"today", today, today};
    // On the first of a month this period shrinks to a single day and equals today's.
    const Period kMonth{"the month so far", monthStart, today};
    // With today at 7 March 2025 the month starts on 1 March, so this period runs from 1 to 28
    // February. Stepping back one day from the month start handles the differing month lengths.
    const Period kLastMonth{"the previous month", monthStart.addMonths(-1), monthStart.addDays(-1)};
    const Period kEmpty{"two years ago", today.addDays(-720), today.addDays(-700)};
};

} // namespace

TEST_F(DemoFiguresTest, EveryReportCountsTheSameSales) {
    for (const Period &p : {kToday, kMonth, kLastMonth, kEmpty}) expectAgreement(p);

    // Plausible figures: trade on every branch with a profit, several kinds of visitors, the
    // sale of the morning today; nothing two years ago.
    EXPECT_GE(fromWorld(*world, today, today).count, 1);
    for (const Period &p : {kMonth, kLastMonth}) {
        SCOPED_TRACE(p.name);
        const Expected e = fromWorld(*world, p.first, p.last);
        // daysTo leaves out one end: 1 to 28 February gives 27, so more than 81 sales are needed.
        // On the first of a month it gives 0 and a single sale is enough.
        EXPECT_GT(e.count, 3 * p.first.daysTo(p.last));
        // Profit must lie strictly between 15 and 50 percent of revenue, for example between
        // 150000 and 500000 on a revenue of 1000000.
        EXPECT_GT(e.profit, 0.15 * e.revenue);
        EXPECT_LT(e.profit, 0.5 * e.revenue);
        EXPECT_GT(e.cash, 0);
        // Together with the check above, this requires both cash and cashless sales in the period.
        EXPECT_LT(e.cash, e.revenue);
        const Json branches = report(ApiConstants::branchPerformanceReport(), p)["branches"];
        // An empty list would pass this loop unnoticed, but the agreement checks have already
        // shown that the branch rows add up to the sales of the period.
        for (const Json &b : branches)
            EXPECT_GT(json::doubleOf(b, "total_profit"), 0) << json::textOf(b, "branch_name").toStdString();
        const Json types = report(ApiConstants::visitorReport(), p)["by_type"];
        for (const Json &t : types)
            EXPECT_GT(json::intOf(t, "trx"), 0) << json::textOf(t, "customer_type").toStdString();
    }
    // Without this, the consignment checks for the month could pass by comparing zero with zero.
    EXPECT_GT(fromWorld(*world, monthStart, today).consignment, 0);
    EXPECT_EQ(fromWorld(*world, kEmpty.first, kEmpty.last).count, 0);
    // A period without sales gives no daily rows at all, rather than rows of zeros.
    EXPECT_TRUE(report(ApiConstants::reportsDashboard(), kEmpty)["daily_trends"].empty());
}

TEST_F(DemoFiguresTest, ASaleAtTheTerminalReachesEveryReport) {
    // The figures before the sale are kept so that only the difference is tested, whatever the
    // seeded world already holds for today.
    const Expected before = fromWorld(*world, today, today);
    const double unsettledBefore = json::doubleOf(report(ApiConstants::reportsDashboard(), kToday)["cash_flow"], "unsettled_amount");
    const Json shiftBefore = get(ApiConstants::shiftDashboard(), Json{{"user_id", "4"}})["data"];
    // A card sale with a discount in the shift running at Kantin Putri: 2 x Roti Cokelat
    // (bought at 3.500) and a Teh Manis Botol (bought at 4.000), 1.000 off.
    const Json sale{{"items", Json::array({Json{{"product_id", "1"}, {"variant_id", nullptr}, {"qty", 2}, {"price", 5000.0}},
                                           Json{{"product_id", "5"}, {"variant_id", nullptr}, {"qty", 1}, {"price", 6000.0}}})},
                    {"payment_method", "rfid"},
                    {"customer_type", "santri"},
                    {"customer_id", 101},
                    {"discount", 1000.0},
                    {"total_amount", 15000.0},
                    {"shift_id", 499}};
    // The total fits the lines: 2 x 5000 + 6000 - 1000 = 15000. If the sale is refused the test
    // stops here, since every later check depends on it.
    ASSERT_EQ(awaitTask(api().post(ApiConstants::transactions(), sale))["success"], true);

    const Expected after = fromWorld(*world, today, today);
    EXPECT_EQ(after.count, before.count + 1);
    EXPECT_DOUBLE_EQ(after.revenue, before.revenue + 15000.0);
    // The sale adds 15000 - 7000 - 4000 = 4000 to the profit.
    EXPECT_DOUBLE_EQ(after.profit, before.profit + 15000.0 - 2 * 3500.0 - 4000.0);
    expectAgreement(kToday);
    // The month so far includes today, so it must take in the new sale as well.
    expectAgreement(kMonth);
    const Json dash = report(ApiConstants::reportsDashboard(), kToday);
    // Other sales of today may carry discounts too, so only a lower bound is certain.
    EXPECT_GE(json::doubleOf(dash["summary"], "total_discount"), 1000.0);
    // The card sale has not been settled yet, so its full paid amount joins what is waiting.
    EXPECT_DOUBLE_EQ(json::doubleOf(dash["cash_flow"], "unsettled_amount"), unsettledBefore + 15000.0);
    // The branch is picked by position; the name check below makes a change in the order of the
    // rows visible.
    const Json putri = report(ApiConstants::visitorReport(), kToday)["by_branch"][2];
    EXPECT_EQ(json::textOf(putri, "branch_name"), "Kantin Putri");
    EXPECT_GE(json::intOf(putri, "trx"), 1);

    // The running shift counts it as a card sale.
    const Json shift = get(ApiConstants::shiftDashboard(), Json{{"user_id", "4"}})["data"];
    EXPECT_EQ(json::intOf(shift, "shift_trx_count"), json::intOf(shiftBefore, "shift_trx_count") + 1);
    EXPECT_DOUBLE_EQ(json::doubleOf(shift["shift_summary"], "non_cash_sales"),
                     json::doubleOf(shiftBefore["shift_summary"], "non_cash_sales") + 15000.0);
}

TEST_F(DemoFiguresTest, TheSeededShiftsHoldTheirSales) {
    int closed = 0;
    for (const char *user : {"1", "2"}) {
        const Json history = get(ApiConstants::shiftDashboard(), Json{{"user_id", user}})["data"]["shift_history"];
        // Each shift's stored figures are recomputed from the sales that carry its id, without
        // going through any report.
        for (const Json &shift : history) {
            SCOPED_TRACE(json::textOf(shift, "shift_code").toStdString());
            qint64 count = 0;
            double total = 0, cash = 0;
            for (const Json &sale : world->sales) {
                if (json::textOf(sale, "shift_id") != json::textOf(shift, "shift_id")) continue;
                ++count;
                total += json::doubleOf(sale, "total");
                if (json::textOf(sale, "payment_method") == QLatin1String("cash")) cash += json::doubleOf(sale, "total");
            }
            // A shift without sales would let the comparisons below pass on zeros.
            EXPECT_GT(count, 0);
            EXPECT_EQ(json::intOf(shift, "total_transactions"), count);
            EXPECT_DOUBLE_EQ(json::doubleOf(shift, "total_sales"), total);
            // Only cash sales raise the money expected in the drawer: opening with 100000 and
            // taking 40000 in cash gives 140000, whatever was paid by card.
            EXPECT_DOUBLE_EQ(json::doubleOf(shift, "expected_cash"), json::doubleOf(shift, "opening_cash") + cash);
            // The difference is signed: with 140000 expected and a difference of -2000, the ending
            // balance is 138000.
            EXPECT_DOUBLE_EQ(json::doubleOf(shift, "ending_balance"),
                             json::doubleOf(shift, "expected_cash") + json::doubleOf(shift, "difference_cash"));
            ++closed;
        }
    }
    // The exact number also guards against empty histories, for which the loop would check
    // nothing.
    EXPECT_EQ(closed, 5);
}

TEST_F(DemoFiguresTest, TheFourReportPagesShowTheSameMonth) {
    // The test picks no period on the pages, so it relies on each of them opening with the month
    // up to today.
    const Expected e = fromWorld(*world, monthStart, today);
    const QString count = QString::number(e.count);
    // The expected texts come from the application's own formatter, so the cards can be compared
    // as whole strings.
    const QString revenue = Formatters::currency(e.revenue);
    const QString profit = Formatters::currency(e.profit);

    ReportSummaryScreen summary;
    SalesProfitReportScreen salesProfit;
    BranchPerformanceScreen branches;
    VisitorAnalysisScreen visitors;
    // The element type is spelled out because the four pages have different classes, from which no
    // common pointer type would be deduced.
    for (QWidget *page : std::initializer_list<QWidget *>{&summary, &salesProfit, &branches, &visitors}) {
        page->resize(1100, 800);
        page->show();
    }
    // All pages must have finished loading before any card is read; otherwise the texts would not
    // yet be the reported figures.
    ASSERT_TRUE(waitLoaded(summary) && waitLoaded(salesProfit) && waitLoaded(branches) && waitLoaded(visitors));

    EXPECT_EQ(cardValue(summary, "cardTransactions"), count);
    EXPECT_EQ(cardValue(summary, "cardRevenue"), revenue);
    // The summary and the sales and profit page put a plus sign before a profit; the branch page
    // below shows it without one.
    EXPECT_EQ(cardValue(summary, "cardProfit"), "+" + profit);
    EXPECT_EQ(cardValue(salesProfit, "cardTransactions"), count);
    EXPECT_EQ(cardValue(salesProfit, "cardRevenue"), revenue);
    EXPECT_EQ(cardValue(salesProfit, "cardProfit"), "+" + profit);
    EXPECT_EQ(cardValue(branches, "cardTransactions"), count);
    EXPECT_EQ(cardValue(branches, "cardRevenue"), revenue);
    EXPECT_EQ(cardValue(branches, "cardProfit"), profit);
    // The visits card formats its count like an amount without the currency mark, unlike the plain
    // digits on the transaction cards.
    EXPECT_EQ(cardValue(visitors, "cardVisits"), Formatters::currency(double(e.count)).remove(QStringLiteral("Rp ")));
    EXPECT_EQ(cardValue(visitors, "cardRevenue"), revenue);
}
