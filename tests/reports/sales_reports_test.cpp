// Sales and profit, product performance and branch performance against the fake back-office:
// requests, cards, tables with their fallbacks and colours, switches that send nothing, and
// failed or malformed replies.

#include <QPropertyAnimation>
#include <QStackedWidget>

#include "report_page_fixture.h"
#include "screens/reports/branch_performance_screen.h"
#include "screens/reports/product_performance_report_screen.h"
#include "screens/reports/sales_profit_report_screen.h"
#include "screens/reports/segment_switch.h"

using namespace report_test;
using reports::EmptyReportCard;
using reports::ReportTableCard;

namespace {
// The minus sign U+2212, which the sales and profit page puts before a loss. The branch page
// writes a plain hyphen instead, so its expectations do not use this constant.
const QString kMinus = QStringLiteral("\u2212");
// Adds nothing to the shared fixture; it gives these tests a suite name of their own.
class SalesReportsTest : public ReportPageFixture {};
} // namespace

// ---------------------------------------------------------------------------------------------
// Sales and profit

TEST_F(SalesReportsTest, SalesProfitRequestCardsAndDays) {
    // The days cover a plain date, a date with a time, a text that is no date and a row with
    // hardly any members. The last two entries are no objects and must be dropped, so six entries
    // give four rows.
    auto screen = open<SalesProfitReportScreen>(
        "reports/dashboard",
        ok(Json{{"summary", Json{{"total_transactions", 1250}, {"total_revenue", "4130000"}, {"total_profit", -100000}}},
                {"daily_trends",
                 Json::array({Json{{"date", "2024-08-05"}, {"transactions", 3}, {"revenue", 150000}, {"profit", -100000}},
                              Json{{"date", "2024-08-05 14:30:00"}, {"transactions", "4"}, {"revenue", "1000"}, {"profit", 0}},
                              Json{{"date", "minggu 1"}, {"trx", 9}, {"revenue", 2.5}, {"profit", "250"}},
                              Json{{"transactions", 1.9}},
                              "not a row", 7})}}));
    // Opening the page sends exactly one request; a second one would mean that it loads twice.
    ASSERT_EQ(server.requestCount(), 1);
    EXPECT_EQ(server.lastRequest().apiPath(), "reports/dashboard");
    EXPECT_EQ(server.lastRequest().query, "start_date=2025-03-01&end_date=2025-03-07");
    EXPECT_EQ(screen->periodFilter()->preset(), ""); // no preset marked on opening

    EXPECT_EQ(cardValue(*screen, "cardTransactions"), "1250");
    EXPECT_EQ(cardValue(*screen, "cardRevenue"), "Rp 4.130.000");
    EXPECT_EQ(cardValue(*screen, "cardProfit"), kMinus + "Rp 100.000");
    EXPECT_EQ(card(*screen, "cardProfit")->color(), kRed);

    auto *table = screen->findChild<ReportTableCard *>("trendsTable");
    ASSERT_NE(table, nullptr);
    EXPECT_EQ(headers(table), QStringList({"TANGGAL", "TRANSAKSI", "REVENUE", "PROFIT"}));
    // The time of day is cut off, a text that is no date is shown as it came, and a missing date
    // leaves the cell blank rather than showing a dash.
    EXPECT_EQ(column(table, 0), QStringList({"05 Aug 2024", "05 Aug 2024", "minggu 1", ""}));
    // The text "4" counts as a number and 1.9 is cut to 1, not rounded to 2.
    EXPECT_EQ(column(table, 1), QStringList({"3", "4", "0", "1"})); // `trx` is not read here
    // Money is rounded, unlike the counts: 2.5 becomes Rp 3. A missing revenue reads as zero.
    EXPECT_EQ(column(table, 2), QStringList({"Rp 150.000", "Rp 1.000", "Rp 3", "Rp 0"}));
    EXPECT_EQ(column(table, 3), QStringList({kMinus + "Rp 100.000", "+Rp 0", "+Rp 250", "+Rp 0"}));
    EXPECT_EQ(cellColor(table, 0, 3), kRed);
    // A profit of exactly zero is coloured as a gain, in line with its plus sign.
    EXPECT_EQ(cellColor(table, 1, 3), kGreen);
    EXPECT_EQ(cellAlign(table, 0), Qt::AlignLeft);
    EXPECT_EQ(cellAlign(table, 3), Qt::AlignRight);
    EXPECT_EQ(cellFont(table, 0, 0).weight(), QFont::Medium);
    EXPECT_EQ(cellFont(table, 0, 0).pixelSize(), 13);
}

TEST_F(SalesReportsTest, SalesProfitFailureAndMalformedReplies) {
    // The name labels the case in a failure's output; the message is what the empty card must give
    // as the reason.
    struct Case {
        const char *name;
        Json reply;
        const char *message;
    };
    // Only the first reply is a failure with a reason to show. The other two report success but
    // carry the wrong shapes, which read as no data, so their message stays empty.
    const Case cases[] = {
        {"failure", failed("Token kedaluwarsa"), "Token kedaluwarsa"},
        {"summary a list, days not a list", ok(Json{{"summary", Json::array({1, 2})}, {"daily_trends", "x"}}), ""},
        {"data a list", ok(Json::array({Json{{"summary", 1}}})), ""},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        // Drops the previous case's script, so that this case's reply is the one `open` gets.
        server.clearScript();
        auto screen = open<SalesProfitReportScreen>("reports/dashboard", c.reply);
        EXPECT_EQ(cardValue(*screen, "cardTransactions"), "0");
        EXPECT_EQ(cardValue(*screen, "cardRevenue"), "Rp 0");
        EXPECT_EQ(cardValue(*screen, "cardProfit"), "+Rp 0");
        EXPECT_EQ(card(*screen, "cardProfit")->color(), kGreen);
        auto *empty = screen->findChild<EmptyReportCard *>();
        ASSERT_NE(empty, nullptr);
        EXPECT_EQ(empty->text(), "Belum ada data untuk periode ini");
        EXPECT_EQ(empty->message(), c.message);
        // Without rows the empty card takes the table's place; a table with headings alone would
        // fail here.
        EXPECT_FALSE(screen->findChild<ReportTableCard *>());
    }
}

// ---------------------------------------------------------------------------------------------
// Product performance

TEST_F(SalesReportsTest, ProductPerformanceFallbackChains) {
    // Each row tries a different path through the alternative keys: `product_name` before `name`,
    // `qty` before `quantity`, `revenue` before `total`. A null counts as missing and passes on to
    // the next key.
    Json products = Json::array({
        Json{{"product_name", "Roti"}, {"name", "ignored"}, {"qty", 12.7}, {"revenue", 2500}},
        Json{{"product_name", nullptr}, {"name", 42}, {"qty", nullptr}, {"quantity", 4}, {"total", "7500"}},
        Json{{"quantity", -3.5}, {"revenue", "abc"}},
        Json{{"qty", "1500"}, {"revenue", nullptr}, {"total", 10}},
        Json{{"qty", "12.7"}},
    });
    // The same fallbacks for categories: `category_name` then `name`, `trx_count` then
    // `transaction_count`, `revenue` then `total`. The empty array is no object, so two rows
    // remain.
    Json categories = Json::array({
        Json{{"category_name", "Minuman"}, {"trx_count", 88}, {"revenue", 912000.0}},
        Json{{"name", "Snack"}, {"trx_count", nullptr}, {"transaction_count", "7"}, {"total", 100}},
        Json::array(),
    });
    auto screen = open<ProductPerformanceReportScreen>("reports/dashboard",
                                                       ok(Json{{"top_products", products}, {"top_categories", categories},
                                                               {"summary", Json{{"total_revenue", 1}}}}));
    EXPECT_EQ(server.lastRequest().query, "start_date=2025-03-01&end_date=2025-03-07");
    // The reply does carry a summary, so this shows that the page ignores it rather than having
    // nothing to show.
    EXPECT_FALSE(screen->findChild<reports::SummaryCardRow *>()); // no cards

    auto *table = screen->findChild<ReportTableCard *>("productTable");
    ASSERT_NE(table, nullptr);
    // The product tab is the one open at the start.
    EXPECT_TRUE(table->isVisible());
    EXPECT_EQ(headers(table), QStringList({"PRODUK", "TERJUAL", "REVENUE"}));
    // The first row has both names and `product_name` wins. In the second it is null, so `name` is
    // used, and its number 42 is shown as text.
    EXPECT_EQ(column(table, 0), QStringList({"Roti", "42", "-", "-", "-"}));
    // Quantities are cut toward zero: 12.7 gives 12 and -3.5 gives -3. The text "12.7" gives 12 as
    // well, whereas parseInt reads a fraction in text as 0.
    EXPECT_EQ(column(table, 1), QStringList({"12", "4", "-3", "1500", "12"}));
    // A revenue that is there but cannot be read, "abc", is shown as unknown. One that is missing
    // under both keys is Rp 0, and a null one falls back to `total`, here 10.
    EXPECT_EQ(column(table, 2), QStringList({"Rp 2.500", "Rp 7.500", "—", "Rp 10", "Rp 0"}));
    // The figures' headings stand over them.
    for (int c = 0; c < 3; ++c) EXPECT_EQ(headerAlign(table, c), c == 0 ? Qt::AlignLeft : Qt::AlignRight) << c;
    EXPECT_EQ(cellAlign(table, 0), Qt::AlignLeft);
    EXPECT_EQ(cellAlign(table, 1), Qt::AlignRight);
    EXPECT_EQ(cellAlign(table, 2), Qt::AlignRight);
    EXPECT_EQ(cellColor(table, 0, 2), kGreen);

    auto *cats = screen->findChild<ReportTableCard *>("categoryTable");
    ASSERT_NE(cats, nullptr);
    EXPECT_EQ(headers(cats), QStringList({"KATEGORI", "TRANSAKSI", "REVENUE"}));
    EXPECT_EQ(column(cats, 0), QStringList({"Minuman", "Snack"}));
    EXPECT_EQ(column(cats, 1), QStringList({"88", "7"}));
    EXPECT_EQ(column(cats, 2), QStringList({"Rp 912.000", "Rp 100"}));
}

TEST_F(SalesReportsTest, ProductPerformanceSwitchSendsNothingAndSurvivesReloads) {
    Json many = Json::array();
    // Quantity and revenue both rise with the index, so a table sorted by either with the highest
    // first would start with P29 instead of P0.
    for (int i = 0; i < 30; ++i) many.push_back(Json{{"name", "P" + std::to_string(i)}, {"qty", i}, {"revenue", i * 10}});
    auto screen = open<ProductPerformanceReportScreen>("reports/dashboard",
                                                       ok(Json{{"top_products", many}, {"top_categories", Json::array()}}));
    auto *products = screen->findChild<ReportTableCard *>("productTable");
    ASSERT_NE(products, nullptr);
    EXPECT_EQ(products->model()->rowCount(), 30);
    EXPECT_EQ(cell(products, 0, 0), "P0"); // the server's order, ascending here
    EXPECT_TRUE(products->offersRefresh()); // thirty rows overflow: a pull reloads

    auto *segments = screen->findChild<reports::SegmentSwitch *>("segmentSwitch");
    ASSERT_NE(segments, nullptr);
    EXPECT_EQ(segments->height(), 48);
    auto *categorySegment = segments->segment("kategori");
    EXPECT_EQ(categorySegment->animation()->duration(), 200);
    click(*screen, "segmentKategori");
    EXPECT_EQ(screen->activeTab(), "kategori");
    // The fill moves in an animation of 200 ms, so the test waits for its end value instead of
    // reading it straight after the click.
    EXPECT_TRUE(QTest::qWaitFor([&] { return categorySegment->fill() == 1.0; }, 1000));
    EXPECT_EQ(segments->segment("produk")->fill(), 0.0);
    // The products have rows and the categories have none, so the empty card found here is the one
    // of the category tab.
    auto *empty = screen->findChild<EmptyReportCard *>();
    ASSERT_NE(empty, nullptr);
    EXPECT_TRUE(empty->isVisible());
    EXPECT_EQ(empty->text(), "Belum ada data kategori untuk periode ini");
    click(*screen, "segmentProduk");
    click(*screen, "segmentKategori");
    // Leaves time for a request wrongly sent by the switching to reach the server before the count
    // is read.
    QTest::qWait(50);
    EXPECT_EQ(server.requestCount(), 1); // switching never loads

    click(*screen, "presetWeek");
    ASSERT_TRUE(waitLoaded(*screen));
    EXPECT_EQ(server.requestCount(), 2);
    // The week starts on Monday, 3 March, and ends today, not on Sunday.
    EXPECT_EQ(server.lastRequest().query, "start_date=2025-03-03&end_date=2025-03-07");
    EXPECT_EQ(screen->activeTab(), "kategori");
    // The switch is looked up again because the reload may have rebuilt it. The chosen tab must
    // survive the reload in the segment's fill too, not just in `activeTab`.
    EXPECT_EQ(screen->findChild<reports::SegmentSwitch *>("segmentSwitch")->segment("kategori")->fill(), 1.0);
    // The product table still exists, as the same reply brought its rows again, but it stays
    // hidden while the category tab is open.
    EXPECT_FALSE(screen->findChild<ReportTableCard *>("productTable")->isVisible());

    // A failure: both tabs show their empty card with the reason.
    answer("reports/dashboard", failed("Server sibuk"));
    click(*screen, "presetToday");
    ASSERT_TRUE(waitLoaded(*screen));
    // findChildren also returns hidden widgets, so the empty card of the tab that is not open is
    // counted too.
    const auto empties = screen->findChildren<EmptyReportCard *>();
    ASSERT_EQ(empties.size(), 2);
    for (EmptyReportCard *e : empties) EXPECT_EQ(e->message(), "Server sibuk");
}

// ---------------------------------------------------------------------------------------------
// Branch performance

TEST_F(SalesReportsTest, BranchPerformanceBestBranchBarsAndFigures) {
    // The best branch by revenue is deliberately the second row, and each row lacks or varies some
    // member, so that order, fallbacks and formats can be told apart.
    auto screen = open<BranchPerformanceScreen>(
        "reports/branches",
        ok(Json{{"summary", Json{{"total_transactions", 12.9}, {"total_revenue", 700}, {"total_profit", -50}}},
                {"branches", Json::array({
                                 Json{{"branch_name", "Putra"}, {"transaction_count", 12.0}, {"profit_percent", 12.345},
                                      {"total_revenue", 100}, {"total_profit", -20}},
                                 Json{{"branch_name", "Putri"}, {"transaction_count", "12"}, {"total_revenue", "400"},
                                      {"total_profit", 30}},
                                 Json{{"profit_percent", -4.26}, {"total_revenue", 200}},
                             })}}));
    EXPECT_EQ(server.lastRequest().apiPath(), "reports/branches");
    EXPECT_EQ(server.lastRequest().query, "start_date=2025-03-01&end_date=2025-03-07");

    EXPECT_EQ(cardValue(*screen, "cardTransactions"), "12");
    EXPECT_EQ(cardValue(*screen, "cardRevenue"), "Rp 700");
    // This page marks a loss with a hyphen and gives a gain no plus sign, as the profit column
    // below shows too.
    EXPECT_EQ(cardValue(*screen, "cardProfit"), "-Rp 50");
    EXPECT_EQ(card(*screen, "cardProfit")->color(), kDeepRed); // a loss is red, as on every other report
    EXPECT_EQ(cardValue(*screen, "cardBranches"), "3");        // no branch_count: the rows

    // The first row is the best, whatever the revenues.
    EXPECT_EQ(screen->findChild<QLabel *>("bestBranchName")->text(), "Putra");
    // Both figures appear as received: 12.0 keeps its decimal and 12.345 is not rounded, while the
    // table shows the same percentage as 12.3%.
    EXPECT_EQ(screen->findChild<QLabel *>("bestBranchDetail")->text(),
              QString::fromUtf8("12.0 transaksi \u2022 Profit 12.345%"));

    auto *table = screen->findChild<ReportTableCard *>("branchTable");
    ASSERT_NE(table, nullptr);
    EXPECT_EQ(headers(table), QStringList({"CABANG", "TRANSAKSI", "PROFIT %", "REVENUE", "TOTAL PROFIT"}));
    EXPECT_EQ(column(table, 0), QStringList({"Putra", "Putri", "-"}));
    // Counts appear as received here as well, so the real 12.0 and the text "12" look different. A
    // missing count is 0.
    EXPECT_EQ(column(table, 1), QStringList({"12.0", "12", "0"}));
    // Rounded to one decimal: -4.26 becomes -4.3%. A missing percentage reads as 0.0% and, being
    // no loss, is coloured green.
    EXPECT_EQ(column(table, 2), QStringList({"12.3%", "0.0%", "-4.3%"}));
    EXPECT_EQ(cellColor(table, 1, 2), kDarkGreen);
    EXPECT_EQ(cellColor(table, 2, 2), kDeepRed);
    EXPECT_EQ(column(table, 3), QStringList({"Rp 100", "Rp 400", "Rp 200"}));
    EXPECT_EQ(column(table, 4), QStringList({"-Rp 20", "Rp 30", "Rp 0"}));
    EXPECT_EQ(cellColor(table, 0, 4), kDeepRed);
    EXPECT_EQ(cellColor(table, 1, 4), kDarkGreen);
    // The revenue cell carries the length of its bar under a role of its own, apart from the text
    // that is shown.
    const auto fraction = [&](int row) {
        return table->model()->data(table->model()->index(row, 3), reports::ReportTableModel::FractionRole).toDouble();
    };
    // Each bar is measured against the highest revenue, 400, not against the sum of 700: 100 / 400
    // = 0.25, 400 / 400 = 1 and 200 / 400 = 0.5.
    EXPECT_DOUBLE_EQ(fraction(0), 0.25);
    EXPECT_DOUBLE_EQ(fraction(1), 1.0);
    EXPECT_DOUBLE_EQ(fraction(2), 0.5);
    EXPECT_EQ(cellAlign(table, 3), Qt::AlignLeft); // the revenue block is not numeric
    EXPECT_EQ(headerAlign(table, 1), Qt::AlignRight);
    EXPECT_GE(table->view()->columnWidth(3), 180);
    EXPECT_TRUE(table->offersRefresh()); // three short rows still reload on a pull
}

TEST_F(SalesReportsTest, BranchPerformanceEdgeReplies) {
    // `transactions` and `branches` are the card texts; `bars` holds one expected length per table
    // row.
    struct Case {
        const char *name;
        Json data;
        const char *transactions;
        const char *branches;
        const char *bestDetail; // empty: no best-branch card
        std::vector<double> bars;
    };
    // No row has a positive revenue: one is zero, one negative and one missing. There is no
    // highest figure to measure against, so every bar must be 0 rather than the result of a
    // division by zero.
    const Json threeRows = Json::array({Json{{"total_revenue", 0}}, Json{{"total_revenue", -5}}, Json{{"branch_name", "C"}}});
    // A `branch_count` of 5 wins over the three rows, while a negative or missing one gives way to
    // the number of rows. The total "12.9" is a fraction in text and counts as 0, yet the
    // percentage "12.50" is shown with its last zero because it is never turned into a number.
    const Case cases[] = {
        {"summary a list", Json{{"summary", Json::array()}, {"branches", threeRows}}, "0", "3",
         "0 transaksi \u2022 Profit 0%", {0, 0, 0}},
        {"branch_count 5", Json{{"summary", Json{{"branch_count", 5}, {"total_transactions", "12.9"}}}, {"branches", threeRows}},
         "0", "5", "0 transaksi \u2022 Profit 0%", {0, 0, 0}},
        {"branch_count negative", Json{{"summary", Json{{"branch_count", -1}}}, {"branches", threeRows}}, "0", "3",
         "0 transaksi \u2022 Profit 0%", {0, 0, 0}},
        {"no branches", Json{{"summary", Json{{"total_transactions", 4}, {"branch_count", 0}}}, {"branches", Json::array()}},
         "4", "0", "", {}},
        {"text percent", Json{{"branches", Json::array({Json{{"profit_percent", "12.50"}, {"transaction_count", nullptr}}})}},
         "0", "1", "0 transaksi \u2022 Profit 12.50%", {0}},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        server.clearScript();
        auto screen = open<BranchPerformanceScreen>("reports/branches", ok(c.data));
        EXPECT_EQ(cardValue(*screen, "cardTransactions"), c.transactions);
        EXPECT_EQ(cardValue(*screen, "cardBranches"), c.branches);
        // Null when there are no branches, so it is checked only after that case has been dealt
        // with.
        auto *detail = screen->findChild<QLabel *>("bestBranchDetail");
        if (QString::fromUtf8(c.bestDetail).isEmpty()) {
            EXPECT_FALSE(screen->findChild<QFrame *>("bestBranchCard"));
            auto *empty = screen->findChild<EmptyReportCard *>();
            ASSERT_NE(empty, nullptr);
            EXPECT_EQ(empty->text(), "Belum ada data performa cabang");
            // The checks that follow need a best branch and a table, which this case does not
            // have.
            continue;
        }
        ASSERT_NE(detail, nullptr);
        EXPECT_EQ(detail->text(), QString::fromUtf8(c.bestDetail));
        auto *table = screen->findChild<ReportTableCard *>("branchTable");
        ASSERT_NE(table, nullptr);
        // Column 3 is the revenue column, whose cells carry the bars.
        for (size_t r = 0; r < c.bars.size(); ++r)
            EXPECT_DOUBLE_EQ(
                table->model()->data(table->model()->index(int(r), 3), reports::ReportTableModel::FractionRole).toDouble(),
                c.bars[r]);
    }
}
