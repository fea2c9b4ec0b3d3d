// Branch stock against the fake back-office: the request of each filter, the cells and
// badges, the empty panels, and a late reply to a superseded filter.

#include "inventory_fixture.h"
#include "screens/inventory/branch_stock_screen.h"
#include "screens/reports/report_widgets.h"

using namespace inventory_test;

namespace {

// Each test scripts the fake server's answers for one endpoint, opens the screen through the
// fixture, and compares the recorded request targets, the table, the branch box and the empty card
// with what was scripted. stockRow and reply build the JSON bodies; figures are passed as Json so
// that one field can carry a number, a string or null. Request counts run on through a test and
// include the opening load, so waitRequests takes the total so far. The wait for isLoading to
// clear has to follow it before the table or the empty card is read.
Json stockRow(const char *product, Json stock, Json min, Json status) {
    Json r{{"product_name", product}, {"product_code", "KD"}, {"branch_name", "Pusat"}, {"stock", stock}, {"min_stock", min}};
    // A null status leaves the key out altogether, while a null stock or minimum is still sent as
    // null.
    if (!status.is_null()) r["status"] = status;
    return r;
}

// The two usable branches have ids equal to their places in the drop-down, 1 and 2, because the
// entry for all branches takes place 0. The third has a text id and must not be offered.
Json reply(Json rows, Json branches = Json::array({Json{{"branch_id", 1}, {"branch_name", "Pusat"}},
                                                   Json{{"branch_id", 2}, {"branch_name", "Kantin"}},
                                                   Json{{"branch_id", "tiga"}, {"branch_name", "Rusak"}}})) {
    return ok(Json{{"stock", std::move(rows)}, {"branches", std::move(branches)}});
}

} // namespace

class BranchStockTest : public InventoryFixture {};

TEST_F(BranchStockTest, CellsAndBadges) {
    // The rows mix whole numbers, fractions and numeric strings with figures that cannot be read,
    // and known statuses with a capitalised one and a missing one.
    server.on("GET", "stock/branches", FakeReply::json(reply(Json::array({
        stockRow("Gula", 12, 5, "cukup"), stockRow("Teh", 12.7, "5", "restock"), stockRow("Kopi", "8", 2.9, "habis"),
        stockRow("Susu", "dua", nullptr, "Habis"), stockRow("Roti", 0, 0, nullptr), stockRow("Beras", "5.000", "1.000", "cukup")}))));
    auto *s = open(new BranchStockScreen);
    EXPECT_EQ(server.requests()[0].target, "/api/v1/stock/branches?page=1&limit=50");
    const reports::ReportTableModel *model = s->table()->model();
    // This has to be an ASSERT, since the loop below indexes six rows without checking.
    ASSERT_EQ(model->rowCount(), 6);
    QStringList stock, min, condition;
    QList<QColor> colours;
    for (int r = 0; r < 6; ++r) {
        stock << model->rows()[r].cells[3];
        min << model->rows()[r].cells[4];
        condition << model->rows()[r].cells[5];
        colours << model->rows()[r].colors[5];
    }
    // A figure that cannot be read (letters, null, "5.000" that a lenient reading takes for 5) is
    // unknown, not 0 or 5.
    EXPECT_EQ(stock, (QStringList{"12", "12", "8", "\u2014", "0", "\u2014"}));
    // Fractions are cut, not rounded: 2.9 gives 2 here, as 12.7 gives 12 in the stock column.
    EXPECT_EQ(min, (QStringList{"5", "5", "2", "\u2014", "0", "\u2014"}));
    // The badge follows the status sent, not the figures: Kopi has 8 against a minimum of 2 and
    // still shows Habis. "Habis" with a capital and a missing status both fall back to Cukup.
    EXPECT_EQ(condition, (QStringList{"Cukup", "Restock", "Habis", "Cukup", "Cukup", "Cukup"}));
    EXPECT_EQ(colours, (QList<QColor>{inventory::kAccent, inventory::kOrange, inventory::kRed, inventory::kAccent,
                                      inventory::kAccent, inventory::kAccent}));
    QStringList headers;
    for (int c = 0; c < model->columnCount(); ++c) headers << model->headerData(c, Qt::Horizontal).toString();
    EXPECT_EQ(headers, (QStringList{"PRODUK", "KODE", "CABANG", "STOK", "MIN", "KONDISI"}));
    // The drop-down: "Semua Cabang" and the branches with a whole-number id.
    auto *branch = find<QComboBox>("branchStockBranch");
    QStringList entries;
    for (int i = 0; i < branch->count(); ++i) entries << branch->itemText(i);
    EXPECT_EQ(entries, (QStringList{"Semua Cabang", "Pusat", "Kantin"}));
}

TEST_F(BranchStockTest, FiltersAndTheEmptyPanels) {
    // Any search term gets an empty list and its absence gets one row, so the empty card can only
    // come from the search.
    server.on("GET", "stock/branches", [](const RecordedRequest &r) {
        return FakeReply::json(r.queryValue("q") ? reply(Json::array()) : reply(Json::array({stockRow("Gula", 1, 5, "restock")})));
    });
    auto *s = open(new BranchStockScreen);
    auto *search = find<QLineEdit>("branchStockSearch");
    auto *clear = search->findChild<QAction *>("branchStockSearchClear");
    type(search, "  gula ");
    // The pause gives a search on a short timer the chance to fire and show up as a second
    // request.
    QTest::qWait(150);
    EXPECT_EQ(server.requestCount(), 1); // typing alone sends nothing
    EXPECT_FALSE(clear->isVisible());

    auto *branch = find<QComboBox>("branchStockBranch");
    branch->setCurrentIndex(2);
    // Qt emits activated only for a user's choice, not for setCurrentIndex, so the test emits it
    // by hand after moving the index.
    emit branch->activated(2);
    ASSERT_TRUE(waitRequests(2));
    // The text typed but not yet submitted stays out of the branch request.
    EXPECT_EQ(server.lastRequest().target, "/api/v1/stock/branches?page=1&limit=50&branch_id=2");
    ASSERT_TRUE(waitFor([&] { return !s->isLoading(); }));

    QTest::keyClick(search, Qt::Key_Return);
    ASSERT_TRUE(waitRequests(3));
    // The search joins the chosen branch instead of replacing it, and the spaces around the typed
    // text are trimmed.
    EXPECT_EQ(server.lastRequest().target, "/api/v1/stock/branches?page=1&limit=50&branch_id=2&q=gula");
    ASSERT_TRUE(waitFor([&] { return !s->isLoading(); }));
    EXPECT_TRUE(clear->isVisible());
    EXPECT_TRUE(s->emptyCard()->isVisible());
    EXPECT_EQ(s->emptyCard()->text(), "Tidak ada data stok yang cocok");
    EXPECT_EQ(branch->currentText(), "Kantin");

    // Place 0 stands for all branches: branch_id leaves the request and the search stays.
    emit branch->activated(0);
    ASSERT_TRUE(waitRequests(4));
    EXPECT_EQ(server.lastRequest().target, "/api/v1/stock/branches?page=1&limit=50&q=gula");
    ASSERT_TRUE(waitFor([&] { return !s->isLoading(); }));
    // Clearing sends its own request, with no Return key needed.
    clear->trigger();
    ASSERT_TRUE(waitRequests(5));
    EXPECT_EQ(server.lastRequest().target, "/api/v1/stock/branches?page=1&limit=50");
    EXPECT_TRUE(search->text().isEmpty());
    EXPECT_FALSE(clear->isVisible());
}

TEST_F(BranchStockTest, AFailedLoadAndALateReply) {
    server.enqueue("GET", "stock/branches", FakeReply::json(Json{{"success", false}, {"message", "Galat"}}, 500));
    auto *s = open(new BranchStockScreen);
    EXPECT_TRUE(s->emptyCard()->isVisible());
    // With no filter set the card says there is no data yet; the wording about no match belongs to
    // a filtered list.
    EXPECT_EQ(s->emptyCard()->text(), "Belum ada data stok cabang");
    EXPECT_TRUE(snackText().isEmpty());

    // The reply to the earlier filter comes after the reply to the later one: it is dropped.
    server.enqueue("GET", "stock/branches", FakeReply::json(reply(Json::array({stockRow("Lama", 1, 1, nullptr)}))).withDelay(600));
    server.enqueue("GET", "stock/branches", FakeReply::json(reply(Json::array({stockRow("Baru", 1, 1, nullptr)}))));
    s->onBranchFilter(1);
    // The first request must reach the server before the second filter is set, so that it takes
    // the delayed reply from the queue.
    ASSERT_TRUE(waitRequests(2));
    s->onBranchFilter(2);
    ASSERT_TRUE(waitRequests(3));
    ASSERT_TRUE(waitFor([&] { return !s->isLoading(); }));
    // 800 ms outlasts the 600 ms delay, so the late reply has time to arrive and would put "Lama"
    // in the table if it were accepted.
    QTest::qWait(800);
    ASSERT_EQ(s->rows().size(), 1u);
    EXPECT_EQ(s->table()->model()->rows()[0].cells[0], "Baru");
    EXPECT_EQ(find<QComboBox>("branchStockBranch")->currentText(), "Kantin");
    // A chosen branch that the reply does not offer shows the hint.
    server.enqueue("GET", "stock/branches", FakeReply::json(reply(Json::array())));
    // onBranchFilter takes a branch id, not a place in the list; no entry has id 9, so the box
    // ends with no selection.
    s->onBranchFilter(9);
    ASSERT_TRUE(waitRequests(4));
    ASSERT_TRUE(waitFor([&] { return !s->isLoading(); }));
    EXPECT_EQ(find<QComboBox>("branchStockBranch")->currentIndex(), -1);
}
