// Product management against the fake back-office: the query, paging by scrolling (a failed
// page asked again, a late page dropped), the order, rows, the price checks and the delete.

#include <QMenu>
#include <QScrollArea>
#include <QScrollBar>

#include "core/api_activity.h"
#include "core/app_theme.h"
#include "master_fixture.h"
#include "support/app_look_guard.h"
#include "providers/auth_provider.h"
#include "screens/master/product_management_screen.h"

using namespace master_test;

namespace {

// Feeds the product screen scripted JSON replies and checks both ends: the requests the fake
// server recorded and the widgets looked up by object name. The builders make product records, and
// the fixture signs in a user and answers the categories before each test body runs. A test must
// register its product reply before openScreen(), because opening the screen already sends the
// first load. Replies given with enqueue are used up one per request in order, while those given
// with on keep answering, so the choice between them decides what a reload receives.
Json product(int id, const QString &name, Json extra = Json::object()) {
    Json p{{"product_id", id}, {"product_name", name.toStdString()}, {"product_code", "P-" + std::to_string(id)},
           {"purchase_price", 1000.0}, {"selling_price", 1500.0}, {"stock", 10}, {"min_stock", 2},
           {"category_id", 1}, {"is_active", 1}};
    // Extras are written last, so they replace a default of the same key: {"stock", 5} turns 10
    // into 5. A null extra stays in the record as null; it does not remove the key.
    for (auto it = extra.begin(); it != extra.end(); ++it) p[it.key()] = it.value();
    return p;
}

// `count` products named "<prefix> NN".
Json page(const char *prefix, int firstId, int count) {
    // Starts as an array, so a count of 0 would still give a list and not null.
    Json out = Json::array();
    // The number is the product id padded to two digits, which keeps text order equal to number
    // order: ids 1 to 20 give "Produk 01" to "Produk 20".
    for (int i = 0; i < count; ++i)
        out.push_back(product(firstId + i, QStringLiteral("%1 %2").arg(QString::fromLatin1(prefix)).arg(firstId + i, 2, 10, QLatin1Char('0'))));
    return out;
}

} // namespace

class ProductManagementTest : public MasterFixture {
protected:
    void SetUp() override {
        MasterFixture::SetUp();
        // Waits for the coroutine to finish, so the user is in place before a screen is made. The
        // id 7 comes back as user_id=7 in the body of a saved product.
        QCoro::waitFor(auth.updateUser(Json{{"user_id", 7}}));
        // Only categories 1 and 2 are known here. Tests that use 8 or 9 rely on those being
        // missing from the list.
        server.on("GET", "products/categories",
                  FakeReply::json(ok(Json::array({Json{{"category_id", 1}, {"category_name", "Makanan"}},
                                                  Json{{"category_id", 2}, {"category_name", "Minuman"}}}))));
    }
    // The products reply has to be registered before this call. The screen is handed the address
    // of the fixture's auth, not one of its own.
    ProductManagementScreen *openScreen() {
        auto *s = open(new ProductManagementScreen(&auth), 2);
        // Row details need the category names, so the screen is returned only after both have been
        // waited for. This is EXPECT because a gtest ASSERT cannot be used in a function that
        // returns a value.
        EXPECT_TRUE(waitFor([s] { return s->categories().size() == 2; }));
        return s;
    }
    // Holds list loads alone; categories and saves have paths of their own. A size of 2 after a
    // save therefore means the opening load and one reload.
    QList<RecordedRequest> productRequests() const { return server.requestsTo("products"); }
    // Brings on the next page load. An ASSERT failing in here leaves only this helper, not the
    // calling test.
    void scrollToEnd(ProductManagementScreen *s) {
        QApplication::processEvents();
        QScrollBar *bar = s->list()->scrollArea()->verticalScrollBar();
        // Until the rows are laid out the maximum is 0, and setting the bar to it would move
        // nothing and ask for no page.
        ASSERT_TRUE(waitFor([bar] { return bar->maximum() > 0; }));
        bar->setValue(bar->maximum());
    }
    AuthProvider auth;
};

TEST_F(ProductManagementTest, QueryOrderAndRows) {
    // The reply is out of order on purpose. Category 9 is unknown but brings its own name,
    // category 8 is unknown without one, and product 3 has a stock equal to its minimum.
    server.enqueue("GET", "products",
                   FakeReply::json(ok(Json::array({
                       product(3, "roti", Json{{"stock", 5}, {"min_stock", 5}}),
                       product(1, "Air", Json{{"stock", 0}, {"min_stock", 0}, {"is_active", 0}, {"category_id", 9},
                                              {"category_name", "Lama"}}),
                       product(2, "Zebra", Json{{"category_id", 8}}),
                       product(4, "Éclair", Json{{"selling_price", 12500.0}}),
                   }))));
    auto *s = openScreen();
    const RecordedRequest first = productRequests().first();
    // Filters that are not set are left out of the query altogether, not sent empty.
    EXPECT_EQ(first.query, "page=1&limit=20");
    // Code-unit order: capitals before small letters, "É" after them all.
    EXPECT_EQ(rowTexts("productRow", "productRowName"), (QStringList{"Air", "Zebra", "roti", "Éclair"}));
    // The name sent with the record stands in for an unknown category ("Lama"); without one the
    // row says "Tanpa Kategori".
    EXPECT_EQ(rowTexts("productRow", "productRowDetail"),
              (QStringList{"P-1 • Lama", "P-2 • Tanpa Kategori", "P-3 • Makanan", "P-4 • Makanan"}));
    // Low includes equality: 5 against a minimum of 5 is marked. Stock 0 with a minimum of 0 is
    // not.
    EXPECT_EQ(rowTexts("productRow", "productRowStock"),
              (QStringList{"Stok: 0", "Stok: 10", "Stok: 5 (Rendah)", "Stok: 10"}));
    EXPECT_EQ(rowTexts("productRow", "productRowPrice")[3], "Rp 12.500");
    // Four products are fewer than the limit of 20, so this page counts as the last.
    EXPECT_FALSE(s->hasMorePages());

    // Search (as typed, on Enter) and category go to the server.
    auto *search = find<QLineEdit>("productSearch");
    // The leading space is deliberate: it must reach the server as "+" in "search=+roti", which
    // shows that the text is not trimmed.
    QTest::keyClicks(search, " roti");
    // Gives a load started by typing time to show itself before the count is checked.
    QTest::qWait(50);
    EXPECT_EQ(productRequests().size(), 1); // typing loads nothing
    server.on("GET", "products", FakeReply::json(ok(Json::array())));
    QTest::keyClick(search, Qt::Key_Return);
    // The request is recorded before its reply has been handled, so the count alone would let the
    // checks run too early.
    ASSERT_TRUE(waitFor([&] { return productRequests().size() == 2 && !s->isLoading(); }));
    EXPECT_EQ(productRequests().last().query, "search=+roti&page=1&limit=20");
    // An empty result is not a failure: there is a message and the empty view, but no error box.
    EXPECT_EQ(snackText(), "Tidak ada produk ditemukan.");
    EXPECT_TRUE(find<QWidget>("productEmpty")->isVisible());
    EXPECT_FALSE(find<QLabel>("productErrorBox")->isVisible());
    auto *category = find<QComboBox>("productCategoryFilter");
    // Choosing a category loads at once, without Enter, and keeps the search already in force.
    category->setCurrentIndex(category->findText("Minuman"));
    ASSERT_TRUE(waitFor([&] { return productRequests().size() == 3 && !s->isLoading(); }));
    EXPECT_EQ(productRequests().last().query, "search=+roti&category_id=2&page=1&limit=20");
    // Clearing reloads by itself and drops only the search; the category stays in the query.
    search->findChild<QAction *>("productSearchClear")->trigger();
    ASSERT_TRUE(waitFor([&] { return productRequests().size() == 4 && !s->isLoading(); }));
    EXPECT_EQ(productRequests().last().query, "category_id=2&page=1&limit=20");
}

TEST_F(ProductManagementTest, ScrollingPagesOnAndAFailedPageIsAskedAgain) {
    // Exactly 20 rows, as many as the limit, so the screen has to assume that another page
    // follows.
    server.enqueue("GET", "products", FakeReply::json(ok(page("Produk", 1, 20))));
    auto *s = openScreen();
    ASSERT_EQ(rows("productRow").size(), 20);
    EXPECT_TRUE(s->hasMorePages());

    // The session_id is there to be masked: the message shown below quotes the reply but has ***
    // in its place.
    server.enqueue("GET", "products", FakeReply::json(Json{{"success", false}, {"message", "Server sibuk"}, {"session_id", "rahasia"}}));
    scrollToEnd(s);
    ASSERT_TRUE(waitFor([&] { return productRequests().size() == 2 && !s->isLoadingNextPage(); }));
    EXPECT_EQ(productRequests().last().queryValue("page"), std::optional<QString>("2"));
    EXPECT_EQ(snackText(), "Gagal memuat produk: Exception: Server sibuk (JSON: {success: false, message: Server sibuk, "
                           "session_id: ***})");
    // The page number moves on only after a success. Had it become 2 here, the next scroll would
    // ask for page 3 and leave a gap of 20 products.
    EXPECT_EQ(s->page(), 1);
    EXPECT_EQ(rows("productRow").size(), 20); // the rows stay, without the error box
    EXPECT_FALSE(find<QLabel>("productErrorBox")->isVisible());

    server.enqueue("GET", "products", FakeReply::json(ok(page("Barang", 21, 5))));
    QScrollBar *bar = s->list()->scrollArea()->verticalScrollBar();
    // The bar may still stand at its end, and setting a QScrollBar to the value it has signals
    // nothing. Going to 0 first makes the second call a real change.
    bar->setValue(0);
    bar->setValue(bar->maximum());
    ASSERT_TRUE(waitFor([&] { return productRequests().size() == 3 && !s->isLoadingNextPage(); }));
    EXPECT_EQ(productRequests().last().queryValue("page"), std::optional<QString>("2")); // the same page again
    EXPECT_EQ(rows("productRow").size(), 25);
    EXPECT_EQ(rowTexts("productRow", "productRowName").first(), "Barang 21"); // sorted in among the first page
    // 5 rows against a limit of 20 end the paging.
    EXPECT_FALSE(s->hasMorePages());
    bar->setValue(0);
    bar->setValue(bar->maximum());
    // Nothing can be waited for when no request is expected, so a fixed pause gives a wrong one
    // time to appear.
    QTest::qWait(100);
    EXPECT_EQ(productRequests().size(), 3); // a short page ended the paging
}

TEST_F(ProductManagementTest, ALateNextPageIsDroppedByANewerFreshLoad) {
    server.enqueue("GET", "products", FakeReply::json(ok(page("Lama", 1, 20))));
    auto *s = openScreen();
    const auto late = std::make_shared<ReplyGate>(); // the next page comes after the fresh load
    // If this page were accepted, 20 "Telat" rows would join the list and the page would become 2.
    server.enqueue("GET", "products", FakeReply::json(ok(page("Telat", 21, 20))).heldBy(late));
    scrollToEnd(s);
    ASSERT_TRUE(waitFor([&] { return productRequests().size() == 2; }));
    EXPECT_TRUE(s->isLoadingNextPage());
    server.enqueue("GET", "products", FakeReply::json(ok(page("Baru", 1, 3))));
    // Enter starts a fresh load of page 1 even with an empty search, here while page 2 is still on
    // its way.
    QTest::keyClick(find<QLineEdit>("productSearch"), Qt::Key_Return);
    ASSERT_TRUE(waitFor([&] { return productRequests().size() == 3 && !s->isLoading(); }));
    // Opened only once the fresh load is done, so the old page arrives last and could overwrite
    // the new rows.
    late->open();
    ASSERT_TRUE(waitFor([] { return api_activity::requestsRunning() == 0; })); // the late page has arrived
    EXPECT_EQ(rowTexts("productRow", "productRowName"), (QStringList{"Baru 01", "Baru 02", "Baru 03"}));
    EXPECT_EQ(s->page(), 1);
    // Dropping the late page must still end its loading state.
    EXPECT_FALSE(s->isLoadingNextPage());
}

TEST_F(ProductManagementTest, PricesAreCheckedInTheOpenDialog) {
    // A dot is the decimal point and spaces around the number are ignored. "500.0" has to pass,
    // since the edit form fills in prices in that form.
    EXPECT_EQ(ProductManagementScreen::readPrice("1500"), 1500.0);
    EXPECT_EQ(ProductManagementScreen::readPrice(" 1500.5 "), 1500.5);
    EXPECT_EQ(ProductManagementScreen::readPrice("500.0"), 500.0);
    EXPECT_EQ(ProductManagementScreen::readPrice("0"), 0.0);
    // "1.500" could mean 1500 or 1.5, so it is refused and not guessed at. "nan" and "inf" are
    // refused too, though common number parsers accept them.
    for (const char *refused : {"1.500", "12.500.000", "1,5", "", "abc", "nan", "inf"})
        EXPECT_EQ(ProductManagementScreen::readPrice(refused), std::nullopt) << refused;

    // Registered with on because the successful save at the end loads the list again.
    server.on("GET", "products", FakeReply::json(ok(Json::array({product(5, "Roti", Json{{"category_id", 9},
                                                                                      {"category_name", nullptr},
                                                                                      {"product_type", "consignment"},
                                                                                      {"purchase_price", 500.0}})}))));
    server.enqueue("POST", "products/save", FakeReply::json(Json{{"success", false}, {"message", "Kode dipakai"}}));
    server.enqueue("POST", "products/save", FakeReply::json(Json{{"status", "OK"}}));
    openScreen();
    auto *menu = rows("productRow")[0]->findChild<QToolButton *>("productMenu")->menu();
    menu->findChild<QAction *>("productMenuEdit")->trigger();
    QPointer<ui::FormDialog> d = form("productForm");
    EXPECT_EQ(field<QLineEdit>(d, "productPurchasePrice")->text(), "500.0");
    EXPECT_EQ(field<QComboBox>(d, "productCategory")->currentText(), "Kategori #9"); // kept though not offered

    // The steps build on each other in one dialog. A null refusal puts a good value in without
    // submitting, so each later refusal concerns the field just typed.
    struct Step {
        const char *field;
        const char *value;
        const char *refusal;
    } steps[] = {
        {"productName", " ", "Nama produk wajib diisi"},   {"productName", "Roti Manis", nullptr},
        {"productSellingPrice", "1.500", "Harga jual tidak valid"},
        {"productSellingPrice", "12.500.000", "Harga jual tidak valid"},
        {"productSellingPrice", "1500", nullptr},           {"productStock", "-1", "Stok tidak valid"},
        {"productStock", "2.5", "Stok tidak valid"},        {"productStock", "0", nullptr},
        {"productMinStock", "", "Stok minimum tidak valid"}, {"productMinStock", "3", nullptr},
    };
    for (const Step &step : steps) {
        type(d, step.field, QString::fromUtf8(step.value));
        if (!step.refusal) continue;
        submit(d);
        EXPECT_EQ(d->errorText(), QString::fromUtf8(step.refusal)) << step.field << " " << step.value;
        EXPECT_FALSE(closed(d));
    }
    // All six refused submits were stopped in the dialog; the two queued replies are still unused.
    EXPECT_TRUE(server.requestsTo("products/save").isEmpty());
    submit(d);
    EXPECT_EQ(d->errorText(), "Kode dipakai");
    // A refusal by the server leaves the typed values in place for another try.
    EXPECT_EQ(field<QLineEdit>(d, "productSellingPrice")->text(), "1500");
    submit(d);
    // Fields the test never touched go back as they came, among them the unlisted category 9 and
    // the consignment type. The typed "1500" is sent as 1500.0.
    EXPECT_EQ(server.requestsTo("products/save").last().body,
              "product_id=5&product_code=P-5&product_name=Roti+Manis&purchase_price=500.0&selling_price=1500.0"
              "&stock=0&min_stock=3&category_id=9&shelf_location=&description=&is_active=1&product_type=consignment"
              "&user_id=7");
    // Success both closes the dialog and loads the list a second time.
    EXPECT_TRUE(waitFor([&] { return closed(d) && productRequests().size() == 2; }));
}

// A stock or minimum that could not be read ("5.000", which a lenient reading takes for 5)
// shows as unknown and judges nothing as low; editing the product starts from the stock as it
// came, so that no lenient reading is saved over the server's stock.
TEST_F(ProductManagementTest, AStockThatCannotBeReadShowsUnknownAndIsNotSavedOver) {
    server.on("GET", "products", FakeReply::json(ok(Json::array({
                                     product(1, "Gula", Json{{"stock", "5.000"}, {"min_stock", 10}}),
                                     product(2, "Kopi", Json{{"stock", 3}, {"min_stock", "abc"}}),
                                     product(3, "Susu", Json{{"stock", nullptr}, {"min_stock", 5}}),
                                 }))));
    openScreen();
    // Kopi keeps its readable 3 without a low mark because its minimum "abc" is unreadable; a null
    // stock shows the same dash as an unreadable one.
    EXPECT_EQ(rowTexts("productRow", "productRowStock"), (QStringList{"Stok: \u2014", "Stok: 3", "Stok: \u2014"}));

    rows("productRow")[0]->findChild<QToolButton *>("productMenu")->menu()->findChild<QAction *>("productMenuEdit")->trigger();
    QPointer<ui::FormDialog> d = form("productForm");
    EXPECT_EQ(field<QLineEdit>(d, "productStock")->text(), "5.000");
    EXPECT_EQ(field<QLineEdit>(d, "productMinStock")->text(), "10");
    // Nothing was edited, yet the save is refused: the raw "5.000" must first be replaced by a
    // whole number.
    submit(d);
    EXPECT_EQ(d->errorText(), "Stok tidak valid");
    EXPECT_TRUE(server.requestsTo("products/save").isEmpty());
}

TEST_F(ProductManagementTest, DeleteAsksFirstAndReloadsOnSuccess) {
    server.on("GET", "products", FakeReply::json(ok(Json::array({product(5, "Roti"), product(6, "Susu")}))));
    // An error without a message, so the screen has to fall back on its own "Gagal menghapus".
    server.enqueue("POST", "products/save", FakeReply::json(Json{{"status", "error"}}));
    // There is no status here; the message "OK" alone counts as a successful delete.
    server.enqueue("POST", "products/save", FakeReply::json(Json{{"message", "OK"}}));
    openScreen();
    // Finds the rows anew on each call, so no row pointer is kept from one delete to the next.
    auto deleteRow = [&](int index) {
        rows("productRow")[index]->findChild<QToolButton *>("productMenu")->menu()->findChild<QAction *>("productMenuDelete")->trigger();
    };
    deleteRow(0);
    ASSERT_TRUE(answerConfirm(true, "Hapus Produk"));
    ASSERT_TRUE(waitFor([&] { return snackText() == "Gagal menghapus"; }));
    deleteRow(1);
    ASSERT_TRUE(answerConfirm(true));
    ASSERT_TRUE(waitFor([&] { return productRequests().size() == 2; }));
    // A delete goes to the same address as a save and is told apart by action=delete.
    EXPECT_EQ(server.requestsTo("products/save").last().body, "action=delete&product_id=6");
}

TEST_F(ProductManagementTest, AFailedFreshLoadShowsTheErrorBoxAndReloads) {
    server.enqueue("GET", "products", FakeReply::json(Json{{"status", "error"}, {"message", "Koneksi timeout. Periksa jaringan Anda."},
                                                           {"offline_error", true}}));
    auto *s = openScreen();
    // With no rows to keep, a failed first load shows the empty view together with the error box,
    // unlike a failed next page.
    EXPECT_TRUE(find<QWidget>("productEmpty")->isVisible());
    auto *box = find<QLabel>("productErrorBox");
    EXPECT_TRUE(box->isVisible());
    // Only the start is compared, because the rest is a dump of the whole reply.
    EXPECT_TRUE(box->text().startsWith("Error: Exception: Koneksi timeout. Periksa jaringan Anda. (JSON: "));
    EXPECT_TRUE(snackText().startsWith("Gagal memuat produk: Exception: Koneksi timeout."));

    server.enqueue("GET", "products", FakeReply::json(ok(Json::array({product(1, "Roti")}))));
    QTest::mouseClick(find<QPushButton>("productReload"), Qt::LeftButton);
    ASSERT_TRUE(waitFor([&] { return productRequests().size() == 2 && !s->isLoading(); }));
    EXPECT_EQ(rows("productRow").size(), 1);
    // A successful load must also clear the stored error, or the old failure would outlive it.
    EXPECT_EQ(s->errorText(), "");
}

// The error box is pale red in the light theme, as before; on the dark one a tint of the dark
// ground with the theme's red, not a pale block.
TEST_F(ProductManagementTest, TheErrorBoxIsATintOfTheDarkGround) {
    const test_support::AppLookGuard look;
    // This changes the look of the whole application, which is why the guard is taken first. It
    // comes before the screen is opened, so the box is built under the dark theme.
    AppTheme::apply(AppTheme::darkTheme(), qApp);
    server.enqueue("GET", "products", FakeReply::json(Json{{"status", "error"}, {"message", "Koneksi timeout."}}));
    auto *s = openScreen();
    auto *box = find<QLabel>("productErrorBox");
    ASSERT_TRUE(box->isVisible());
    // Halfway across and 3 pixels below the top edge, to sample the box's ground and not its text.
    const QPoint at = box->mapTo(s, QPoint(box->width() / 2, 3));
    // Reads a painted pixel, so the check covers what is really drawn and not just the style
    // sheet.
    const QColor ground = s->grab(QRect(at, QSize(1, 1))).toImage().pixelColor(0, 0);
    // Qt's lightness runs from 0 to 255, so a pale block would lie far above 70. More red than
    // blue then tells the tint from plain grey.
    EXPECT_LT(ground.lightness(), 70) << ground.name().toStdString();
    EXPECT_GT(ground.red(), ground.blue()) << ground.name().toStdString();
    EXPECT_TRUE(box->styleSheet().startsWith(QStringLiteral("color: ") + AppTheme::darkTheme().error.name()));
}
