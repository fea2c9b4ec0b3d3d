// The cashier terminal driven through its widgets: gates, product loads, filter, code entry
// with a barcode reader, stock caps, variants, pictures, the morning pull card, the scanner
// page, the cart panel with held carts, and a whole cash sale.

#include <QApplication>
#include <QComboBox>
#include <QLabel>
#include <QLineEdit>
#include <QProgressBar>
#include <QPushButton>
#include <QSignalSpy>
#include <QTcpServer>
#include <QToolButton>

#include "screens/terminal/barcode_scanner_screen.h"
#include "screens/terminal/cart_panel.h"
#include "screens/terminal/product_grid.h"
#include "screens/terminal/terminal_screen.h"
#include "core/app_theme.h"
#include "core/ui/bottom_sheet.h"
#include "screens/transaction/checkout_screen.h"
#include "sell_fixture.h"
#include "support/app_look_guard.h"

using namespace sell_test;

namespace {

// Five products that the tests address by row: row 0 has stock 3, row 2 is sold out, row 3 has one
// variant in stock and one empty, and row 4 has stock 5 of its own but an empty variant. Rows 3
// and 4 share category 4. Reordering the rows or changing a stock breaks the tests that click
// tiles by number.
Json catalogue() {
    return Json::array({
        product(1, "Roti Cokelat", "ABC", 5000, 3, 1),
        product(2, "Air Mineral", "8990001", 3000, 40, 2),
        product(3, "Pulpen Hitam", "PLP-1", 2500, 0, 3),
        product(4, "Kaos Santri", "KAOS", 45000, 9, 4,
                j(R"([{"variant_id": 1, "variant_name": "M", "selling_price": 0, "stock": 4},
                      {"variant_id": 2, "variant_name": "L", "selling_price": 47000, "stock": 0}])")),
        product(5, "Peci", "PECI", 25000, 5, 4,
                j(R"([{"variant_id": 7, "variant_name": "Hitam", "selling_price": 0, "stock": 0}])")),
    });
}

// A camera double: a view, detections fired by the test.
class FakeCamera : public CameraScanner {
public:
    // The page under test receives the camera from a factory and owns it, so a test reaches it
    // through this pointer. The constructor sets it, and it is null while no camera is alive.
    static inline FakeCamera *last = nullptr;
    int torchToggles = 0;
    FakeCamera() { last = this; }
    ~FakeCamera() override {
        // Clears the pointer when it still means this camera. If a newer one has been built before
        // the old one is destroyed, the newer one stays reachable.
        if (last == this) last = nullptr;
    }
    QWidget *createView(QWidget *parent) override { return new QWidget(parent); }
    void toggleTorch() override { ++torchToggles; }
    // One call is one capture holding the codes in the order given: {nullopt, "8990001"} arrives
    // as a single event with two codes, while two calls are two events. A nullopt stands for a
    // code the camera saw but could not read as text.
    void detect(std::initializer_list<std::optional<QString>> codes) {
        QList<ScannedCode> capture;
        for (const auto &c : codes) capture.append(ScannedCode{c});
        onDetect(capture);
    }
};

} // namespace

// Adds to the selling fixture a terminal page in a real window and helpers that work it by keys
// and clicks. Tests set up sign-in, caches and server routes first and call openTerminal() last,
// because the first product load starts as the page opens.
class TerminalTest : public SellFixture {
protected:
    // The base set-up comes first, since it starts the fake server that the route is added to. The
    // category list is deliberately uneven: one id is text ("4") and one name is null, which the
    // dropdown test reads back as 4 and "Lainnya".
    void SetUp() override {
        SellFixture::SetUp();
        TerminalScreen::setCacheRecheckDelayForTesting(30);
        server.on("GET", "products/categories",
                  okData(j(R"([{"category_id": 1, "category_name": "Makanan"}, {"category_id": "4", "category_name": "Pakaian"},
                               {"category_id": 9, "category_name": null}])")));
    }
    // These overrides are static and would outlive the test. They are dropped before the base
    // closes the window, because a clock may refer to a local of a test body that has already
    // ended, as the one in CartPanelEditsHoldsAndResumes does.
    void TearDown() override {
        setCameraScannerFactory({});
        CartPanel::setClockForTesting({});
        TerminalScreen::setHoldClockForTesting({});
        SellFixture::TearDown();
    }

    // The reply is fixed and does not look at the query, so a list that gets shorter after a
    // category is chosen was shortened by the terminal itself.
    void serveCatalogue(const Json &products = catalogue()) { server.on("GET", "products/simple", okData(products)); }

    // Opens the page and returns it once its first load has settled. The window owns the page, so
    // the pointer dies with window.reset() and with the next openTerminal(), which replaces the
    // window. The two named routes build the checkout and the scanner; any other name, "/"
    // included, builds the terminal.
    TerminalScreen *openTerminal(int width = 1280) {
        nav = makeNavigator([this](const QString &name, const Json &) -> QWidget * {
            if (name == CheckoutScreen::kRouteName) return new CheckoutScreen(auth.get(), &cart);
            if (name == BarcodeScannerScreen::kRouteName) return new BarcodeScannerScreen;
            return new TerminalScreen([this](int page) { navigated.push_back(page); }, auth.get(), &cart);
        });
        // makeNavigator() has already shown the window at 1280 wide. The size is set before the
        // route is pushed, so the page is laid out at the wanted width from the start.
        window->resize(width, 800);
        nav->pushReplacement(QStringLiteral("/"));
        auto *t = nav->findChild<TerminalScreen *>();
        EXPECT_NE(t, nullptr);
        // The load runs through the event loop. Without this wait the tests would read an empty
        // grid or the wrong view.
        EXPECT_TRUE(waitFor([t] { return !t->isBusy(); }));
        // Keyboard focus needs an active window; the tests that check the focus of the search
        // field depend on it. The short wait lets the activation be delivered.
        window->activateWindow();
        QTest::qWait(10);
        return t;
    }

    QLineEdit *search(TerminalScreen *t) { return t->findChild<QLineEdit *>(QStringLiteral("searchField")); }

    // Points the client at a loopback port nobody listens on: every request is refused.
    void makeServerUnreachable() {
        // Port 0 makes the system pick a free port. The number is read before close(), because a
        // server that is not listening reports 0. Afterwards nothing accepts there, so connections
        // fail at once instead of running into a time-out. Tests go back with
        // setBaseUrlForTesting(server.baseUrl()).
        QTcpServer probe;
        probe.listen(QHostAddress::LocalHost, 0);
        const quint16 closed = probe.serverPort();
        probe.close();
        ApiConstants::setBaseUrlForTesting(QStringLiteral("https://127.0.0.1:%1/").arg(closed));
    }

    // Types the code and Return as a barcode reader does, then waits for the lookup to end,
    // whether it found something or not. The field is not cleared first, so a caller that left
    // text in it has to clear it.
    void enterCode(TerminalScreen *t, const QString &code) {
        // The spy must exist before the keys are sent: a code of a loaded product can be settled
        // inside the key click, and wait() alone would miss a signal already emitted. That is why
        // the count is looked at first.
        QSignalSpy done(t, &TerminalScreen::lookupFinished);
        QTest::keyClicks(search(t), code);
        QTest::keyClick(search(t), Qt::Key_Return);
        ASSERT_TRUE(done.count() > 0 || done.wait(5000)) << code.toStdString();
    }

    // Clicks the middle of a tile. The rectangle is in viewport coordinates, hence the click on
    // the viewport and not on the view. The row is a row of the grid as shown, so it agrees with
    // rowNamed() as long as no filter hides products.
    void clickTile(TerminalScreen *t, int row) {
        ProductGridView *g = t->productGrid();
        const QRect r = g->visualRect(g->model()->index(row, 0));
        ASSERT_TRUE(r.isValid());
        QTest::mouseClick(g->viewport(), Qt::LeftButton, {}, r.center());
    }

    // The variant picker a tile opens, once it shows (nullptr when it does not).
    QWidget *openVariants(TerminalScreen *t, int row) {
        clickTile(t, row);
        QWidget *sheet = nullptr;
        // The picker is found by name under the window, so an earlier one that is still closing
        // would be returned instead of the new one. Tests therefore assert variantsClosed() before
        // they open a second picker.
        waitFor([&] { return (sheet = window->findChild<QWidget *>(QStringLiteral("variantPicker"))) != nullptr; });
        return sheet;
    }
    // Whether the variant picker has closed.
    bool variantsClosed() {
        // Closed means that no widget of this name is left, not merely that it is hidden, because
        // openVariants() would find a hidden one too.
        return waitFor([&] { return window->findChild<QWidget *>(QStringLiteral("variantPicker")) == nullptr; });
    }

    // Searches the whole loaded list, not the filtered one, and returns the first match. The -1
    // for a missing name is also used as a result, to show that a product was not stored.
    int rowNamed(TerminalScreen *t, const QString &name) {
        const std::vector<ProductModel> &products = t->productModel()->products();
        for (size_t i = 0; i < products.size(); ++i)
            if (products[i].productName == name) return int(i);
        return -1;
    }

    // What a tile shows where its price is.
    QString tilePrice(TerminalScreen *t, int row) {
        // Tiles are painted by a delegate and have no labels to read. The delegate is asked for
        // the lines it would paint, with an option filled as for a real paint: font and palette
        // from the viewport, the rectangle from the tile.
        ProductGridView *g = t->productGrid();
        auto *delegate = dynamic_cast<ui::PaintsLines *>(g->itemDelegate());
        QStyleOptionViewItem option;
        option.initFrom(g->viewport());
        const QModelIndex index = g->model()->index(row, 0);
        option.rect = g->visualRect(index);
        const ui::PaintedItem painted = delegate->paintedLines(option, index);
        // The price is the last line but one, so with three lines it is the one at index 1. A tile
        // with fewer than two lines gives an empty text instead of an index below zero.
        return painted.lines.size() >= 2 ? painted.lines[painted.lines.size() - 2].text : QString();
    }

    // The product stays in the grid with `label` where its price would be, and choosing it by
    // its tile or by its code says `message`.
    void expectRefused(TerminalScreen *t, const QString &name, const QString &label, const QString &message,
                       const char *where) {
        // The same row number serves the click on the tile and the lookup of the product's code
        // below, which needs a grid without a filter.
        const int row = rowNamed(t, name);
        ASSERT_GE(row, 0) << where << ": " << name.toStdString() << " stays in the grid";
        EXPECT_EQ(tilePrice(t, row), label) << where << ": " << name.toStdString();
        // A product is refused several times in one test with the same words, online and again
        // offline. Hiding the bar first makes the text read after the click come from this click.
        ui::hideSnackBar(t);
        clickTile(t, row);
        EXPECT_EQ(snackText(t), message) << where;
        enterCode(t, t->productModel()->products()[size_t(row)].productCode);
        EXPECT_EQ(snackText(t), message) << where;
    }

    // Keeps the order of the grid, so comparing with a list of names checks the sorting as well as
    // the filter.
    QStringList shownNames(TerminalScreen *t) {
        QStringList out;
        for (const ProductModel *p : t->productModel()->filteredProducts()) out << p->productName;
        return out;
    }

    // Owned by the window and replaced by each openTerminal(); it dangles once the window is
    // reset.
    ui::Navigator *nav = nullptr;
    // Page numbers the terminal asked its host to show, in order of the requests. The tests expect
    // 2 from the shift card and 0 from the denied view.
    std::vector<int> navigated;
};

// ------------------------------------------------------------------ gates

TEST_F(TerminalTest, GatesInTheirOrder) {
    // The cases fix the order of the checks: permission, then caches, then shift. The second case
    // has neither shift nor customers and is still Denied, and the seventh has a shift but no
    // customers and asks for the sync.
    serveCatalogue();
    struct Case {
        const char *name;
        Json permissions; // null: no permission list
        bool shift;
        bool customers;
        TerminalScreen::Gate gate;
    };
    const Case cases[] = {
        {"a list without the key is denied", j(R"(["bump.shifts"])"), true, true, TerminalScreen::Gate::Denied},
        {"denied whatever the caches", j(R"(["bump.shifts"])"), false, false, TerminalScreen::Gate::Denied},
        {"no list passes (offline sign-in)", nullptr, true, true, TerminalScreen::Gate::Terminal},
        {"an empty list passes", Json::array(), true, true, TerminalScreen::Gate::Terminal},
        {"a list that cannot be read is denied", j(R"("bump.terminal")"), true, true, TerminalScreen::Gate::Denied},
        {"an object that is no list is denied", j(R"({"terminal": "bump.terminal"})"), true, true,
         TerminalScreen::Gate::Denied},
        {"empty customer cache even with a shift", j(R"(["bump.terminal"])"), true, false,
         TerminalScreen::Gate::SyncRequired},
        {"caches filled, no shift", j(R"(["bump.terminal"])"), false, true, TerminalScreen::Gate::ShiftClosed},
    };
    for (const Case &c : cases) {
        // A fresh provider per case, so that no user or shift of the case before is left in it.
        auth = std::make_unique<AuthProvider>();
        Json user = j(R"({"user_id": 5, "branch_id": 1, "full_name": "Kasir"})");
        // For a null entry the key is left out of the stored user altogether. That differs from
        // the empty list, which is stored; both open the terminal.
        if (!c.permissions.is_null()) user["permissions"] = c.permissions;
        signIn(user, c.shift ? j(R"({"shift_id": 1})") : Json(nullptr));
        // The cases share one database, and earlier ones have put a customer into it. The seventh
        // case therefore also relies on storing an empty customer list leaving that cache empty.
        fillCaches(Json::array({product(1, "A", "A", 1, 1)}),
                   c.customers ? std::vector<Json>{j(R"({"id": 1, "name": "S"})")} : std::vector<Json>{});
        TerminalScreen *t = openTerminal();
        EXPECT_EQ(t->gate(), c.gate) << c.name;
        const char *shown = c.gate == TerminalScreen::Gate::Denied         ? "deniedView"
                            : c.gate == TerminalScreen::Gate::SyncRequired ? "syncRequiredView"
                            : c.gate == TerminalScreen::Gate::ShiftClosed  ? "shiftClosedView"
                                                                           : "terminalView";
        EXPECT_TRUE(t->findChild<QWidget *>(QString::fromLatin1(shown))->isVisible()) << c.name;
        // The page was built with a bare pointer to the provider, which the next turn replaces.
        // The window goes first, so the page does not outlive its provider.
        window.reset();
    }
}

TEST_F(TerminalTest, ShiftCardLeadsToTheShiftPageAndAnOpenedShiftRebuilds) {
    serveCatalogue();
    signInCashier(false);
    fillCaches();
    TerminalScreen *t = openTerminal();
    ASSERT_EQ(t->gate(), TerminalScreen::Gate::ShiftClosed);
    QTest::mouseClick(t->findChild<QPushButton *>(QStringLiteral("openShiftButton")), Qt::LeftButton);
    EXPECT_EQ(navigated, std::vector<int>{2});
    // The "shifts/dashboard" route reads serverShift at the time of the request, so changing the
    // member is enough to let the server report a shift.
    serverShift = Json{{"shift_id", 9}};
    awaitTask(auth->checkActiveShift());
    // Checked without a wait or a reopened page: by the time checkActiveShift() has finished, the
    // open page must have followed the provider's change.
    EXPECT_EQ(t->gate(), TerminalScreen::Gate::Terminal);
    EXPECT_TRUE(t->findChild<QWidget *>(QStringLiteral("terminalView"))->isVisible());
}

// The user holds a permission, but not the terminal's, and no cache is filled. The denied view
// must win over the request to synchronise.
TEST_F(TerminalTest, DeniedViewGoesBackToTheFirstPage) {
    serveCatalogue();
    signIn(j(R"({"user_id": 5, "permissions": ["bump_report.view"]})"), j(R"({"shift_id": 1})"));
    TerminalScreen *t = openTerminal();
    ASSERT_EQ(t->gate(), TerminalScreen::Gate::Denied);
    EXPECT_EQ(t->findChild<QLabel *>(QStringLiteral("deniedTitle"))->text(), QStringLiteral("Akses Ditolak"));
    QTest::mouseClick(t->findChild<QPushButton *>(QStringLiteral("deniedBackButton")), Qt::LeftButton);
    EXPECT_EQ(navigated, std::vector<int>{0});
}

// ------------------------------------------------------------------ loads and filter

TEST_F(TerminalTest, OnlineLoadFillsGridAndLocalStoreAndFilters) {
    signInCashier();
    fillCaches();
    serveCatalogue();
    TerminalScreen *t = openTerminal();
    EXPECT_EQ(shownNames(t).size(), 5);
    const RecordedRequest r = server.requestsTo(QStringLiteral("products/simple")).first();
    EXPECT_EQ(r.query, QByteArray()) << "no category chosen: no parameter";
    // Five from the server and the one with id 900 that fillCaches() stored: a load adds to the
    // local store and does not replace it.
    EXPECT_EQ(SyncService::instance().cachedProductCount(), 6) << "the loaded list is written to the local store";

    // Categories: "Semua" first, ids read leniently, a missing name is "Lainnya".
    auto *box = t->findChild<QComboBox *>(QStringLiteral("categoryDropdown"));
    // Categories come from a request of their own and may arrive after the products, hence the
    // wait. Four entries are "Semua" and the three of the server.
    ASSERT_TRUE(waitFor([box] { return box->count() == 4; }));
    // Index -1, nothing chosen yet, is a state of its own beside "Semua" at index 0. The first
    // request carried no category_id, while the reload at the end of this test, after "Semua" was
    // picked, sends 0.
    EXPECT_EQ(box->currentIndex(), -1);
    EXPECT_EQ(box->placeholderText(), QStringLiteral("Semua Kategori"));
    EXPECT_EQ(box->itemText(0), QStringLiteral("Semua"));
    EXPECT_EQ(box->itemData(2).toLongLong(), 4);
    EXPECT_EQ(box->itemText(3), QStringLiteral("Lainnya"));

    QTest::keyClicks(search(t), QStringLiteral("ro"));
    EXPECT_EQ(shownNames(t), QStringList({QStringLiteral("Roti Cokelat")}));
    // Two backspaces take back "ro". The next text, "plp", occurs in no name and matches through
    // the code "PLP-1", whatever the letter case.
    QTest::keyClick(search(t), Qt::Key_Backspace);
    QTest::keyClick(search(t), Qt::Key_Backspace);
    QTest::keyClicks(search(t), QStringLiteral("plp"));
    EXPECT_EQ(shownNames(t), QStringList({QStringLiteral("Pulpen Hitam")})) << "the code matches too";
    search(t)->clear();

    box->setCurrentIndex(2);
    // setCurrentIndex() does not emit activated(), which Qt keeps for a choice made by the user.
    // The test emits it by hand to stand for the click.
    emit box->activated(2);
    EXPECT_EQ(shownNames(t), QStringList({QStringLiteral("Kaos Santri"), QStringLiteral("Peci")}));
    EXPECT_EQ(server.requestsTo(QStringLiteral("products/simple")).size(), 1) << "choosing a category only filters";
    // Entry 3 is category 9, which no product of the catalogue has, so the empty view must appear.
    box->setCurrentIndex(3);
    emit box->activated(3);
    EXPECT_TRUE(t->findChild<QWidget *>(QStringLiteral("productsEmpty"))->isVisible());
    box->setCurrentIndex(0);
    emit box->activated(0);
    EXPECT_EQ(shownNames(t).size(), 5) << "Semua shows every product";

    // A reload now names the category chosen (0 for "Semua").
    awaitTask(t->loadProducts());
    EXPECT_EQ(server.requestsTo(QStringLiteral("products/simple")).last().queryValue(QStringLiteral("category_id")),
              QStringLiteral("0"));
}

TEST_F(TerminalTest, LoadSkipsUnreadableItemsAndReportsFailures) {
    signInCashier();
    fillCaches();
    Json list = Json::array();
    // Ten elements, of which the fourth is the number 42. One bad element costs its own row and
    // not the whole list, so nine remain.
    for (int i = 1; i <= 10; ++i) list.push_back(i == 4 ? Json(42) : product(100 + i, "Item", "I", 1000, 5));
    serveCatalogue(list);
    TerminalScreen *t = openTerminal();
    EXPECT_EQ(t->productModel()->rowCount(), 9) << "an element that is no product is left out";

    // An empty list leaves the local store as it was.
    const int stored = SyncService::instance().cachedProductCount();
    // Clearing the script also drops the session routes, so they are installed again before the
    // next load.
    server.clearScript();
    installSessionRoutes();
    server.on("GET", "products/simple", okData(Json::array()));
    awaitTask(t->loadProducts());
    EXPECT_EQ(SyncService::instance().cachedProductCount(), stored);
    EXPECT_TRUE(t->findChild<QWidget *>(QStringLiteral("productsEmpty"))->isVisible());

    // A failed load empties the grid and says why.
    server.clearScript();
    installSessionRoutes();
    // The check below covers the beginning of the message and leaves open how the server's own
    // text is worked into it.
    server.on("GET", "products/simple", FakeReply::json(j(R"({"success": false, "message": "Server sibuk"})"), 500));
    awaitTask(t->loadProducts());
    EXPECT_EQ(t->productModel()->rowCount(), 0);
    EXPECT_TRUE(snackText(t).startsWith(QStringLiteral("Gagal memuat produk: Exception: "))) << snackText(t).toStdString();
}

TEST_F(TerminalTest, OfflineLoadReadsTheLocalStore) {
    signInCashier();
    fillCaches(catalogue());
    // Set before the page opens, so that its very first load takes the local path. No product
    // route is scripted here, and the request count proves that none was asked for.
    goOffline();
    TerminalScreen *t = openTerminal();
    EXPECT_EQ(server.requestsTo(QStringLiteral("products/simple")).size(), 0);
    EXPECT_EQ(shownNames(t).size(), 5);
}

// ------------------------------------------------------------------ adding

TEST_F(TerminalTest, CodeEntryAddsProductsLikeABarcodeReader) {
    signInCashier();
    fillCaches();
    serveCatalogue();
    // Answers by the code asked for: "NEW-1" is known and anything else is a 404. Unlike a fixed
    // reply, this lets one test see both a hit and a miss.
    server.on("GET", "products/by-code", [](const RecordedRequest &r) {
        if (r.queryValue(QStringLiteral("code")) == QStringLiteral("NEW-1"))
            return okData(product(50, "Teh Kotak", "NEW-1", 4000, 8));
        return FakeReply::json(j(R"({"success": false, "message": "Produk tidak ditemukan"})"), 404);
    });
    TerminalScreen *t = openTerminal();
    ASSERT_TRUE(waitFor([&] { return search(t)->hasFocus(); })) << "the field takes the focus";

    // The loaded product has the code "ABC", so this also shows that a typed code may differ in
    // letter case.
    enterCode(t, QStringLiteral("abc"));
    EXPECT_EQ(server.requestsTo(QStringLiteral("products/by-code")).size(), 0) << "a loaded product needs no request";
    ASSERT_EQ(cart.itemCount(), 1);
    EXPECT_EQ(cart.items().first().name, QStringLiteral("Roti Cokelat"));
    EXPECT_EQ(search(t)->text(), QString());
    EXPECT_TRUE(search(t)->hasFocus());
    EXPECT_EQ(snackText(t), QStringLiteral("Roti Cokelat ditambahkan ke keranjang"));

    enterCode(t, QStringLiteral("NEW-1"));
    ASSERT_EQ(cart.itemCount(), 2);
    EXPECT_EQ(cart.items()[1].productId, QStringLiteral("50"));
    EXPECT_EQ(cart.items()[1].availableStock, 8);
    EXPECT_TRUE(search(t)->hasFocus());
    EXPECT_TRUE(awaitTask(SyncService::instance().getProductByCode(QStringLiteral("new-1"))).has_value())
        << "a product found at the server is written to the local store";
    EXPECT_FALSE(shownNames(t).contains(QStringLiteral("Teh Kotak"))) << "it is not added to the grid";

    // This is the second request to the server, after the one for "NEW-1". The offline lookup
    // further down expects the count still to be 2.
    enterCode(t, QStringLiteral("ZZZ"));
    EXPECT_EQ(snackText(t), QStringLiteral("Produk dengan kode \"ZZZ\" tidak ditemukan"));
    // After a miss the text stays in the field so the cashier can correct it, whereas a hit
    // empties it.
    EXPECT_EQ(search(t)->text(), QStringLiteral("ZZZ"));
    EXPECT_TRUE(search(t)->hasFocus());

    // Enter on an empty field does nothing at all.
    search(t)->clear();
    const int before = server.requestCount();
    QTest::keyClick(search(t), Qt::Key_Return);
    // Gives a request sent by mistake the time to arrive; without the pause the count would be
    // equal even if one were on its way.
    QTest::qWait(50);
    EXPECT_EQ(server.requestCount(), before);

    // Offline the lookup asks the local store only.
    goOffline();
    fillCaches(Json::array({product(60, "Susu", "SUSU-1", 6000, 2)}));
    // The product was stored after the grid was loaded, so it can be found in the local store
    // alone, and there too the letter case of the typed code may differ.
    enterCode(t, QStringLiteral("susu-1"));
    EXPECT_EQ(server.requestsTo(QStringLiteral("products/by-code")).size(), 2);
    EXPECT_EQ(cart.items().last().name, QStringLiteral("Susu"));
}

// Codes that differ only in letter case name different products: the exact code wins, one that
// differs in case alone is taken only when no other product's does, and none is guessed among
// several (the local copy answers the same: SyncLocalTest).
TEST_F(TerminalTest, ACodeSellsTheProductItNamesExactly) {
    // The list goes to both the cache and the server, with two codes that are equal apart from
    // case and one that is unique.
    signInCashier();
    const Json products = Json::array({product(1, "Permen", "ab01", 1000, 50), product(2, "Payung", "AB01", 50000, 5),
                                       product(3, "Kertas", "KRT-1", 500, 90)});
    fillCaches(products);
    serveCatalogue(products);
    TerminalScreen *t = openTerminal();
    // "AB01" and "ab01" each equal one product exactly, ids 2 and 1, although both match the other
    // product too when case is ignored. "krt-1" equals none exactly, but a single product matches
    // it ignoring case, so it is taken.
    enterCode(t, QStringLiteral("AB01"));
    enterCode(t, QStringLiteral("ab01"));
    enterCode(t, QStringLiteral("krt-1"));
    ASSERT_EQ(cart.itemCount(), 3);
    EXPECT_EQ(cart.items()[0].productId, QStringLiteral("2"));
    EXPECT_EQ(cart.items()[1].productId, QStringLiteral("1"));
    EXPECT_EQ(cart.items()[2].productId, QStringLiteral("3"));
    // Equal to neither code and matching two products without regard to case, so the lookup ends
    // in a message. The cart stays at three and the text stays in the field.
    enterCode(t, QStringLiteral("Ab01"));
    EXPECT_EQ(snackText(t), QStringLiteral("Gagal mencari produk: Kode \"Ab01\" dimiliki beberapa produk yang hanya beda huruf "
                                           "besar/kecil; ketik kodenya persis."));
    EXPECT_EQ(cart.itemCount(), 3);
    EXPECT_EQ(search(t)->text(), QStringLiteral("Ab01"));
    // The loaded list settles all four codes. Even the ambiguous one is not passed on to the
    // server.
    EXPECT_EQ(server.requestsTo(QStringLiteral("products/by-code")).size(), 0);
}

TEST_F(TerminalTest, ALookupOutlivedByItsPageEndsQuietly) {
    signInCashier();
    fillCaches();
    serveCatalogue();
    // The reply is held back for 300 ms, which leaves time to destroy the page while its lookup is
    // still under way.
    server.on("GET", "products/by-code", okData(product(50, "Teh Kotak", "NEW-1", 4000, 8)).withDelay(300));
    TerminalScreen *t = openTerminal();
    // The keys are sent directly because enterCode() would wait for the lookup to finish, and here
    // the page has to go before that.
    QTest::keyClicks(search(t), QStringLiteral("NEW-1"));
    QTest::keyClick(search(t), Qt::Key_Return);
    // Waiting until the request has arrived makes sure that the lookup is really in flight when
    // the window is destroyed.
    ASSERT_TRUE(waitFor([&] { return !server.requestsTo(QStringLiteral("products/by-code")).isEmpty(); }));
    window.reset();
    // Longer than the 300 ms of the reply, so the answer comes in after the page has gone and
    // anything that still used the page would show.
    QTest::qWait(500);
    EXPECT_EQ(cart.itemCount(), 0) << "nothing is added for a page that is gone";
}

TEST_F(TerminalTest, StockCapsAndVariants) {
    signInCashier();
    fillCaches();
    serveCatalogue();
    TerminalScreen *t = openTerminal();

    // Row 2 has stock 0. Here the product is handed to the terminal directly, without a tile or a
    // code, and must be refused on this way too.
    t->addProductToCart(t->productModel()->products()[2]);
    EXPECT_EQ(snackText(t), QStringLiteral("Pulpen Hitam stok habis"));
    EXPECT_EQ(cart.itemCount(), 0);

    // Row 0 has stock 3. Three clicks fill it up in a single line, and the fourth must change
    // nothing and say why.
    for (int i = 0; i < 3; ++i) clickTile(t, 0);
    EXPECT_EQ(cart.items().first().quantity, 3);
    clickTile(t, 0);
    EXPECT_EQ(cart.items().first().quantity, 3);
    EXPECT_EQ(snackText(t), QStringLiteral("Roti Cokelat stok tidak mencukupi (tersisa 3)"));

    // Variants: an empty one is disabled; a variant without its own price takes the product's.
    QWidget *sheet = openVariants(t, 3);
    ASSERT_TRUE(sheet);
    auto *m = sheet->findChild<QPushButton *>(QStringLiteral("variantRow_0"));
    auto *l = sheet->findChild<QPushButton *>(QStringLiteral("variantRow_1"));
    EXPECT_TRUE(m->isEnabled());
    EXPECT_FALSE(l->isEnabled());
    QTest::mouseClick(m, Qt::LeftButton);
    ASSERT_TRUE(waitFor([&] { return cart.itemCount() == 2; }));
    // The line mixes both records: key "4_v1" from product 4 and variant 1, stock 4 from the
    // variant and not the product's 9, and price 45000 from the product because the variant's own
    // price is 0.
    const CartItem line = cart.items()[1];
    EXPECT_EQ(line.name, QStringLiteral("Kaos Santri (M)"));
    EXPECT_EQ(line.cartKey(), QStringLiteral("4_v1"));
    EXPECT_EQ(line.price, 45000.0);
    EXPECT_EQ(line.availableStock, 4);

    // A product whose variants are all empty opens the picker with every row disabled.
    ASSERT_TRUE(variantsClosed());
    // Row 4 has a product stock of 5 and its only variant has 0, so the variant's stock decides
    // whether its row can be clicked.
    ASSERT_TRUE(sheet = openVariants(t, 4));
    EXPECT_FALSE(sheet->findChild<QPushButton *>(QStringLiteral("variantRow_0"))->isEnabled());
}

// Prices the terminal could not read as the server meant them, and negative ones: the
// product stays in the grid with its price marked, and choosing it by tile, by code or by
// variant says why and adds nothing, online, from the local copy it was written to, and from
// a code lookup at the server. A numeric 0 is sold.
TEST_F(TerminalTest, UnreadableAndNegativePricesAreShownMarkedButNeverSold) {
    // Builds a readable product at 1000 and then replaces the selling price alone by any JSON
    // value, text and null included. Whatever is refused is thus refused for that one field.
    const auto priced = [](qint64 id, const char *name, const char *code, Json price, Json variants = Json::array()) {
        Json p = product(id, name, code, 1000, 9, 1, variants);
        p["selling_price"] = price;
        return p;
    };
    // Of the plain products four must be marked: the text "5.000", the text "abc", null and a
    // negative number. The number 0 is a price. Among the variants null and 0 mean the product's
    // price, while the text "1.500.000" and -1000 are marked.
    const Json list = Json::array({
        priced(1, "Teh Normal", "TEH", 5000),
        priced(2, "Titik Ribuan", "P-DOT", "5.000"),
        priced(3, "Huruf", "P-ABC", "abc"),
        priced(4, "Kosong", "P-NULL", nullptr),
        priced(5, "Minus", "P-NEG", -5000),
        priced(6, "Gratis", "P-ZERO", 0),
        priced(7, "Kaos", "P-VAR", 7000,
               j(R"([{"variant_id": 71, "variant_name": "Jutaan", "selling_price": "1.500.000", "stock": 3},
                     {"variant_id": 72, "variant_name": "Minus", "selling_price": -1000, "stock": 3},
                     {"variant_id": 73, "variant_name": "Biasa", "selling_price": 0, "stock": 3},
                     {"variant_id": 74, "variant_name": "Polos", "selling_price": null, "stock": 3}])")),
    });
    const QStringList unsellable = {QStringLiteral("Titik Ribuan"), QStringLiteral("Huruf"), QStringLiteral("Kosong"),
                                    QStringLiteral("Minus")};
    signInCashier();
    fillCaches();
    serveCatalogue(list);
    // This reply is the same for whatever code is asked. The codes of the grid do not reach it,
    // because they are found in the loaded list.
    server.on("GET", "products/by-code", okData(priced(8, "Dari Server", "SRV-1", "1.500.000")));
    TerminalScreen *t = openTerminal();
    ASSERT_EQ(t->productModel()->rowCount(), 7);

    // Looked up anew at each use, since the reload from the local store brings more products and
    // may place them in other rows.
    const auto rowOf = [&](const QString &name) { return rowNamed(t, name); };
    // Every way of choosing a product, from the grid the terminal shows now.
    const auto refusesEverywhere = [&](const char *where) {
        for (const QString &name : unsellable)
            expectRefused(t, name, CartProvider::kInvalidPriceLabel, CartProvider::unsellableMessage(name), where);
        // The free product shows its price and no mark, so 0 is told apart from a price that could
        // not be read.
        EXPECT_EQ(tilePrice(t, rowOf(QStringLiteral("Gratis"))), QStringLiteral("Rp 0")) << where;
        EXPECT_EQ(cart.itemCount(), 0) << where;
    };
    refusesEverywhere("online");

    // Variants: the unreadable and the negative one are marked and refused; one at 0, and one
    // without a price of its own, take the product's price.
    QWidget *sheet = openVariants(t, rowOf(QStringLiteral("Kaos")));
    ASSERT_TRUE(sheet);
    // The labels come in the order of the variants, so index 0 is the text "1.500.000" and index 3
    // is null.
    const QList<QLabel *> prices = sheet->findChildren<QLabel *>(QStringLiteral("variantPrice"));
    ASSERT_EQ(prices.size(), 4);
    EXPECT_EQ(prices[0]->text(), CartProvider::kInvalidPriceLabel);
    EXPECT_EQ(prices[1]->text(), CartProvider::kInvalidPriceLabel);
    EXPECT_EQ(prices[2]->text(), QStringLiteral("Rp 7.000"));
    EXPECT_EQ(prices[3]->text(), QStringLiteral("Rp 7.000"));
    // Marked as every page marks a price: the reason beside it.
    for (int i = 0; i < 4; ++i)
        EXPECT_EQ(prices[i]->toolTip(), i < 2 ? Formatters::kInvalidPriceWhy : QString()) << i;
    // The row of a badly priced variant can still be clicked and answers with the reason, unlike
    // that of an empty variant, which is disabled.
    QTest::mouseClick(sheet->findChild<QPushButton *>(QStringLiteral("variantRow_0")), Qt::LeftButton);
    ASSERT_TRUE(waitFor([&] { return snackText(t) == CartProvider::unsellableMessage(QStringLiteral("Kaos (Jutaan)")); }))
        << snackText(t).toStdString();
    EXPECT_EQ(cart.itemCount(), 0);

    // A code the server answers with an unreadable price.
    enterCode(t, QStringLiteral("SRV-1"));
    EXPECT_EQ(snackText(t), CartProvider::unsellableMessage(QStringLiteral("Dari Server")));
    EXPECT_EQ(cart.itemCount(), 0);

    // The copy the load wrote into the local store keeps every verdict.
    goOffline();
    awaitTask(t->loadProducts());
    ASSERT_EQ(t->productModel()->rowCount(), 9) << "the list, the code looked up and the product cached before";
    refusesEverywhere("from the local store");
    // The product was written to the store when the server answered for it. Its price must have
    // been kept as unreadable and not turned into a number on the way.
    enterCode(t, QStringLiteral("SRV-1"));
    EXPECT_EQ(snackText(t), CartProvider::unsellableMessage(QStringLiteral("Dari Server")));

    // What is sellable still sells, at the price read.
    clickTile(t, rowOf(QStringLiteral("Teh Normal")));
    clickTile(t, rowOf(QStringLiteral("Gratis")));
    ASSERT_EQ(cart.itemCount(), 2);
    // 5000 and the free product's 0: the sum does not show the second line, which is why the
    // number of lines is checked as well.
    EXPECT_EQ(cart.totalAmount(), 5000.0);
    // The variant without a price of its own, from the local copy: at the product's price.
    ASSERT_TRUE(variantsClosed());
    ASSERT_TRUE(sheet = openVariants(t, rowOf(QStringLiteral("Kaos"))));
    // Row 3 is the variant whose own price is null, so after a round trip through the local store
    // it must still take the product's 7000.
    QTest::mouseClick(sheet->findChild<QPushButton *>(QStringLiteral("variantRow_3")), Qt::LeftButton);
    ASSERT_TRUE(waitFor([&] { return cart.itemCount() == 3; }));
    EXPECT_EQ(cart.items()[2].name, QStringLiteral("Kaos (Polos)"));
    EXPECT_EQ(cart.items()[2].price, 7000.0);
}

// Ids the terminal could not read as the server meant them: the product stays in the grid
// with its id marked where the price would be, and choosing it by tile, by code or by variant
// says why and adds nothing, online and from the local copy. The sale never names a product
// by what a lenient reading made of its id (7.5 as 7, "abc" as 0, 2^64 as the largest 64-bit
// number).
TEST_F(TerminalTest, ProductsWithUnreadableIdsAreShownMarkedButNeverSold) {
    // Replaces the id of an otherwise sellable product by any JSON value, so that the id is the
    // one reason for a refusal.
    const auto withId = [](Json id, const char *name, const char *code, Json variants = Json::array()) {
        Json p = product(1, name, code, 5000, 9, 1, variants);
        p["product_id"] = id;
        return p;
    };
    Json noId = withId(nullptr, "Tanpa ID", "ID-NONE");
    // A record without the key is a case beside the one where the key is there and null.
    noId.erase("product_id");
    // Nine of the eleven must be marked. The large ones lie at the limits of number types:
    // 18446744073709551616.0 is 2^64 and fits no 64-bit integer, and 9007199254740993 is 2^53 + 1,
    // the first whole number a double cannot hold, which would come out as the neighbouring
    // 9007199254740992.
    const Json list = Json::array({
        withId(1, "Teh Normal", "TEH"),
        withId(7.5, "Pecahan", "ID-FRAC"),
        withId("abc", "Huruf", "ID-ABC"),
        withId("5.000", "Titik Ribuan", "ID-DOT"),
        withId(nullptr, "Kosong", "ID-NULL"),
        noId,
        withId(0, "Nol", "ID-ZERO"),
        withId(-4, "Minus", "ID-NEG"),
        withId(18446744073709551616.0, "Lebar", "ID-WIDE"),
        withId(9007199254740993ll, "Lewat Batas", "ID-BIG"),
        withId(2, "Kaos", "ID-VAR",
               j(R"([{"variant_id": "abc", "variant_name": "Huruf", "selling_price": 6000, "stock": 3},
                     {"variant_id": 7.5, "variant_name": "Pecahan", "selling_price": 6000, "stock": 3},
                     {"variant_id": 21, "variant_name": "Biasa", "selling_price": 6000, "stock": 3}])")),
    });
    const QStringList unsellable = {QStringLiteral("Pecahan"), QStringLiteral("Huruf"),  QStringLiteral("Titik Ribuan"),
                                    QStringLiteral("Kosong"),  QStringLiteral("Tanpa ID"), QStringLiteral("Nol"),
                                    QStringLiteral("Minus"),   QStringLiteral("Lebar"),  QStringLiteral("Lewat Batas")};
    // A copy with pictures on the first two products, ids 1 and 7.5. If 7.5 were cut to 7, the
    // terminal would ask for products/image/7.
    Json pictured = list;
    pictured[0]["product_image"] = "teh.png";
    pictured[1]["product_image"] = "pecahan.png";
    signInCashier();
    fillCaches();
    serveCatalogue(pictured);
    server.on("GET", "products/image/1", FakeReply::text("png", 200, "image/png"));
    TerminalScreen *t = openTerminal();
    ASSERT_EQ(t->productModel()->rowCount(), 11);
    // Pictures are asked by id: none by the lenient reading of one (7 for 7.5, another's).
    t->productGrid()->viewport()->repaint();
    // The request for image 1 shows that the tiles have been painted and pictures asked for.
    // Without that proof, the absence of a request for image 7 would mean nothing.
    ASSERT_TRUE(waitFor([&] { return !server.requestsTo(QStringLiteral("products/image/1")).isEmpty(); }));
    EXPECT_TRUE(server.requestsTo(QStringLiteral("products/image/7")).isEmpty());

    const auto rowOf = [&](const QString &name) { return rowNamed(t, name); };
    // The empty cart is checked after each name, so a failure points to the product that slipped
    // through.
    const auto refuses = [&](const QString &name, const char *where) {
        expectRefused(t, name, CartProvider::kInvalidIdLabel, CartProvider::unidentifiedMessage(name), where);
        EXPECT_EQ(cart.itemCount(), 0) << where << ": " << name.toStdString();
    };
    for (const QString &name : unsellable) refuses(name, "online");

    // Variants whose ids could not be read are marked and refused; the one read sells.
    QWidget *sheet = openVariants(t, rowOf(QStringLiteral("Kaos")));
    ASSERT_TRUE(sheet);
    const QList<QLabel *> prices = sheet->findChildren<QLabel *>(QStringLiteral("variantPrice"));
    ASSERT_EQ(prices.size(), 3);
    EXPECT_EQ(prices[0]->text(), CartProvider::kInvalidIdLabel);
    EXPECT_EQ(prices[1]->text(), CartProvider::kInvalidIdLabel);
    EXPECT_EQ(prices[2]->text(), QStringLiteral("Rp 6.000"));
    for (int i = 0; i < 3; ++i) EXPECT_EQ(prices[i]->toolTip(), i < 2 ? CartProvider::kInvalidIdWhy : QString()) << i;
    // Row 1 is the variant with id 7.5. Its refusal also closes the picker, which the test waits
    // for before opening the next one.
    QTest::mouseClick(sheet->findChild<QPushButton *>(QStringLiteral("variantRow_1")), Qt::LeftButton);
    ASSERT_TRUE(waitFor([&] { return snackText(t) == CartProvider::unidentifiedMessage(QStringLiteral("Kaos (Pecahan)")); }))
        << snackText(t).toStdString();
    EXPECT_EQ(cart.itemCount(), 0);
    ASSERT_TRUE(variantsClosed());
    ASSERT_TRUE(sheet = openVariants(t, rowOf(QStringLiteral("Kaos"))));
    QTest::mouseClick(sheet->findChild<QPushButton *>(QStringLiteral("variantRow_2")), Qt::LeftButton);
    ASSERT_TRUE(waitFor([&] { return cart.itemCount() == 1; }));
    // The ids in the cart are the ones read from the records: product 2 with variant 21, a variant
    // being carried beside its product and not in place of it.
    EXPECT_EQ(cart.items()[0].productId, QStringLiteral("2"));
    EXPECT_EQ(cart.items()[0].variantId, std::optional<qint64>(21));
    clickTile(t, rowOf(QStringLiteral("Teh Normal")));
    ASSERT_EQ(cart.itemCount(), 2);
    EXPECT_EQ(cart.items()[1].productId, QStringLiteral("1"));
    // The refusals from the local store below each expect an empty cart.
    cart.clear();

    // The local copy keeps the verdict of what it holds (an id past 2^53 is a whole number it
    // can key a row by; the others are no key and were not stored).
    goOffline();
    awaitTask(t->loadProducts());
    // Required to be present, so that the loop below cannot pass by skipping everything.
    ASSERT_GE(rowOf(QStringLiteral("Lewat Batas")), 0);
    for (const QString &name : unsellable)
        if (rowOf(name) >= 0) refuses(name, "from the local store");
    EXPECT_EQ(rowOf(QStringLiteral("Pecahan")), -1) << "7.5 keys no row";
}

// ------------------------------------------------------------------ pictures

TEST_F(TerminalTest, PicturesCarryTheTokenOnlyToTheBackOffice) {
    signInCashier();
    fillCaches();
    // A second fake server on a port of its own, which makes it another origin although it runs on
    // the same machine.
    FakeBackOffice elsewhere;
    ASSERT_TRUE(elsewhere.start());
    elsewhere.on("GET", "/elsewhere.png", FakeReply::text("not a picture", 200, "image/png"));
    Json list = Json::array({product(1, "Roti", "R", 5000, 3), product(2, "Susu", "S", 6000, 3)});
    list[0]["product_image"] = "roti.png";
    list[1]["product_image"] = "susu.png";
    serveCatalogue(list);
    server.on("GET", "products/image/1", FakeReply::text("png", 200, "image/png"));
    // The second picture is answered by the back office with a redirect to the other server, so
    // the loader itself has to decide whether the token goes along.
    server.on("GET", "products/image/2", FakeReply::redirect(elsewhere.baseUrl() + QStringLiteral("elsewhere.png")));
    TerminalScreen *t = openTerminal();
    t->productGrid()->viewport()->repaint();
    ASSERT_TRUE(waitFor([&] { return !server.requestsTo(QStringLiteral("products/image/1")).isEmpty(); }));
    // "token-123" is the value that signIn() puts into the secure store.
    EXPECT_EQ(server.requestsTo(QStringLiteral("products/image/1")).first().header("Authorization"), "Bearer token-123");
    EXPECT_FALSE(server.requestsTo(QStringLiteral("products/image/1")).first().hasHeader("Cookie"));
    ASSERT_TRUE(waitFor([&] { return elsewhere.requestCount() == 1; })) << "the redirect is followed";
    EXPECT_FALSE(elsewhere.lastRequest().hasHeader("Authorization")) << "no token for another origin";
    // The body for picture 1 is the text "png", which no image reader accepts. The failure is kept
    // by product id.
    EXPECT_TRUE(waitFor([&] { return t->imageLoader()->hasFailed(1); })) << "an unreadable picture shows the icon";
}

TEST_F(TerminalTest, PicturesWithoutATokenHaveNoHeader) {
    fillCaches();
    signInCashier();
    // Clearing the store after the sign-in leaves the user signed in, so the gate opens, but there
    // is no token left for the picture request. It must then go out without the header and not
    // with an empty one.
    env.secureStore.entries.clear();
    Json list = Json::array({product(1, "Roti", "R", 5000, 3)});
    list[0]["product_image"] = "roti.png";
    serveCatalogue(list);
    server.on("GET", "products/image/1", FakeReply::text("png", 200, "image/png"));
    TerminalScreen *t = openTerminal();
    t->productGrid()->viewport()->repaint();
    ASSERT_TRUE(waitFor([&] { return !server.requestsTo(QStringLiteral("products/image/1")).isEmpty(); }));
    EXPECT_FALSE(server.requestsTo(QStringLiteral("products/image/1")).first().hasHeader("Authorization"));
}

TEST(ProductGrid, CategoryColoursCycle) {
    // Ids 1 and 8 share a colour and 7 has another, as in a cycle of seven. Zero and negative ids
    // must give a valid colour too, where a plain remainder could turn into an index below zero.
    EXPECT_EQ(categoryColor(1), QColor(0xFF2196F3));
    EXPECT_EQ(categoryColor(7), QColor(0xFFE91E63));
    EXPECT_EQ(categoryColor(8), QColor(0xFF2196F3));
    EXPECT_EQ(categoryColor(0), QColor(0xFF4CAF50));
    EXPECT_EQ(categoryColor(-3), QColor(0xFF4CAF50));
    // An origin is scheme, host and port. The path does not count, and a missing port equals the
    // scheme's usual one, so https with and without 443 are the same. Another port or another
    // scheme makes a different origin, to which the token is not sent.
    EXPECT_TRUE(ProductImageLoader::sameOrigin(QUrl("https://a.test/x"), QUrl("https://a.test:443/api/")));
    EXPECT_FALSE(ProductImageLoader::sameOrigin(QUrl("https://a.test:444/x"), QUrl("https://a.test/")));
    EXPECT_FALSE(ProductImageLoader::sameOrigin(QUrl("http://a.test/x"), QUrl("https://a.test/")));
}

// ------------------------------------------------------------------ morning pull card

TEST_F(TerminalTest, MorningPullCardShowsProgressAndOpensWhenCachesAreFull) {
    // The caches are not filled here, so the terminal opens with the sync card. The same open page
    // then goes through an offline try, an empty pull, a failed pull, a pull of null records and a
    // full one.
    signInCashier();
    serveCatalogue();
    TerminalScreen *t = openTerminal();
    ASSERT_EQ(t->gate(), TerminalScreen::Gate::SyncRequired);
    auto *title = t->findChild<QLabel *>(QStringLiteral("syncTitle"));
    auto *button = t->findChild<QPushButton *>(QStringLiteral("syncButton"));
    EXPECT_EQ(title->text(), QStringLiteral("Sinkronisasi Diperlukan"));
    EXPECT_EQ(button->text(), QStringLiteral("Sync Sekarang"));

    goOffline();
    QTest::mouseClick(button, Qt::LeftButton);
    ASSERT_TRUE(waitFor([&] { return snackText(t) == QStringLiteral("Butuh koneksi online untuk sync cache."); }));
    EXPECT_EQ(title->text(), QStringLiteral("Sinkronisasi Diperlukan"));
    EXPECT_EQ(server.requestsTo(QStringLiteral("sync/staff")).size(), 0);

    // A pull that stores nothing: the success title and the counts 0, and the card stays.
    connectivity.kinds = QStringList{QStringLiteral("wifi")};
    server.on("GET", "sync/staff", okData(Json{{"staff", Json::array()}, {"sync_timestamp", "2026-12-14 07:00:00"}}));
    // The 400 ms delay holds the pull in its second step, long enough to read the card half-way:
    // staff done, customers active, products pending.
    server.enqueue("GET", "sync/customers",
                   okData(Json{{"customers", Json::array()}, {"pagination", Json::object()}}).withDelay(400));
    server.on("GET", "sync/products", okData(Json{{"products", Json::array()}, {"sync_timestamp", "x"}}));
    // Created once, before the pulls start. Each wait() below waits for the next emission, so one
    // spy serves the four pulls.
    QSignalSpy finished(t, &TerminalScreen::morningSyncFinished);
    QTest::mouseClick(button, Qt::LeftButton);
    ASSERT_TRUE(waitFor([&] { return !server.requestsTo(QStringLiteral("sync/customers")).isEmpty(); }));
    EXPECT_EQ(title->text(), QStringLiteral("Menyinkronkan Data Kasir..."));
    EXPECT_FALSE(button->isEnabled());
    EXPECT_EQ(button->text(), QStringLiteral("Sedang Menyinkronkan..."));
    EXPECT_EQ(t->findChild<QWidget *>(QStringLiteral("stepChip1"))->property("chipState"), QStringLiteral("done"));
    EXPECT_EQ(t->findChild<QWidget *>(QStringLiteral("stepChip2"))->property("chipState"), QStringLiteral("active"));
    EXPECT_EQ(t->findChild<QWidget *>(QStringLiteral("stepChip3"))->property("chipState"), QStringLiteral("pending"));
    EXPECT_EQ(t->findChild<QLabel *>(QStringLiteral("syncPercent"))->text(), QStringLiteral("35%"));
    ASSERT_TRUE(finished.wait(8000));
    EXPECT_EQ(title->text(), QStringLiteral("Sinkronisasi Berhasil!"));
    EXPECT_EQ(t->findChild<QLabel *>(QStringLiteral("syncText"))->text(),
              QStringLiteral("0 produk, 0 santri & RFID, 0 staf kasir berhasil disimpan."));
    EXPECT_EQ(button->text(), QStringLiteral("Sync Sekarang"));
    // A pull can succeed and still leave the caches empty. The gate goes by what is stored and not
    // by the outcome of the pull.
    EXPECT_EQ(t->gate(), TerminalScreen::Gate::SyncRequired);

    // A failed pull: the trouble title, its error and "Coba Lagi".
    server.clearScript();
    server.on("GET", "sync/staff", FakeReply::json(j(R"({"success": false, "message": "Server sibuk"})"), 503));
    server.on("GET", "sync/customers", FakeReply::json(j(R"({"success": false, "message": "Server sibuk"})"), 503));
    server.on("GET", "sync/products", FakeReply::json(j(R"({"success": false, "message": "Server sibuk"})"), 503));
    // The catalogue route went with the cleared script and is put back, because the page loads its
    // products again around a pull.
    serveCatalogue();
    QTest::mouseClick(button, Qt::LeftButton);
    ASSERT_TRUE(finished.wait(8000));
    EXPECT_EQ(title->text(), QStringLiteral("Sinkronisasi Terkendala"));
    EXPECT_TRUE(t->findChild<QLabel *>(QStringLiteral("syncText"))->text().startsWith(QStringLiteral("Gagal sinkronisasi: ")));
    EXPECT_EQ(button->text(), QStringLiteral("Coba Lagi"));

    // Records that are all null store nothing: no success, no counts, the day not stamped.
    awaitTask(SyncService::instance().deleteMeta(QStringLiteral("last_online_shift_date")));
    // The stamp of the day was removed just before, since an earlier pull in this test may have
    // set it. The check of hasOnlineShiftToday() below thus speaks of this pull alone.
    server.clearScript();
    server.on("GET", "sync/staff", okData(j(R"({"staff": [null]})")));
    server.on("GET", "sync/customers", okData(j(R"({"customers": [null], "pagination": {"santri_total": 1}})")));
    server.on("GET", "sync/products", okData(j(R"({"products": [null, null]})")));
    serveCatalogue();
    QTest::mouseClick(button, Qt::LeftButton);
    ASSERT_TRUE(finished.wait(8000));
    EXPECT_EQ(title->text(), QStringLiteral("Sinkronisasi Terkendala"));
    // One part for each failed step, joined by "; ", with the number of records the server sent:
    // 1, 1 and 2. A failing step does not stop the ones after it, or the later parts would be
    // absent.
    EXPECT_EQ(t->findChild<QLabel *>(QStringLiteral("syncText"))->text(),
              QStringLiteral("Gagal sinkronisasi: Staf kasir: Tidak ada data staf yang dapat disimpan dari 1 data server.; "
                             "Data santri: Tidak ada data santri yang dapat disimpan dari 1 data server.; "
                             "Katalog produk: Tidak ada data produk yang dapat disimpan dari 2 data server."));
    EXPECT_FALSE(SyncService::instance().hasOnlineShiftToday());

    // A full pull: after the reload and the re-check the terminal opens.
    server.clearScript();
    serveCatalogue();
    server.on("GET", "sync/staff", okData(Json{{"staff", j(R"([{"bump_user_id": 5, "username": "kasir1"}])")},
                                              {"sync_timestamp", "2026-12-14 07:00:00"}}));
    server.on("GET", "sync/customers",
              okData(Json{{"customers", j(R"([{"id": 1, "name": "Ahmad", "owner_type": "santri"}])")},
                          {"pagination", Json{{"santri_total", 1}, {"asatidz_total", 0}}}}));
    server.on("GET", "sync/products", okData(Json{{"products", catalogue()}, {"sync_timestamp", "x"}}));
    QTest::mouseClick(button, Qt::LeftButton);
    ASSERT_TRUE(finished.wait(8000));
    // Read straight after the signal, so morningSyncFinished must come after the gate has been
    // worked out again. The pause before that check is the 30 ms set in SetUp().
    EXPECT_EQ(t->gate(), TerminalScreen::Gate::Terminal);
    EXPECT_TRUE(t->findChild<QWidget *>(QStringLiteral("terminalView"))->isVisible());
}

// ------------------------------------------------------------------ scanner

TEST_F(TerminalTest, ScannerWithoutCameraShowsItsErrorPanelAndReturnsNothing) {
    // No camera factory is set here, and TearDown() removes one set by another test, so the
    // scanner page finds no camera.
    signInCashier();
    fillCaches();
    serveCatalogue();
    TerminalScreen *t = openTerminal();
    QTest::mouseClick(t->findChild<QToolButton *>(QStringLiteral("scanButton")), Qt::LeftButton);
    ASSERT_TRUE(waitFor([&] { return nav->currentName() == BarcodeScannerScreen::kRouteName; }));
    auto *scanner = nav->findChild<BarcodeScannerScreen *>();
    EXPECT_TRUE(scanner->showsErrorPanel());
    EXPECT_EQ(scanner->findChild<QLabel *>(QStringLiteral("scannerErrorText"))->text(),
              QStringLiteral("Tidak dapat mengakses kamera.\nPastikan izin kamera diaktifkan."));
    QTest::mouseClick(scanner->findChild<QPushButton *>(QStringLiteral("scannerBackButton")), Qt::LeftButton);
    ASSERT_TRUE(waitFor([&] { return nav->currentName() == QLatin1String("/"); }));
    // Lets the terminal deal with the result of the closed page before the test claims that
    // nothing came of it.
    QTest::qWait(30);
    EXPECT_EQ(cart.itemCount(), 0);
    EXPECT_EQ(server.requestsTo(QStringLiteral("products/by-code")).size(), 0);
}

TEST_F(TerminalTest, ScannerReturnsOnlyTheFirstUsableCode) {
    signInCashier();
    fillCaches();
    serveCatalogue();
    // Must be in place before the scan button is pressed, because the scanner page gets its camera
    // when it opens.
    setCameraScannerFactory([] { return std::make_unique<FakeCamera>(); });
    TerminalScreen *t = openTerminal();
    QTest::mouseClick(t->findChild<QToolButton *>(QStringLiteral("scanButton")), Qt::LeftButton);
    ASSERT_TRUE(waitFor([&] { return FakeCamera::last != nullptr; }));
    auto *scanner = nav->findChild<BarcodeScannerScreen *>();
    EXPECT_FALSE(scanner->showsErrorPanel());
    QTest::mouseClick(scanner->findChild<QPushButton *>(QStringLiteral("torchButton")), Qt::LeftButton);
    EXPECT_TRUE(scanner->isTorchOn());
    EXPECT_EQ(FakeCamera::last->torchToggles, 1);

    // The first code of a capture decides: it has no text, so the usable second code is not taken
    // either.
    FakeCamera::last->detect({std::nullopt, QStringLiteral("8990001")}); // first code without text: ignored
    FakeCamera::last->detect({QString()});
    EXPECT_FALSE(scanner->hasScanned());
    // The first usable code ends the scan. The detection that follows at once, before the page has
    // closed, has to be dropped, or two products would land in the cart.
    FakeCamera::last->detect({QStringLiteral("ABC")});
    FakeCamera::last->detect({QStringLiteral("8990001")});
    ASSERT_TRUE(waitFor([&] { return cart.itemCount() == 1; }));
    // A second product would come in a little later, so the count is checked again after a pause.
    QTest::qWait(50);
    EXPECT_EQ(cart.itemCount(), 1);
    EXPECT_EQ(cart.items().first().name, QStringLiteral("Roti Cokelat"));
    EXPECT_EQ(search(t)->text(), QString()) << "the field is not filled with the code";
}

// ------------------------------------------------------------------ cart panel

TEST_F(TerminalTest, CartPanelEditsHoldsAndResumes) {
    signInCashier();
    fillCaches();
    serveCatalogue();
    // One variable drives both clocks: the cart's, used when a cart is held, and the panel's, used
    // to show the age. Both closures hold a reference, so moving `now` moves the two together.
    QDateTime now(QDate(2026, 12, 14), QTime(10, 0));
    cart.setClock([&now] { return now; });
    CartPanel::setClockForTesting([&now] { return now; });
    TerminalScreen *t = openTerminal();
    auto *panel = t->findChild<CartPanel *>();
    auto *pay = panel->findChild<QPushButton *>(QStringLiteral("payButton"));
    auto *badge = panel->findChild<QLabel *>(QStringLiteral("heldBadge"));
    EXPECT_TRUE(panel->findChild<QLabel *>(QStringLiteral("emptyCartLabel"))->isVisible());
    EXPECT_FALSE(pay->isEnabled());
    EXPECT_FALSE(badge->isVisible());

    clickTile(t, 0);
    clickTile(t, 0);
    // A line is named after its cart key, which for a product without variants is the product's
    // id.
    QWidget *line = panel->findChild<QWidget *>(QStringLiteral("cartLine_1"));
    ASSERT_NE(line, nullptr);
    EXPECT_EQ(line->findChild<QLabel *>(QStringLiteral("quantityLabel"))->text(), QStringLiteral("2"));
    EXPECT_EQ(panel->findChild<QLabel *>(QStringLiteral("cartTotal"))->text(), QStringLiteral("Rp 10.000"));
    QTest::mouseClick(line->findChild<QPushButton *>(QStringLiteral("plusButton")), Qt::LeftButton);
    // The line is looked up again after each change, since the panel may have rebuilt its lines
    // and the old pointer would then dangle.
    line = panel->findChild<QWidget *>(QStringLiteral("cartLine_1"));
    QTest::mouseClick(line->findChild<QPushButton *>(QStringLiteral("plusButton")), Qt::LeftButton);
    // The first plus took the quantity from 2 to 3, the whole stock of this product, so the second
    // has nothing left to add.
    EXPECT_EQ(cart.items().first().quantity, 3) << "plus stops at the stock";
    line = panel->findChild<QWidget *>(QStringLiteral("cartLine_1"));
    QTest::mouseClick(line->findChild<QToolButton *>(QStringLiteral("deleteButton")), Qt::LeftButton);
    EXPECT_EQ(cart.itemCount(), 0);

    // Hold five carts; the sixth is refused.
    auto openSheet = [&]() -> QWidget * {
        QTest::mouseClick(panel->findChild<QToolButton *>(QStringLiteral("holdResumeButton")), Qt::LeftButton);
        QWidget *sheet = nullptr;
        // Gives nullptr when no sheet appears in time. The sheet is found by name, so the one
        // before must be gone, which the test waits for after each close.
        waitFor([&] { return (sheet = window->findChild<QWidget *>(QStringLiteral("holdResumeSheet"))) != nullptr; });
        return sheet;
    };
    QWidget *sheet = openSheet();
    ASSERT_NE(sheet, nullptr);
    EXPECT_TRUE(sheet->findChild<QLabel *>(QStringLiteral("noHeldLabel")));
    EXPECT_EQ(sheet->findChild<QWidget *>(QStringLiteral("holdCurrentEntry")), nullptr);
    ui::BottomSheet::of(sheet)->closeWith(nullptr);
    ASSERT_TRUE(waitFor([&] { return !window->findChild<QWidget *>(QStringLiteral("holdResumeSheet")); }));

    // Each turn puts one Air Mineral into the empty cart and holds it. Holding empties the cart
    // and closes the sheet, so five turns give five held carts of one item each.
    for (int i = 0; i < 5; ++i) {
        clickTile(t, 1);
        sheet = openSheet();
        ASSERT_NE(sheet, nullptr);
        QTest::mouseClick(sheet->findChild<QPushButton *>(QStringLiteral("holdCurrentEntry")), Qt::LeftButton);
        ASSERT_TRUE(waitFor([&] { return !window->findChild<QWidget *>(QStringLiteral("holdResumeSheet")); }));
        EXPECT_EQ(snackText(t), QStringLiteral("Keranjang ditahan"));
    }
    EXPECT_TRUE(badge->isVisible());
    EXPECT_EQ(badge->text(), QStringLiteral("5"));
    clickTile(t, 0);
    // The carts were held at 10:00 on the same clock, so the subtitle must say 90 minutes and not
    // switch to hours.
    now = now.addSecs(90 * 60);
    sheet = openSheet();
    EXPECT_EQ(sheet->findChild<QWidget *>(QStringLiteral("heldEntry_0"))->findChild<QLabel *>(QStringLiteral("heldSubtitle"))->text(),
              QStringLiteral("1 item • Rp 3.000 • 90 menit lalu"));
    QTest::mouseClick(sheet->findChild<QPushButton *>(QStringLiteral("holdCurrentEntry")), Qt::LeftButton);
    EXPECT_EQ(snackText(t), QStringLiteral("Maksimal 5 keranjang ditahan"));
    // The refused cart stays the current one, with its single product.
    EXPECT_EQ(cart.itemCount(), 1);
    // Resuming puts the current cart among the held ones, so with five held and a cart in use
    // there is no place for the swap. Nothing may move then.
    QTest::mouseClick(sheet->findChild<QToolButton *>(QStringLiteral("resumeButton_2")), Qt::LeftButton);
    EXPECT_EQ(snackText(t), QStringLiteral("Maksimal 5 keranjang ditahan")) << "resume with a full list changes nothing";
    EXPECT_EQ(cart.items().first().productId, QStringLiteral("1"));

    // Discard renumbers the open sheet; then resume swaps the carts.
    QTest::mouseClick(sheet->findChild<QToolButton *>(QStringLiteral("discardButton_0")), Qt::LeftButton);
    EXPECT_EQ(snackText(t), QStringLiteral("Keranjang dibuang"));
    // Both conditions are needed: while the sheet is being rebuilt all entries may be gone for a
    // moment, which would satisfy the first one too early.
    ASSERT_TRUE(waitFor([&] { return sheet->findChild<QWidget *>(QStringLiteral("heldEntry_4")) == nullptr &&
                                     sheet->findChild<QWidget *>(QStringLiteral("heldEntry_3")) != nullptr; }));
    // Entry numbers are positions and move up after a discard, while the label belongs to the
    // cart. The former second cart is now entry 0 and is still "Pelanggan 2".
    EXPECT_EQ(sheet->findChild<QWidget *>(QStringLiteral("heldEntry_0"))->findChild<QLabel *>(QStringLiteral("heldLabel"))->text(),
              QStringLiteral("Pelanggan 2"));
    QTest::mouseClick(sheet->findChild<QToolButton *>(QStringLiteral("resumeButton_0")), Qt::LeftButton);
    EXPECT_EQ(snackText(t), QStringLiteral("Melanjutkan: Pelanggan 2"));
    EXPECT_EQ(cart.items().first().productId, QStringLiteral("2"));
    // Four were held, one was taken out and the current cart went in, which makes four again. The
    // cart put aside stands at the end and holds product 1.
    ASSERT_EQ(cart.heldCarts().size(), 4);
    EXPECT_EQ(cart.heldCarts().last().label, QStringLiteral("Pelanggan 5"));
    EXPECT_EQ(cart.heldCarts().last().items.first().productId, QStringLiteral("1"));

    // Empty-cart confirmation: "Kosongkan" empties the current cart only.
    QTest::mouseClick(panel->findChild<QToolButton *>(QStringLiteral("clearCartButton")), Qt::LeftButton);
    // The click opens the dialog without blocking the test, so it is waited for by name and then
    // answered.
    QDialog *confirm = waitForDialog(QStringLiteral("clearCartDialog"));
    ASSERT_NE(confirm, nullptr);
    QTest::mouseClick(confirm->findChild<QPushButton *>(QStringLiteral("dialogOk")), Qt::LeftButton);
    ASSERT_TRUE(waitFor([&] { return cart.itemCount() == 0; }));
    EXPECT_EQ(cart.heldCarts().size(), 4);
}

TEST(CartPanelAge, WholeMinutes) {
    // Minutes are cut and not rounded: 59 seconds are still "baru saja" and 119 seconds are 1
    // minute. Past an hour the count goes on in minutes.
    const QDateTime at(QDate(2026, 1, 1), QTime(8, 0));
    EXPECT_EQ(CartPanel::heldAge(at, at.addSecs(59)), QStringLiteral("baru saja"));
    EXPECT_EQ(CartPanel::heldAge(at, at.addSecs(119)), QStringLiteral("1 menit lalu"));
    EXPECT_EQ(CartPanel::heldAge(at, at.addSecs(90 * 60)), QStringLiteral("90 menit lalu"));
}

// ------------------------------------------------------------------ the whole road

// The lines' quantity controls stand one under the other, whatever the width of each total.
TEST_F(TerminalTest, CartLinesKeepTheirControlsInOneColumn) {
    signInCashier();
    fillCaches();
    serveCatalogue();
    // Wide enough for the panel to lay each line out in one row, which the wait below confirms
    // before anything is measured.
    TerminalScreen *t = openTerminal(1300);
    auto *panel = t->findChild<CartPanel *>();
    clickTile(t, 0);
    clickTile(t, 0); // "Rp 10.000"
    clickTile(t, 1); // "Rp 3.000"
    // Finds the widget anew at each call, because lines may be rebuilt while the layout settles.
    // It gives nullptr for a line or part that is not there yet.
    const auto part = [panel](const char *line, const char *name) {
        QWidget *row = panel->findChild<QWidget *>(QString::fromLatin1(line));
        return row ? row->findChild<QWidget *>(QString::fromLatin1(name)) : nullptr;
    };
    // Measured from the panel, since an x within each line's own widget could not be compared
    // between lines.
    const auto xOf = [panel](QWidget *w) { return w->mapTo(panel, QPoint()).x(); };
    // Both lines in one row: the controls beside the name, above the unit price.
    ASSERT_TRUE(waitFor([&] {
        // The minus button standing higher than the unit price is the sign of the one-row layout.
        // Until both lines show it, positions would be read from a layout not yet finished.
        for (const char *line : {"cartLine_1", "cartLine_2"}) {
            QWidget *minus = part(line, "minusButton");
            QWidget *price = part(line, "linePrice");
            if (!minus || !price || minus->mapTo(panel, QPoint()).y() >= price->mapTo(panel, QPoint()).y()) return false;
        }
        return true;
    }));
    // Guards the premise of the test: with totals of equal length the controls would line up even
    // if the width of the total pushed them aside.
    ASSERT_NE(qobject_cast<QLabel *>(part("cartLine_1", "lineTotal"))->text().size(),
              qobject_cast<QLabel *>(part("cartLine_2", "lineTotal"))->text().size());
    EXPECT_EQ(xOf(part("cartLine_1", "minusButton")), xOf(part("cartLine_2", "minusButton")));
    EXPECT_EQ(xOf(part("cartLine_1", "plusButton")), xOf(part("cartLine_2", "plusButton")));
}

TEST_F(TerminalTest, TypeCodeAddPayCashSeeTheDialog) {
    signInCashier();
    fillCaches();
    serveCatalogue();
    // The reply carries nothing but a sale code, which the success dialog has to show unchanged.
    server.on("POST", "transactions", FakeReply::json(j(R"({"success": true, "data": {"sale_code": "TRX-9001"}})")));
    TerminalScreen *t = openTerminal();
    enterCode(t, QStringLiteral("8990001"));
    clickTile(t, 0);
    ASSERT_EQ(cart.itemCount(), 2);
    QTest::mouseClick(t->findChild<QPushButton *>(QStringLiteral("payButton")), Qt::LeftButton);
    ASSERT_TRUE(waitFor([&] { return nav->currentName() == CheckoutScreen::kRouteName; }));
    auto *checkout = nav->findChild<CheckoutScreen *>();
    // This button fills in the exact total as the cash given, so the sale can be processed without
    // typing an amount.
    QTest::mouseClick(checkout->findChild<QPushButton *>(QStringLiteral("quickCash_Uang Pas")), Qt::LeftButton);
    QTest::mouseClick(checkout->findChild<QPushButton *>(QStringLiteral("processButton")), Qt::LeftButton);
    QDialog *dialog = waitForDialog(QStringLiteral("successDialog"));
    ASSERT_NE(dialog, nullptr) << snackText(checkout).toStdString();
    EXPECT_EQ(dialog->findChild<QLabel *>(QStringLiteral("saleCodeLabel"))->text(), QStringLiteral("TRX-9001"));
    const RecordedRequest r = server.requestsTo(QStringLiteral("transactions")).first();
    // 3000 for the code typed and 5000 for the tile clicked. The amount is sent with its decimal,
    // and the items are numbered in the order of adding, so item 0 is product 2.
    EXPECT_EQ(r.formValue(QStringLiteral("total_amount")), QStringLiteral("8000.0"));
    EXPECT_EQ(r.formValue(QStringLiteral("items[0][product_id]")), QStringLiteral("2"));
    QTest::mouseClick(dialog->findChild<QPushButton *>(QStringLiteral("closeButton")), Qt::LeftButton);
    ASSERT_TRUE(waitFor([&] { return nav->currentName() == QLatin1String("/"); }));
    // The terminal stayed alive beneath the checkout, so the old pointer is still good and its
    // panel must have followed the cart that the sale emptied.
    EXPECT_TRUE(t->findChild<QLabel *>(QStringLiteral("emptyCartLabel"))->isVisible());
}

TEST_F(TerminalTest, NarrowWindowShowsThePayBar) {
    signInCashier();
    fillCaches();
    serveCatalogue();
    TerminalScreen *t = openTerminal(640);
    auto *bar = t->findChild<QWidget *>(QStringLiteral("payBar"));
    // At 640 wide the cart panel is hidden and a bar with count and total takes its place, leading
    // to the same checkout.
    EXPECT_FALSE(t->findChild<CartPanel *>()->isVisible());
    EXPECT_FALSE(bar->isVisible()) << "nothing while the cart is empty";
    clickTile(t, 1);
    EXPECT_TRUE(bar->isVisible());
    EXPECT_EQ(bar->findChild<QLabel *>(QStringLiteral("payBarCount"))->text(), QStringLiteral("1 item"));
    EXPECT_EQ(bar->findChild<QLabel *>(QStringLiteral("payBarTotal"))->text(), QStringLiteral("Rp 3.000"));
    QTest::mouseClick(bar->findChild<QPushButton *>(QStringLiteral("payBarButton")), Qt::LeftButton);
    ASSERT_TRUE(waitFor([&] { return nav->currentName() == CheckoutScreen::kRouteName; }));
}

TEST_F(TerminalTest, AnUnreachableServerSellsFromTheLocalCopy) {
    // The network is up, the server is not: the terminal lists the local products, finds a
    // typed code there, says that it works offline, and the sale goes to the outbox.
    struct Case {
        const char *name;
        bool refused; // else: the server does not answer in time
    };
    // Two ways of not reaching the server, one failing at once and one only after a wait, must
    // lead to the same behaviour.
    for (const Case c : {Case{"connection refused", true}, Case{"time-out", false}}) {
        SCOPED_TRACE(c.name);
        // Signing in asks the server for the shift, so it has to happen while the server still
        // answers. For the second turn the last lines of the loop have pointed the client back to
        // it.
        signInCashier();
        fillCaches(catalogue());
        cart.clear();
        server.clearScript();
        installSessionRoutes();
        if (c.refused) {
            makeServerUnreachable();
        } else {
            // The client gives up after 300 ms while the replies take 2000, so each request runs
            // into the time-out. Setting both values to nullopt at the end of the turn lifts the
            // override.
            ApiService::setTimeoutsForTesting(300, std::nullopt);
            const FakeReply late = FakeReply::json(j(R"({"success": true, "data": []})")).withDelay(2000);
            server.on("GET", "products/simple", late);
            server.on("GET", "products/by-code", late);
            server.on("POST", "transactions", late);
        }

        // The outbox outlives a turn, so the sale of the first one may still be in it during the
        // second. What counts is the difference of one.
        const size_t queuedBefore = SyncService::instance().outboxCache().size();
        TerminalScreen *t = openTerminal();
        EXPECT_EQ(shownNames(t), QStringList({"Roti Cokelat", "Air Mineral", "Pulpen Hitam", "Kaos Santri", "Peci"}));
        EXPECT_TRUE(t->usesLocalCopy());
        EXPECT_TRUE(t->findChild<QLabel *>(QStringLiteral("offlineBadge"))->isVisible());
        EXPECT_EQ(snackText(t), TerminalScreen::kLocalCopyNotice);

        enterCode(t, QStringLiteral("8990001"));
        ASSERT_EQ(cart.itemCount(), 1) << snackText(t).toStdString();
        EXPECT_EQ(cart.items().first().name, QStringLiteral("Air Mineral"));

        QTest::mouseClick(t->findChild<QPushButton *>(QStringLiteral("payButton")), Qt::LeftButton);
        ASSERT_TRUE(waitFor([&] { return nav->currentName() == CheckoutScreen::kRouteName; }));
        auto *checkout = nav->findChild<CheckoutScreen *>();
        QTest::mouseClick(checkout->findChild<QPushButton *>(QStringLiteral("quickCash_Uang Pas")), Qt::LeftButton);
        QTest::mouseClick(checkout->findChild<QPushButton *>(QStringLiteral("processButton")), Qt::LeftButton);
        QDialog *offline = waitForDialog(QStringLiteral("offlineDialog"));
        ASSERT_NE(offline, nullptr) << snackText(checkout).toStdString();
        EXPECT_EQ(SyncService::instance().outboxCache().size(), queuedBefore + 1);
        EXPECT_EQ(cart.itemCount(), 0);
        QTest::mouseClick(offline->findChild<QPushButton *>(QStringLiteral("closeButton")), Qt::LeftButton);
        ASSERT_TRUE(waitFor([&] { return nav->currentName() == QLatin1String("/"); }));

        ApiService::setTimeoutsForTesting(std::nullopt, std::nullopt);
        ApiConstants::setBaseUrlForTesting(server.baseUrl());
    }
}

// The shift card's amber icon square and the offline badge keep their pale grounds in the light
// theme; on the dark one they are tints of the dark ground, not pale blocks.
TEST_F(TerminalTest, TheShiftCardAndTheOfflineBadgeAreTintsOfTheDarkGround) {
    const test_support::AppLookGuard look;
    serveCatalogue();
    // Takes the colour of one pixel, half-way across and 2 pixels below the top edge, where the
    // widget's ground shows and not its icon or text. The picture is taken of the whole page, so a
    // see-through tint comes out as it looks on the page behind it.
    const auto groundOf = [](TerminalScreen *t, const char *name) {
        QWidget *w = t->findChild<QWidget *>(QString::fromLatin1(name));
        const QPoint at = w->mapTo(t, QPoint(w->width() / 2, 2));
        return t->grab(QRect(at, QSize(1, 1))).toImage().pixelColor(0, 0);
    };
    for (const ThemeData &theme : {AppTheme::lightTheme(), AppTheme::darkTheme()}) {
        SCOPED_TRACE(theme.dark ? "dark" : "light");
        AppTheme::apply(theme, qApp);
        // The turn before left the client pointed at a closed port, and the sign-in below needs
        // the server.
        ApiConstants::setBaseUrlForTesting(server.baseUrl());
        auth = std::make_unique<AuthProvider>();
        signInCashier(false);
        fillCaches();
        TerminalScreen *t = openTerminal();
        ASSERT_EQ(t->gate(), TerminalScreen::Gate::ShiftClosed);
        const QColor icon = groundOf(t, "shiftIcon");
        // The same provider signs in again, now with a shift, and the server then goes away. The
        // second terminal thus passes the gate and shows the badge that the first could not.
        signInCashier();
        fillCaches(catalogue());
        makeServerUnreachable();
        // Replaces the window, so the earlier page is gone. That is why the colour of the icon was
        // taken before.
        t = openTerminal();
        ASSERT_TRUE(t->findChild<QLabel *>(QStringLiteral("offlineBadge"))->isVisible());
        const QColor badge = groundOf(t, "offlineBadge");
        if (!theme.dark) {
            EXPECT_EQ(icon, QColor(0xFFFFF8E1)) << icon.name().toStdString();
            EXPECT_EQ(badge, QColor(0xFFFFF3E0)) << badge.name().toStdString();
            continue;
        }
        for (const QColor &ground : {icon, badge}) {
            // Lightness runs from 0 to 255, so below 70 is clearly dark. More red than blue keeps
            // the warm tone: a plain grey has both equal and would fail the second check.
            EXPECT_LT(ground.lightness(), 70) << ground.name().toStdString();
            EXPECT_GT(ground.red(), ground.blue()) << "an amber tint, not grey: " << ground.name().toStdString();
        }
    }
}

// With an empty cart the pay button is the theme's disabled button, in either theme and after a
// switch of theme while the terminal is open: never a light slab on the dark page.
TEST_F(TerminalTest, AnEmptyCartsPayButtonTakesTheThemesDisabledColours) {
    const test_support::AppLookGuard look;
    // Set before the page is built, so the turns of the loop below are real changes of theme on an
    // open page.
    AppTheme::apply(AppTheme::lightTheme(), qApp);
    signInCashier();
    fillCaches();
    serveCatalogue();
    TerminalScreen *t = openTerminal();
    auto *pay = t->findChild<QPushButton *>(QStringLiteral("payButton"));
    ASSERT_NE(pay, nullptr);
    // Checks the button as it is drawn and not its palette, so a style rule that overrides the
    // theme would be noticed.
    const auto looks = [pay](const QColor &fill, const QColor &ink) {
        const QImage image = pay->grab().toImage();
        // 6 pixels from the left edge at half height lies inside the button but beside its centred
        // label, so this is the pure fill and can be compared exactly.
        const QColor at = image.pixelColor(6, image.height() / 2);
        EXPECT_EQ(at.rgb(), fill.rgb()) << at.name().toStdString() << " where " << fill.name().toStdString() << " was due";
        bool inked = false;
        for (int y = 0; y < image.height() && !inked; ++y)
            for (int x = 0; x < image.width() && !inked; ++x) {
                const QColor c = image.pixelColor(x, y);
                // Smoothed letters seldom hit the ink colour exactly, so a pixel counts when its
                // three channels together differ by less than 24. Differences of 5, 5 and 10 make
                // 20 and pass; one such pixel is enough.
                inked = std::abs(c.red() - ink.red()) + std::abs(c.green() - ink.green()) + std::abs(c.blue() - ink.blue()) < 24;
            }
        EXPECT_TRUE(inked) << "no label in " << ink.name().toStdString();
    };
    // Light to dark and back again, so that colours kept from the first painting would show in
    // either direction.
    for (const ThemeData &theme : {AppTheme::lightTheme(), AppTheme::darkTheme(), AppTheme::lightTheme()}) {
        SCOPED_TRACE(theme.dark ? "dark" : "light");
        AppTheme::apply(theme, qApp);
        // Lets the button take up the new theme before it is grabbed.
        QApplication::processEvents();
        ASSERT_FALSE(pay->isEnabled());
        looks(theme.disabledFill, theme.disabledText);
    }
    clickTile(t, 0);
    ASSERT_TRUE(pay->isEnabled());
    looks(QColor(AppTheme::accent), Qt::white);
}

TEST_F(TerminalTest, ACodeLookupThatCannotReachTheServerAsksTheLocalCopy) {
    signInCashier();
    Json local = catalogue();
    // Present in the local store and absent from the server's list. The load adds to the store
    // without removing what it does not list, so this product is still there when the lookup needs
    // it.
    local.push_back(product(6, "Sabun Mandi", "SBN-6", 4000, 12, 1));
    fillCaches(local);
    serveCatalogue(); // the server's list has no soap
    TerminalScreen *t = openTerminal();
    // The server answered the load, so up to here the page does not count as working from the
    // local copy. One failed lookup is enough to change that, badge included.
    EXPECT_FALSE(t->usesLocalCopy());
    EXPECT_FALSE(t->findChild<QLabel *>(QStringLiteral("offlineBadge"))->isVisible());

    makeServerUnreachable();
    enterCode(t, QStringLiteral("sbn-6"));
    ASSERT_EQ(cart.itemCount(), 1) << snackText(t).toStdString();
    EXPECT_EQ(cart.items().first().name, QStringLiteral("Sabun Mandi"));
    EXPECT_TRUE(t->usesLocalCopy());
    EXPECT_TRUE(t->findChild<QLabel *>(QStringLiteral("offlineBadge"))->isVisible());
    ApiConstants::setBaseUrlForTesting(server.baseUrl());
}

TEST_F(TerminalTest, AfterAnUnreachableServerCodesGoToTheLocalCopyForThirtySeconds) {
    // The closure shares ownership of the value, so it stays valid until TearDown() removes the
    // clock, after the test body has ended. The starting value does not matter, as only
    // differences count.
    auto now = std::make_shared<qint64>(1000000); // the hold's clock, moved by the test
    TerminalScreen::setHoldClockForTesting([now] { return *now; });
    signInCashier();
    Json local = catalogue();
    local.push_back(product(6, "Sabun Mandi", "SBN-6", 4000, 12, 1));
    local.push_back(product(7, "Sikat Gigi", "SKT-7", 3000, 12, 1));
    fillCaches(local);
    serveCatalogue(); // neither is in the grid: every code below is looked up
    server.on("GET", "products/by-code", [](const RecordedRequest &r) {
        // The bytes are kept in a local because product() takes a bare pointer, which must stay
        // valid while the record is built. The reply repeats the code that was asked for.
        const QByteArray code = r.queryValue(QStringLiteral("code")).value_or(QString()).toUtf8();
        return okData(product(6, "Sabun Mandi", code.constData(), 4000, 12, 1));
    });
    TerminalScreen *t = openTerminal();
    const auto byCode = [&] { return server.requestsTo(QStringLiteral("products/by-code")).size(); };

    // The server cannot be reached once...
    makeServerUnreachable();
    // The clock stands still here, so the hold begins at the starting value. The failed request
    // went to the closed port and does not appear in the server's count.
    enterCode(t, QStringLiteral("SBN-6"));
    ASSERT_EQ(cart.itemCount(), 1) << snackText(t).toStdString();
    ApiConstants::setBaseUrlForTesting(server.baseUrl()); // ...and is back at once

    // For the next 30 seconds codes are looked up in the local copy without asking it.
    *now += TerminalScreen::kUnreachableHoldMs - 1;
    // The clock now stands one millisecond before the end of the hold, and the server has been
    // back for all that time. The product must still come from the local copy, with no request.
    enterCode(t, QStringLiteral("SKT-7"));
    ASSERT_EQ(cart.items().size(), 2) << snackText(t).toStdString();
    EXPECT_EQ(cart.items().last().name, QStringLiteral("Sikat Gigi"));
    EXPECT_EQ(byCode(), 0);

    // Then the server is asked again.
    *now += 1;
    // Exactly kUnreachableHoldMs have passed since the failure, so the hold covers the time before
    // its end and not the end itself.
    enterCode(t, QStringLiteral("SBN-6"));
    ASSERT_EQ(byCode(), 1);
    EXPECT_EQ(server.requestsTo(QStringLiteral("products/by-code")).first().queryValue(QStringLiteral("code")),
              QStringLiteral("SBN-6"));
    // The first piece came from the local copy and the second from the server. Both name product
    // 6, so they join in one line.
    EXPECT_EQ(cart.items().first().quantity, 2) << snackText(t).toStdString();
}

TEST_F(TerminalTest, ALoadThatCannotReachTheServerStartsTheHoldAndOneThatReachesItEndsIt) {
    auto now = std::make_shared<qint64>(1000000); // the hold's clock, moved by the test
    TerminalScreen::setHoldClockForTesting([now] { return *now; });
    signInCashier();
    fillCaches(catalogue());
    serveCatalogue();
    server.on("GET", "products/by-code", okData(product(9, "Buku Tulis", "BKU-9", 6000, 20, 3)));
    const auto byCode = [&] { return server.requestsTo(QStringLiteral("products/by-code")).size(); };

    // The terminal opens while the server cannot be reached: the grid comes from the local copy.
    makeServerUnreachable();
    // No code has been typed yet, so it is the failed product load that starts the hold here.
    TerminalScreen *t = openTerminal();
    ASSERT_TRUE(t->usesLocalCopy());
    ApiConstants::setBaseUrlForTesting(server.baseUrl());

    // A code that is nowhere in the local copy is not asked of the server inside the hold.
    *now += TerminalScreen::kUnreachableHoldMs - 1;
    enterCode(t, QStringLiteral("BKU-9"));
    EXPECT_EQ(byCode(), 0);
    EXPECT_EQ(cart.itemCount(), 0);
    // Inside the hold an unknown code gets the same message as one that does not exist, although
    // the server, had it been asked, would have known it.
    EXPECT_EQ(snackText(t), QStringLiteral("Produk dengan kode \"BKU-9\" tidak ditemukan"));

    // A reload that reaches the server ends the hold at once, on the same clock.
    awaitTask(t->loadProducts());
    // The clock has not moved since the refused code and still lies within the hold, so it is the
    // successful load that ends it and not the passing of time.
    ASSERT_FALSE(t->usesLocalCopy());
    // The code that was not found is still in the field and would stand before the one typed next.
    search(t)->clear();
    enterCode(t, QStringLiteral("BKU-9"));
    EXPECT_EQ(byCode(), 1);
    ASSERT_EQ(cart.itemCount(), 1) << snackText(t).toStdString();
    EXPECT_EQ(cart.items().first().name, QStringLiteral("Buku Tulis"));
}

// A long name keeps to two lines in the cart, as on its tile, and leaves room for the next
// line; the whole name (as far as any label shows a text) is its tooltip. Names as real products have them, and longer.
TEST_F(TerminalTest, ACartLineKeepsToTwoLinesOfName) {
    signInCashier();
    fillCaches();
    serveCatalogue();
    TerminalScreen *t = openTerminal(1300);
    auto *panel = t->findChild<CartPanel *>();
    const QString word = QStringLiteral("Susu UHT Rasa Cokelat Kemasan Karton ");
    for (const int length : {118, 2000}) {
        cart.clear();
        // The words are 37 characters long. For 118 they are repeated 118 / 37 + 1 = 4 times,
        // which gives 148, and then cut to 118, so the name has exactly the wanted length.
        const QString name = (word.repeated(length / int(word.size()) + 1)).left(length);
        ASSERT_TRUE(cart.addItem(QStringLiteral("12"), name, 5000.0));
        ASSERT_TRUE(cart.addItem(QStringLiteral("13"), QStringLiteral("Teh"), 3000.0));
        QLabel *shown = nullptr;
        ASSERT_TRUE(waitFor([&] {
            // Compares the first 100 characters only, since a label may hold less than the whole
            // of a very long name. Asking for exactly two names makes sure that lines of the turn
            // before are gone.
            const QList<QLabel *> names = panel->findChildren<QLabel *>(QStringLiteral("lineName"));
            for (QLabel *l : names)
                if (l->isVisible() && l->text().startsWith(name.left(100)) && l->height() > 0) shown = l;
            return shown && names.size() == 2;
        }));
        QApplication::processEvents();
        // The height the text needs at the label's real width, so a name that is cut off by a
        // fixed height but still wraps to more lines would fail.
        EXPECT_LE(shown->heightForWidth(shown->width()), 2 * shown->fontMetrics().lineSpacing()) << length;
        EXPECT_EQ(shown->toolTip(), shown->text());
        QWidget *view = panel->findChild<QWidget *>(QStringLiteral("cartLines"));
        QWidget *next = panel->findChild<QWidget *>(QStringLiteral("cartLine_13"));
        ASSERT_TRUE(view && next);
        // Measured from the list, the top of the next line has to lie within its visible height.
        // That is the room the limit on the name is meant to keep.
        EXPECT_LT(next->mapTo(view, QPoint()).y(), view->height()) << "the next line is out of sight";
    }
    cart.clear();
}
