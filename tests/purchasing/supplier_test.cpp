// The supplier screen: the in-memory filters, how a record's flags read, and the save and
// delete roads with their messages.

#include "purchasing_fixture.h"
#include "screens/purchasing/supplier_screen.h"

using namespace purchasing_test;

namespace {

// A null name, consignor or active leaves its key out of the record instead of storing null, so a
// test can show how the screen reads a field the server never sent. The contact, phone and address
// are written in all cases.
Json supplier(Json id, Json name, const char *contact, const char *phone, const char *address, Json consignor, Json active) {
    Json s{{"supplier_id", id}};
    if (!name.is_null()) s["supplier_name"] = name;
    s["contact_person"] = contact;
    s["phone"] = phone;
    s["address"] = address;
    if (!consignor.is_null()) s["is_consignor"] = consignor;
    if (!active.is_null()) s["is_active"] = active;
    return s;
}

// The records differ in the details the filters depend on: record 2 has its active flag as the
// text "1", record 3 has neither flag, record 4 has no name and record 5 an empty one. "Budi"
// stands in the address of records 1 and 4, but in the contact of record 2 and the phone of record
// 3, which tells a search of the right fields from one that reads addresses too.
Json someSuppliers() {
    return Json::array({supplier(1, "CV Sumber Rejeki", "Pak Hendra", "0812111", "Jl. Budi 1", 0, 1),
                        supplier(2, "Bu Ani Catering", "BUDI Hartono", "0813222", "Gg. Melati", 1, "1"),
                        supplier(3, "Toko Lama", "Pak Agus", "08199budi", "Jl. Raya", nullptr, nullptr),
                        supplier(4, nullptr, "Tanpa Nama", "0", "Jl. Budi 9", "1", 0),
                        supplier(5, "", "Kosong", "1", "-", 0, 1)});
}

} // namespace

class SupplierTest : public PurchasingFixture {
protected:
    // The reply is registered before the screen is built, because the tests read the rows as soon
    // as this returns.
    SupplierScreen *openScreen(Json suppliers = someSuppliers()) {
        server.on("GET", "purchases/suppliers", FakeReply::json(ok(Json{{"items", suppliers}})));
        return open(new SupplierScreen);
    }
    QStringList names() { return rowTexts("supplierRow", "supplierRowName"); }
};

TEST_F(SupplierTest, FiltersBySearchTypeAndStatusInMemory) {
    auto *s = openScreen();
    // A missing name is shown as "-", while an empty one stays empty. The rows keep the order of
    // the reply.
    EXPECT_EQ(names(), (QStringList{"CV Sumber Rejeki", "Bu Ani Catering", "Toko Lama", "-", ""}));
    // Counted after the first load, so the comparison at the end covers the filtering alone.
    const int requests = server.requestCount();

    auto *search = find<QLineEdit>("supplierSearch");
    auto *type = find<QComboBox>("supplierTypeFilter");
    auto *status = find<QComboBox>("supplierStatusFilter");
    // Small letters find capitals in the contact person and letters in the phone; the address is not searched.
    QTest::keyClicks(search, "budi");
    EXPECT_EQ(names(), (QStringList{"Bu Ani Catering", "Toko Lama"}));
    // The search text still applies, so the filters narrow each other: record 2 is a consignor and
    // drops out, while record 3, with no consignor flag, counts as regular.
    ui::chooseValue(type, "Regular");
    EXPECT_EQ(names(), (QStringList{"Toko Lama"}));
    // Clearing the search leaves the type filter set, so the regular records 1, 3 and 5 return.
    search->clear();
    EXPECT_EQ(names(), (QStringList{"CV Sumber Rejeki", "Toko Lama", ""}));
    // Record 3 has no active flag and is therefore inactive; records 1 and 5 carry 1 and
    // disappear.
    ui::chooseValue(status, "Nonaktif");
    EXPECT_EQ(names(), (QStringList{"Toko Lama"}));
    ui::chooseValue(type, "Konsinyasi");
    // Record 4 qualifies through the text "1" as consignor and the number 0 as active.
    EXPECT_EQ(names(), (QStringList{"-"}));
    ui::chooseValue(status, "Aktif");
    EXPECT_EQ(names(), (QStringList{"Bu Ani Catering"}));
    QTest::keyClicks(search, "zzz");
    EXPECT_TRUE(rows("supplierRow").isEmpty());
    // This panel is for filters that match nothing; a load that fails shows supplierEmpty instead,
    // as the last test checks.
    EXPECT_TRUE(find<QWidget>("supplierNoMatch")->isVisible());
    EXPECT_EQ(find<QLabel>("supplierNoMatchText")->text(), "Tidak ada data supplier");
    EXPECT_EQ(s->filteredSuppliers().size(), 0u);
    EXPECT_EQ(server.requestCount(), requests); // filtering asks the server nothing
}

TEST_F(SupplierTest, RowsShowNameInitialTypeAndStatus) {
    openScreen();
    const QList<QWidget *> r = rows("supplierRow");
    // Must stop the test on a mismatch, since the loop below indexes five rows.
    ASSERT_EQ(r.size(), 5);
    // The avatar is the first letter of the name. A missing name gives "-", but an empty one gives
    // "S", so the two cases part here as they do in the name column.
    const struct {
        const char *avatar, *status, *type;
    } expected[] = {{"C", "Aktif", "REGULER"}, {"B", "Aktif", "KONSINYASI"}, {"T", "Nonaktif", "REGULER"},
                    {"-", "Nonaktif", "KONSINYASI"}, {"S", "Aktif", "REGULER"}};
    for (int i = 0; i < 5; ++i) {
        EXPECT_EQ(text(r[i], "supplierRowAvatar"), expected[i].avatar) << i;
        EXPECT_EQ(text(r[i], "supplierRowStatus"), expected[i].status) << i;
        auto *badge = r[i]->findChild<ui::Pill *>("supplierRowType");
        ASSERT_NE(badge, nullptr);
        EXPECT_EQ(badge->text(), expected[i].type) << i;
        EXPECT_EQ(badge->color(), QString(expected[i].type) == "KONSINYASI" ? QColor(0xF9, 0x73, 0x16) : QColor(0x3B, 0x82, 0xF6));
    }
    // As text, the flag must be exactly "1": "true" and "1.0" both read as inactive.
    for (const char *flag : {"1", "true", "1.0"})
        EXPECT_EQ(SupplierScreen::isActive(Json{{"is_active", Json(flag)}}), QString(flag) == "1") << flag;
    EXPECT_TRUE(SupplierScreen::isActive(Json{{"is_active", 1}}));
    // A JSON true is not accepted as a flag either, although the number 1 is.
    EXPECT_FALSE(SupplierScreen::isConsignor(Json{{"is_consignor", true}}));
}

TEST_F(SupplierTest, AFailedSaveKeepsTheFormThenASuccessShowsTheMessageAndReloads) {
    openScreen(Json::array({supplier(7, "Lebah Nusantara", "Pak Rahmat", "0813", "Jl. Pinus\nKm 4", 1, 1)}));
    // The queued replies are used in order: the first submit is refused, the second accepted. The
    // second reports success through "status" rather than "success", so both forms of reply are
    // covered.
    server.enqueue("POST", "purchases/suppliers/save", FakeReply::json(Json{{"success", false}, {"message", "Nama sudah dipakai"}}));
    server.enqueue("POST", "purchases/suppliers/save", FakeReply::json(Json{{"status", "success"}, {"message", 42}}));
    click(rows("supplierRow")[0], "supplierEdit");
    // A QPointer turns null if the dialog is destroyed, so it can still be tested after the form
    // has closed.
    QPointer<ui::FormDialog> d = form("supplierForm");
    EXPECT_EQ(d->findChild<QLabel *>("formTitle")->text(), "Edit Suplier");
    EXPECT_EQ(d->submitButton()->text(), "Perbarui");
    EXPECT_EQ(field<QPlainTextEdit>(d, "supplierAddress")->toPlainText(), "Jl. Pinus\nKm 4");
    // The outer spaces are typed on purpose: they must survive the refused save and reach the
    // server untrimmed.
    type(d, "supplierPhone", " 0813 999 ");
    submit(d);
    EXPECT_FALSE(closed(d));
    EXPECT_EQ(d->errorText(), "Nama sudah dipakai");
    EXPECT_EQ(field<QLineEdit>(d, "supplierPhone")->text(), " 0813 999 ");
    EXPECT_TRUE(snackIs(QColor(0xDC, 0x26, 0x26)));
    // Taken before the second submit, so that the reload after a successful save shows up as one
    // more request.
    const int loads = int(server.requestsTo("purchases/suppliers").size());

    submit(d);
    EXPECT_TRUE(waitFor([&] { return closed(d); }));
    // The body is form-encoded: a space becomes "+" and the line break in the address "%0A". The
    // supplier_id is that of the record being edited.
    EXPECT_EQ(server.requestsTo("purchases/suppliers/save").last().body,
              "supplier_id=7&supplier_name=Lebah+Nusantara&contact_person=Pak+Rahmat&phone=+0813+999+"
              "&address=Jl.+Pinus%0AKm+4&is_consignor=1&is_active=1");
    // A message that is no text gives the default.
    EXPECT_EQ(snackText(), "Berhasil");
    EXPECT_TRUE(waitFor([&] { return int(server.requestsTo("purchases/suppliers").size()) == loads + 1; }));
}

TEST_F(SupplierTest, DeleteAsksThenShowsItsOwnText) {
    SupplierScreen *s = openScreen();
    // The server's message differs from the text expected below, which proves that the screen
    // shows its own wording after a delete.
    server.on("POST", "purchases/suppliers/save", FakeReply::json(Json{{"success", true}, {"message", "Data dihapus"}}));
    click(rows("supplierRow")[1], "supplierDelete");
    ASSERT_TRUE(answerConfirm(false, "Hapus Suplier"));
    // A request that must not happen cannot be waited for, so a short pause gives a wrongly sent
    // one time to arrive.
    QTest::qWait(50);
    EXPECT_TRUE(server.requestsTo("purchases/suppliers/save").isEmpty());

    click(rows("supplierRow")[1], "supplierDelete");
    ASSERT_TRUE(answerConfirm(true));
    ASSERT_TRUE(waitFor([&] { return server.requestsTo("purchases/suppliers/save").size() == 1; }));
    // Row index 1 holds supplier 2. A delete goes to the same address as a save and is told apart
    // by its action field.
    EXPECT_EQ(server.requestsTo("purchases/suppliers/save").last().body, "action=delete&supplier_id=2");
    EXPECT_TRUE(waitFor([&] { return snackText() == "Suplier dihapus"; }));
    // The list is loaded again after the delete, so the rows must be back before the next click
    // looks one up.
    ASSERT_TRUE(waitFor([&] { return !s->isLoading() && !rows("supplierRow").isEmpty(); }));

    server.on("POST", "purchases/suppliers/save", FakeReply::json(Json{{"success", false}}));
    click(rows("supplierRow")[0], "supplierDelete");
    ASSERT_TRUE(answerConfirm(true));
    EXPECT_TRUE(waitFor([&] { return snackText() == "Gagal menghapus"; }));
}

TEST_F(SupplierTest, AFailedLoadShowsTheEmptyState) {
    // The reply carries a message, yet the snackbar must stay empty: a failed load is shown by the
    // empty panel alone.
    server.on("GET", "purchases/suppliers", FakeReply::json(Json{{"status", "error"}, {"message", "x"}}, 500));
    open(new SupplierScreen);
    EXPECT_TRUE(rows("supplierRow").isEmpty());
    EXPECT_TRUE(find<QWidget>("supplierEmpty")->isVisible());
    EXPECT_EQ(snackText(), "");
}
