// Promotions and staff against the fake back-office: expiry against a fixed clock, the status
// filters, the promo form's dates, roles from the server, role filter and colours, and the
// staff forms' passwords.

#include <QCalendarWidget>

#include "core/ui/date_picker.h"
#include "core/ui/pill.h"
#include "master_fixture.h"
#include "screens/master/promo_screen.h"
#include "screens/master/staff_screen.h"

using namespace master_test;

namespace {

// Runs the promotion and staff screens on scripted replies and checks their rows, filters, forms
// and the bodies they post. The record builders leave out optional fields given as null, so a test
// can tell an absent field from a wrong one. Promotion tests that depend on dates hand the screen
// a fixed clock, which keeps expiry independent of the day they run. Form tests open a row's
// dialog, submit it against queued replies, and compare the last recorded body with what the form
// should send.
Json promo(int id, const char *name, const char *code, const char *type, Json value, Json end, Json active = 1) {
    Json p{{"promo_id", id}, {"promo_name", name}, {"promo_code", code}, {"discount_type", type},
           {"discount_value", value}, {"min_purchase", 20000}};
    // Only the end date is left out when null. The active flag is written in any case, so a null
    // there would reach the screen as null.
    if (!end.is_null()) p["end_date"] = end;
    p["is_active"] = active;
    return p;
}

// The id is Json so that a test can send it as a number or as text, such as "8". Role and active
// flag are left out when null, to show how the screen treats members without them.
Json member(Json id, const char *name, const char *username, Json role, Json active = 1) {
    Json m{{"bump_user_id", id}, {"full_name", name}, {"username", username}};
    if (!role.is_null()) m["role"] = role;
    if (!active.is_null()) m["is_active"] = active;
    return m;
}

// The time of day matters as well: a promotion ending today at 12:00 is still running at 10:30,
// while one ending today without a time is already over.
const QDateTime kNow(QDate(2025, 6, 15), QTime(10, 30));

} // namespace

class PromoScreenTest : public MasterFixture {};

// A type the page knows gives the value its unit; any other (a word of another server, another
// letter case, a number) shows the value alone, never a guess at rupiah or percent.
TEST_F(PromoScreenTest, DiscountTextGuessesNoUnitForATypeItDoesNotKnow) {
    // Each entry becomes one promotion. The last value is too large to show, so it gives a dash
    // even though its type is unknown as well.
    const struct {
        Json type; // null: absent
        Json value;
        const char *shown;
    } cases[] = {
        {"percentage", 10, "10%"},
        {"fixed", 5000, "Rp 5.000"},
        {nullptr, 5000, "Rp 5.000"},
        {"persen", 10, "10"},
        {"PERCENTAGE", 10, "10"},
        {"nominal", 2500.5, "2500.5"},
        {7, 10, "10"},
        {"potongan", 1e308, "\u2014"},
    };
    Json promos = Json::array();
    int id = 0;
    for (const auto &c : cases) {
        // Built as "fixed" first; the type is then replaced, or erased for a null entry, so that
        // the key is really absent and not null.
        Json p = promo(++id, "Promo", "KODE", "fixed", c.value, nullptr);
        if (c.type.is_null()) p.erase("discount_type");
        else p["discount_type"] = c.type;
        promos.push_back(p);
    }
    server.on("GET", "products/promos", FakeReply::json(ok(promos)));
    open(new PromoScreen(nullptr, [] { return kNow; }));
    QStringList expected;
    // Built from the same table in the same order, which works because the screen keeps the order
    // of the reply.
    for (const auto &c : cases) expected << QStringLiteral("•  Diskon: ") + QString::fromUtf8(c.shown);
    EXPECT_EQ(rowTexts("promoRow", "promoRowDiscount"), expected);
}

TEST_F(PromoScreenTest, ExpiryAgainstTheClockDrivesStatusAndFilter) {
    // Covers flag and date in different mixes, with a value sent as text ("2500"), a flag sent as
    // text ("1") and an end date that is no date ("besok").
    server.on("GET", "products/promos",
              FakeReply::json(ok(Json::array({
                  promo(1, "Hemat Juni", "JUNI10", "percentage", 10, "2025-06-30"),
                  promo(2, "Akhir Hari Ini", "HARIINI", "fixed", 5000.0, "2025-06-15"),   // today without a time
                  promo(3, "Lama Mati", "LAMA", "fixed", "2500", "2025-01-31", 0),          // inactive and expired
                  promo(4, "Tanpa Akhir", "SELALU", "fixed", 1000, nullptr),
                  promo(5, "Tanggal Rusak", "RUSAK", "fixed", 1000, "besok", "1"),
                  promo(6, "Sampai Siang", "SIANG", "fixed", 1000, "2025-06-15 12:00:00", 0),
              }))));
    open(new PromoScreen(nullptr, [] { return kNow; }));
    // Expiry goes before the flag, so the inactive "Lama Mati" reads as expired. "besok" cannot be
    // read as a date and never expires, and "Sampai Siang" is inactive but not yet over.
    EXPECT_EQ(rowTexts("promoRow", "promoRowStatus"),
              (QStringList{"Aktif", "Kadaluarsa", "Kadaluarsa", "Aktif", "Aktif", "Nonaktif"}));
    EXPECT_EQ(rowTexts("promoRow", "promoRowDiscount"),
              (QStringList{"•  Diskon: 10%", "•  Diskon: Rp 5.000", "•  Diskon: Rp 2.500", "•  Diskon: Rp 1.000",
                           "•  Diskon: Rp 1.000", "•  Diskon: Rp 1.000"}));
    // A missing start shows as "-" when there is an end; without either date the period is left
    // out.
    EXPECT_EQ(text(rows("promoRow")[0], "promoRowTerms"), "Min. Belanja: Rp 20.000  •  Periode: - s/d 2025-06-30");
    EXPECT_EQ(text(rows("promoRow")[3], "promoRowTerms"), "Min. Belanja: Rp 20.000");

    auto *status = find<QComboBox>("promoStatusFilter");
    // Reads the rows anew on each call, since every filter change alters them.
    const auto names = [&] { return rowTexts("promoRow", "promoRowName"); };
    status->setCurrentIndex(status->findData("active"));
    EXPECT_EQ(names(), (QStringList{"Hemat Juni", "Tanpa Akhir", "Tanggal Rusak"}));
    // This filter goes by the flag alone, so "Lama Mati" appears here and under expired too. The
    // active filter, by contrast, leaves out promotions that are over.
    status->setCurrentIndex(status->findData("inactive"));
    EXPECT_EQ(names(), (QStringList{"Lama Mati", "Sampai Siang"}));
    status->setCurrentIndex(status->findData("expired"));
    EXPECT_EQ(names(), (QStringList{"Akhir Hari Ini", "Lama Mati"}));
    // Set back to all so that only the search narrows the list. "juni10" is not part of the name
    // "Hemat Juni", so the match has to come from the code.
    status->setCurrentIndex(status->findData("all"));
    QTest::keyClicks(find<QLineEdit>("promoSearch"), "juni10"); // the code, any case
    EXPECT_EQ(names(), QStringList{"Hemat Juni"});
}

TEST_F(PromoScreenTest, FormFollowsTheTypeAndPicksDatesWithinItsBounds) {
    // Both dates lie outside the picker's range of 2024 to 2030, the start before it and the end
    // after it.
    Json record = promo(9, "Seragam", "SRG", "percentage", 12.5, "2031-02-01");
    record["start_date"] = "2023-05-01 08:00:00";
    record["max_discount"] = 15000.0;
    record["usage_limit"] = 40;
    server.on("GET", "products/promos", FakeReply::json(ok(Json::array({record}))));
    server.enqueue("POST", "products/promos/save", FakeReply::json(Json{{"success", true}, {"message", "tersimpan?"}}));
    server.enqueue("POST", "products/promos/save", FakeReply::json(Json{{"status", "success"}}));
    open(new PromoScreen(nullptr, [] { return kNow; }));
    click(rows("promoRow")[0], "promoEdit");
    QPointer<ui::FormDialog> d = form("promoForm");
    auto *valueLabel = d->findChild<QLabel *>("promoValueLabel");
    EXPECT_EQ(valueLabel->text(), "Persentase Diskon (%)");
    EXPECT_EQ(field<QLineEdit>(d, "promoValue")->text(), "12.5");
    auto *type = field<QComboBox>(d, "promoType");
    // Changing the type changes the label but leaves the number alone: 12.5 stays and is later
    // sent as a fixed amount.
    type->setCurrentIndex(type->findData("fixed"));
    EXPECT_EQ(valueLabel->text(), "Nominal Diskon (Rp)");
    auto *start = field<QPushButton>(d, "promoStart");
    auto *end = field<QPushButton>(d, "promoEnd");
    EXPECT_EQ(start->text(), "Mulai\n01 May 2023");
    EXPECT_EQ(end->text(), "Selesai\n01 Feb 2031");

    // The picker opens inside its bounds even for a date outside them.
    QTest::mouseClick(end, Qt::LeftButton);
    ui::DatePickerDialog *picker = nullptr;
    // The dialog may open a little after the click, so the search is repeated; the assignment
    // inside the condition keeps the pointer once it is found.
    ASSERT_TRUE(waitFor([&] { return (picker = qobject_cast<ui::DatePickerDialog *>(ui::findOpenDialog("datePicker"))); }));
    auto *calendar = picker->findChild<QCalendarWidget *>("datePickerCalendar");
    EXPECT_EQ(calendar->minimumDate(), QDate(2024, 1, 1));
    EXPECT_EQ(calendar->maximumDate(), QDate(2030, 1, 1));
    // The end 2031-02-01 is pulled back to the last day allowed. Only the picker shows this; the
    // form keeps its own date until one is chosen.
    EXPECT_EQ(picker->date(), QDate(2030, 1, 1));
    picker->chooseDate(QDate(2025, 7, 31));
    QTest::mouseClick(picker->findChild<QPushButton *>("dialogOk"), Qt::LeftButton);
    ASSERT_TRUE(waitFor([&] { return end->text() == "Selesai\n31 Jul 2025"; }));

    submit(d); // `success` true is no success here: the dialog stays
    EXPECT_FALSE(closed(d));
    EXPECT_EQ(d->errorText(), "tersimpan?");
    // Empties the message left by the refusal, so that the check at the end speaks only of the
    // successful save.
    clearSnack();
    submit(d);
    // The start is sent as stored, though earlier than the picker would allow, but without its
    // time. The end is the day picked, and the untouched limits go back unchanged.
    EXPECT_EQ(server.requestsTo("products/promos/save").last().body,
              "promo_id=9&promo_name=Seragam&promo_code=SRG&discount_type=fixed&discount_value=12.5"
              "&min_purchase=20000.0&max_discount=15000.0&usage_limit=40&start_date=2023-05-01&end_date=2025-07-31"
              "&is_active=1");
    EXPECT_TRUE(waitFor([&] { return closed(d); }));
    EXPECT_EQ(snackText(), ""); // no message on success
}

TEST_F(PromoScreenTest, UnreadableIdsAreNotDeleted) {
    server.on("GET", "products/promos",
              FakeReply::json(ok(Json::array({promo(7, "A", "A", "fixed", 1, nullptr), promo(0, "B", "B", "fixed", 1, nullptr)}))));
    server.on("POST", "products/promos/save", FakeReply::json(Json{{"status", "error"}, {"message", "Promo dipakai"}}));
    // No clock is passed because nothing in this test depends on expiry.
    auto *s = open(new PromoScreen);
    Json broken = s->list()->records();
    // Put straight into the list's records. A lenient reading of "7b" would give 7 and delete the
    // other promotion.
    broken[1]["promo_id"] = "7b";
    s->list()->setRecords(broken);
    click(rows("promoRow")[1], "promoDelete");
    // The refusal comes before any question is asked, so the confirmation answered below belongs
    // to the first row.
    EXPECT_EQ(snackText(), "ID promo tidak valid");
    click(rows("promoRow")[0], "promoDelete");
    ASSERT_TRUE(answerConfirm(true, "Hapus Promo"));
    ASSERT_TRUE(waitFor([&] { return snackText() == "Promo dipakai"; }));
    EXPECT_EQ(server.requestsTo("products/promos/save").last().body, "action=delete&promo_id=7");
    // The list is still the one from the opening load.
    EXPECT_EQ(server.requestsTo("products/promos").size(), 1); // a failure does not reload
}

class StaffScreenTest : public MasterFixture {};

TEST_F(StaffScreenTest, RolesFromTheServerFiltersAndColours) {
    // Here the members are wrapped in "items", while other tests send a bare list; the screen
    // takes both. Flags come as a number, as text and not at all.
    server.enqueue("GET", "staff", FakeReply::json(ok(Json{{"items", Json::array({
        member(1, "Ahmad Admin", "ahmad", "admin"), member(2, "Maya", "maya.m", "manager", "1"),
        member(3, "Kiki", "kasir3", "kasir", 0), member(4, "Big Boss", "boss", "ADMIN", nullptr),
        member(5, "", "tanpa", nullptr)})}})));
    // Four kinds of role entry: complete, without a name, without a code, and not an object.
    server.enqueue("GET", "roles", FakeReply::json(ok(Json::array({Json{{"role_code", "admin"}, {"role_name", "Administrator"}},
                                                                   Json{{"role_code", "kasir"}}, Json{{"role_name", "Tanpa Kode"}},
                                                                   Json("bukan peta")}))));
    auto *s = open(new StaffScreen, 2);
    // A role without a name takes its code as its name. One without a code is dropped, since there
    // would be nothing to filter by or save, and so is the plain text.
    EXPECT_EQ(s->roles(), Json::array({Json{{"role_code", "admin"}, {"role_name", "Administrator"}},
                                       Json{{"role_code", "kasir"}, {"role_name", "kasir"}}}));
    auto *roleBox = find<QComboBox>("staffRoleFilter");
    QStringList offered;
    for (int i = 0; i < roleBox->count(); ++i) offered << roleBox->itemText(i);
    EXPECT_EQ(offered, (QStringList{"Semua Role", "Administrator", "kasir"}));

    // The text "1" counts as active. A missing flag counts as inactive, which is why "Big Boss" is
    // "Nonaktif".
    EXPECT_EQ(rowTexts("staffRow", "staffRowStatus"), (QStringList{"Aktif", "Aktif", "Nonaktif", "Nonaktif", "Aktif"}));
    // The last member has an empty name and still gets a letter, and it is not the "t" of the
    // username.
    EXPECT_EQ(rowTexts("staffRow", "staffRowAvatar"), (QStringList{"A", "M", "K", "B", "S"}));
    QList<QColor> colours;
    for (QWidget *row : rows("staffRow")) colours << row->findChild<ui::Pill *>("staffRowRole")->color();
    // Colours go by the exact code: "ADMIN" gets the same blue as "kasir" and as a missing role,
    // not the red of "admin". The role filter below does ignore case.
    EXPECT_EQ(colours, (QList<QColor>{QColor(0xDC, 0x26, 0x26), QColor(0xF9, 0x73, 0x16), QColor(0x3B, 0x82, 0xF6),
                                      QColor(0x3B, 0x82, 0xF6), QColor(0x3B, 0x82, 0xF6)}));
    EXPECT_EQ(rows("staffRow")[3]->findChild<ui::Pill *>("staffRowRole")->text(), "ADMIN");

    roleBox->setCurrentIndex(roleBox->findData("admin")); // any case
    EXPECT_EQ(rowTexts("staffRow", "staffRowName"), (QStringList{"Ahmad Admin", "Big Boss"}));
    auto *status = find<QComboBox>("staffStatusFilter");
    // The filters work together: the role is still "admin", so the inactive "Kiki" does not
    // appear.
    status->setCurrentIndex(status->findData("Nonaktif"));
    EXPECT_EQ(rowTexts("staffRow", "staffRowName"), QStringList{"Big Boss"});
    status->setCurrentIndex(status->findData("Semua"));
    // The role filter is still on during this search; it is never reset by hand, which the reload
    // below depends on.
    QTest::keyClicks(find<QLineEdit>("staffSearch"), "AHM"); // full name or username, any case
    EXPECT_EQ(rowTexts("staffRow", "staffRowName"), QStringList{"Ahmad Admin"});
    find<QLineEdit>("staffSearch")->clear();

    // The next load no longer offers "admin": the filter falls back to every role.
    server.enqueue("GET", "staff", FakeReply::json(ok(Json::array({member(1, "Ahmad Admin", "ahmad", "admin")}))));
    server.enqueue("GET", "roles", FakeReply::json(ok(Json::array({Json{{"role_code", "kasir"}, {"role_name", "Kasir"}}}))));
    s->loadData();
    // Each load sends two requests, staff and roles, so two loads make four.
    ASSERT_TRUE(waitFor([&] { return server.requestCount() == 4 && !s->isLoading(); }));
    // The filter's value is "Semua" while its label reads "Semua Role". Without this fallback the
    // list would stay narrowed to a role that can no longer be chosen.
    EXPECT_EQ(s->roleFilter(), "Semua");
    EXPECT_EQ(roleBox->currentText(), "Semua Role");
    EXPECT_EQ(rows("staffRow").size(), 1);
}

TEST_F(StaffScreenTest, FormOffersTheMembersOwnRoleAndSendsNoPasswordOnEdit) {
    // The id arrives as the text "8" and has to come back as bump_user_id=8 in the saved body.
    server.on("GET", "staff", FakeReply::json(ok(Json::array({member("8", "Kiki", "kiki", "kasir", 0)}))));
    // With no roles from the server, the form offers its built-in ones.
    server.on("GET", "roles", FakeReply::json(ok(Json::array())));
    server.enqueue("POST", "staff/save", FakeReply::json(Json{{"success", true}, {"message", "OK"}}));
    server.enqueue("POST", "staff/save", FakeReply::json(Json{{"status", "success"}, {"message", "abaikan"}}));
    open(new StaffScreen, 2);
    click(rows("staffRow")[0], "staffEdit");
    QPointer<ui::FormDialog> d = form("staffForm");
    // When editing, the password field does not exist at all, so there is none to send by mistake.
    EXPECT_EQ(d->findChild<QLineEdit *>("staffPassword"), nullptr);
    auto *role = field<QComboBox>(d, "staffRole");
    QStringList offered;
    for (int i = 0; i < role->count(); ++i) offered << role->itemText(i);
    EXPECT_EQ(offered, (QStringList{"Admin", "Manager", "Kasir", "Kasir"})); // built in, then the member's own
    // Two entries read "Kasir", so the choice is checked by its value and not by its text.
    EXPECT_EQ(ui::choiceValue(role), "kasir");
    EXPECT_FALSE(field<QCheckBox>(d, "staffActive")->isChecked());
    submit(d);
    EXPECT_FALSE(closed(d)); // `success` true is no success here
    submit(d);
    // The body has no password key, and the unticked box is sent as is_active=0 instead of being
    // left out.
    EXPECT_EQ(server.requestsTo("staff/save").last().body, "bump_user_id=8&full_name=Kiki&username=kiki&role=kasir&is_active=0");
    // On success the screen shows its own text, not the server's "abaikan", and loads the staff
    // again.
    EXPECT_TRUE(waitFor([&] { return snackText() == "Berhasil disimpan" && server.requestsTo("staff").size() == 2; }));
}

TEST_F(StaffScreenTest, NewMembersNeedAMaskedPasswordOfSixCharacters) {
    server.on("GET", "staff", FakeReply::json(ok(Json::array())));
    server.on("GET", "roles", FakeReply::json(ok(Json::array())));
    // Registered with on, so any save that got through would be refused; the first submit must not
    // get that far.
    server.on("POST", "staff/save", FakeReply::json(Json{{"status", "error"}, {"message", "Username sudah dipakai"}}));
    open(new StaffScreen, 2);
    clickAdd();
    QPointer<ui::FormDialog> d = form("staffForm");
    auto *password = field<QLineEdit>(d, "staffPassword");
    EXPECT_EQ(password->echoMode(), QLineEdit::Password);
    type(d, "staffFullName", "Budi");
    type(d, "staffUsername", "budi");
    submit(d); // an empty first password
    // The length is checked in the dialog, before anything is sent.
    EXPECT_EQ(d->errorText(), "Password minimal 6 karakter");
    EXPECT_TRUE(snackIs(ui::kFailureRed));
    EXPECT_TRUE(server.requestsTo("staff/save").isEmpty());
    // Exactly six characters, the shortest password that passes; the save now reaches the server
    // and is refused there.
    type(d, "staffPassword", "123456");
    submit(d);
    EXPECT_EQ(server.requestsTo("staff/save").size(), 1);
    EXPECT_EQ(d->errorText(), "Username sudah dipakai");
    // The refused form keeps the password and the username, so that only the name in use has to be
    // changed.
    EXPECT_EQ(password->text(), "123456");
    EXPECT_EQ(field<QLineEdit>(d, "staffUsername")->text(), "budi");
    // The field may be destroyed together with its dialog, and a plain pointer would then dangle.
    // QPointer turns null instead.
    QPointer<QLineEdit> guard(password);
    QTest::mouseClick(d->cancelButton(), Qt::LeftButton);
    // Either outcome will do, destroyed or emptied: after a cancel no field may still hold the
    // typed password.
    ASSERT_TRUE(waitFor([&] { return guard.isNull() || guard->text().isEmpty(); }));
}
