// What each master-data form sends, byte for byte, and how each screen judges a reply.

#include <QPlainTextEdit>

#include "master_fixture.h"
#include "providers/auth_provider.h"
#include "screens/master/branch_screen.h"
#include "screens/master/category_screen.h"
#include "screens/master/product_management_screen.h"
#include "screens/master/promo_screen.h"
#include "screens/master/staff_screen.h"

using namespace master_test;

namespace {

// The active flag is a Json value, so a test can pass it as a number, a text or a boolean.
Json staffMember(int id, const char *name, const char *username, const char *role, Json active = 1) {
    return Json{{"bump_user_id", id}, {"full_name", name}, {"username", username}, {"role", role}, {"is_active", active}};
}

} // namespace

class MasterBodiesTest : public MasterFixture {
protected:
    // The body of the last request to `path` after `count` requests to it in all.
    QByteArray bodyOf(const QString &path, int count = 1) {
        // The request may still be on its way when a test asks for its body, hence the wait. If it
        // does not come, the expectation fails and an empty body is returned, because last() must
        // not be called on an empty list.
        EXPECT_TRUE(waitFor([&] { return server.requestsTo(path).size() >= count; })) << path.toStdString();
        const auto sent = server.requestsTo(path);
        return sent.isEmpty() ? QByteArray() : sent.last().body;
    }
    AuthProvider auth;
};

TEST_F(MasterBodiesTest, NewProduct) {
    // This id comes back as user_id=7 at the end of the product body.
    QCoro::waitFor(auth.updateUser(Json{{"user_id", 7}, {"username", "admin"}}));
    // One id is a number and the other a text. The test picks the category with the text id "2",
    // which must go out as category_id=2.
    server.on("GET", "products/categories",
              FakeReply::json(ok(Json::array({Json{{"category_id", 1}, {"category_name", "Makanan"}},
                                              Json{{"category_id", "2"}, {"category_name", "Minuman"}}}))));
    server.on("GET", "products", FakeReply::json(ok(Json::array())));
    server.on("POST", "products/save", FakeReply::json(Json{{"success", true}}));
    auto *s = open(new ProductManagementScreen(&auth), 2);
    // The categories are awaited before the form opens, so that "Minuman" is there to be chosen.
    ASSERT_TRUE(waitFor([s] { return s->categories().size() == 2; }));
    clickAdd();
    QPointer<ui::FormDialog> d = form("productForm");
    type(d, "productCode", " BRG-01 ");
    type(d, "productName", "Roti Sobek");
    type(d, "productPurchasePrice", "1500");
    type(d, "productSellingPrice", "2000.5");
    type(d, "productStock", "10");
    type(d, "productMinStock", "2");
    auto *category = field<QComboBox>(d, "productCategory");
    EXPECT_EQ(category->currentText(), "Tanpa Kategori");
    category->setCurrentIndex(category->findText("Minuman"));
    type(d, "productShelf", " Rak 2 ");
    submit(d);
    // A new product has the id 0. The spaces around the code and the shelf are gone, the price
    // typed as 1500 is sent as 1500.0 while the stock stays a whole number, and the empty
    // description keeps its "=".
    EXPECT_EQ(bodyOf("products/save"),
              "product_id=0&product_code=BRG-01&product_name=Roti+Sobek&purchase_price=1500.0&selling_price=2000.5"
              "&stock=10&min_stock=2&category_id=2&shelf_location=Rak+2&description=&is_active=1&product_type=regular"
              "&user_id=7");
}

TEST_F(MasterBodiesTest, NewCategory) {
    server.on("GET", "products/categories", FakeReply::json(ok(Json::array())));
    server.on("POST", "products/categories/save", FakeReply::json(Json{{"success", true}}));
    open(new CategoryScreen);
    clickAdd();
    QPointer<ui::FormDialog> d = form("categoryForm");
    EXPECT_EQ(d->findChild<QLabel *>("formTitle")->text(), "Tambah Kategori");
    EXPECT_TRUE(field<QCheckBox>(d, "categoryActive")->isChecked());
    type(d, "categoryName", " Minuman ");
    submit(d);
    // A new record has no id, and the key then goes out bare, without "=". That differs from an
    // empty text, which keeps the "=".
    EXPECT_EQ(bodyOf("products/categories/save"), "action=create&category_id&category_name=Minuman&is_active=1");
}

TEST_F(MasterBodiesTest, NewPromotionUntouched) {
    server.on("GET", "products/promos", FakeReply::json(ok(Json::array())));
    server.on("POST", "products/promos/save", FakeReply::json(Json{{"status", "success"}}));
    open(new PromoScreen);
    clickAdd();
    QPointer<ui::FormDialog> d = form("promoForm");
    // Nothing is filled in, and the form still sends: it has no required field that would stop it.
    // The body therefore shows the defaults, with amounts as 0.0, the usage limit as 0, empty
    // texts with "=" and unset dates as bare keys.
    submit(d);
    EXPECT_EQ(bodyOf("products/promos/save"),
              "promo_id&promo_name=&promo_code=&discount_type=fixed&discount_value=0.0&min_purchase=0.0"
              "&max_discount=0.0&usage_limit=0&start_date&end_date&is_active=1");
}

TEST_F(MasterBodiesTest, NewStaffMember) {
    server.on("GET", "staff", FakeReply::json(ok(Json::array())));
    server.on("GET", "roles", FakeReply::json(ok(Json::array())));
    server.on("POST", "staff/save", FakeReply::json(Json{{"status", "success"}}));
    open(new StaffScreen, 2);
    clickAdd();
    QPointer<ui::FormDialog> d = form("staffForm");
    // The space at the end is deliberate input: the full name is sent as typed, with a "+" at its
    // end, whereas the category form trims its name.
    type(d, "staffFullName", "Budi Santoso ");
    type(d, "staffUsername", "budi");
    type(d, "staffPassword", "rahasia1");
    submit(d);
    // The role is cashier although the server's list of roles is empty and nothing was chosen.
    EXPECT_EQ(bodyOf("staff/save"),
              "bump_user_id&full_name=Budi+Santoso+&username=budi&role=cashier&is_active=1&password=rahasia1");
}

TEST_F(MasterBodiesTest, NewPasswordOfFiveThenSixCharacters) {
    // The list lies one level deeper here, under "items" inside "data", and must still give one
    // row.
    server.on("GET", "staff", FakeReply::json(ok(Json{{"items", Json::array({staffMember(3, "Ani", "ani", "cashier")})}})));
    server.on("GET", "roles", FakeReply::json(ok(Json::array())));
    server.on("POST", "staff/save", FakeReply::json(Json{{"status", "success"}}));
    open(new StaffScreen, 2);
    ASSERT_EQ(rows("staffRow").size(), 1);
    click(rows("staffRow")[0], "staffReset");
    QPointer<ui::FormDialog> d = form("staffResetForm");
    auto *password = field<QLineEdit>(d, "staffNewPassword");
    EXPECT_EQ(password->echoMode(), QLineEdit::Password);
    // Five characters, one short of the minimum, so the form reports the error itself and sends
    // nothing.
    type(d, "staffNewPassword", "abcde");
    submit(d);
    EXPECT_FALSE(closed(d));
    EXPECT_EQ(d->errorText(), "Password minimal 6 karakter");
    EXPECT_TRUE(server.requestsTo("staff/save").isEmpty());
    // Typed straight into the field because type() would clear it first. The "f" is added to the
    // "abcde" that the failed submit left there, which gives the six characters of "abcdef".
    QTest::keyClicks(password, "f");
    submit(d);
    EXPECT_EQ(bodyOf("staff/save"), "action=reset_password&bump_user_id=3&new_password=abcdef");
    EXPECT_TRUE(waitFor([&] { return closed(d); }));
    EXPECT_EQ(snackText(), "Password direset");
    // The single request is the one made on opening. Saves go to another path and are not counted
    // here.
    EXPECT_EQ(server.requestsTo("staff").size(), 1); // a new password reloads nothing
}

// Every screen's success test against the same replies.
TEST_F(MasterBodiesTest, EachScreenJudgesTheRepliesByItsOwnTest) {
    const Json flag = Json{{"success", true}};
    const Json status = Json{{"status", "success"}};
    const Json okList = Json{{"status", "OK"}, {"data", Json::array({Json{{"x", 1}}})}};
    // The order of these three matches the columns of passes below, so replies[i] is judged
    // against passes[i].
    const Json replies[] = {flag, status, okList};
    // A list that passes the category screen's strict load test. The save case uses it so that the
    // screen opens properly whichever reply the save is about to get.
    const QByteArray categoryRow = R"({"success":true,"data":[{"category_id":1,"category_name":"Makanan","is_active":1}]})";

    struct Case {
        const char *screen;
        bool passes[3]; // {"success":true}, {"status":"success"}, {"status":"OK","data":[...]}; loads get a data list
    } cases[] = {
        {"category load", {true, false, false}},  // success true and a data list
        {"category save", {true, false, false}},
        {"branch load", {true, true, true}},      // the list test
        {"branch save", {true, false, false}},
        {"product save", {true, true, true}},     // the list test
        {"promo save", {false, true, false}},
        {"staff save", {false, true, false}},
    };
    for (const Case &c : cases) {
        for (int i = 0; i < 3; ++i) {
            const Json reply = replies[i];
            const QString what = QString::fromUtf8(c.screen);
            // Script, request log, message and screen are all reset for each pairing, so the
            // request count and the texts checked below belong to this pass alone.
            server.clearScript();
            server.clearRequests();
            clearSnack();
            delete screen.data();
            // Adds the screen and the reply to a failure message, since the same checks run for 21
            // pairings.
            SCOPED_TRACE(std::string(c.screen) + " " + reply.dump());
            bool passed = false;
            if (what == "category load") {
                // The reply keeps its flag but gets a valid row as its data: {"success":true}
                // becomes {"success":true,"data":[...]}, and the {"x":1} of the third reply is
                // replaced. A load can then fail because of the flag and not because of the row.
                Json r = reply;
                r["data"] = Json::array({Json{{"category_id", 1}, {"category_name", "A"}}});
                server.on("GET", "products/categories", FakeReply::json(r));
                auto *s = open(new CategoryScreen);
                // A refused load leaves a new screen without records, so one record means the
                // reply was accepted.
                passed = s->list()->records().size() == 1;
            } else if (what == "branch load") {
                Json r = reply;
                r["data"] = Json::array({Json{{"branch_id", 1}, {"branch_name", "Pusat"}}});
                server.on("GET", "branches", FakeReply::json(r));
                auto *s = open(new BranchScreen);
                passed = s->list()->records().size() == 1;
            } else {
                QString formName, path;
                if (what == "category save") {
                    server.on("GET", "products/categories", FakeReply::text(categoryRow, 200, "application/json"));
                    open(new CategoryScreen);
                    formName = "categoryForm";
                    path = "products/categories/save";
                } else if (what == "branch save") {
                    server.on("GET", "branches", FakeReply::json(ok(Json::array())));
                    open(new BranchScreen);
                    formName = "branchForm";
                    path = "branches/save";
                } else if (what == "product save") {
                    server.on("GET", "products/categories", FakeReply::json(ok(Json::array())));
                    server.on("GET", "products", FakeReply::json(ok(Json::array())));
                    open(new ProductManagementScreen(&auth), 2);
                    formName = "productForm";
                    path = "products/save";
                } else if (what == "promo save") {
                    server.on("GET", "products/promos", FakeReply::json(ok(Json::array())));
                    open(new PromoScreen);
                    formName = "promoForm";
                    path = "products/promos/save";
                } else {
                    server.on("GET", "staff", FakeReply::json(ok(Json::array())));
                    server.on("GET", "roles", FakeReply::json(ok(Json::array())));
                    open(new StaffScreen, 2);
                    formName = "staffForm";
                    path = "staff/save";
                }
                // The reply under test is set for the save alone; the lists that open the screen
                // come from the replies scripted above.
                server.on("POST", path, FakeReply::json(reply));
                clickAdd();
                QPointer<ui::FormDialog> d = form(formName.toUtf8().constData());
                ASSERT_NE(d, nullptr);
                // One loop serves all five forms: fields a form does not have are skipped, so the
                // promo form goes out untouched. "Nilai1" has six characters, enough for a
                // password minimum of six.
                for (const char *name : {"categoryName", "branchName", "productName", "productCode", "staffPassword"})
                    if (auto *e = d->findChild<QLineEdit *>(name)) QTest::keyClicks(e, "Nilai1");
                for (const char *name : {"productPurchasePrice", "productSellingPrice"})
                    if (auto *e = d->findChild<QLineEdit *>(name)) QTest::keyClicks(e, "100");
                submit(d);
                // Exactly one request shows that the form's own checks let the input through, so
                // whether it closes depends on the reply.
                EXPECT_EQ(server.requestsTo(path).size(), 1);
                passed = closed(d);
                if (!passed) {
                    EXPECT_EQ(d->errorText(), "Gagal menyimpan"); // no message: the default text
                    // A refused form stays open, so it is dismissed here before the next pass
                    // deletes the screen and looks for a form again.
                    d->done(QDialog::Rejected);
                }
            }
            EXPECT_EQ(passed, c.passes[i]);
        }
    }
}
