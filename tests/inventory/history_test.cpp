// Stock movement history against the fake back-office: the request of each load, the cells,
// the page bar, the empty states, malformed pages, the search and the period's reset.

#include <QToolButton>

#include "core/ui/debouncer.h"
#include "inventory_fixture.h"
#include "screens/inventory/stock_history_screen.h"
#include "screens/transaction/period_filter.h"

using namespace inventory_test;

namespace {

// The tests script replies on the fake server, open the screen through the fixture and compare the
// drawn cells, the page bar and the request targets with literal texts. The screen gets its clock
// from here, pinned to 17 March 2025, so the default period in the expected targets stays
// 2025-03-01 to 2025-03-17 on whatever day the tests run. Replies have to be scripted before the
// action that sends the request, the first load included. After an action the tests first wait for
// the request count and then for isLoading to turn false, since until then the rows may still
// belong to the load before.
QDateTime fixedNow() { return QDateTime(QDate(2025, 3, 17), QTime(15, 20)); }

// A null type leaves the key out, so the row has no type at all rather than a null one. The
// quantity is passed as Json because the server's numbers and texts both have to be tried.
Json movement(Json type, Json qty, const char *product, Json createdAt = "2025-03-05 14:07:00") {
    Json m = Json::object();
    if (!type.is_null()) m["type"] = type;
    m["qty"] = qty;
    m["product_name"] = product;
    m["operator_name"] = "Siti";
    m["created_at"] = createdAt;
    m["notes"] = "catatan";
    return m;
}

} // namespace

class HistoryTest : public InventoryFixture {
protected:
    // The number of requests is a running total for the server, not for this screen: a test that
    // opens a second screen has to add what was already sent.
    StockHistoryScreen *openScreen(int requests = 1) { return open(new StockHistoryScreen(nullptr, fixedNow), requests); }
};

TEST_F(HistoryTest, RowsShowTypeQuantityAndTime) {
    Json rows = Json::array({
        movement("in", 1500, "Gula"),
        movement("restock", "2.7", "Teh"),
        movement("out", -3, "Kopi"),
        movement("adjustment", 0, "Susu"),
        movement("sale", -1234567, "Roti"),
        movement("opname", 4, "Beras"),
        movement("IN", 1, "Garam"),                    // letter case counts
        movement(nullptr, 1, "Minyak"),                // no type
        movement("transfer", 1, "Tepung", "kemarin sore jam lima"),
        movement("out", "-5.000", "Jahe"), // no quantity as meant: unknown, in neither direction
    });
    // Each of these four rows departs from the full record in one field, and the checks below find
    // it by the same index, so the order of the rows matters.
    rows[0]["product_code"] = "GL-01";
    rows[1].erase("created_at");
    rows[2]["operator_name"] = "";
    rows[3].erase("notes");
    server.on("GET", "stock/history", FakeReply::json(pageOf(rows)));
    openScreen();
    // With nothing typed the search key is left out of the target altogether.
    EXPECT_EQ(server.requests()[0].target,
              "/api/v1/stock/history?page=1&per_page=50&start_date=2025-03-01&end_date=2025-03-17");

    const QList<QWidget *> shown = visible("historyRow");
    ASSERT_EQ(shown.size(), 10);
    QStringList badges;
    for (QWidget *row : shown) badges << badgeText(row, "historyType");
    // The known types get an Indonesian label only on an exact match. "IN" and "transfer" are
    // shown as sent, and a row without a type reads "unknown".
    EXPECT_EQ(badges, (QStringList{"Masuk", "Restok", "Keluar", "Penyesuaian", "Penjualan", "Opname", "IN", "unknown",
                                   "transfer", "Keluar"}));
    // Thousands are grouped with dots and a fraction is cut, not rounded: "2.7" gives +2. The sign
    // comes from the quantity and not from the type, and 0 carries none.
    EXPECT_EQ(texts("historyRow", "historyQty"),
              (QStringList{"+1.500", "+2", "-3", "0", "-1.234.567", "+4", "+1", "+1", "+1", "\u2014"}));
    EXPECT_EQ(colourOf(shown[0], "historyQty"), inventory::kGreen);
    EXPECT_EQ(colourOf(shown[2], "historyQty"), inventory::kRed);
    EXPECT_EQ(colourOf(shown[3], "historyQty"), inventory::kGrey);
    EXPECT_EQ(colourOf(shown[9], "historyQty"), inventory::kGrey);
    EXPECT_EQ(texts("historyRow", "historyDate").mid(0, 3), (QStringList{"05 Mar 2025, 14.07", "-", "05 Mar 2025, 14.07"}));
    // A time that cannot be read is shown as its first 16 characters, so "kemarin sore jam lima"
    // loses its last word.
    EXPECT_EQ(text(shown[8], "historyDate"), "kemarin sore jam");
    EXPECT_EQ(text(shown[0], "historyCode"), "GL-01");
    EXPECT_EQ(text(shown[1], "historyCode"), "<none>");
    EXPECT_EQ(text(shown[2], "historyOperator"), ""); // an empty text stays empty
    EXPECT_EQ(text(shown[3], "historyNotes"), "-");   // only an absent key gives "-"
    EXPECT_TRUE(pageNumbers().isEmpty());             // no last_page: one page

    // A narrow window keeps the type, the product and the quantity.
    window.resize(640, 800);
    // The new width takes effect some time after the resize, hence the wait. Asking for 10 rows in
    // the same condition matters: without it, hidden rows would pass for hidden operator cells.
    EXPECT_TRUE(waitFor([&] { return visible("historyOperator").isEmpty() && visible("historyRow").size() == 10; }));
    EXPECT_EQ(visible("historyQty").size(), 10);
}

TEST_F(HistoryTest, PagesAndTheTwoEmptyStates) {
    server.enqueue("GET", "stock/history", FakeReply::json(pageOf(Json::array({movement("in", 1, "Gula")}), 10)));
    auto *s = openScreen();
    EXPECT_EQ(pageSummary(), "Halaman 1 dari 10");
    // On page 1 of 10 the numbers 4 to 9 are folded into one gap.
    EXPECT_EQ(pageNumbers(), (QList<int>{1, 2, 3, ui::kPageGap, 10}));

    server.enqueue("GET", "stock/history", FakeReply::json(pageOf(Json::array({movement("in", 1, "Gula")}), 10)));
    clickPage(3);
    ASSERT_TRUE(waitRequests(2));
    ASSERT_TRUE(waitFor([&] { return !s->isLoading(); }));
    EXPECT_TRUE(server.lastRequest().target.startsWith("/api/v1/stock/history?page=3&per_page=50&"));

    // The server no longer has that page: the empty state, without the page bar.
    server.enqueue("GET", "stock/history", FakeReply::json(pageOf(Json::array(), 2)));
    // The reply has no items and says there are 2 pages, while page 10 was asked for.
    clickPage(10);
    ASSERT_TRUE(waitRequests(3));
    ASSERT_TRUE(waitFor([&] { return !s->isLoading(); }));
    EXPECT_TRUE(find("historyEmpty")->isVisible());
    EXPECT_EQ(find<QLabel>("historyEmptyTitle")->text(), "Belum ada riwayat mutasi stok");
    EXPECT_EQ(find<QLabel>("historyEmptyText")->text(), "Riwayat akan muncul setelah ada aktivitas stok");
    EXPECT_TRUE(pageNumbers().isEmpty());

    // A search of blanks is sent as typed, from page 1, and counts as a search.
    server.enqueue("GET", "stock/history", FakeReply::json(pageOf(Json::array())));
    // The two blanks arrive as "++" in the target, and the page falls from 10 back to 1. Only the
    // titles tell this empty state from the one above.
    type(find<QLineEdit>("historySearch"), "  ");
    ASSERT_TRUE(waitRequests(4));
    EXPECT_EQ(server.lastRequest().target,
              "/api/v1/stock/history?page=1&per_page=50&search=++&start_date=2025-03-01&end_date=2025-03-17");
    ASSERT_TRUE(waitFor([&] { return !s->isLoading(); }));
    EXPECT_EQ(find<QLabel>("historyEmptyTitle")->text(), "Pencarian tidak ditemukan");
    EXPECT_EQ(find<QLabel>("historyEmptyText")->text(), "Coba ubah kata kunci pencarian atau rentang tanggal");
}

TEST_F(HistoryTest, AMalformedPageGivesTheEmptyPage) {
    // One item that is no object spoils the whole page, so the good "Gula" row is not kept either.
    // The last page has to be a whole number in the JSON itself: "3" is a text and 2.0 a
    // floating-point value.
    const Json bad[] = {
        pageOf(Json::array({movement("in", 1, "Gula"), "bukan catatan"})),
        pageOf(Json::array({movement("in", 1, "Gula")}), "3"),
        pageOf(Json::array({movement("in", 1, "Gula")}), 2.0),
    };
    for (const Json &reply : bad) {
        // The script is cleared so that the previous round's standing reply cannot answer, but the
        // request count runs on, which is why the total expected is one more than now.
        server.clearScript();
        server.on("GET", "stock/history", FakeReply::json(reply));
        auto *s = openScreen(int(server.requestCount()) + 1);
        EXPECT_TRUE(s->items().empty()) << reply.dump();
        EXPECT_TRUE(find("historyEmpty")->isVisible());
        // The screen goes before the next round, which looks its widgets up by the same names.
        delete s;
    }
}

TEST_F(HistoryTest, SearchWaitsAndTheResetKeepsIt) {
    server.on("GET", "stock/history", FakeReply::json(pageOf(Json::array({movement("in", 1, "Gula")}))));
    auto *s = openScreen();
    auto *field = find<QLineEdit>("historySearch");
    // The search delay is moved by hand through this clock, so the test can stop one millisecond
    // short of its end.
    ui::DebounceClock clock;
    type(field, "gu");
    clock.advance(StockHistoryScreen::kSearchDelayMs - 1);
    type(field, "la"); // the wait starts again
    // With a delay of 400 ms, 798 ms have passed since "gu" but only 399 since "la", so nothing
    // may have been sent yet.
    clock.advance(StockHistoryScreen::kSearchDelayMs - 1);
    EXPECT_FALSE(s->isLoading());
    EXPECT_EQ(server.requestCount(), 1); // still waiting
    clock.advance(1);
    ASSERT_TRUE(waitRequests(2));
    ASSERT_TRUE(waitFor([&] { return !s->isLoading(); }));
    // Another full delay would bring out a second request if the wait begun by "gu" were still
    // running.
    clock.advance(StockHistoryScreen::kSearchDelayMs);
    EXPECT_FALSE(s->isLoading());
    EXPECT_EQ(server.requestCount(), 2); // one request for the whole text
    EXPECT_EQ(s->searchQuery(), "gula");

    // The reset returns the period to this month and keeps the search.
    awaitTask(s->periodFilter()->setPickedRange(QDate(2025, 1, 2), QDate(2025, 1, 9)));
    EXPECT_EQ(server.lastRequest().target,
              "/api/v1/stock/history?page=1&per_page=50&search=gula&start_date=2025-01-02&end_date=2025-01-09");
    ASSERT_TRUE(waitFor([&] { return !s->isLoading(); }));
    click(find("periodClearMark"));
    // The requests so far are the opening, the search, the picked range and now the reset.
    ASSERT_TRUE(waitRequests(4));
    EXPECT_EQ(server.lastRequest().target,
              "/api/v1/stock/history?page=1&per_page=50&search=gula&start_date=2025-03-01&end_date=2025-03-17");

    // The clear button drops the search 400 ms later.
    ASSERT_TRUE(waitFor([&] { return !s->isLoading(); }));
    triggerClear(field);
    clock.advance(StockHistoryScreen::kSearchDelayMs - 1);
    EXPECT_EQ(server.requestCount(), 4);
    clock.advance(1);
    ASSERT_TRUE(waitRequests(5));
    EXPECT_EQ(server.lastRequest().target,
              "/api/v1/stock/history?page=1&per_page=50&start_date=2025-03-01&end_date=2025-03-17");
}

TEST_F(HistoryTest, AnOlderPageArrivingLateIsDropped) {
    server.enqueue("GET", "stock/history", FakeReply::json(pageOf(Json::array({movement("in", 1, "Awal")}), 3)));
    auto *s = openScreen();
    // Page 2 is answered 600 ms late, so its reply comes in after that of page 3, which was asked
    // for later.
    server.enqueue("GET", "stock/history",
                   FakeReply::json(pageOf(Json::array({movement("in", 1, "Halaman Dua")}), 3)).withDelay(600));
    server.enqueue("GET", "stock/history", FakeReply::json(pageOf(Json::array({movement("in", 1, "Halaman Tiga")}), 3)));
    clickPage(2);
    ASSERT_TRUE(waitRequests(2));
    s->goToPage(3); // a newer load (a page, a period, a pull) while page 2 is on its way
    ASSERT_TRUE(waitRequests(3));
    ASSERT_TRUE(waitFor([&] { return !s->isLoading(); }));
    // The wait outlasts the 600 ms. Without it the checks would run before the late reply and pass
    // even if that reply replaced the rows.
    QTest::qWait(800);
    EXPECT_EQ(texts("historyRow", "historyProduct"), QStringList{"Halaman Tiga"});
    EXPECT_EQ(pageSummary(), "Halaman 3 dari 3");
}
