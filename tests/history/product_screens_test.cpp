// Product catalogue and product detail against the fake back-office: loading, filtering by
// text and chip, the error views, adding to the cart and opening the detail.

#include <QAction>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QTest>

#include "core/ui/navigator.h"
#include "core/ui/snack_bar.h"
#include "providers/cart_provider.h"
#include "screens/products/product_detail_screen.h"
#include "screens/products/product_grid.h"
#include "screens/products/product_list_screen.h"
#include "support/api_fixture.h"

namespace {

// A well-formed product. Tests that need a field of another type build one here and overwrite that
// field, so everything else about the product stays valid.
Json product(int id, const char *name, const char *code, int categoryId, double price = 5000, int stock = 10) {
    return Json{{"product_id", id},   {"product_name", name}, {"product_code", code},
                {"selling_price", price}, {"stock", stock},   {"category_id", categoryId}};
}

// One product for each category from 1 to 5, so a chip for one category leaves one product.
// Product 3 has a code, ATK-9, that shares nothing with its name, which lets a search show that
// codes are looked at too.
Json catalogue() {
    return Json::array({product(1, "Air Mineral", "AQ-600", 1), product(2, "Nasi Ayam", "NS-01", 2),
                        product(3, "Pulpen Hitam", "ATK-9", 3), product(4, "Keripik", "SN-77", 4),
                        product(5, "Sabun Mandi", "XY-5", 5)});
}

Json okReply(Json data) { return Json{{"success", true}, {"data", std::move(data)}}; }

// The widget passed must be the one that carries the bar: the screen while it is open, the
// navigator once the page that added the product has closed.
QString snackOf(QWidget *w) {
    QFrame *bar = ui::currentSnackBar(w);
    auto *label = bar ? bar->findChild<QLabel *>("snackBarText") : nullptr;
    return label ? label->text() : QString();
}

QStringList shownNames(const ProductListScreen &s) {
    QStringList out;
    for (const ProductModel &p : s.shownProducts()) out << p.productName;
    return out;
}

} // namespace

class ProductScreensTest : public ApiFixture {
protected:
    // Waits with events running, up to five seconds, and returns false if the load has not ended.
    // The loading flag has to be set by the time the call or click that starts the load returns,
    // or this would succeed before the reply is in.
    bool idle(const ProductListScreen &s) { return QTest::qWaitFor([&] { return !s.isLoading(); }, 5000); }
    bool idle(const ProductDetailScreen &s) { return QTest::qWaitFor([&] { return !s.isLoading(); }, 5000); }
    // Handed to the screens by address. As a member of the base fixture it outlives the screens
    // the tests create.
    CartProvider cart;
};

TEST_F(ProductScreensTest, CatalogueLoadsEverythingAndFiltersByTextAndChip) {
    server.on("GET", "products/simple", FakeReply::json(okReply(catalogue())));
    ProductListScreen screen(&cart);
    screen.resize(1280, 800);
    screen.show();
    ASSERT_TRUE(idle(screen));
    const RecordedRequest r = server.lastRequest();
    EXPECT_EQ(r.apiPath(), "products/simple");
    // The whole query string is compared, so a parameter sent with an empty value would also fail.
    EXPECT_EQ(r.query, ""); // neither query nor category
    EXPECT_EQ(screen.shownProducts().size(), 5);
    auto *grid = screen.findChild<ProductGrid *>("productGrid");
    ASSERT_TRUE(grid->isVisible());
    EXPECT_EQ(grid->tiles().size(), 5);
    // Four columns; each tile 0.85 times as wide as it is high.
    const QRect first = grid->tiles()[0]->geometry();
    // Tile 3 is the last of the first line and tile 4 the first of the second: with any other
    // number of columns one of these two checks fails.
    EXPECT_EQ(grid->tiles()[4]->geometry().top() > first.top(), true);
    EXPECT_EQ(grid->tiles()[3]->geometry().top(), first.top());
    // The cast is needed: dividing two integers would cut the ratio to 0. A tile 255 wide and 300
    // high gives exactly 0.85, and the tolerance covers sizes rounded to whole pixels.
    EXPECT_NEAR(double(first.width()) / first.height(), 0.85, 0.02);

    auto *search = screen.findChild<QLineEdit *>("productSearchField");
    EXPECT_EQ(search->placeholderText(), "Cari produk atau scan barcode...");
    QTest::keyClicks(search, "atk-9"); // matches only a code, any case
    // There is no wait between typing and checking: the filter works at once on the products
    // already loaded and asks the server for nothing.
    EXPECT_EQ(shownNames(screen), QStringList{"Pulpen Hitam"});
    auto *clear = search->findChild<QAction *>("productSearchClear");
    ASSERT_NE(clear, nullptr);
    EXPECT_TRUE(clear->isVisible());
    // Triggering the action stands for a click on the icon in the field. It has to empty the text,
    // hide itself and bring back all five products.
    clear->trigger();
    EXPECT_EQ(search->text(), "");
    EXPECT_FALSE(clear->isVisible());
    EXPECT_EQ(screen.shownProducts().size(), 5);

    QTest::mouseClick(screen.findChild<QPushButton *>("categoryChip_Snack"), Qt::LeftButton);
    EXPECT_EQ(shownNames(screen), QStringList{"Keripik"});
    EXPECT_TRUE(screen.findChild<QPushButton *>("categoryChip_Snack")->property("chosen").toBool());
    EXPECT_FALSE(screen.findChild<QPushButton *>("categoryChip_Semua")->property("chosen").toBool());
    QTest::keyClicks(search, "zzz");
    // "zzz" occurs in no name or code, so the result is empty whichever chip is chosen.
    EXPECT_TRUE(screen.shownProducts().isEmpty());
    EXPECT_TRUE(screen.findChild<QLabel *>("productEmpty")->isVisible());
    EXPECT_EQ(screen.findChild<QLabel *>("productEmpty")->text(), "Produk tidak ditemukan");
    // The text has to go before the loop: with "zzz" still in the field nothing would be shown
    // under any chip, and the check for "Semua" would fail.
    search->clear();

    // Category 5 has no chip: it shows only under "Semua".
    for (const QString &chip : ProductListScreen::categoryChips()) {
        // Each chip replaces the one before it, so the passes do not depend on each other's order.
        QTest::mouseClick(screen.findChild<QPushButton *>("categoryChip_" + chip), Qt::LeftButton);
        EXPECT_EQ(shownNames(screen).contains("Sabun Mandi"), chip == "Semua") << chip.toStdString();
    }
}

TEST_F(ProductScreensTest, CategoryNamesAndColours) {
    EXPECT_EQ(ProductListScreen::categoryName(1), "Minuman");
    EXPECT_EQ(ProductListScreen::categoryName(2), "Makanan");
    EXPECT_EQ(ProductListScreen::categoryName(3), "ATK");
    EXPECT_EQ(ProductListScreen::categoryName(4), "Snack");
    // The ids on either side of the known range 1 to 4 share one fallback name, so an unknown
    // category is still given a text.
    EXPECT_EQ(ProductListScreen::categoryName(0), "Lainnya");
    EXPECT_EQ(ProductListScreen::categoryName(5), "Lainnya");
    EXPECT_NE(ProductListScreen::categoryColor(1), ProductListScreen::categoryColor(2));
}

TEST_F(ProductScreensTest, FailedLoadShowsTheErrorAndRetryShowsAllProducts) {
    // Each of the three loads gets a reply of its own, queued just before it: a success, a
    // failure, then a success again.
    server.enqueue("GET", "products/simple", FakeReply::json({{"success", true}, {"data", catalogue()}}));
    ProductListScreen screen(&cart);
    screen.show();
    ASSERT_TRUE(idle(screen));
    QTest::mouseClick(screen.findChild<QPushButton *>("categoryChip_Snack"), Qt::LeftButton);
    // The chip must really have narrowed the list to one. Otherwise the five products after the
    // retry would show nothing about the filter.
    ASSERT_EQ(screen.shownProducts().size(), 1);

    // The status is 200, so the failure can only be seen in the body: the screen must look at
    // "success" and not just at the HTTP status.
    server.enqueue("GET", "products/simple", FakeReply::json({{"success", false}, {"message", "Server sibuk"}}, 200));
    screen.loadProducts();
    ASSERT_TRUE(idle(screen));
    // Must be fatal, because the lines below read through the optional.
    ASSERT_TRUE(screen.errorText());
    // Only the beginning is compared. The rest of the text is the reply itself as JSON, whose
    // exact form the test leaves open.
    EXPECT_TRUE(screen.errorText()->startsWith("Gagal memuat produk: Exception: Server sibuk (JSON: "))
        << screen.errorText()->toStdString();
    EXPECT_TRUE(screen.findChild<QWidget *>("productError")->isVisible());
    EXPECT_EQ(screen.findChild<QLabel *>("productErrorText")->text(), *screen.errorText());

    server.enqueue("GET", "products/simple", FakeReply::json(okReply(catalogue())));
    QTest::mouseClick(screen.findChild<QPushButton *>("productRetry"), Qt::LeftButton);
    ASSERT_TRUE(idle(screen));
    EXPECT_FALSE(screen.errorText());
    EXPECT_EQ(screen.shownProducts().size(), 5); // the chip applies again only at its next change
    EXPECT_EQ(screen.selectedCategory(), std::optional<QString>("Snack"));
}

TEST_F(ProductScreensTest, TambahAddsOneUnitAndTileOpensTheDetail) {
    server.on("GET", "products/simple", FakeReply::json(okReply(catalogue())));
    ui::Navigator nav;
    QList<Json> detailArgs;
    // The detail is replaced by a plain label, so opening it sends no request, and its arguments
    // are recorded for the check at the end. An unknown route gives a null page.
    nav.setRouteFactory([&](const QString &name, const Json &args) -> QWidget * {
        if (name == "/products") return new ProductListScreen(&cart);
        if (name == "/product-detail") {
            detailArgs << args;
            return new QLabel("detail");
        }
        return nullptr;
    });
    nav.resize(1280, 800);
    nav.show();
    nav.pushAndRemoveAll("/products");
    auto *screen = qobject_cast<ProductListScreen *>(nav.currentPage());
    ASSERT_NE(screen, nullptr);
    ASSERT_TRUE(idle(*screen));
    auto *grid = screen->findChild<ProductGrid *>("productGrid");
    ProductTile *tile = grid->tiles()[1];

    // Two presses must give one line with quantity 2, not two lines of the same product.
    QTest::mouseClick(tile->findChild<QPushButton *>("productTileAdd"), Qt::LeftButton);
    QTest::mouseClick(tile->findChild<QPushButton *>("productTileAdd"), Qt::LeftButton);
    ASSERT_EQ(cart.items().size(), 1);
    // The cart keeps the id as text, while the route to the detail passes it on as a number.
    EXPECT_EQ(cart.items()[0].productId, "2");
    EXPECT_EQ(cart.items()[0].name, "Nasi Ayam");
    EXPECT_EQ(cart.items()[0].quantity, 2);
    // The product has a stock of 10, but the catalogue adds it without that limit.
    EXPECT_EQ(cart.items()[0].availableStock, CartItem::kUnlimitedStock);
    EXPECT_EQ(snackOf(screen), "Nasi Ayam ditambahkan ke keranjang");
    // The button lies inside the tile, so this checks that pressing it does not also open the
    // detail.
    EXPECT_EQ(nav.depth(), 1);

    // Clicks the tile near its top edge, so that the click reaches the tile itself and not the
    // "Tambah" button.
    QTest::mouseClick(tile, Qt::LeftButton, {}, QPoint(tile->width() / 2, 10));
    EXPECT_EQ(nav.currentName(), "/product-detail");
    ASSERT_EQ(detailArgs.size(), 1);
    // Only the id is passed on, so the detail has to fetch the product itself.
    EXPECT_EQ(detailArgs[0], (Json{{"productId", 2}}));
}

// A price the catalogue could not read, or a negative one, and an id it could not read, are
// marked on the tile where the price would be, and "Tambah" says why it adds nothing.
TEST_F(ProductScreensTest, UnsellableProductsAreMarkedAndNotAdded) {
    // Each case brings its label and the function that builds its message, because an unreadable
    // price and an unreadable id are reported differently. Of the ids, 7.5 is no whole number, and
    // 18446744073709551616 is 2 to the power of 64, one more than the largest unsigned 64-bit
    // integer.
    const struct {
        const char *key;
        Json value;
        QString label;
        QString (*message)(const QString &);
    } cases[] = {
        {"selling_price", "5.000", CartProvider::kInvalidPriceLabel, &CartProvider::unsellableMessage},
        {"selling_price", "abc", CartProvider::kInvalidPriceLabel, &CartProvider::unsellableMessage},
        {"selling_price", -5000, CartProvider::kInvalidPriceLabel, &CartProvider::unsellableMessage},
        {"product_id", 7.5, CartProvider::kInvalidIdLabel, &CartProvider::unidentifiedMessage},
        {"product_id", "abc", CartProvider::kInvalidIdLabel, &CartProvider::unidentifiedMessage},
        {"product_id", 18446744073709551616.0, CartProvider::kInvalidIdLabel, &CartProvider::unidentifiedMessage},
    };
    Json list = Json::array();
    for (const auto &c : cases) {
        // The number in the name is taken before the product is added, so names run from 0 and ids
        // from 1. Different names matter further down, where the message has to name the right
        // product.
        const std::string name = "Produk " + std::to_string(list.size());
        Json p = product(int(list.size()) + 1, name.c_str(), "K", 1);
        // Just one field is spoilt in each product, so a mark on its tile can have only this
        // cause.
        p[c.key] = c.value;
        list.push_back(p);
    }
    server.on("GET", "products/simple", FakeReply::json(okReply(list)));
    ProductListScreen screen(&cart);
    screen.resize(1280, 800);
    screen.show();
    ASSERT_TRUE(idle(screen));
    const QList<ProductTile *> tiles = screen.findChild<ProductGrid *>("productGrid")->tiles();
    // Products that cannot be sold stay in the grid. The index also links each tile to its case,
    // so the tiles have to come in the order of the reply.
    ASSERT_EQ(tiles.size(), int(std::size(cases)));
    for (int i = 0; i < tiles.size(); ++i) {
        SCOPED_TRACE(cases[i].value.dump());
        EXPECT_EQ(tiles[i]->findChild<QLabel *>("productTilePrice")->text(), cases[i].label);
        QTest::mouseClick(tiles[i]->findChild<QPushButton *>("productTileAdd"), Qt::LeftButton);
        // The message contains the product's name, so a bar left over from the tile before would
        // not match. The name is taken from the tooltip because the label may show it cut.
        EXPECT_EQ(snackOf(&screen), cases[i].message(tiles[i]->findChild<QLabel *>("productTileName")->toolTip()));
    }
    EXPECT_EQ(cart.itemCount(), 0);
}

TEST_F(ProductScreensTest, TileNamesStopAfterTwoLines) {
    // The braces are needed: with round brackets, and QFont() inside them, this line would declare
    // a function.
    const QFontMetrics fm{QFont()};
    const QString longName = "Susu Kental Manis Cokelat Kaleng Besar Isi Tiga Ratus Tujuh Puluh Gram";
    // The width is in pixels of this font. The name is far too long for two lines of 120 pixels,
    // so the second line must end in the ellipsis character, 0x2026.
    const QString cut = ProductTile::twoLines(longName, fm, 120);
    const QStringList lines = cut.split('\n');
    ASSERT_EQ(lines.size(), 2);
    EXPECT_TRUE(lines[1].endsWith(QChar(0x2026)));
    EXPECT_LE(fm.horizontalAdvance(lines[0]), 120);
    // A name that fits on one line comes back unchanged, with neither a line break nor an
    // ellipsis.
    EXPECT_EQ(ProductTile::twoLines("Teh", fm, 120), "Teh");
}

class ProductDetailTest : public ProductScreensTest {
protected:
    // The detail on a navigator above a base page, as the catalogue opens it.
    ProductDetailScreen *openDetail(qint64 id) {
        // The id is captured here and the route's arguments are ignored, so a test can open the
        // detail for any id, even one no catalogue would pass on.
        nav.setRouteFactory([this, id](const QString &name, const Json &) -> QWidget * {
            if (name == "/product-detail") return new ProductDetailScreen(id, &cart);
            return new QLabel(name);
        });
        nav.resize(1024, 768);
        nav.show();
        nav.pushAndRemoveAll("/products");
        // The task returned by the push is kept in a member so that it lives on after this
        // function. Its result is not read.
        pending = nav.push("/product-detail");
        // Null if the page on top is not a detail screen.
        auto *screen = qobject_cast<ProductDetailScreen *>(nav.currentPage());
        return screen;
    }
    ui::Navigator nav;
    // Declared last and so destroyed first: the task goes before the navigator, and both go before
    // the cart in the base class, which the pages on the navigator point to.
    std::optional<QCoro::Task<Json>> pending;
};

TEST_F(ProductDetailTest, ShowsTheProductAndAddsTheChosenQuantity) {
    server.on("GET", "products/simple", FakeReply::json(okReply(Json::array({product(42, "Teh Botol", "TB-42", 1, 6000, 3)}))));
    ProductDetailScreen *screen = openDetail(42);
    ASSERT_NE(screen, nullptr);
    ASSERT_TRUE(idle(*screen));
    // The product is looked up through the catalogue's text search, with the id as the search
    // text, not through an address of its own.
    EXPECT_EQ(server.lastRequest().queryValue("q"), std::optional<QString>("42"));
    EXPECT_FALSE(server.lastRequest().queryValue("category_id"));
    EXPECT_EQ(screen->findChild<QLabel *>("detailTitle")->text(), "Detail Produk");
    EXPECT_EQ(screen->findChild<QLabel *>("detailName")->text(), "Teh Botol");
    EXPECT_EQ(screen->findChild<QLabel *>("detailCode")->text(), "Kode: TB-42");
    EXPECT_EQ(screen->findChild<QLabel *>("detailStock")->text(), "Stok: 3");
    EXPECT_EQ(screen->findChild<QLabel *>("detailPrice")->text(), "Rp 6.000");

    auto *minus = screen->findChild<QPushButton *>("detailMinus");
    auto *plus = screen->findChild<QPushButton *>("detailPlus");
    auto *qty = screen->findChild<QLabel *>("detailQuantity");
    // The quantity runs from 1 to the stock. It starts at the lower end, where minus is off, and
    // two presses of plus take it to 3, the stock, where plus goes off.
    EXPECT_FALSE(minus->isEnabled());
    EXPECT_EQ(qty->text(), "1");
    QTest::mouseClick(plus, Qt::LeftButton);
    QTest::mouseClick(plus, Qt::LeftButton);
    EXPECT_EQ(qty->text(), "3");
    EXPECT_FALSE(plus->isEnabled()); // at the stock
    EXPECT_TRUE(minus->isEnabled());

    cart.addItem("42", "Teh Botol", 6000); // an existing line grows
    QTest::mouseClick(screen->findChild<QPushButton *>("detailAddToCart"), Qt::LeftButton);
    ASSERT_EQ(cart.items().size(), 1);
    // The 1 already in the cart plus the 3 chosen here: the detail adds to the line and does not
    // replace its quantity.
    EXPECT_EQ(cart.items()[0].quantity, 4);
    // The bar is looked for on the navigator because the detail has closed by now. For the same
    // reason the screen pointer is not used from here on.
    EXPECT_EQ(snackOf(&nav), "Teh Botol x3 ditambahkan");
    EXPECT_EQ(nav.depth(), 1); // the detail closed
}

TEST_F(ProductDetailTest, StockZeroStillAddsOneUnit) {
    server.on("GET", "products/simple", FakeReply::json(okReply(Json::array({product(7, "Susu", "S-7", 1, 7500, 0)}))));
    ProductDetailScreen *screen = openDetail(7);
    ASSERT_TRUE(idle(*screen));
    EXPECT_FALSE(screen->findChild<QPushButton *>("detailPlus")->isEnabled());
    // A click on a disabled button has no effect, so the quantity stays at its lower end of 1 and
    // does not follow the stock down to 0.
    QTest::mouseClick(screen->findChild<QPushButton *>("detailPlus"), Qt::LeftButton);
    EXPECT_EQ(screen->quantity(), 1);
    QTest::mouseClick(screen->findChild<QPushButton *>("detailAddToCart"), Qt::LeftButton);
    ASSERT_EQ(cart.items().size(), 1);
    EXPECT_EQ(cart.items()[0].quantity, 1);
}

TEST_F(ProductDetailTest, AnUnreadablePriceIsMarkedAndNotAdded) {
    Json p = product(9, "Ribuan", "R-9", 1);
    // Text with two dots, as in a grouped 1.500.000, cannot be read as a single decimal number, so
    // it must be marked and not cut to 1.5.
    p["selling_price"] = "1.500.000";
    server.on("GET", "products/simple", FakeReply::json(okReply(Json::array({p}))));
    ProductDetailScreen *screen = openDetail(9);
    ASSERT_TRUE(idle(*screen));
    EXPECT_EQ(screen->findChild<QLabel *>("detailPrice")->text(), CartProvider::kInvalidPriceLabel);
    QTest::mouseClick(screen->findChild<QPushButton *>("detailAddToCart"), Qt::LeftButton);
    EXPECT_EQ(snackOf(screen), CartProvider::unsellableMessage(QStringLiteral("Ribuan")));
    EXPECT_EQ(cart.itemCount(), 0);
    // A depth of 2 is the base page plus the detail. A successful add would have closed the detail
    // and left 1.
    EXPECT_EQ(nav.depth(), 2) << "the detail stays open";
}

// The detail opened with the lenient reading of an id (7 for 7.5) finds the product whose id is
// 7.5 again: it is marked and not added.
TEST_F(ProductDetailTest, AnUnreadableIdIsMarkedAndNotAdded) {
    Json p = product(9, "Pecahan", "P-9", 1);
    p["product_id"] = 7.5;
    server.on("GET", "products/simple", FakeReply::json(okReply(Json::array({p}))));
    ProductDetailScreen *screen = openDetail(7);
    ASSERT_TRUE(idle(*screen));
    // The price of this product, 5000, is valid. The mark for the id still takes its place, since
    // the product cannot be added.
    EXPECT_EQ(screen->findChild<QLabel *>("detailPrice")->text(), CartProvider::kInvalidIdLabel);
    QTest::mouseClick(screen->findChild<QPushButton *>("detailAddToCart"), Qt::LeftButton);
    EXPECT_EQ(snackOf(screen), CartProvider::unidentifiedMessage(QStringLiteral("Pecahan")));
    EXPECT_EQ(cart.itemCount(), 0);
    EXPECT_EQ(nav.depth(), 2) << "the detail stays open";
}

TEST_F(ProductDetailTest, EmptyResultAndFailureShowTheirTextsAndRetry) {
    server.enqueue("GET", "products/simple", FakeReply::json(okReply(Json::array())));
    // Zero is an id like any other here: it is sent as "0" and not left out of the query.
    ProductDetailScreen *screen = openDetail(0);
    ASSERT_TRUE(idle(*screen));
    EXPECT_EQ(server.lastRequest().queryValue("q"), std::optional<QString>("0"));
    EXPECT_TRUE(screen->findChild<QWidget *>("detailError")->isVisible());
    // A successful reply without products has a text of its own, without the "Gagal memuat" prefix
    // that a failed request gets below.
    EXPECT_EQ(screen->findChild<QLabel *>("detailErrorText")->text(), "Produk tidak ditemukan.");
    QTest::mouseClick(screen->findChild<QPushButton *>("detailAddToCart"), Qt::LeftButton); // hidden: nothing
    EXPECT_TRUE(cart.items().isEmpty());

    // Each reply is queued just before the retry that uses it, so the same screen goes from an
    // empty result through a failure to a product.
    server.enqueue("GET", "products/simple", FakeReply::json({{"message", "Koneksi putus"}}, 500));
    QTest::mouseClick(screen->findChild<QPushButton *>("detailRetry"), Qt::LeftButton);
    ASSERT_TRUE(idle(*screen));
    EXPECT_TRUE(screen->findChild<QLabel *>("detailErrorText")->text().startsWith("Gagal memuat detail produk: Exception: "))
        << screen->findChild<QLabel *>("detailErrorText")->text().toStdString();

    // The id in this reply is 9 although 0 was asked for; the detail shows the product without
    // comparing the two.
    server.enqueue("GET", "products/simple", FakeReply::json(okReply(Json::array({product(9, "Roti", "R-9", 2)}))));
    QTest::mouseClick(screen->findChild<QPushButton *>("detailRetry"), Qt::LeftButton);
    ASSERT_TRUE(idle(*screen));
    EXPECT_EQ(screen->findChild<QLabel *>("detailName")->text(), "Roti"); // the first record returned
}
