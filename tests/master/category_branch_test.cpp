// Categories and branches against the fake back-office: loading, filtering in memory, the
// active flag, the form that keeps its input on a failed save, deletes and the load failures.

#include <QPlainTextEdit>

#include "master_fixture.h"
#include "screens/master/branch_screen.h"
#include "screens/master/category_screen.h"

using namespace master_test;

namespace {

// Json parameters let a test pass the same field as a number, a text or a boolean. A null argument
// leaves its key out instead of sending null: category(6, "", nullptr) has an empty name and no
// is_active, while category("x7", nullptr, 1) has no category_name.
Json category(Json id, Json name, Json active) {
    Json c = Json::object();
    if (!id.is_null()) c["category_id"] = id;
    if (!name.is_null()) c["category_name"] = name;
    if (!active.is_null()) c["is_active"] = active;
    return c;
}

// A null code or address is left out of the record, as in category() above, but is_active is sent
// in every case: branch(2, "Kantin Putra", nullptr, nullptr, 0) carries just the id, the name and
// is_active 0.
Json branch(int id, const char *name, Json code, Json address, int active = 1) {
    Json b{{"branch_id", id}, {"branch_name", name}};
    if (!code.is_null()) b["branch_code"] = code;
    if (!address.is_null()) b["address"] = address;
    b["is_active"] = active;
    return b;
}

} // namespace

class CategoryScreenTest : public MasterFixture {};

TEST_F(CategoryScreenTest, ActiveFlagsFilterAndRows) {
    // Active flags: 1, "1" active; 0, "0", true and absent inactive.
    server.on("GET", "products/categories",
              FakeReply::json(ok(Json::array({category(1, "Minuman", 1), category(2, "makanan ringan", "1"),
                                              category(3, "Alat Tulis", 0), category(4, "Pakaian", "0"),
                                              category(5, "Obat", true), category(6, "", nullptr),
                                              category("x7", nullptr, 1)}))));
    open(new CategoryScreen);
    // An empty name stays an empty text, while an absent one shows as a dash, so the two cases can
    // be told apart in the rows.
    EXPECT_EQ(rowTexts("categoryRow", "categoryRowName"),
              (QStringList{"Minuman", "makanan ringan", "Alat Tulis", "Pakaian", "Obat", "", "-"}));
    EXPECT_EQ(rowTexts("categoryRow", "categoryRowStatus"),
              (QStringList{"Aktif", "Aktif", "Nonaktif", "Nonaktif", "Nonaktif", "Nonaktif", "Aktif"}));
    // The avatar is the first letter in upper case, so "makanan ringan" gives "M". An empty name
    // falls back to "C", and the absent name gives the dash.
    EXPECT_EQ(rowTexts("categoryRow", "categoryRowAvatar"), (QStringList{"M", "M", "A", "P", "O", "C", "-"}));

    auto *status = find<QComboBox>("categoryStatusFilter");
    // The choice is made by the item's data, not by its label or position, so neither can change
    // what this step selects.
    status->setCurrentIndex(status->findData("inactive"));
    EXPECT_EQ(rowTexts("categoryRow", "categoryRowName"), (QStringList{"Alat Tulis", "Pakaian", "Obat", ""}));
    // The "active" filter stays on through the searches below, so they run against the three
    // records 1, 2 and "x7" and both conditions must hold at once.
    status->setCurrentIndex(status->findData("active"));
    auto *search = find<QLineEdit>("categorySearch");
    QTest::keyClicks(search, "MAKAN"); // any case
    EXPECT_EQ(rowTexts("categoryRow", "categoryRowName"), QStringList{"makanan ringan"});
    search->clear();
    // "Minuman" contains "minum" but not with a space before it. If the term were trimmed, that
    // row would match and the empty-list check below would fail.
    QTest::keyClicks(search, " minum"); // not trimmed
    EXPECT_TRUE(rows("categoryRow").isEmpty());
    EXPECT_TRUE(find<QWidget>("categoryNoMatch")->isVisible());
    auto *clear = search->findChild<QAction *>("categorySearchClear");
    EXPECT_TRUE(clear->isVisible());
    clear->trigger();
    EXPECT_FALSE(clear->isVisible());
    // The text is gone but the status filter still applies: "Minuman", "makanan ringan" and the
    // record without a name are the three active ones.
    EXPECT_EQ(rows("categoryRow").size(), 3);
    EXPECT_EQ(server.requestCount(), 1); // filtering sends nothing

    // An inactive record opens the form with "Aktif" off.
    status->setCurrentIndex(status->findData("all"));
    // Index 4 is "Obat" just as long as the list is unfiltered, which is why the filter goes back
    // to "all" first. Its flag is true, which counts as inactive.
    click(rows("categoryRow")[4], "categoryEdit");
    QPointer<ui::FormDialog> d = form("categoryForm");
    EXPECT_EQ(d->findChild<QLabel *>("formTitle")->text(), "Edit Kategori");
    EXPECT_EQ(d->submitButton()->text(), "Perbarui");
    EXPECT_EQ(field<QLineEdit>(d, "categoryName")->text(), "Obat");
    EXPECT_FALSE(field<QCheckBox>(d, "categoryActive")->isChecked());
}

// Names no shop gives (100,000 combining marks, 2 MB, 3,000 characters with marks stacked eight
// high) show cut in every part of the rows, before and after a search; the search reads the
// name the record holds (cut where the reply was read), and the form edits it.
TEST_F(CategoryScreenTest, LongAndMarkedNamesShowCut) {
    // The two UTF-8 bytes of one combining acute accent (U+0301), so 100,000 of them make 200,000
    // bytes.
    const std::string acute = "\xCC\x81";
    std::string marks, eight, stacked;
    for (int i = 0; i < 100'000; ++i) marks += acute;
    for (int i = 0; i < 8; ++i) eight += acute;
    // Each pass adds 13 characters: three letters, eight marks, then "k" and a space. After 300
    // passes the name has 3,900.
    for (int i = 0; i < 300; ++i) stacked += "teh" + eight + "k ";
    server.on("GET", "products/categories",
              FakeReply::json(ok(Json::array({category(1, "Kopi" + marks, 1), category(2, std::string(2 * 1024 * 1024, 'x'), 1),
                                              category(3, stacked, 0)}))));
    open(new CategoryScreen);
    // Returns the name and the first 40 characters of the first text that is over the bound, or an
    // empty string if there is none. Comparing with "" therefore makes a failing test print the
    // culprit. It reads the window as it stands, so it has to be called again after the rows
    // change.
    const auto allShownCut = [&] {
        for (const auto &[name, text] : test_support::shownTexts(&window))
            if (!test_support::withinShownBound(text)) return (name + QStringLiteral(": ") + text.left(40)).toStdString();
        return std::string();
    };
    // An assertion that stops the test, because index 2 is read below and would be out of range in
    // a shorter list.
    ASSERT_EQ(rows("categoryRow").size(), 3);
    EXPECT_EQ(allShownCut(), "");
    EXPECT_TRUE(rowTexts("categoryRow", "categoryRowName")[2].startsWith(QStringLiteral("teh")));

    // Just the second record contains four x in a row, so one row is left and index 0 below is
    // that record.
    QTest::keyClicks(find<QLineEdit>("categorySearch"), "xxxx");
    ASSERT_EQ(rows("categoryRow").size(), 1);
    EXPECT_EQ(allShownCut(), "");
    click(rows("categoryRow")[0], "categoryEdit");
    QPointer<ui::FormDialog> d = form("categoryForm");
    // The field holds the full length kept from the reply, not the shorter text of the row. Saving
    // from a display text would cut the stored name.
    EXPECT_EQ(field<QLineEdit>(d, "categoryName")->text().size(), qsizetype(json::kMaxTextChars)); // as the record holds it
}

TEST_F(CategoryScreenTest, FailedSaveKeepsTheDialogAndItsText) {
    // The id comes as the text "12" and must still be usable: the save further down sends
    // category_id=12.
    server.on("GET", "products/categories", FakeReply::json(ok(Json::array({category("12", "Minuman", 1)}))));
    // Queued replies are used up in order: the first save that reaches the server is refused and
    // the second is accepted.
    server.enqueue("POST", "products/categories/save",
                   FakeReply::json(Json{{"success", false}, {"message", "Nama kategori sudah ada"}}));
    server.enqueue("POST", "products/categories/save",
                   FakeReply::json(Json{{"success", true}, {"message", "Kategori diperbarui"}}));
    open(new CategoryScreen);
    click(rows("categoryRow")[0], "categoryEdit");
    QPointer<ui::FormDialog> d = form("categoryForm");
    // Three spaces count as no name. The form stops this submit itself, so no request goes out and
    // the refusal queued above is still there for the next submit.
    type(d, "categoryName", "   ");
    submit(d);
    EXPECT_EQ(d->errorText(), "Nama kategori wajib diisi");
    EXPECT_EQ(snackText(), "Nama kategori wajib diisi");
    EXPECT_TRUE(server.requestsTo("products/categories/save").isEmpty());

    type(d, "categoryName", "Minuman Dingin");
    // Turns the flag off, so the checks after the refused save cover a changed box as well as a
    // changed text.
    field<QCheckBox>(d, "categoryActive")->click();
    submit(d);
    EXPECT_FALSE(closed(d));
    EXPECT_EQ(d->errorText(), "Nama kategori sudah ada");
    EXPECT_TRUE(snackIs(ui::kFailureRed));
    EXPECT_EQ(field<QLineEdit>(d, "categoryName")->text(), "Minuman Dingin");
    EXPECT_FALSE(field<QCheckBox>(d, "categoryActive")->isChecked());

    // Nothing is typed again before this second submit, so the body shows that what the dialog
    // kept is what it sends. The space goes out as "+" and the cleared box as 0.
    submit(d);
    EXPECT_EQ(server.requestsTo("products/categories/save").last().body,
              "action=update&category_id=12&category_name=Minuman+Dingin&is_active=0");
    // submit() returns once the dialog is gone or no longer busy, which may be before the message
    // shows, hence the wait.
    EXPECT_TRUE(waitFor([&] { return snackText() == "Kategori diperbarui"; }));
    EXPECT_TRUE(closed(d));
    EXPECT_TRUE(snackIs(ui::kSuccessGreen));
    EXPECT_EQ(server.requestsTo("products/categories").size(), 2); // reloaded before the message
}

TEST_F(CategoryScreenTest, DeleteAsksAndRefusesUnreadableIds) {
    server.on("GET", "products/categories",
              FakeReply::json(ok(Json::array({category(5, "Snack", 1), category("lima", "Rusak", 1)}))));
    server.on("POST", "products/categories/save", FakeReply::json(Json{{"success", true}, {"message", "abaikan"}}));
    open(new CategoryScreen);
    // The id "lima" cannot be read as a number, so the delete is refused before a confirmation is
    // asked for.
    click(rows("categoryRow")[1], "categoryDelete");
    EXPECT_EQ(snackText(), "ID kategori tidak valid");
    EXPECT_EQ(ui::findOpenDialog("confirmDialog"), nullptr);

    click(rows("categoryRow")[0], "categoryDelete");
    ASSERT_TRUE(answerConfirm(false, "Hapus Kategori"));
    // A request sent by mistake would need the event loop to run before the server sees it.
    // Without this pause the check below could pass too early.
    QTest::qWait(50);
    EXPECT_TRUE(server.requestsTo("products/categories/save").isEmpty());

    click(rows("categoryRow")[0], "categoryDelete");
    QDialog *confirm = nullptr;
    // The condition also stores the dialog it finds, so the lines below can read its texts while
    // it is still open.
    ASSERT_TRUE(waitFor([&] { return (confirm = ui::findOpenDialog("confirmDialog")); }));
    EXPECT_EQ(confirm->findChild<QLabel *>("dialogMessage")->text(), "Apakah Anda yakin?");
    EXPECT_EQ(confirm->findChild<QPushButton *>("dialogOk")->text(), "Hapus");
    ASSERT_TRUE(answerConfirm(true));
    // The server's own message, "abaikan", is not shown: a successful delete has its fixed text.
    EXPECT_TRUE(waitFor([&] { return snackText() == "Kategori dihapus"; }));
    EXPECT_EQ(server.requestsTo("products/categories/save").last().body, "action=delete&category_id=5");
}

class BranchScreenTest : public MasterFixture {};

TEST_F(BranchScreenTest, EveryListShapeFillsTheList) {
    // One record wrapped in different ways, so the size check in the loop depends on finding the
    // list and not on what is in it.
    const Json list = Json::array({branch(1, "Pusat", "PST", "Jl. Satu")});
    const Json shapes[] = {
        ok(list),
        Json{{"success", true}, {"data", Json{{"branches", list}}}},
        Json{{"status", "success"}, {"data", Json{{"data", list}}}},
        Json{{"message", "OK"}, {"data", Json{{"items", list}}}},
        Json{{"success", true}, {"branches", list}},
        Json{{"status", "OK"}, {"items", list}},
    };
    for (const Json &reply : shapes) {
        // Each shape is read by a new screen. The previous one goes before the script and the
        // request log are cleared, and deleting a null pointer does nothing if there is none yet.
        delete screen.data();
        server.clearScript();
        server.clearRequests();
        server.on("GET", "branches", FakeReply::json(reply));
        auto *s = open(new BranchScreen);
        EXPECT_EQ(s->list()->records().size(), 1u) << reply.dump();
    }
    delete screen.data();
    server.clearScript();
    server.clearRequests();
    // No success or status field and no object around the rows: an array at the top level counts
    // as a successful load by itself.
    server.on("GET", "branches", FakeReply::text(json::dumpBytes(list), 200, "application/json")); // a bare list
    auto *s = open(new BranchScreen);
    EXPECT_EQ(s->list()->records().size(), 1u);
}

TEST_F(BranchScreenTest, FailedLoadsSayWhyWithoutSecretsAndKeepTheRows) {
    // Queued rather than set for good, so it serves the opening load and the loop can then supply
    // one failing reply per reload.
    server.enqueue("GET", "branches", FakeReply::json(ok(Json::array({branch(1, "Pusat", "PST", "Jl. Satu")}))));
    auto *s = open(new BranchScreen);
    ASSERT_EQ(rows("branchRow").size(), 1);

    // The text shown is the reply's message, else its error, else a default, followed by the reply
    // with session_id, token and password masked, even inside a nested object. In the last case a
    // single bad row refuses the whole list; rows are counted from one and no reply is appended.
    struct Case {
        Json reply;
        const char *text;
    } cases[] = {
        {Json{{"success", false}, {"message", "Sesi habis"}, {"session_id", "s3cr3t"}, {"token", "tok"}},
         "Sesi habis (JSON: {success: false, message: Sesi habis, session_id: ***, token: ***})"},
        {Json{{"success", false}, {"error", "forbidden"}}, "forbidden (JSON: {success: false, error: forbidden})"},
        {Json{{"success", false}, {"user", Json{{"password", "pw"}}}},
         "Gagal memuat data cabang (JSON: {success: false, user: {password: ***}})"},
        {Json{{"success", true}, {"data", "kosong"}}, "Format respons cabang tidak valid (JSON: {success: true, data: kosong})"},
        {Json{{"success", true}, {"data", Json::array({1})}}, "Gagal memuat cabang: baris ke-1 bukan data cabang"},
    };
    for (const Case &c : cases) {
        // Without this the wait below could end on the text of the previous case.
        clearSnack();
        server.enqueue("GET", "branches", FakeReply::json(c.reply));
        s->loadData();
        ASSERT_TRUE(waitFor([&] { return !s->isLoading() && !snackText().isEmpty(); }));
        EXPECT_EQ(snackText(), QString::fromUtf8(c.text));
        EXPECT_TRUE(snackIs(ui::kFailureRed));
        EXPECT_EQ(rows("branchRow").size(), 1); // the previous rows stay
    }
}

TEST_F(BranchScreenTest, SearchesNameCodeAndAddressAndSavesTrimmedTexts) {
    server.on("GET", "branches",
              FakeReply::json(ok(Json::array({branch(1, "Koperasi Pusat", "PST", "Jl. Pesantren No. 1"),
                                              branch(2, "Kantin Putra", nullptr, nullptr, 0),
                                              branch(3, "Kantin Putri", "KPI", "Asrama\nBlok C")}))));
    // The first reply leaves the form open for a second try. The second succeeds, but its message
    // is the number 5.
    server.enqueue("POST", "branches/save", FakeReply::json(Json{{"status", "OK"}}));
    server.enqueue("POST", "branches/save", FakeReply::json(Json{{"success", true}, {"message", 5}}));
    open(new BranchScreen);
    // A missing code shows as a dash and a missing address as nothing, which leaves the separator
    // at the end. A line break in the address is kept.
    EXPECT_EQ(rowTexts("branchRow", "branchRowDetail"),
              (QStringList{"PST • Jl. Pesantren No. 1", "- • ", "KPI • Asrama\nBlok C"}));
    auto *search = find<QLineEdit>("branchSearch");
    QTest::keyClicks(search, "kpi"); // code only
    EXPECT_EQ(rowTexts("branchRow", "branchRowName"), QStringList{"Kantin Putri"});
    search->clear();
    QTest::keyClicks(search, "PESANTREN"); // address only
    EXPECT_EQ(rowTexts("branchRow", "branchRowName"), QStringList{"Koperasi Pusat"});
    // With the search still set there would be one row, and index 1 below would be out of range.
    search->clear();

    click(rows("branchRow")[1], "branchEdit");
    QPointer<ui::FormDialog> d = form("branchForm");
    EXPECT_FALSE(field<QCheckBox>(d, "branchActive")->isChecked());
    type(d, "branchCode", " KPA ");
    // The address has several lines and is not a QLineEdit, so type() cannot find it and the text
    // is set directly.
    auto *address = field<QPlainTextEdit>(d, "branchAddress");
    address->setPlainText(QStringLiteral("  Asrama Putra\nBlok A  "));
    submit(d); // {"status":"OK"} is no success for a save
    EXPECT_FALSE(closed(d));
    EXPECT_EQ(d->errorText(), "Gagal menyimpan");
    submit(d);
    // The spaces around the code and the address are gone, while the line break inside the address
    // stays and is sent as %0A.
    EXPECT_EQ(server.requestsTo("branches/save").last().body,
              "action=update&branch_id=2&branch_name=Kantin+Putra&branch_code=KPA&address=Asrama+Putra%0ABlok+A"
              "&is_active=0");
    EXPECT_TRUE(waitFor([&] { return snackText() == "Berhasil"; })); // a message that is no text
}
