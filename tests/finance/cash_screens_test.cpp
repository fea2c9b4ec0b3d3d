// The cash book and the cashless settlements: requests, rows read from odd replies, totals,
// tabs, failures shown with their message, and the newest load winning.
#include <QPushButton>
#include <functional>
#include <memory>

#include "core/app_theme.h"
#include "core/ui/widgets.h"
#include "core/utils/formatters.h"
#include "support/app_look_guard.h"

#include "finance_fixture.h"
#include "screens/finance/cashbook_screen.h"
#include "screens/finance/cashless_settlement_screen.h"
#include "screens/finance/finance_ui.h"
#include "screens/reports/report_widgets.h"
#include "screens/transaction/period_filter.h"

using namespace finance_test;

namespace {

// Drives the cash book and the cashless settlement screens against a scripted back-office, then
// reads the result from their widgets by object name. A test queues its reply before it builds a
// screen or presses a key or button that loads, because the request goes out in answer to that
// step. It then waits for a widget that the finished load shows and compares texts, colours and
// sizes. The window, the server script and the fixed `now` belong to the fixture, so tests that
// build several screens in turn delete each before the next; otherwise a lookup by name could find
// a widget of the earlier one.
class CashScreensTest : public FinanceFixture {
protected:
    // The closure reads `now` from the fixture each time it is called, so the screen sees the
    // test's current value and must not outlive the fixture.
    std::function<QDateTime()> clock() {
        return [this] { return now; };
    }
    // The texts of one cell of every row, in order.
    QStringList column(const char *rowName, const char *cellName) const {
        QStringList out;
        for (QWidget *row : window.findChildren<QWidget *>(QString::fromLatin1(rowName))) {
            // A row without that cell yields "(none)" rather than being skipped, so the list keeps
            // one item per row and an item's position still tells which row it came from.
            auto *l = row->findChild<QLabel *>(QString::fromLatin1(cellName));
            out << (l ? l->text() : QStringLiteral("(none)"));
        }
        return out;
    }
    // Gives the text colour as "#rrggbb", which compares directly with the name() of a palette
    // constant. The label must already exist: there is no placeholder here as in textOf.
    QString colorOf(const char *name) const { return find<QLabel>(name)->palette().color(QPalette::WindowText).name(); }
};

} // namespace

TEST_F(CashScreensTest, TheCashBookShowsItsTotalsAndSignedRows) {
    // Each entry tries another shape: amounts as text and as numbers, empty and missing fields, an
    // unreadable date, and an item that is no object at all. The net is deliberately not 25100 -
    // 15050 = 10050, so the -5000 expected below can come from nowhere but the reply's own
    // summary.
    server.enqueue("GET", "finance/cashbook", okData(j(R"({
        "entries":[
          {"event_date":"2025-03-05 14:00:00","description":"Penjualan tunai","reference_code":"TRX-1","cash_in":"25000","cash_out":0},
          {"event_date":"","description":"","cash_in":"0","cash_out":"15000"},
          {"event_date":"2025-03-01T23:30:00Z","cash_in":0,"cash_out":0},
          {"event_date":"bukan tanggal","cash_in":100,"cash_out":50},
          "rusak"],
        "summary":{"cash_in":"25100","cash_out":15050,"net_cash":-5000}})")));
    host(new CashbookScreen(nullptr, clock()));
    ASSERT_TRUE(waitFor([&] { return shown("cashbookList"); }));
    // Without a choice of preset the period runs from the first of the month up to today, which
    // the fixed clock puts at 4 March.
    EXPECT_EQ(server.lastRequest().query, "start_date=2025-03-01&end_date=2025-03-04");

    // The item "rusak" still takes number 5: a broken entry becomes a row of placeholders and is
    // not dropped.
    EXPECT_EQ(column("cashbookRow", "cashbookRowNo"), (QStringList{"1", "2", "3", "4", "5"}));
    // The third date is 23:30 UTC on 1 March and must stay 1 March; moved into a zone ahead of UTC
    // it could turn into the 2nd.
    EXPECT_EQ(column("cashbookRow", "cashbookRowDate"),
              (QStringList{"05 Mar 2025", "-", "01 Mar 2025", "-", "-"}));
    // An empty description that was sent stays empty, while a missing one becomes "-". The
    // reference in the second row is missing, so it shows "-" as well.
    EXPECT_EQ(column("cashbookRow", "cashbookRowDescription"), (QStringList{"Penjualan tunai", "", "-", "-", "-"}));
    EXPECT_EQ(column("cashbookRow", "cashbookRowReference"), (QStringList{"TRX-1", "-", "-", "-", "-"}));
    // A row shows one side. With cash in above zero it is "+" and the cash in, so 100 in and 50
    // out reads "+ Rp 100"; otherwise it is a minus and the cash out, which turns 0 and 0 into "−
    // Rp 0". The sign here is U+2212, whereas the net below uses a plain hyphen, so the two are
    // not interchangeable in comparisons.
    EXPECT_EQ(column("cashbookRow", "cashbookRowAmount"),
              (QStringList{"+ Rp 25.000", "\u2212 Rp 15.000", "\u2212 Rp 0", "+ Rp 100", "\u2212 Rp 0"}));
    EXPECT_EQ(textOf("cashbookCashIn"), QStringLiteral("Rp 25.100"));
    EXPECT_EQ(textOf("cashbookCashOut"), QStringLiteral("Rp 15.050"));
    EXPECT_EQ(textOf("cashbookNet"), QStringLiteral("-Rp 5.000"));
    EXPECT_EQ(colorOf("cashbookNet"), finance_ui::kOrange.name());

    // F5 reloads; a reply without summary shows Rp 0 in the accent colour, the rows still show.
    server.enqueue("GET", "finance/cashbook", okData(j(R"({"entries":[{"cash_in":1}]})")));
    QTest::keyClick(find("cashbookScreen"), Qt::Key_F5);
    // The list was already visible after the first load, so visibility alone could pass on the old
    // rows. The request count proves that the reload went out, and the settle after it gives the
    // reply time to be drawn.
    ASSERT_TRUE(waitFor([&] { return server.requestsTo("finance/cashbook").size() == 2 && shown("cashbookList"); }));
    settle(50);
    EXPECT_EQ(textOf("cashbookNet"), QStringLiteral("Rp 0"));
    EXPECT_EQ(colorOf("cashbookNet"), finance_ui::kAccent.name());
    EXPECT_EQ(column("cashbookRow", "cashbookRowAmount"), (QStringList{"+ Rp 1"}));

    // Figures that stand but are no number are unknown, never Rp 0; an unknown cash in says
    // nothing of the direction, and an unknown net is neither short nor fine.
    server.enqueue("GET", "finance/cashbook", okData(j(R"({"entries":[
        {"cash_in":null,"cash_out":500},{"cash_in":0,"cash_out":"5.000"},{"cash_in":"0","cash_out":700}],
        "summary":{"cash_in":null,"cash_out":"1.500","net_cash":"abc"}})")));
    QTest::keyClick(find("cashbookScreen"), Qt::Key_F5);
    ASSERT_TRUE(waitFor([&] { return server.requestsTo("finance/cashbook").size() == 3 && shown("cashbookList"); }));
    settle(50);
    // In the first row the unknown cash in hides even a good cash out of 500. In the second the
    // cash in is a real 0, so the cash out decides, and "5.000" is taken neither as 5 nor as 5000.
    // In the third the text "0" counts as a number, so the 700 shows.
    EXPECT_EQ(column("cashbookRow", "cashbookRowAmount"), (QStringList{"—", "—", "\u2212 Rp 700"}));
    EXPECT_EQ(textOf("cashbookCashIn"), QStringLiteral("—"));
    EXPECT_EQ(textOf("cashbookCashOut"), QStringLiteral("—"));
    EXPECT_EQ(textOf("cashbookNet"), QStringLiteral("—"));
    EXPECT_EQ(colorOf("cashbookNet"), finance_ui::kMuted.name());
    // So is a net beyond any shop's figure.
    server.enqueue("GET", "finance/cashbook", okData(j(R"({"entries":[],"summary":{"net_cash":1e308}})")));
    QTest::keyClick(find("cashbookScreen"), Qt::Key_F5);
    ASSERT_TRUE(waitFor([&] { return server.requestsTo("finance/cashbook").size() == 4 && shown("cashbookEmpty"); }));
    EXPECT_EQ(textOf("cashbookNet"), QStringLiteral("—"));
    EXPECT_EQ(colorOf("cashbookNet"), finance_ui::kMuted.name());

    // The entries sit in a card on a wide window and bare on a narrow one.
    const auto inCard = [&] { return !find("cashbookArea")->styleSheet().contains(QStringLiteral("transparent")); };
    EXPECT_TRUE(inCard());
    window.resize(500, 800);
    settle(50);
    EXPECT_FALSE(inCard());
    // Widening again shows that the change works both ways and needs no new load.
    window.resize(1280, 800);
    settle(50);
    EXPECT_TRUE(inCard());
}

// The totals of the cash pages beside the open side menu (a page of about 700 px): their cards
// wrap onto another row rather than cut a figure, and stand in one row on a wide window.
TEST_F(CashScreensTest, TheTotalsWrapRatherThanCutAFigure) {
    server.on("GET", "finance/cashbook", okData(j(R"({"entries":[],
        "summary":{"cash_in":38066000,"cash_out":9230000,"net_cash":28836000}})")));
    server.on("GET", "settlements/cashless", okData(j(R"({"pending":[{"amount":1440000000}],
        "history":[{"total_amount":13400000000}]})")));
    // Holds functions that build the screens rather than the screens themselves, so each is
    // created, and sends its request, when its turn comes.
    const struct {
        const char *screen;
        std::function<QWidget *()> make;
    } pages[] = {
        {"cashbookScreen", [this] { return new CashbookScreen(nullptr, clock()); }},
        {"cashlessSettlementScreen", [this] { return new CashlessSettlementScreen(nullptr, clock()); }},
    };
    for (const auto &page : pages) {
        SCOPED_TRACE(page.screen);
        // The round before leaves the window 724 px wide, so the width is set back before the next
        // screen is laid out.
        window.resize(1280, 800);
        QWidget *screen = host(page.make());
        auto *row = screen->findChild<reports::SummaryCardRow *>();
        ASSERT_NE(row, nullptr);
        // Before the reply the last card reads "Rp 0". The space in " 0" matters: a loaded figure
        // such as "Rp 38.066.000" also ends in a zero, but not in one that follows a space.
        ASSERT_TRUE(waitFor([&] { return !row->cards().constLast()->value().endsWith(QLatin1String(" 0")); }));
        for (const int width : {1280, 724}) {
            SCOPED_TRACE(width);
            window.resize(width, 800);
            settle(50);
            // Three in a row is required just for the wide window. For the narrow one the number
            // is left open, and the checks below ask instead that no figure is cut.
            if (width == 1280) EXPECT_EQ(row->cardsPerRow(), 3);
            for (reports::SummaryCard *card : row->cards()) {
                const QLabel *value = card->valueLabel();
                // Two checks together rule out a cut figure: the label holds the full value, not a
                // shortened text, and that text measured in the label's own font fits its inner
                // width.
                EXPECT_EQ(value->text(), card->value());
                EXPECT_LE(value->fontMetrics().horizontalAdvance(value->text()), value->contentsRect().width()) << card->value().toStdString();
                EXPECT_GE(card->width(), card->wholeWidth());
            }
        }
        // The screen leaves both the layout and the window here, so the next one has the whole
        // window to itself.
        layout->removeWidget(screen);
        delete screen;
    }
}

TEST_F(CashScreensTest, TheCashBookTurnsDarkWithTheTheme) {
    // Stands before the first apply, since both themes are set on qApp, which outlives this test.
    const test_support::AppLookGuard look;
    AppTheme::apply(AppTheme::lightTheme(), qApp);
    server.enqueue("GET", "finance/cashbook", okData(j(R"({
        "entries":[{"event_date":"2025-03-03","description":"Penjualan tunai","cash_in":25000},
                   {"event_date":"2025-03-04","description":"Beli galon","cash_out":18000}],
        "summary":{"cash_in":25000,"cash_out":18000,"net_cash":7000}})")));
    host(new CashbookScreen(nullptr, clock()));
    ASSERT_TRUE(waitFor([&] { return shown("cashbookList"); }));

    // Switched while the page is open, as the settings page does.
    AppTheme::apply(AppTheme::darkTheme(), qApp);
    settle(50);
    // The colours are read from a picture of the whole window, so they are what is really painted,
    // not what a style sheet says. `at` turns a point inside a widget into a point in that
    // picture.
    const QImage shot = window.grab().toImage();
    const auto at = [&](QWidget *w, QPoint p) { return shot.pixelColor(w->mapTo(&window, p)); };
    QWidget *header = find("tableHeader");
    ASSERT_NE(header, nullptr);
    EXPECT_LT(at(header, {4, header->height() / 2}).lightness(), 60) << "the header band";
    const QList<QWidget *> rows = window.findChildren<QWidget *>(QStringLiteral("cashbookRow"));
    ASSERT_EQ(rows.size(), 2);
    // The bottom pixel line of the first row is where the separator to the second is drawn, hence
    // the need for two entries.
    EXPECT_LT(at(rows[0], {4, rows[0]->height() - 1}).lightness(), 60) << "the line between rows";
    // The preset buttons' texts are light on their dark buttons.
    for (const char *name : {"presetToday", "presetWeek", "presetMonth"}) {
        QWidget *button = find(name);
        // Where a letter's strokes fall depends on the font, so the inside of the button is
        // scanned and the brightest pixel taken as its text. The margins of 4 and 12 px keep a
        // bright border from passing as text.
        int brightest = 0;
        for (int y = 4; y < button->height() - 4; ++y) // inside the border
            for (int x = 12; x < button->width() - 12; ++x) brightest = std::max(brightest, at(button, {x, y}).lightness());
        EXPECT_GT(brightest, 170) << name;
        // This point lies near the top edge, above the scanned area, and stands for the button's
        // background. Light text alone would not do: a button left light would pass the check
        // before this one too.
        EXPECT_LT(at(button, {button->width() / 2, 3}).lightness(), 60) << name;
    }
}

TEST_F(CashScreensTest, AFailedCashBookLoadSaysWhyAndOffersARetry) {
    // Two kinds of failure: a refusal, whose server message is put after the screen's prefix, and
    // a reply marked successful whose entries are an object instead of a list, for which the
    // screen gives its own message.
    const struct { FakeReply reply; const char *message; } cases[] = {
        {FakeReply::json(j(R"({"success":false,"message":"Akses ditolak"})"), 403), "Gagal memuat buku kas: Akses ditolak"},
        {okData(j(R"({"entries":{"a":1}})")), "Gagal memuat buku kas: Format data buku kas tidak valid."},
    };
    for (const auto &c : cases) {
        server.enqueue("GET", "finance/cashbook", c.reply);
        auto *screen = host(new CashbookScreen(nullptr, clock()));
        ASSERT_TRUE(waitFor([&] { return shown("cashbookError"); }));
        EXPECT_EQ(textOf("cashbookErrorText"), QString::fromUtf8(c.message));
        EXPECT_FALSE(shown("cashbookEmpty"));

        // Queued before the click, because the retry sends its request at once.
        server.enqueue("GET", "finance/cashbook", okData(j(R"({"entries":[]})")));
        click("cashbookErrorRetry");
        ASSERT_TRUE(waitFor([&] { return shown("cashbookEmpty"); }));
        EXPECT_EQ(textOf("cashbookEmptyText"), QStringLiteral("Belum ada transaksi"));
        // Removed so that the lookups by name in the next round find the new screen and not this
        // one.
        delete screen;
    }
}

TEST_F(CashScreensTest, TheNewestCashBookLoadWins) {
    server.enqueue("GET", "finance/cashbook",
                   okData(j(R"({"entries":[{"description":"lama","cash_in":1}]})")).withDelay(600));
    auto *screen = host(new CashbookScreen(nullptr, clock()));
    // The first request must have reached the server before the second reply is queued, so that
    // the slow reply belongs to the older load and the quick one to the newer.
    ASSERT_TRUE(server.waitForRequests(1));
    server.enqueue("GET", "finance/cashbook", okData(j(R"({"entries":[{"description":"baru","cash_in":2}]})")));
    click("presetToday");
    ASSERT_TRUE(waitFor([&] { return shown("cashbookList"); }));
    // 900 ms is longer than the 600 ms delay, so the old reply falls due within this wait and has
    // its chance to overwrite the rows.
    settle(900); // the older reply arrives meanwhile
    EXPECT_EQ(column("cashbookRow", "cashbookRowDescription"), (QStringList{"baru"}));
    EXPECT_EQ(server.lastRequest().query, "start_date=2025-03-04&end_date=2025-03-04");
    // The overtaken load must not leave the screen marked as loading either.
    EXPECT_FALSE(screen->isLoading());
}

TEST(CashlessLabels, TypeLabelsAndLists) {
    // Underscores and runs of spaces count as one gap and each word gets a capital first letter,
    // so "a__b  c" becomes "A B C". The other letters are left as they are, which is why "SANTRI"
    // stays in capitals. Empty and null both give "-".
    const struct { Json value; const char *label; } labels[] = {
        {"santri", "Santri"}, {"asatidz", "Asatidz"}, {"uang_saku", "Uang Saku"}, {"SANTRI", "SANTRI"},
        {"a__b  c", "A B C"}, {"", "-"}, {nullptr, "-"},
    };
    for (const auto &c : labels)
        EXPECT_EQ(CashlessSettlementScreen::formatTypeLabel(c.value), QString::fromLatin1(c.label)) << c.value.dump();

    // Items that are no objects become empty objects instead of being dropped, so the rows keep
    // their number and order. Anything that is not a list, as in the next check, gives an empty
    // list.
    EXPECT_EQ(CashlessSettlementScreen::asList(Json::parse(R"([{"a":1},2,null])")), Json::parse(R"([{"a":1},{},{}])"));
    EXPECT_EQ(CashlessSettlementScreen::asList(Json::object()), Json::array());
}

TEST_F(CashScreensTest, CashlessTabsShareOneLoadAndShowTheirRows) {
    // The status says "error" but data is present, and the screen is expected to show it. okData
    // would write a success status, so the reply is spelled out here.
    server.enqueue("GET", "settlements/cashless", FakeReply::json(j(R"({"status":"error","data":{"pending":[
        {"sale_code":"TRX-1","customer_name_snapshot":"Ahmad","settlement_type":"santri","paid_at":"2025-03-02T08:15:00","amount":10000},
        {"customer_name_snapshot":"Budi","settlement_type":"","amount":"2500"},
        {"sale_code":"TRX-3","paid_at":"kemarin"}]}})")));
    auto *screen = host(new CashlessSettlementScreen(nullptr, clock()));
    ASSERT_TRUE(waitFor([&] { return shown("cashlessPendingTable"); }));
    EXPECT_EQ(server.lastRequest().query, "start_date=2025-03-01&end_date=2025-03-04");
    // The sum is made from the rows, as the reply carries no total: 10000 + "2500" + a missing
    // amount taken as 0 gives 12500. The row without an amount still counts among the 3.
    EXPECT_EQ(textOf("cashlessPendingTotal"), QStringLiteral("Rp 12.500"));
    EXPECT_EQ(textOf("cashlessPendingCount"), QStringLiteral("3"));
    EXPECT_EQ(textOf("cashlessSettledTotal"), QStringLiteral("Rp 0"));
    EXPECT_EQ(column("cashlessPendingRow", "cashlessRowCode"), (QStringList{"TRX-1", "-", "TRX-3"}));
    EXPECT_EQ(column("cashlessPendingRow", "cashlessRowType"), (QStringList{"Santri", "-", "-"}));
    EXPECT_EQ(column("cashlessPendingRow", "cashlessRowTime"), (QStringList{"02 Mar 2025, 08:15", "-", "-"}));
    EXPECT_EQ(column("cashlessPendingRow", "cashlessRowAmount"), (QStringList{"Rp 10.000", "Rp 2.500", "Rp 0"}));

    // No history in the reply: its tab says so; switching sends nothing. The halves trade their
    // fill over a short fade rather than at once.
    const auto filled = [&](const char *tab) {
        return find<QPushButton>(tab)->styleSheet().contains(QStringLiteral("background: #ff"));
    };
    EXPECT_TRUE(filled("cashlessTabPending"));
    click("cashlessTabHistory");
    // Checked right after the click, before the event loop runs again, since the fade moves on
    // once events are handled.
    EXPECT_FALSE(filled("cashlessTabHistory"));
    EXPECT_TRUE(waitFor([&] { return filled("cashlessTabHistory") && !filled("cashlessTabPending"); }));
    EXPECT_TRUE(shown("cashlessHistoryEmpty"));
    EXPECT_EQ(textOf("cashlessHistoryEmptyText"), QStringLiteral("Belum ada riwayat settlement"));
    click("cashlessTabPending");
    EXPECT_TRUE(shown("cashlessPendingTable"));
    EXPECT_EQ(server.requestsTo("settlements/cashless").size(), 1);

    // A settlement whose total is null: its row and the sum of all are unknown, not Rp 150.000.
    server.enqueue("GET", "settlements/cashless", okData(j(R"({"pending":[],"history":[
        {"settled_at":"2025-03-03 10:00:00","customer_type":"asatidz","trx_count":12,"total_amount":"150000"},7,
        {"total_amount":null}]})")));
    click("presetMonth");
    ASSERT_TRUE(waitFor([&] { return shown("cashlessPendingEmpty"); }));
    click("cashlessTabHistory");
    // The bare 7 in the list keeps its row, with "-" for its date and type and 0 for its count.
    EXPECT_EQ(column("cashlessHistoryRow", "cashlessRowDate"), (QStringList{"03 Mar 2025, 10:00", "-", "-"}));
    EXPECT_EQ(column("cashlessHistoryRow", "cashlessRowType"), (QStringList{"Asatidz", "-", "-"}));
    EXPECT_EQ(column("cashlessHistoryRow", "cashlessRowCount"), (QStringList{"12", "0", "0"}));
    // A missing total reads as Rp 0, while one that is there but null reads as unknown.
    EXPECT_EQ(column("cashlessHistoryRow", "cashlessRowTotal"), (QStringList{"Rp 150.000", "Rp 0", "—"}));
    EXPECT_EQ(textOf("cashlessSettledTotal"), QStringLiteral("—"));
    // The reload by preset did not disturb the tabs; the key of the history tab is "riwayat".
    EXPECT_EQ(screen->tab(), QStringLiteral("riwayat"));
}

TEST_F(CashScreensTest, AFailedSettlementLoadShowsItsMessageInBothTabs) {
    // This load has to succeed so that there is a total of 5000 to be kept when the next one
    // fails.
    server.enqueue("GET", "settlements/cashless", okData(j(R"({"pending":[{"amount":5000}]})")));
    host(new CashlessSettlementScreen(nullptr, clock()));
    ASSERT_TRUE(waitFor([&] { return shown("cashlessPendingTable"); }));

    server.on("GET", "settlements/cashless", FakeReply::dropConnection());
    click("presetToday");
    ASSERT_TRUE(waitFor([&] { return shown("cashlessError"); }));
    // Just the prefix is compared, because the rest is the text of the network error.
    EXPECT_TRUE(textOf("cashlessErrorText").startsWith(QStringLiteral("Gagal memuat data settlement: ")))
        << textOf("cashlessErrorText").toStdString();
    EXPECT_EQ(textOf("cashlessPendingTotal"), QStringLiteral("Rp 5.000")); // the totals held before
    click("cashlessTabHistory");
    EXPECT_TRUE(shown("cashlessError"));

    // A failure reply without data is a failure too, not an empty book.
    server.clearScript();
    server.enqueue("GET", "settlements/cashless", FakeReply::json(j(R"({"success":false,"message":"Sesi habis"})")));
    click("cashlessErrorRetry");
    // The error panel is already visible from the failure before, so the wait is on its new text,
    // not on its being shown.
    ASSERT_TRUE(waitFor([&] { return textOf("cashlessErrorText") == QLatin1String("Gagal memuat data settlement: Sesi habis"); }));

    // A preset clears the error at once and loads again.
    server.enqueue("GET", "settlements/cashless", okData(j(R"({"pending":[],"history":[]})")).withDelay(300));
    click("presetWeek");
    EXPECT_TRUE(shown("cashlessLoading"));
    // The history tab is still the open one from the earlier click, so its own empty text appears
    // and not that of the pending tab.
    ASSERT_TRUE(waitFor([&] { return shown("cashlessHistoryEmpty"); }));
}

// A money column beside long free texts, in a window of the least width the program allows and
// in the content room the menu leaves open beside it: each figure stands whole (the texts give
// way first), and where a column is still too narrow it ends in "…"; never clipped into another
// number, never past the window. A figure beyond any shop's reads as unknown.
TEST_F(CashScreensTest, AMoneyColumnShowsAWholeFigureOrAnEllipsis) {
    // One unbroken word, so it cannot wrap at a space and pushes against the money column as hard
    // as it can.
    const std::string longText(400, 'W');
    // The greatest figure still shown as a number, 9007199254740992, which is 2 to the power 53.
    // Above that a double no longer holds each whole number. The data below uses it and also 2 to
    // the power 64 and 1e308, which must read as unknown.
    const double largest = Formatters::kMaxFigure;
    const struct {
        const char *name;
        const char *path;
        Json data;
        std::function<QWidget *()> open;
        const char *row, *amount;
        QStringList figures;
    } pages[] = {
        {"Buku Kas", "finance/cashbook",
         Json{{"entries", Json::array({Json{{"description", longText}, {"reference_code", longText}, {"cash_in", largest}},
                                       Json{{"description", longText}, {"cash_in", 0}, {"cash_out", largest}},
                                       Json{{"description", longText}, {"cash_in", 18446744073709551616.0}}})}},
         [this]() -> QWidget * { return new CashbookScreen(nullptr, clock()); }, "cashbookRow",
         "cashbookRowAmount",
         {"+ Rp 9.007.199.254.740.992", "\u2212 Rp 9.007.199.254.740.992", Formatters::kUnknown}},
        {"Settlement Cashless", "settlements/cashless",
         Json{{"pending", Json::array({Json{{"sale_code", longText}, {"customer_name_snapshot", longText},
                                            {"settlement_type", "santri"}, {"amount", largest}},
                                       Json{{"sale_code", "TRX-2"}, {"customer_name_snapshot", longText}, {"amount", 1e308}}})}},
         [this]() -> QWidget * { return new CashlessSettlementScreen(nullptr, clock()); },
         "cashlessPendingRow", "cashlessRowAmount", {"Rp 9.007.199.254.740.992", Formatters::kUnknown}},
    };
    for (const auto &page : pages) {
        SCOPED_TRACE(page.name);
        server.enqueue("GET", page.path, okData(page.data));
        // Owned here so that the screen goes away even when an ASSERT leaves the test early.
        // Deleting it also takes it out of the window, so the window does not delete it a second
        // time.
        std::unique_ptr<QWidget> screen(host(page.open()));
        ASSERT_TRUE(waitFor([&] { return !window.findChildren<QWidget *>(QString::fromLatin1(page.row)).isEmpty(); }));
        // Compares the full texts the labels hold, which do not depend on the width; what is
        // actually drawn is checked per width below.
        EXPECT_EQ(column(page.row, page.amount), page.figures);
        for (const int width : {1024, 700, 520}) {
            SCOPED_TRACE(width);
            window.resize(width, 768);
            settle(50);
            for (auto *label : window.findChildren<ui::ElidedLabel *>(QString::fromLatin1(page.amount))) {
                // The text as it is drawn at the label's present width, so a shortened figure
                // differs here from text().
                const QString drawn = label->drawnText(label->contentsRect().width());
                if (width >= 700) EXPECT_EQ(drawn, label->text()) << "the texts give way first";
                else EXPECT_TRUE(drawn == label->text() || drawn.endsWith(QChar(0x2026))) << drawn.toStdString();
                EXPECT_LE(label->mapTo(&window, QPoint(label->width(), 0)).x(), window.width()) << "inside the window";
            }
            // The loop above passes over plain labels, and with none of the right type it would
            // check nothing. This count makes sure that each expected figure went through it.
            EXPECT_EQ(window.findChildren<ui::ElidedLabel *>(QString::fromLatin1(page.amount)).size(), page.figures.size())
                << "every figure is drawn by a label that shows where it is cut";
        }
        // Back to the wide window, so that the next page starts its load from the same size.
        window.resize(1280, 800);
        screen.reset();
    }
}
