// Report summary (page 32) against the fake back-office: its request, its cards, the payment
// split, the two table sections and a failed load.

#include <QApplication>
#include <QLabel>
#include <QPushButton>
#include <QScrollArea>
#include <QScrollBar>
#include <QTest>

#include "core/ui/refresh.h"
#include "screens/reports/report_summary_screen.h"
#include "screens/reports/report_table.h"
#include "screens/reports/report_widgets.h"
#include "support/api_fixture.h"

using namespace reports;

namespace {

Json okReply(Json data) { return Json{{"success", true}, {"status", "success"}, {"data", std::move(data)}}; }

// Each test opens the screen through `open`, then reads its widgets by object name. The helpers
// look up the live widget tree, so they see what the screen holds at the moment of the call.
class ReportSummaryTest : public ApiFixture {
protected:
    // The reply is scripted before the screen is built, so the first load finds its answer
    // whichever step starts it.
    std::unique_ptr<ReportSummaryScreen> open(const Json &reply, int height = 800) {
        server.on("GET", "reports/dashboard", FakeReply::json(reply));
        // The injected clock pins today to Friday 7 March 2025, so the default period and the
        // presets give fixed dates in the queries below.
        auto screen = std::make_unique<ReportSummaryScreen>(nullptr, [] { return QDateTime(QDate(2025, 3, 7), QTime(16, 45)); });
        screen->resize(1100, height);
        screen->show();
        // An EXPECT, since gtest's ASSERT macros need a function returning void. On a timeout the
        // failure is recorded and the caller still gets the screen.
        EXPECT_TRUE(QTest::qWaitFor([&] { return !screen->isLoading(); }, 5000));
        // Lets pending layout events run, because `bars` and the scrolling test read positions and
        // sizes.
        QApplication::processEvents();
        return screen;
    }
    static SummaryCard *card(QWidget &s, const char *name) { return s.findChild<SummaryCard *>(name); }
    // Sorted from top to bottom, so index 0 is the cash share and index 1 the cashless one in the
    // tests below. The positions mean something only after the layout has run, as it has once
    // `open` returns.
    static QList<ShareBar *> bars(QWidget &s) {
        auto list = s.findChildren<ShareBar *>();
        std::sort(list.begin(), list.end(), [](ShareBar *a, ShareBar *b) { return a->y() < b->y(); });
        return list;
    }
};

} // namespace

TEST_F(ReportSummaryTest, CardsAndSectionsFromAFullReply) {
    // The reply mixes numbers, reals and numbers as text on purpose; all of them must end up in
    // the same display format.
    auto screen = open(okReply(Json{
        {"summary", Json{{"total_transactions", "1250"}, {"total_revenue", 4130000}, {"total_discount", "12500"},
                         {"total_profit", -1500}}},
        {"cash_flow", Json{{"cash_sales", 300000}, {"cashless_sales", "100000"}}},
        {"top_products", Json::array({Json{{"name", "Roti Cokelat"}, {"qty", 71.0}, {"revenue", 355000}},
                                      Json{{"qty", "4"}, {"revenue", "20000"}}, 5})},
        {"top_categories", Json::array({Json{{"category_name", "Minuman"}, {"trx_count", "88"}, {"revenue", 912000.0}}})},
    }));
    const RecordedRequest r = server.lastRequest();
    EXPECT_EQ(r.apiPath(), "reports/dashboard");
    EXPECT_EQ(r.query, "start_date=2025-03-01&end_date=2025-03-07"); // no other parameter

    EXPECT_EQ(card(*screen, "cardTransactions")->value(), "1250");
    EXPECT_EQ(card(*screen, "cardRevenue")->value(), "Rp 4.130.000");
    EXPECT_EQ(card(*screen, "cardDiscount")->value(), "Rp 12.500");
    EXPECT_EQ(card(*screen, "cardProfit")->value(), QString::fromUtf8("\u2212Rp 1.500"));
    EXPECT_EQ(card(*screen, "cardProfit")->color(), QColor::fromRgba(kRed));

    // Cash 300000 and cashless "100000" make a whole of 400000, hence 75% and 25%. The text gives
    // the percentage, the fraction the length of the bar from 0 to 1.
    const auto shares = bars(*screen);
    ASSERT_EQ(shares.size(), 2);
    EXPECT_EQ(shares[0]->shareText(), "75.0% dari total");
    EXPECT_DOUBLE_EQ(shares[0]->fraction(), 0.75);
    EXPECT_EQ(shares[1]->shareText(), "25.0% dari total");
    EXPECT_EQ(shares[1]->amountText(), "Rp 100.000");

    auto *products = screen->findChild<ReportTableCard *>("topProductsCard");
    ASSERT_NE(products, nullptr);
    ASSERT_EQ(products->model()->rowCount(), 2); // the number in the list is dropped
    const auto cell = [](ReportTableCard *c, int row, int col) {
        return c->model()->data(c->model()->index(row, col)).toString();
    };
    // The real 71.0 is shown without its decimals. The second product has no name and gets a dash,
    // but its quantity and revenue sent as text still count.
    EXPECT_EQ(cell(products, 0, 1), "71");
    EXPECT_EQ(cell(products, 1, 0), "-");
    EXPECT_EQ(cell(products, 1, 2), "Rp 20.000");
    EXPECT_EQ(products->model()->headerData(2, Qt::Horizontal).toString(), "REVENUE");
    EXPECT_FALSE(products->refreshAction()); // sections have no pull
    auto *categories = screen->findChild<ReportTableCard *>("topCategoriesCard");
    ASSERT_NE(categories, nullptr);
    EXPECT_EQ(cell(categories, 0, 1), "88");
    EXPECT_FALSE(screen->findChild<EmptyReportCard *>());
}

TEST_F(ReportSummaryTest, ValueEdgeCases) {
    // One reply's summary and cash flow, followed by the texts and bar lengths they must produce.
    struct Case {
        Json summary;
        Json cash;
        const char *transactions;
        const char *profit;
        const char *cashShare;
        const char *cashlessShare;
        double cashBar;
        double cashlessBar;
    };
    // In the first case 150 and -50 make a whole of 100, so the texts read 150% and -50% while the
    // bars stop at 1 and 0. In the second the text "12.0" is no integer and counts as 0, and a
    // whole of zero gives 0.0% instead of a division by zero.
    const Case cases[] = {
        {Json{{"total_transactions", 12.0}, {"total_profit", 0}}, Json{{"cash_sales", 150}, {"cashless_sales", -50}}, "12",
         "+Rp 0", "150.0% dari total", "-50.0% dari total", 1.0, 0.0},
        {Json{{"total_transactions", "12.0"}}, Json::object(), "0", "+Rp 0", "0.0% dari total", "0.0% dari total", 0, 0},
        // A cash figure that could not be read leaves the whole, and so both shares, unknown.
        {Json::array({1}), Json{{"cash_sales", "x"}, {"cashless_sales", 5}}, "0", "+Rp 0", "—", "—", 0, 0},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.transactions);
        server.clearScript();
        auto screen = open(okReply(Json{{"summary", c.summary}, {"cash_flow", c.cash}}));
        EXPECT_EQ(card(*screen, "cardTransactions")->value(), c.transactions);
        EXPECT_EQ(card(*screen, "cardProfit")->value(), c.profit);
        // The profit is zero or missing in these cases, and zero takes the gain's colour and plus
        // sign.
        EXPECT_EQ(card(*screen, "cardProfit")->color(), QColor::fromRgba(kGreen));
        const auto shares = bars(*screen);
        ASSERT_EQ(shares.size(), 2);
        EXPECT_EQ(shares[0]->shareText(), c.cashShare);
        EXPECT_EQ(shares[1]->shareText(), c.cashlessShare);
        EXPECT_DOUBLE_EQ(shares[0]->fraction(), c.cashBar);
        EXPECT_DOUBLE_EQ(shares[1]->fraction(), c.cashlessBar);
    }
}

TEST_F(ReportSummaryTest, EmptyProductsBesideCategoriesAndAFailure) {
    // The two sections are independent: an empty product list becomes an empty card while the
    // categories keep their table.
    auto screen = open(okReply(Json{{"top_products", Json::array()},
                               {"top_categories", Json::array({Json{{"category_name", "Makanan"}, {"trx_count", 3}, {"revenue", 1}}})}}));
    auto empties = screen->findChildren<EmptyReportCard *>();
    ASSERT_EQ(empties.size(), 1);
    EXPECT_EQ(empties[0]->text(), "Belum ada data produk");
    EXPECT_FALSE(empties[0]->findChild<QLabel *>("sectionTitle")); // no title on the empty card
    EXPECT_EQ(screen->findChild<ReportTableCard *>("topCategoriesCard")->findChild<QLabel *>("sectionTitle")->text(),
              "Kategori Terlaris");

    server.clearScript();
    // Scripted before the click below, which sends the next request.
    server.on("GET", "reports/dashboard", FakeReply::json(Json{{"success", false}, {"message", "Sesi berakhir"}}));
    QTest::mouseClick(screen->findChild<QPushButton *>("presetToday"), Qt::LeftButton);
    // qWaitFor returns at once if its condition already holds, so this relies on the click having
    // put the screen into its loading state.
    ASSERT_TRUE(QTest::qWaitFor([&] { return !screen->isLoading(); }, 5000));
    EXPECT_EQ(server.lastRequest().query, "start_date=2025-03-07&end_date=2025-03-07");
    // Searched again, since cards found before the reload may have been replaced.
    empties = screen->findChildren<EmptyReportCard *>();
    ASSERT_EQ(empties.size(), 2);
    QStringList texts;
    for (EmptyReportCard *e : empties) {
        texts << e->text();
        EXPECT_EQ(e->message(), "Sesi berakhir");
    }
    // findChildren follows the widget tree, so sorting keeps the comparison independent of that
    // order.
    texts.sort();
    EXPECT_EQ(texts, QStringList({"Belum ada data kategori", "Belum ada data produk"}));
    EXPECT_EQ(card(*screen, "cardRevenue")->value(), "Rp 0");
    EXPECT_EQ(card(*screen, "cardProfit")->value(), "+Rp 0");
}

TEST_F(ReportSummaryTest, ThePageScrollsAsAWholeWithTheFilter) {
    Json many = Json::array();
    // Thirty rows of at least 40 pixels need 1200, twice the window's height of 600, so the page
    // has to scroll.
    for (int i = 0; i < 30; ++i) many.push_back(Json{{"name", "P" + std::to_string(i)}, {"qty", i}, {"revenue", i * 100}});
    auto screen = open(okReply(Json{{"top_products", many}}), 600);
    auto *scroll = screen->findChild<QScrollArea *>("reportScroll");
    ASSERT_NE(scroll, nullptr);
    EXPECT_GT(scroll->verticalScrollBar()->maximum(), 0);
    auto *filter = screen->periodFilter();
    // The filter belongs to the scrolled content; a filter fixed above the scroll area would fail
    // here and at the last check.
    EXPECT_TRUE(scroll->widget()->isAncestorOf(filter));
    auto *table = screen->findChild<ReportTableCard *>("topProductsCard");
    EXPECT_GE(table->view()->height(), 30 * 40); // every row, no inner scrolling
    scroll->verticalScrollBar()->setValue(scroll->verticalScrollBar()->maximum());
    QApplication::processEvents();
    // Mapped to the screen's own coordinates, a negative y means that the filter's top edge lies
    // above the visible page.
    EXPECT_LT(filter->mapTo(screen.get(), QPoint(0, 0)).y(), 0); // scrolled away with the rest
}
