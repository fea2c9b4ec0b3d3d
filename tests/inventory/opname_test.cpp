// Stock counts against the fake back-office: the list (search, status filter and pages in
// memory), creating a count, and the count sheet of a 120-line draft (Enter saves, the
// difference and its colours, an unsaved line on another page blocks finalising, 0 is a
// count), read-only statuses and a count that fails to load.

#include <QScrollArea>
#include <QScrollBar>
#include <QToolButton>

#include "core/ui/digits_field.h"
#include "inventory_fixture.h"
#include "screens/inventory/opname_count.h"
#include "screens/inventory/stock_opname_screen.h"
#include "screens/inventory/stock_opname_sheet.h"

using namespace inventory_test;

namespace {

// Replies built by the two helpers here are scripted on the fake server, and the tests then click
// and type as a user would, reading back texts, row properties and request bodies. The list is
// filtered and paged in memory, so those steps must leave the request count alone, while opening a
// count, saving a line and finalising go to the server. On the sheet a typed figure marks its line
// dirty until a save is accepted, and finalising is refused while a dirty line is left. The tests
// at the end use OpnameCount directly, without widgets.
Json count(Json id, const char *code, Json status, const char *creator = "Admin", Json created = "2025-03-05 14:20:00") {
    Json c = Json::object();
    if (!id.is_null()) c["opname_id"] = id;
    c["opname_code"] = code;
    if (!status.is_null()) c["status"] = status;
    c["creator_name"] = creator;
    if (!created.is_null()) c["created_date"] = created;
    return c;
}

// 120 lines whose names sort in another order than the server sends them.
Json draftLines() {
    Json lines = Json::array();
    // The first line sent is "Produk 119" with id 1000 and code K-0, the last is "Produk 000" with
    // id 1119 and code K-119. Odd ids are sent as text and even ones as numbers, so both forms are
    // met in one sheet.
    for (int i = 0; i < 120; ++i) {
        char name[32];
        std::snprintf(name, sizeof name, "Produk %03d", 119 - i);
        lines.push_back(Json{{"opname_detail_id", i % 2 ? Json(std::to_string(1000 + i)) : Json(1000 + i)},
                             {"product_name", name},
                             {"product_code", "K-" + std::to_string(i)},
                             {"system_qty", 10.9},
                             {"physical_qty", nullptr}});
    }
    return lines;
}

} // namespace

class OpnameTest : public InventoryFixture {
protected:
    StockOpnameScreen *openScreen() {
        // The user is signed in before the screen opens, because creating a count needs a user id.
        // A test that wants to start without a user opens the screen itself.
        signIn(Json{{"user_id", 7}});
        return open(new StockOpnameScreen(&auth));
    }
    // Opens the count of the list row at `index` and waits for the sheet.
    void openRow(StockOpnameScreen *s, int index) {
        // The index counts the rows on view, after the filter, the search and the page, not the
        // records of the reply.
        click(visible("opnameRow").at(index));
        // A failed wait leaves only this helper, and the calling test goes on.
        ASSERT_TRUE(waitFor([&] { return s->isSheetShown(); }));
    }
    // Only lines on view are found: a line on another page or hidden by the search counts as a
    // failure here. The tests look a row up anew after they turn the page.
    QWidget *lineRow(const QString &name) {
        for (QWidget *row : visible("opnameLine"))
            if (text(row, "opnameLineName") == name) return row;
        ADD_FAILURE() << "no line " << name.toStdString();
        return nullptr;
    }
    // Gives null for a row without an input, as on a read-only sheet.
    ui::DigitsField *input(QWidget *row) { return row->findChild<ui::DigitsField *>("opnameLineInput"); }
};

TEST_F(OpnameTest, ListFiltersAndPagesInMemory) {
    // The third row has a date with letters behind it, the fourth a status in capitals, and the
    // fifth lacks its id, status and date.
    Json list = Json::array({count(1, "OPN-001", "draft", "Budi"), count(2, "OPN-002", "finalized", "Sari"),
                             count(3, "OPN-003", "completed", "Budi", "2025-03-05XYZ"), count(4, "OPN-004", "FINALIZED"),
                             count(nullptr, "OPN-005", nullptr, "Dodi", nullptr)});
    server.on("GET", "stock/opname", FakeReply::json(ok(list)));
    auto *s = openScreen();
    EXPECT_EQ(texts("opnameRow", "opnameRowCode"), (QStringList{"OPN-001", "OPN-002", "OPN-003", "OPN-004", "OPN-005"}));
    QStringList badges;
    for (QWidget *row : visible("opnameRow")) badges << badgeText(row, "opnameRowStatus");
    // "finalized" and "completed" share one label. The status in capitals is not recognised and is
    // shown as sent, and a missing one is taken for a draft.
    EXPECT_EQ(badges, (QStringList{"Draft", "Selesai", "Selesai", "FINALIZED", "Draft"}));
    // A date that does not read is cut to its first ten characters, and a missing one gives "-".
    EXPECT_EQ(texts("opnameRow", "opnameRowDate"), (QStringList{"05/03/2025", "05/03/2025", "2025-03-05", "05/03/2025", "-"}));

    auto *status = find<QComboBox>("opnameStatusFilter");
    status->setCurrentIndex(status->findData("finalized"));
    // The filter is wider than the badge: it also takes "completed" and the status in capitals.
    EXPECT_EQ(texts("opnameRow", "opnameRowCode"), (QStringList{"OPN-002", "OPN-003", "OPN-004"}));
    auto *search = find<QLineEdit>("opnameSearch");
    // The blanks around the word and its letter case do not count. Budi made OPN-001 and OPN-003,
    // but the status filter, still set, leaves only the second.
    type(search, " BUDI ");
    EXPECT_EQ(texts("opnameRow", "opnameRowCode"), QStringList{"OPN-003"});
    // The letter is added to what is already in the field, which then matches no row.
    type(search, "x");
    EXPECT_TRUE(find("opnameEmpty")->isVisible());
    EXPECT_EQ(find<QLabel>("opnameEmptyTitle")->text(), "Pencarian tidak ditemukan");
    EXPECT_EQ(server.requestCount(), 1); // filtering sends nothing

    // A row without an id cannot be opened.
    triggerClear(search);
    // The first entry of the filter brings back all five rows, so index 4 is the one without an
    // id.
    status->setCurrentIndex(0);
    click(visible("opnameRow").at(4));
    // A request that should not come cannot be waited for, so the test gives it time to show up
    // before it counts.
    QTest::qWait(100);
    EXPECT_EQ(server.requestCount(), 1);
    EXPECT_FALSE(s->isSheetShown());
}

TEST_F(OpnameTest, PagesOfFiftyAndAReloadThatLeavesFewerPages) {
    Json many = Json::array();
    // 120 counts make pages of 50, 50 and 20.
    for (int i = 1; i <= 120; ++i) many.push_back(count(i, ("OPN-" + std::to_string(i)).c_str(), "draft"));
    server.enqueue("GET", "stock/opname", FakeReply::json(ok(many)));
    auto *s = openScreen();
    EXPECT_EQ(pageSummary(), "Halaman 1 dari 3");
    clickPage(3);
    EXPECT_EQ(visible("opnameRow").size(), 20);
    EXPECT_EQ(server.requestCount(), 1);

    Json fewer = Json::array();
    // With 51 counts page 3 no longer exists, and page 2 holds just the last one.
    for (int i = 1; i <= 51; ++i) fewer.push_back(count(i, ("OPN-" + std::to_string(i)).c_str(), "draft"));
    server.enqueue("GET", "stock/opname", FakeReply::json(ok(fewer)));
    awaitTask(s->loadSessions());
    EXPECT_EQ(s->currentPage(), 2); // held to the pages left
    EXPECT_EQ(pageSummary(), "Halaman 2 dari 2");
    EXPECT_EQ(texts("opnameRow", "opnameRowCode"), QStringList{"OPN-51"});

    // A failed reload keeps the list; a failed first load shows "Belum ada pemeriksaan".
    server.enqueue("GET", "stock/opname", FakeReply::json(ok(Json::array({count(1, "A", "draft"), 5}))));
    awaitTask(s->loadSessions());
    EXPECT_EQ(s->sessions().size(), 51u);
    // 49950 rows fill exactly 999 pages of 50. 60000 rows would need 1200, but the number of pages
    // stops at 999.
    EXPECT_EQ(inventory::pagesFor(49950), 999);
    EXPECT_EQ(inventory::pagesFor(60000), 999);
}

TEST_F(OpnameTest, CreatingAsksThenReloads) {
    server.on("GET", "stock/opname", FakeReply::json(ok(Json::array())));
    // The two replies are used up in this order: the first attempt is refused without a message,
    // the second accepted with a message that is a number.
    server.enqueue("POST", "stock/opname/create", FakeReply::json(Json{{"success", false}}));
    server.enqueue("POST", "stock/opname/create", FakeReply::json(Json{{"status", "success"}, {"message", 12}}));
    // Opened without signing in, unlike openScreen, so that the first click finds no user id.
    auto *s = open(new StockOpnameScreen(&auth));
    EXPECT_EQ(find<QLabel>("opnameEmptyTitle")->text(), "Belum ada pemeriksaan");

    // Without a user id nothing is asked.
    click(find("addButton"));
    EXPECT_TRUE(snackShows("User tidak valid", inventory::kRed));
    EXPECT_EQ(ui::findOpenDialog("confirmDialog"), nullptr);

    // The user arrives while the screen is already open, so the id has to be read at the click.
    // Sent as text here, it gives the same body as a number would.
    signIn(Json{{"user_id", "7"}});
    click(find("addButton"));
    ASSERT_TRUE(answerConfirm(false, "Buat Pemeriksaan Stok Baru"));
    QTest::qWait(50);
    EXPECT_EQ(server.requestsTo("stock/opname/create").size(), 0);

    click(find("addButton"));
    QDialog *d = nullptr;
    // The lambda also keeps the dialog it found, so its button can be looked at before the
    // question is answered.
    ASSERT_TRUE(waitFor([&] { return (d = ui::findOpenDialog("confirmDialog")); }));
    EXPECT_EQ(d->findChild<QPushButton *>("dialogOk")->text(), "Ya, Buat Sesi");
    EXPECT_TRUE(d->findChild<QPushButton *>("dialogOk")->styleSheet().contains("#16a34a", Qt::CaseInsensitive));
    ASSERT_TRUE(answerConfirm(true));
    // The refusal carries no message, so the screen's own text is shown.
    EXPECT_TRUE(snackShows("Gagal membuat sesi", inventory::kRed));
    // The flag has to drop after a refusal too, as the next attempt starts from the same button.
    EXPECT_FALSE(s->isCreating());
    EXPECT_EQ(server.requestsTo("stock/opname/create")[0].body, "user_id=7");

    click(find("addButton"));
    ASSERT_TRUE(answerConfirm(true));
    EXPECT_TRUE(snackShows("Sesi pemeriksaan berhasil dibuat", inventory::kGreen)); // a message that is no text
    // One list request came from the opening and one from the count just made. The refused attempt
    // reloaded nothing.
    ASSERT_TRUE(waitFor([&] { return server.requestsTo("stock/opname").size() == 2; }));
}

// A count made without a readable answer may exist: the list reloads to show it, and another
// one is made only when the user says so.
TEST_F(OpnameTest, ACountMadeWithoutAnAnswerReloadsTheListAndAsksBeforeAnother) {
    server.on("GET", "stock/opname", FakeReply::json(ok(Json::array())));
    // An empty object says neither yes nor no, so the screen cannot tell whether the count was
    // made.
    server.enqueue("POST", "stock/opname/create", FakeReply::json(Json::object()));
    auto *s = openScreen();
    click(find("addButton"));
    ASSERT_TRUE(answerConfirm(true, "Buat Pemeriksaan Stok Baru"));
    EXPECT_TRUE(snackShows("Jawaban server tidak jelas: Sesi pemeriksaan mungkin sudah tercatat. "
                           "Periksa daftar sebelum mengirim lagi.",
                           inventory::kRed));
    ASSERT_TRUE(waitFor([&] { return server.requestsTo("stock/opname").size() == 2 && !s->isLoading(); }));

    click(find("addButton"));
    ASSERT_TRUE(answerConfirm(true, "Buat Pemeriksaan Stok Baru"));
    // The usual question comes first again and the guard's own question follows it. A no to the
    // second one sends nothing, so the requests stay at one.
    ASSERT_TRUE(answerConfirm(false, ui::ResendGuard::kAskTitle));
    QTest::qWait(100);
    EXPECT_EQ(server.requestsTo("stock/opname/create").size(), 1u);
    EXPECT_FALSE(s->isCreating());
}

TEST_F(OpnameTest, ADraftOf120LinesIsCountedLineByLine) {
    server.on("GET", "stock/opname", FakeReply::json(ok(Json::array({count(44, "OPN-044", "draft")}))));
    server.on("GET", "stock/opname/44",
              FakeReply::json(ok(Json{{"header", count(44, "OPN-044", "draft")}, {"details", draftLines()}})));
    // The server's message differs from the text expected below, which shows that the screen uses
    // its own wording for a saved line.
    server.on("POST", "stock/opname/item", FakeReply::json(Json{{"success", true}, {"message", "Tersimpan di server"}}));
    auto *s = openScreen();
    auto *status = find<QComboBox>("opnameStatusFilter");
    status->setCurrentIndex(status->findData("draft"));
    openRow(s, 0);

    EXPECT_EQ(find<QLabel>("opnameCode")->text(), "OPN-044");
    EXPECT_EQ(find<QLabel>("opnameTotal")->text(), "Total Item: 120");
    // The doubled ampersand is how Qt writes a plain "&" on a button, where a single one would
    // mark a shortcut key.
    EXPECT_EQ(find<QPushButton>("opnameFinalize")->text(), "Finalisasi && Update Stok");
    // Sorted by name, 50 to a page; only the rows on view hold inputs.
    QStringList names = texts("opnameLine", "opnameLineName");
    ASSERT_EQ(names.size(), 50);
    EXPECT_EQ(names.first(), "Produk 000");
    EXPECT_EQ(names.last(), "Produk 049");
    // Inputs for all 120 lines would show here even when hidden, since the search covers the whole
    // window and not only visible rows.
    EXPECT_LE(window.findChildren<ui::DigitsField *>("opnameLineInput").size(), 50);
    EXPECT_EQ(pageSummary(), "Halaman 1 dari 3");
    EXPECT_EQ(text(visible("opnameLine")[0], "opnameLineSystem"), "10"); // 10.9 cut to 10
    // The headings stand over their columns: the rows end at the list's scroll bar, so does
    // the header's last column.
    {
        QScrollBar *bar = find<QScrollArea>("opnameLines")->verticalScrollBar();
        // The scroll bar takes width away from the rows, so the cells are measured only once it is
        // visible and the pending layout events are handled.
        ASSERT_TRUE(waitFor([bar] { return bar->isVisible(); }));
        QApplication::processEvents();
        // The header and the rows have different parents, so the cells are compared in screen
        // coordinates. Layout items without a widget, such as spacers, are skipped.
        const auto cells = [](QWidget *row) {
            QList<QRect> out;
            for (int i = 0; i < row->layout()->count(); ++i)
                if (QWidget *cell = row->layout()->itemAt(i)->widget())
                    out << QRect(cell->mapToGlobal(QPoint()), cell->size());
            return out;
        };
        const QList<QRect> heads = cells(find<QWidget>("opnameLinesHeader"));
        const QList<QRect> line = cells(visible("opnameLine")[0]);
        // Both sizes are asserted first because the loop below indexes five cells on either side.
        ASSERT_EQ(heads.size(), 5);
        ASSERT_EQ(line.size(), 5);
        for (int i = 0; i < 5; ++i) {
            EXPECT_EQ(heads[i].left(), line[i].left()) << i;
            EXPECT_EQ(heads[i].right(), line[i].right()) << i;
        }
    }

    // The difference follows the typed figure, in its colour; Enter saves the line.
    QWidget *row = lineRow("Produk 000");
    struct Step {
        const char *typed;
        const char *difference;
        QColor colour;
    };
    // The system quantity is 10, cut from 10.9: 7 - 10 gives -3, 12 - 10 gives +2, and 10 gives 0
    // without a sign.
    for (const Step &step : {Step{"7", "-3", inventory::kRed}, Step{"12", "+2", inventory::kGreen}, Step{"10", "0", inventory::kGrey}}) {
        // Typing adds to what the field holds, so it is emptied before each figure.
        input(row)->clear();
        type(input(row), step.typed);
        EXPECT_EQ(text(row, "opnameLineDifference"), step.difference);
        EXPECT_EQ(colourOf(row, "opnameLineDifference"), step.colour);
    }
    // The line is unsaved although its difference is 0: agreeing with the system quantity does not
    // make it a saved count.
    EXPECT_TRUE(row->property("dirty").toBool());
    QTest::keyClick(input(row), Qt::Key_Return);
    EXPECT_TRUE(snackShows("Data tersimpan", inventory::kGreen)); // whatever the reply says
    // "Produk 000" came last from the server, with an id sent as text.
    EXPECT_EQ(server.requestsTo("stock/opname/item")[0].body, "detail_id=1119&physical_qty=10");
    EXPECT_FALSE(row->property("dirty").toBool());
    EXPECT_EQ(text(row, "opnameLineDifference"), "0");

    // 0 is a count (the item is missing); an emptied input is not.
    row = lineRow("Produk 001");
    type(input(row), "0");
    EXPECT_EQ(input(row)->text(), "0");
    EXPECT_EQ(text(row, "opnameLineDifference"), "-10");
    // This line is saved with its button instead of Enter, and the request has the same form.
    click(row->findChild<QToolButton *>("opnameLineSave"));
    // The snack bar may still show the same text from the first save, so the test waits for the
    // second request and then for the line to lose its mark.
    ASSERT_TRUE(waitFor([&] { return server.requestsTo("stock/opname/item").size() == 2; }));
    EXPECT_EQ(server.requestsTo("stock/opname/item")[1].body, "detail_id=1118&physical_qty=0");
    ASSERT_TRUE(waitFor([&] { return !row->property("dirty").toBool(); }));
    EXPECT_EQ(text(row, "opnameLineDifference"), "-10");
    input(row)->setFocus();
    input(row)->selectAll();
    // The saved figure is 0, and an empty input differs from it, so the line is unsaved again.
    QTest::keyClick(input(row), Qt::Key_Backspace);
    EXPECT_TRUE(row->property("dirty").toBool());
    // The old message is removed first, so that the one read next can only come from this key
    // press.
    clearSnack();
    QTest::keyClick(input(row), Qt::Key_Return);
    EXPECT_TRUE(snackShows("Masukkan jumlah fisik", inventory::kRed));
    EXPECT_EQ(server.requestsTo("stock/opname/item").size(), 2);

    // An unsaved line on page 2 blocks finalising, also when the search hides it.
    input(row)->clear();
    // The line is given a figure and saved again so that page 1 has no unsaved line. What blocks
    // finalising below is then the line on page 2 alone.
    type(input(row), "9");
    QTest::keyClick(input(row), Qt::Key_Return);
    ASSERT_TRUE(waitFor([&] { return server.requestsTo("stock/opname/item").size() == 3; }));
    ASSERT_TRUE(waitFor([&] { return !row->property("dirty").toBool(); }));
    clickPage(2);
    EXPECT_EQ(texts("opnameLine", "opnameLineName").first(), "Produk 050");
    row = lineRow("Produk 060");
    type(input(row), "4");
    // The search matches "Produk 000" to "Produk 009", so ten lines are left, the view returns to
    // page 1 and the unsaved "Produk 060" is hidden.
    type(find<QLineEdit>("opnameSheetSearch"), "Produk 00");
    EXPECT_EQ(s->sheet()->page(), 1);
    EXPECT_EQ(visible("opnameLine").size(), 10);
    clearSnack();
    click(find("opnameFinalize"));
    EXPECT_TRUE(snackShows("Simpan perubahan terlebih dahulu sebelum finalisasi", inventory::kRed));
    EXPECT_EQ(ui::findOpenDialog("confirmDialog"), nullptr);
    // The search by code finds it again, with its typed figure.
    auto *sheetSearch = find<QLineEdit>("opnameSheetSearch");
    sheetSearch->clear();
    // "Produk 060" was sent at position 59 and so has the code K-59. The lower-case "k" finds it,
    // and the typed 4 is still there after its row was out of view.
    type(sheetSearch, "k-59");
    ASSERT_EQ(visible("opnameLine").size(), 1);
    EXPECT_EQ(input(visible("opnameLine")[0])->text(), "4");
    EXPECT_TRUE(visible("opnameLine")[0]->property("dirty").toBool());
}

// A line is saved only on `status` "success" or `success` true with nothing saying otherwise,
// also inside `data`: another yes, or a yes with a no beside it, leaves it unsaved.
TEST_F(OpnameTest, ALineIsSavedOnlyOnAYesItsTestTakes) {
    server.on("GET", "stock/opname", FakeReply::json(ok(Json::array({count(44, "OPN-044", "draft")}))));
    server.on("GET", "stock/opname/44",
              FakeReply::json(ok(Json{{"header", count(44, "OPN-044", "draft")}, {"details", draftLines()}})));
    auto *s = openScreen();
    auto *status = find<QComboBox>("opnameStatusFilter");
    status->setCurrentIndex(status->findData("draft"));
    openRow(s, 0);
    QWidget *row = lineRow("Produk 000");
    // Requests are counted over the whole test, so each round waits for exactly one more than the
    // rounds before it.
    int sent = 0;
    for (const Json &reply : {Json{{"status", "Sukses"}}, Json{{"success", true}, {"data", Json{{"status", "failed"}}}},
                              Json{{"success", true}, {"errors", Json{{"physical_qty", {"Jumlah tidak valid"}}}}}}) {
        SCOPED_TRACE(reply.dump());
        server.enqueue("POST", "stock/opname/item", FakeReply::json(reply));
        // The refused line keeps its figure, so it is emptied and typed anew for the next reply.
        input(row)->clear();
        type(input(row), "7");
        // The wait below takes any text as the answer to this round, which holds only if the
        // previous round's message is gone.
        clearSnack();
        QTest::keyClick(input(row), Qt::Key_Return);
        ASSERT_TRUE(waitFor([&] { return int(server.requestsTo("stock/opname/item").size()) == sent + 1; }));
        ++sent;
        ASSERT_TRUE(waitFor([&] { return !snackText().isEmpty(); }));
        // The text is compared with itself because its wording is not the point here: only the
        // colour is checked.
        EXPECT_TRUE(snackShows(snackText(), inventory::kRed)) << snackText().toStdString();
        EXPECT_TRUE(row->property("dirty").toBool());
    }
}

TEST_F(OpnameTest, FinalisingAsksAndReturnsToTheList) {
    // The lines come under "items" here and under "details" in the other tests, and the sheet
    // reads both.
    Json lines = Json::array({Json{{"opname_detail_id", 1}, {"product_name", "Gula"}, {"system_qty", 5}, {"physical_qty", "5.00"},
                                   {"difference_qty", 0}}});
    server.on("GET", "stock/opname", FakeReply::json(ok(Json::array({count(8, "OPN-008", "draft")}))));
    server.on("GET", "stock/opname/8", FakeReply::json(ok(Json{{"header", count(8, "OPN-008", "draft")}, {"items", lines}})));
    // The first attempt is refused with a message and the second accepted without one, so the
    // server's text and the screen's own text are both seen.
    server.enqueue("POST", "stock/opname/8/finalize", FakeReply::json(Json{{"success", false}, {"message", "Stok terkunci"}}));
    server.enqueue("POST", "stock/opname/8/finalize", FakeReply::json(Json{{"success", true}}));
    auto *s = openScreen();
    // Typed before the sheet opens, so the end of the test can check that the list kept it.
    type(find<QLineEdit>("opnameSearch"), "008");
    openRow(s, 0);
    EXPECT_EQ(input(visible("opnameLine")[0])->text(), "5"); // "5.00" starts as 5

    click(find("opnameFinalize"));
    QDialog *d = nullptr;
    ASSERT_TRUE(waitFor([&] { return (d = ui::findOpenDialog("confirmDialog")); }));
    EXPECT_TRUE(d->findChild<QPushButton *>("dialogOk")->styleSheet().contains("#f97316", Qt::CaseInsensitive));
    ASSERT_TRUE(answerConfirm(false, "Finalisasi Pemeriksaan Stok"));
    QTest::qWait(50);
    EXPECT_TRUE(server.requestsTo("stock/opname/8/finalize").isEmpty());

    click(find("opnameFinalize"));
    ASSERT_TRUE(answerConfirm(true));
    EXPECT_TRUE(snackShows("Stok terkunci", inventory::kRed));
    // After a refusal the sheet stays open for another attempt.
    EXPECT_TRUE(s->isSheetShown());
    // The count is named only in the path, and the body is empty.
    EXPECT_EQ(server.requestsTo("stock/opname/8/finalize")[0].body, "");
    // The next click has to wait for this, as a disabled button ignores the mouse.
    ASSERT_TRUE(waitFor([&] { return find<QPushButton>("opnameFinalize")->isEnabled(); }));

    click(find("opnameFinalize"));
    ASSERT_TRUE(answerConfirm(true));
    EXPECT_TRUE(snackShows("Pemeriksaan berhasil difinalisasi", inventory::kGreen));
    // Closing the sheet also reloads the list. All three conditions are needed before the rows can
    // be read, because the sheet may be gone while the second list request is still running.
    ASSERT_TRUE(waitFor([&] { return !s->isSheetShown() && server.requestsTo("stock/opname").size() == 2 && !s->isLoading(); }));
    // The outcome stays over the list once the sheet has closed.
    QTest::qWait(50);
    EXPECT_EQ(snackText(), "Pemeriksaan berhasil difinalisasi");
    ASSERT_NE(ui::currentSnackBar(&window), nullptr);
    EXPECT_TRUE(ui::currentSnackBar(&window)->isVisible());
    EXPECT_EQ(find<QLineEdit>("opnameSearch")->text(), "008"); // the list's search survived
    EXPECT_EQ(texts("opnameRow", "opnameRowCode"), QStringList{"OPN-008"});
}

TEST_F(OpnameTest, OtherStatusesAreReadOnlyAndAFailedLoadOpensNoSheet) {
    // The first line has a saved count and difference, the second neither, and the third has no
    // id.
    Json lines = Json::array({Json{{"opname_detail_id", 1}, {"product_name", "Gula"}, {"system_qty", 5}, {"physical_qty", 7},
                                   {"difference_qty", 2}},
                              Json{{"opname_detail_id", 2}, {"product_name", "Beras"}, {"system_qty", 5}},
                              Json{{"product_name", "Tanpa Id"}, {"system_qty", 1}}});
    server.on("GET", "stock/opname", FakeReply::json(ok(Json::array({count(1, "OPN-1", "completed"), count(2, "OPN-2", "draft"),
                                                                     count(3, "OPN-3", "draft")}))));
    server.on("GET", "stock/opname/1", FakeReply::json(ok(Json{{"header", count(1, "OPN-1", "completed")}, {"details", lines}})));
    server.on("GET", "stock/opname/2", FakeReply::json(Json{{"success", false}, {"message", "Sesi terkunci"}}, 403));
    server.on("GET", "stock/opname/3", FakeReply::json(ok(Json{{"header", "rusak"}})));
    auto *s = openScreen();
    openRow(s, 0);
    EXPECT_EQ(find<QLabel>("opnameTotal")->text(), "Total Item: 3"); // the line without id counts
    // The line without an id gets no row, though the total above includes it.
    EXPECT_EQ(texts("opnameLine", "opnameLineName"), (QStringList{"Beras", "Gula"}));
    // A line never counted shows "-" for its quantity but "0" for its difference.
    EXPECT_EQ(texts("opnameLine", "opnameLinePhysical"), (QStringList{"-", "7"}));
    EXPECT_EQ(texts("opnameLine", "opnameLineDifference"), (QStringList{"0", "+2"}));
    EXPECT_TRUE(visible("opnameLineInput").isEmpty());
    EXPECT_TRUE(visible("opnameLineSave").isEmpty());
    EXPECT_FALSE(find("opnameFinalize")->isVisible());

    click(find("opnameBack"));
    ASSERT_TRUE(waitFor([&] { return !s->isSheetShown() && !s->isLoading(); }));
    // The same count is opened a second time to check that going back leaves the sheet fit for
    // another opening.
    openRow(s, 0);
    click(find("opnameBack"));
    ASSERT_TRUE(waitFor([&] { return !s->isSheetShown() && !s->isLoading(); }));
    // Row 1 is refused with a message, which is shown as sent. Row 2 gets a successful reply whose
    // header is a text instead of an object, and the general message stands in.
    for (const auto &[index, message] : {std::pair{1, "Sesi terkunci"}, std::pair{2, "Gagal memuat data"}}) {
        clearSnack();
        // The total is taken right before the click, because the earlier openings and returns have
        // already sent requests.
        const int before = server.requestCount();
        click(visible("opnameRow").at(index));
        ASSERT_TRUE(waitRequests(before + 1));
        EXPECT_TRUE(snackShows(message, inventory::kRed));
        EXPECT_FALSE(s->isSheetShown());
    }
}

TEST(OpnameCount, StartingTextsOfSavedQuantities) {
    // A saved 0 starts as an empty input, the same as no quantity. Whole numbers lose their
    // decimals, as "12.00" becomes "12", while "7,5" and 2.5 keep theirs.
    const std::pair<Json, const char *> cases[] = {
        {nullptr, ""}, {"", ""}, {0, ""}, {0.0, ""}, {12, "12"}, {12.0, "12"}, {"12.00", "12"}, {"7,5", "7,5"}, {2.5, "2.5"},
    };
    for (const auto &[value, expected] : cases)
        EXPECT_EQ(inventory::OpnameCount::startingText(&value), expected) << value.dump();
    // The argument is a pointer, and a null pointer gives the same empty text as a JSON null.
    EXPECT_EQ(inventory::OpnameCount::startingText(nullptr), "");
}

// A line's system quantity that could not be read ("5.000", which a lenient reading takes for
// 5, letters, null, a figure past any count) is unknown: no difference is judged against it,
// typed or saved, and a saved difference that does not read is unknown too. A typed count too
// far from the system's for a whole number gives no difference either.
TEST(OpnameCount, AnUnknownSystemQuantityJudgesNoDifference) {
    struct Case {
        // An absent key and a key holding null are different cases: the first is taken as 0, so a
        // typed 7 gives a difference of 7, while the second is unknown.
        std::optional<Json> system; // none: absent
        const char *typed;
        std::optional<qint64> difference;
    };
    // "10.9" is cut to 10, so 12 gives 2. In the last case the system quantity is -2^53 and the
    // typed figure 2^63 - 1, the largest qint64: their difference no longer fits, so there is
    // none.
    const Case cases[] = {
        {Json(10), "7", -3},
        {Json("10.9"), "12", 2},
        {std::nullopt, "7", 7},
        {Json("5.000"), "7", std::nullopt},
        {Json("abc"), "7", std::nullopt},
        {Json(nullptr), "7", std::nullopt},
        {Json(1e308), "7", std::nullopt},
        {Json(-9007199254740992.0), "9223372036854775807", std::nullopt},
    };
    Json details = Json::array();
    for (const Case &c : cases) {
        // Ids run from 1 in the order of the cases, which lets the loop below get the id from the
        // index.
        Json line{{"opname_detail_id", int(details.size()) + 1}, {"product_name", "P" + std::to_string(details.size())}};
        if (c.system) line["system_qty"] = *c.system;
        details.push_back(line);
    }
    inventory::OpnameCount count;
    count.load(1, Json{{"details", details}});
    // A line with an unknown system quantity is still kept. Asserting this also makes the lookups
    // below meaningful, as their result is dereferenced without a check.
    ASSERT_EQ(count.lines().size(), std::size(cases));
    for (size_t i = 0; i < std::size(cases); ++i) {
        const qint64 id = qint64(i) + 1;
        const inventory::CountLine &line = *count.lineById(id);
        // The difference is judged twice, first from the typed text and then after the same figure
        // is marked as saved, and both have to agree.
        count.setInput(id, QString::fromLatin1(cases[i].typed));
        EXPECT_EQ(count.difference(line), cases[i].difference) << i << ": typed";
        // The saved value is read from the same typed text, so each text in the table must be one
        // that inputValue can read.
        count.markSaved(id, count.inputValue(QString::fromLatin1(cases[i].typed)).value(), QString::fromLatin1(cases[i].typed));
        EXPECT_EQ(count.difference(*count.lineById(id)), cases[i].difference) << i << ": saved";
    }
    // A saved difference from the server that does not read is unknown, not 0.
    inventory::OpnameCount saved;
    // Neither line has a physical quantity, so the difference can only come from the server's own
    // field: -2 is taken as sent, and "abc" is unknown although the system quantity reads well.
    saved.load(1, Json{{"details", Json::array({Json{{"opname_detail_id", 1}, {"system_qty", 5}, {"difference_qty", "abc"}},
                                                Json{{"opname_detail_id", 2}, {"system_qty", 5}, {"difference_qty", -2}}})}});
    EXPECT_EQ(saved.difference(*saved.lineById(1)), std::nullopt);
    EXPECT_EQ(saved.difference(*saved.lineById(2)), -2);
}
