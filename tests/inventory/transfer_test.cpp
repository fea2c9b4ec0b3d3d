// Stock transfers against the fake back-office: the history (request, badges, dates, the
// search and the status filter, receipts that run once), and the creation form (the product
// search, lines held to their stock, what the request carries, what each reply does).

#include <QPlainTextEdit>
#include <QScrollArea>
#include <QToolButton>

#include "core/ui/debouncer.h"
#include "inventory_fixture.h"
#include "screens/inventory/inventory_ui.h"
#include "screens/inventory/stock_transfer_screen.h"
#include "screens/inventory/transfer_form.h"

using namespace inventory_test;
using inventory::TransferForm;

namespace {

// Checks the transfer history and its creation form by clicking and typing as a user would, then
// comparing what the widgets show with what the fake server recorded. A test scripts its replies
// before the screen opens, because opening it already loads the branches and the first page of
// transfers. The number of requests to "transfers" serves as the measure of reloads: a test waits
// for the count to rise, or pauses and checks that it has not. Replies set with enqueue are used
// up in order, while those set with on keep answering.
Json transfer(Json id, const char *code, Json status, Json createdAt = "2025-05-03 10:20:00") {
    Json t = Json::object();
    // A null id, status or date leaves its key out of the record altogether, which lets a row
    // stand for a record that lacks the field.
    if (!id.is_null()) t["transfer_id"] = id;
    t["transfer_code"] = code;
    if (!status.is_null()) t["status"] = status;
    t["from_branch_name"] = "Pusat";
    t["to_branch_name"] = "Kantin";
    t["created_by_name"] = "Siti";
    if (!createdAt.is_null()) t["created_at"] = createdAt;
    return t;
}

// The order matters to tests that pick by index: 0 is id 1, 1 is id 2, and 2 is a record with a
// name but no id, which can be selected but not sent to.
Json branches() {
    return ok(Json::array({Json{{"branch_id", 1}, {"branch_name", "Pusat"}}, Json{{"branch_id", 2}, {"branch_name", "Kantin Putra"}},
                           Json{{"name", "Tanpa Id"}}}));
}

} // namespace

class TransferTest : public InventoryFixture {
protected:
    // Returns once the branches are in as well, so a test can open the form and choose a branch
    // without a further wait.
    StockTransferScreen *openScreen() {
        auto *s = open(new StockTransferScreen, 2);
        EXPECT_TRUE(waitFor([s] { return s->isBranchesLoaded(); }));
        return s;
    }
    QList<QPushButton *> receiveButtons() { return visible<QPushButton>("transferReceive"); }
};

TEST_F(TransferTest, HistoryRowsBadgesAndDates) {
    server.on("GET", "branches", FakeReply::json(branches()));
    // Rows 2 and 3 carry offsets: 20:00 at -05:00 is 01:00 UTC on the next day, and 23:30 at
    // +07:00 is 16:30 UTC on the same day, so both belong to 3 May. The remaining rows cover a
    // date in another format, free text, a missing date and an empty one.
    server.on("GET", "transfers", FakeReply::json(pageOf(Json::array({
        transfer(1, "TRF-1", "draft"),
        transfer(2, "TRF-2", "shipped", "2025-05-02T20:00:00-05:00"), // 3 May in UTC
        transfer(3, "TRF-3", "received", "2025-05-03T23:30:00+07:00"),
        transfer(4, "TRF-4", "cancelled", "03/05/2025"),
        transfer(5, "TRF-5", nullptr, "kemarin pagi sekali"),
        transfer(6, "TRF-6", "SHIPPED", nullptr),
        transfer("x7", "TRF-7", "shipped", ""),
    }))));
    openScreen();
    EXPECT_EQ(server.requestsTo("transfers")[0].target, "/api/v1/transfers?page=1&per_page=50");
    QStringList badges;
    for (QWidget *row : visible("transferRow")) badges << badgeText(row, "transferRowStatus");
    // A missing status reads as a draft. The comparison is case-sensitive, so "SHIPPED" is an
    // unknown status and keeps its own spelling.
    EXPECT_EQ(badges, (QStringList{"Draft", "Dikirim", "Diterima", "Dibatalkan", "Draft", "SHIPPED", "Dikirim"}));
    // Text that is no readable date is cut to its first ten characters, so "kemarin pagi sekali"
    // becomes "kemarin pa" and "03/05/2025" just fits. A missing or empty date shows a dash.
    EXPECT_EQ(texts("transferRow", "transferRowDate"),
              (QStringList{"03 Mei 2025", "03 Mei 2025", "03 Mei 2025", "03/05/2025", "kemarin pa", "-", "-"}));
    // "Terima" only on "shipped" rows; a row whose id is no whole number cannot be received.
    const QList<QPushButton *> receive = receiveButtons();
    // The two buttons belong to TRF-2 and TRF-7; the id "x7" leaves the second one disabled. TRF-6
    // gets none, since "SHIPPED" does not count as shipped.
    ASSERT_EQ(receive.size(), 2);
    EXPECT_TRUE(receive[0]->isEnabled());
    EXPECT_FALSE(receive[1]->isEnabled());
    EXPECT_TRUE(pageNumbers().isEmpty());
}

// Every status a filter of the stock pages offers reads in a row's badge as the filter names
// it, never as the server's word; a status the pages do not know shows as it came, in grey.
TEST_F(TransferTest, EveryStatusAFilterOffersReadsInTheBadgeAsTheFilterNamesIt) {
    server.on("GET", "branches", FakeReply::json(branches()));
    server.on("GET", "transfers", FakeReply::json(pageOf(Json::array())));
    openScreen();
    auto *filter = find<QComboBox>("transferStatus");
    QStringList offered;
    for (int i = 0; i < filter->count(); ++i) {
        const QString value = filter->itemData(i).toString();
        // An entry with an empty value stands for no particular status, so there is no badge to
        // compare it with.
        if (value.isEmpty()) continue;
        offered << value;
        EXPECT_EQ(inventory::transferStatusLook(value).label, filter->itemText(i)) << value.toStdString();
    }
    // Pins the list itself; without this, a filter that had lost its entries would pass the loop
    // above unnoticed.
    EXPECT_EQ(offered, (QStringList{"draft", "shipped", "received", "cancelled"}));
    struct Case {
        QString status, label;
    };
    // Stock counts have their own lookup, in which two server words, "finalized" and "completed",
    // share one label.
    for (const Case &c : {Case{"draft", "Draft"}, Case{"finalized", "Selesai"}, Case{"completed", "Selesai"}})
        EXPECT_EQ(inventory::countStatusLook(c.status).label, c.label) << c.status.toStdString();
    // "CANCELLED" is here to show that case matters: in lower case it is a known transfer status,
    // in capitals it falls through to the grey default.
    for (const QString &unknown : {QStringLiteral("returned"), QStringLiteral("CANCELLED")}) {
        EXPECT_EQ(inventory::transferStatusLook(unknown).label, unknown);
        EXPECT_EQ(inventory::transferStatusLook(unknown).color, inventory::kGrey);
        EXPECT_EQ(inventory::countStatusLook(unknown).label, unknown);
        EXPECT_EQ(inventory::countStatusLook(unknown).color, inventory::kGrey);
    }
}

TEST_F(TransferTest, SearchWaitsTheStatusLoadsAtOnceAndTheSearchTextStays) {
    server.on("GET", "branches", FakeReply::json(branches()));
    // Queued for the first load alone, so that there are twelve pages to jump from; later loads
    // get the standing reply set below.
    server.enqueue("GET", "transfers", FakeReply::json(pageOf(Json::array({transfer(1, "TRF-1", "draft")}), 12)));
    auto *s = openScreen();
    EXPECT_EQ(pageSummary(), "Halaman 1 dari 12");
    // The delay of 200 ms keeps a load running long enough for the spinner to be observed further
    // down.
    server.on("GET", "transfers", FakeReply::json(pageOf(Json::array(), 1)).withDelay(200));
    clickPage(12);
    ASSERT_TRUE(waitFor([&] { return server.requestsTo("transfers").size() == 2; }));
    EXPECT_EQ(server.lastRequest().target, "/api/v1/transfers?page=12&per_page=50");
    ASSERT_TRUE(waitFor([&] { return !s->isLoading(); }));

    auto *search = find<QLineEdit>("transferSearch");
    // Puts the search delay under the test's control: one millisecond short of it nothing may be
    // sent, and the last millisecond releases the request.
    ui::DebounceClock clock;
    type(search, "TRF 05");
    clock.advance(StockTransferScreen::kSearchDelayMs - 1);
    EXPECT_FALSE(s->isLoading());
    EXPECT_EQ(server.requestsTo("transfers").size(), 2u);
    clock.advance(1);
    ASSERT_TRUE(waitFor([&] { return server.requestsTo("transfers").size() == 3; }));
    // The search asks for page 1 although page 12 was requested last, and the space in the text is
    // sent as a plus.
    EXPECT_EQ(server.lastRequest().target, "/api/v1/transfers?page=1&per_page=50&search=TRF+05");
    // While the search finds nothing, the next load shows the lone spinner; the text stays.
    ASSERT_TRUE(waitFor([&] { return !s->isLoading(); }));
    EXPECT_EQ(find<QLabel>("transferEmptyTitle")->text(), "Pencarian tidak ditemukan");
    auto *status = find<QComboBox>("transferStatus");
    // The clock is not advanced after this change, so the load that follows cannot come from the
    // search delay: the filter loads by itself, and keeps the search text in its request.
    status->setCurrentIndex(status->findData("shipped"));
    EXPECT_TRUE(find("transferLoading")->isVisible());
    EXPECT_FALSE(search->isVisible());
    ASSERT_TRUE(waitFor([&] { return server.requestsTo("transfers").size() == 4; }));
    EXPECT_EQ(server.lastRequest().target, "/api/v1/transfers?page=1&per_page=50&search=TRF+05&status=shipped");
    ASSERT_TRUE(waitFor([&] { return !s->isLoading(); }));
    EXPECT_TRUE(search->isVisible());
    EXPECT_EQ(search->text(), "TRF 05");
}

TEST_F(TransferTest, AReceiptRunsOnceAndReloadsTheSamePage) {
    server.on("GET", "branches", FakeReply::json(branches()));
    server.on("GET", "transfers", FakeReply::json(pageOf(Json::array({transfer("31", "TRF-31", "shipped")}), 3)));
    // The message is an object instead of text, so the page has to fall back on its own success
    // wording. The delay holds the first receipt open while the extra clicks below arrive.
    server.enqueue("POST", "transfers/receive",
                   FakeReply::json(Json{{"success", true}, {"message", Json{{"text", "ok"}}}}).withDelay(300));
    server.enqueue("POST", "transfers/receive", FakeReply::json(Json{{"success", false}, {"message", "Transfer sudah diterima"}}));
    auto *s = openScreen();
    // Moves off page 1 first, so that the reload after the receipt can be seen to keep page 2.
    clickPage(2);
    ASSERT_TRUE(waitFor([&] { return server.requestsTo("transfers").size() == 2 && !s->isLoading(); }));

    QPushButton *receive = receiveButtons().at(0);
    // A double click and a further click fall into the 300 ms before the answer; the request count
    // below must still be 1.
    QTest::mouseDClick(receive, Qt::LeftButton);
    click(receive);
    EXPECT_FALSE(receive->isEnabled());
    EXPECT_TRUE(s->isReceiving(31));
    EXPECT_TRUE(snackShows("Transfer berhasil diterima", inventory::kGreen));
    EXPECT_EQ(server.requestsTo("transfers/receive").size(), 1u);
    EXPECT_EQ(server.requestsTo("transfers/receive")[0].body, "transfer_id=31");
    ASSERT_TRUE(waitFor([&] { return server.requestsTo("transfers").size() == 3 && !s->isLoading(); }));
    EXPECT_EQ(server.lastRequest().target, "/api/v1/transfers?page=2&per_page=50");

    // The button is looked up again because the reload may have replaced the rows, which would
    // leave the earlier pointer dangling.
    click(receiveButtons().at(0));
    EXPECT_TRUE(snackShows("Transfer sudah diterima", inventory::kRed));
    // Gives an unwanted reload time to show up before the count is compared; without the pause the
    // check could pass too early.
    QTest::qWait(100);
    EXPECT_EQ(server.requestsTo("transfers").size(), 3u); // a failed receipt reloads nothing
    EXPECT_TRUE(receiveButtons().at(0)->isEnabled());
}

// A receipt without a readable answer may have been booked: the page opened anew still asks
// before the same transfer is received again, and "Batal" leaves its "Terima" usable.
TEST_F(TransferTest, AReceiptWithoutAnAnswerAsksOnThePageOpenedAgain) {
    server.on("GET", "branches", FakeReply::json(branches()));
    server.on("GET", "transfers", FakeReply::json(pageOf(Json::array({transfer(31, "TRF-31", "shipped")}))));
    // An empty object says neither success nor failure, which the page must report as unclear
    // instead of picking one of the two.
    server.enqueue("POST", "transfers/receive", FakeReply::json(Json::object()));
    auto *first = openScreen();
    click(receiveButtons().at(0));
    EXPECT_TRUE(snackShows("Jawaban server tidak jelas: Penerimaan transfer mungkin sudah tercatat. "
                           "Periksa daftar sebelum mengirim lagi.",
                           inventory::kRed));
    // Unlike a plain refusal, an unclear answer does reload the list, so the user can look whether
    // the receipt was booked.
    ASSERT_TRUE(waitFor([&] { return server.requestsTo("transfers").size() == 2 && !first->isLoading(); }));

    // Away and back: the page is a new one.
    delete first;
    // Forgets the first receipt's request, so the check for none below speaks of the new page
    // alone. The first page is deleted by now, so the knowledge that a receipt is in doubt has to
    // outlive it.
    server.clearRequests();
    openScreen();
    QPushButton *receive = receiveButtons().at(0);
    click(receive);
    ASSERT_TRUE(answerConfirm(false, ui::ResendGuard::kAskTitle));
    QTest::qWait(100);
    EXPECT_TRUE(server.requestsTo("transfers/receive").empty());
    EXPECT_TRUE(receiveButtons().at(0)->isEnabled());
}

// The page bar runs under the whole table, its line below every row's "Terima" (the floating
// add button keeps the page clear above itself).
TEST_F(TransferTest, ThePageBarSpansTheTable) {
    server.on("GET", "branches", FakeReply::json(branches()));
    // Three pages are scripted because a single page shows no page numbers, and the bar has to be
    // visible to be measured.
    server.on("GET", "transfers", FakeReply::json(pageOf(Json::array({transfer(31, "TRF-31", "shipped")}), 3)));
    openScreen();
    ui::PageBar *bar = find<ui::PageBar>("pageBar");
    ASSERT_TRUE(bar->isVisible());
    auto *rows = find<QScrollArea>("transferRows");
    // Both rectangles are taken in global coordinates, since positions relative to different
    // parents could not be compared.
    const QRect table(rows->mapToGlobal(QPoint()), rows->size());
    const QRect under(bar->mapToGlobal(QPoint()), bar->size());
    EXPECT_EQ(under.left(), table.left());
    EXPECT_EQ(under.right(), table.right());
    QPushButton *receive = receiveButtons().at(0);
    // QRect::right() is left + width - 1, the last pixel inside, so the button's edge is taken at
    // width() - 1 to match.
    EXPECT_LE(receive->mapToGlobal(QPoint(receive->width() - 1, 0)).x(), under.right());
}

TEST_F(TransferTest, TheFormSearchesAndHoldsLinesToTheirStock) {
    server.on("GET", "branches", FakeReply::json(branches()));
    server.on("GET", "transfers", FakeReply::json(pageOf(Json::array())));
    // The stocks cover a fraction sent as text, a plain number, zero and a missing field. The
    // first two rows share product 12 and differ in their variant, and Peci gives its id as text
    // under "id".
    const Json rows = Json::array({Json{{"product_id", 12}, {"product_name", "Kaos"}, {"variant_id", 3}, {"branch_stock", "7.9"}},
                                   Json{{"product_id", 12}, {"product_name", "Kaos L"}, {"variant_id", 4}, {"branch_stock", 5}},
                                   Json{{"id", "13"}, {"product_name", "Peci"}, {"branch_stock", 0}},
                                   Json{{"product_id", 14}, {"product_name", "Sarung"}}});
    server.on("GET", "transfers/products", FakeReply::json(ok(rows)));
    auto *s = openScreen();
    click(find("addButton"));
    ASSERT_TRUE(s->isCreateMode());
    TransferForm *form = s->form();
    auto *search = find<QLineEdit>("transferProductSearch");

    type(search, " k ");
    // This wait runs in real time, 150 ms beyond the search delay, so a request that was going to
    // be sent would have been recorded by now.
    QTest::qWait(TransferForm::kSearchDelayMs + 150);
    EXPECT_TRUE(server.requestsTo("transfers/products").isEmpty()); // one character after trimming
    // The letter is appended to what the field already holds: " k " becomes " k a", which is
    // trimmed to "k a" and sent as q=k+a.
    type(search, "a");
    ASSERT_TRUE(waitFor([&] { return server.requestsTo("transfers/products").size() == 1 && !form->isSearching(); }));
    EXPECT_EQ(server.requestsTo("transfers/products")[0].target, "/api/v1/transfers/products?q=k+a");
    // The text "7.9" is cut down to 7 whole units, and a missing stock field counts as 0.
    EXPECT_EQ(texts("transferResultRow", "transferResultStock"), (QStringList{"Stok: 7", "Stok: 5", "Stok: 0", "Stok: 0"}));

    click(visible("transferResultRow").at(2));
    EXPECT_TRUE(snackShows("Stok produk ini kosong di cabang asal", inventory::kRed));
    click(visible("transferResultRow").at(3));
    EXPECT_TRUE(form->lines().isEmpty());
    // Adding a product empties the search field and takes that variant out of the results, while
    // the other results stay without a new request.
    click(visible("transferResultRow").at(0));
    ASSERT_EQ(form->lines().size(), 1);
    EXPECT_EQ(texts("transferLine", "transferLineMax"), QStringList{"Maks: 7"});
    EXPECT_TRUE(search->text().isEmpty());
    EXPECT_EQ(texts("transferResultRow", "transferResultName"), (QStringList{"Kaos L", "Peci", "Sarung"})); // the other variant stays

    auto *qty = visible("transferLine")[0]->findChild<QLineEdit *>("transferLineQty");
    // Selecting the text first makes the typing replace the starting quantity; otherwise the
    // digits would be added to it.
    qty->selectAll();
    type(qty, "12");
    // The field corrects itself while typing: 12 is above the stock of 7 and becomes 7. Emptied,
    // it shows 0 instead of staying blank.
    EXPECT_EQ(qty->text(), "7");
    qty->selectAll();
    QTest::keyClick(qty, Qt::Key_Backspace);
    EXPECT_EQ(qty->text(), "0");
    click(visible("transferLine")[0]->findChild<QToolButton *>("transferLineMinus"));
    EXPECT_EQ(form->lines()[0].qty, 0);
    // Nine presses from 0 would give 9; the line stops at its stock of 7, just as minus stopped at
    // 0.
    for (int i = 0; i < 9; ++i) click(visible("transferLine")[0]->findChild<QToolButton *>("transferLinePlus"));
    EXPECT_EQ(form->lines()[0].qty, 7);

    // A search that offers nothing new says so.
    type(search, "kaos");
    // The request waits for the search delay, so the reply can still be swapped after typing. The
    // new one offers just product 12 with variant 3, which is already a line and is therefore
    // filtered out, leaving no result.
    server.clearScript();
    server.on("GET", "transfers/products", FakeReply::json(ok(Json::array({rows[0]}))));
    ASSERT_TRUE(waitFor([&] { return server.requestsTo("transfers/products").size() == 2 && !form->isSearching(); }));
    EXPECT_TRUE(find("transferResultsNone")->isVisible());
    EXPECT_EQ(find<QLabel>("transferResultsNone")->text(), "Tidak ada produk ditemukan atau sudah ditambahkan");
}

// A source stock that could not be read ("5.000", which a lenient reading takes for 5, letters,
// null, a figure past any count) shows as unknown and caps nothing: the product is refused as
// one without stock, so that no quantity is typed against a figure nobody knows.
TEST_F(TransferTest, AStockThatCannotBeReadShowsUnknownAndAddsNoLine) {
    server.on("GET", "branches", FakeReply::json(branches()));
    server.on("GET", "transfers", FakeReply::json(pageOf(Json::array())));
    Json rows = Json::array();
    // The ids run from 20 to 24, taken from the number of rows so far. A null stock is unreadable
    // here, unlike a field that is missing, which counts as 0.
    for (const Json &stock : {Json("5.000"), Json("abc"), Json(nullptr), Json(1e308), Json(true)})
        rows.push_back(Json{{"product_id", 20 + int(rows.size())}, {"product_name", "Tidak Terbaca"}, {"branch_stock", stock}});
    rows.push_back(Json{{"product_id", 30}, {"product_name", "Terbaca"}, {"branch_stock", "12"}});
    server.on("GET", "transfers/products", FakeReply::json(ok(rows)));
    auto *s = openScreen();
    click(find("addButton"));
    TransferForm *form = s->form();
    type(find<QLineEdit>("transferProductSearch"), "te");
    ASSERT_TRUE(waitFor([&] { return server.requestsTo("transfers/products").size() == 1 && !form->isSearching(); }));
    const QString unknown = QStringLiteral("Stok: \u2014");
    EXPECT_EQ(texts("transferResultRow", "transferResultStock"),
              (QStringList{unknown, unknown, unknown, unknown, unknown, QStringLiteral("Stok: 12")}));
    for (int i = 0; i < 5; ++i) {
        click(visible("transferResultRow").at(0));
        EXPECT_TRUE(snackShows("Stok produk ini kosong di cabang asal", inventory::kRed)) << i;
        EXPECT_TRUE(form->lines().isEmpty()) << i;
    }
    // Refused products stay in the results, so the readable one is still at index 5 and can be
    // added with its stock of 12 as the limit.
    click(visible("transferResultRow").at(5));
    ASSERT_EQ(form->lines().size(), 1);
    EXPECT_EQ(texts("transferLine", "transferLineMax"), QStringList{"Maks: 12"});
}

TEST_F(TransferTest, SendingLeavesLinesAtZeroOutAndKeepsTheFormOnAFailure) {
    server.on("GET", "branches", FakeReply::json(branches()));
    server.on("GET", "transfers", FakeReply::json(pageOf(Json::array({transfer(1, "TRF-1", "draft")}), 4)));
    server.on("GET", "transfers/products",
              FakeReply::json(ok(Json::array({Json{{"product_id", 12}, {"product_name", "Kaos"}, {"variant_id", 3}, {"branch_stock", 9}},
                                              Json{{"product_id", "13"}, {"product_name", "Peci"}, {"branch_stock", "4"}}}))));
    // The first attempt is refused with the server's own message and the second accepted, so one
    // filled form goes through both outcomes.
    server.enqueue("POST", "transfers/create", FakeReply::json(Json{{"success", false}, {"message", "Stok Peci tidak mencukupi"}}));
    server.enqueue("POST", "transfers/create", FakeReply::json(Json{{"status", "success"}}));
    auto *s = openScreen();
    clickPage(3);
    ASSERT_TRUE(waitFor([&] { return server.requestsTo("transfers").size() == 2 && !s->isLoading(); }));
    click(find("addButton"));
    TransferForm *form = s->form();
    type(find<QLineEdit>("transferProductSearch"), "ka");
    ASSERT_TRUE(waitFor([&] { return visible("transferResultRow").size() == 2; }));
    click(visible("transferResultRow").at(0));
    // The same index picks another product: Kaos has left the results after the first click, and
    // Peci has moved up to 0.
    click(visible("transferResultRow").at(0));
    ASSERT_EQ(form->lines().size(), 2);
    click(visible("transferLine")[0]->findChild<QToolButton *>("transferLineMinus")); // Kaos at 0
    // Peci goes from its starting 1 to 3. The summary still counts Kaos as a product although it
    // adds no units, hence 2 products and 3 units.
    for (int i = 0; i < 2; ++i) click(visible("transferLine")[1]->findChild<QToolButton *>("transferLinePlus"));
    EXPECT_EQ(find<QLabel>("transferSummaryText")->text(), "2 produk (3 unit)");

    auto *submit = find<QPushButton>("transferSubmit");
    EXPECT_FALSE(submit->isEnabled()); // no branch yet
    auto *branch = find<QComboBox>("transferBranch");
    // A selected entry is enough to enable the button; the missing id is noticed on sending, where
    // the form shows a message and sends nothing.
    branch->setCurrentIndex(2); // a record without an id
    EXPECT_TRUE(submit->isEnabled());
    click(submit);
    EXPECT_TRUE(snackShows("Pilih cabang tujuan terlebih dahulu", inventory::kRed));
    EXPECT_TRUE(server.requestsTo("transfers/create").isEmpty());

    branch->setCurrentIndex(1);
    click(submit);
    EXPECT_TRUE(snackShows("Stok Peci tidak mencukupi", inventory::kRed));
    // Kaos, at 0, is left out and Peci takes item index 0, so the numbering follows the lines sent
    // and not those shown. A product without a variant is sent with variant_id=0.
    EXPECT_EQ(server.requestsTo("transfers/create")[0].body,
              "to_branch_id=2&notes=&items%5B0%5D%5Bproduct_id%5D=13&items%5B0%5D%5Bvariant_id%5D=0&items%5B0%5D%5Bqty%5D=3");
    // After the refusal the form keeps both lines, including the one at 0, and can be sent again
    // at once.
    EXPECT_EQ(form->lines().size(), 2);
    EXPECT_TRUE(submit->isEnabled());

    find<QPlainTextEdit>("transferNotes")->setPlainText("Untuk kantin");
    click(submit);
    EXPECT_TRUE(snackShows("Transfer berhasil dibuat", inventory::kGreen));
    EXPECT_EQ(server.requestsTo("transfers/create")[1].body,
              "to_branch_id=2&notes=Untuk+kantin&items%5B0%5D%5Bproduct_id%5D=13&items%5B0%5D%5Bvariant_id%5D=0"
              "&items%5B0%5D%5Bqty%5D=3");
    // Success closes the form and loads the history a third time, on page 3, where the user was
    // before opening it.
    ASSERT_TRUE(waitFor([&] { return !s->isCreateMode() && server.requestsTo("transfers").size() == 3; }));
    QTest::qWait(50);
    EXPECT_EQ(snackText(), "Transfer berhasil dibuat") << "the outcome left with the form";
    EXPECT_EQ(server.lastRequest().target, "/api/v1/transfers?page=3&per_page=50");
    click(find("addButton"));
    // The form object is reused, which is why the earlier form and branch pointers still serve;
    // opening it again must clear the lines and the chosen branch.
    EXPECT_TRUE(form->lines().isEmpty());
    EXPECT_EQ(branch->currentIndex(), -1);

    // Back leaves the form without a reload.
    click(find("transferFormBack"));
    EXPECT_FALSE(s->isCreateMode());
    // Allows time for a stray load, then confirms that the count is still the 3 reached after the
    // successful send.
    QTest::qWait(100);
    EXPECT_EQ(server.requestsTo("transfers").size(), 3u);
}
