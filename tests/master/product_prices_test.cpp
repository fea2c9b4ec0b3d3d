// A product's price reads alike on every page that shows one: its money text, or "Harga tidak
// valid" marked (the warning colour, why as tooltip and accessible description) where it could
// not be read as the server meant it or is below zero; never "—" alone, a negative amount, or 0
// for a price that is not there. One table of received prices, through the readers the pages
// share and through the pages themselves.

#include <QAccessible>
#include <QApplication>
#include <QListWidget>
#include <QMenu>
#include <QStyleOptionViewItem>
#include <QToolButton>
#include <cmath>
#include <limits>

#include "core/ui/price_label.h"
#include "core/utils/formatters.h"
#include "master_fixture.h"
#include "models/product_model.h"
#include "providers/auth_provider.h"
#include "providers/cart_provider.h"
#include "screens/master/product_management_screen.h"
#include "screens/products/product_detail_screen.h"
#include "screens/products/product_grid.h"
#include "screens/products/product_list_screen.h"
#include "screens/purchasing/purchase_form.h"
#include "screens/terminal/product_grid.h"

using namespace master_test;

namespace {

const QString &kMarked = Formatters::kInvalidPrice;

struct PriceCase {
    const char *what;
    std::optional<Json> value; // none: the record leaves the price out
    QString shown;             // a product's price, read by its model
    // A price read from a record as every amount is: one left out is 0 there.
    QString shownInRecord() const { return value ? shown : QStringLiteral("Rp 0"); }
};

// Every kind of price a server may send, and what each page shows for it.
const std::vector<PriceCase> &priceCases() {
    static const std::vector<PriceCase> cases = {
        {"a number", Json(5000), QStringLiteral("Rp 5.000")},
        {"zero", Json(0), QStringLiteral("Rp 0")},
        {"a decimal text", Json("1500.5"), QStringLiteral("Rp 1.501")},
        {"the largest whole price", Json(9007199254740992.0), QStringLiteral("Rp 9.007.199.254.740.992")},
        {"below zero", Json(-5000), kMarked},
        {"a text below zero", Json("-5000"), kMarked},
        {"a dash", Json("\u2014"), kMarked},
        {"letters", Json("abc"), kMarked},
        {"thousands grouped", Json("5.000"), kMarked},
        {"millions grouped", Json("1.500.000"), kMarked},
        {"an empty text", Json(""), kMarked},
        {"NaN as text", Json("NaN"), kMarked},
        {"Infinity as text", Json("Infinity"), kMarked},
        {"past 2^53", Json(1e300), kMarked},
        {"null", Json(nullptr), kMarked},
        {"a flag", Json(true), kMarked},
        {"a list", Json::array({5000}), kMarked},
        {"absent", std::nullopt, kMarked},
    };
    return cases;
}

QString whyOf(const QString &shown) { return shown == kMarked ? Formatters::kInvalidPriceWhy : QString(); }
QString why(const PriceCase &c) { return whyOf(c.shown); }

// Product `index` of the table: named so that the lists' order is the table's, both prices set
// from its case (or left out).
Json productOf(size_t index) {
    const PriceCase &c = priceCases()[index];
    Json p{{"product_id", int(index) + 1},
           {"product_name", QStringLiteral("Produk %1").arg(index, 2, 10, QLatin1Char('0')).toStdString()},
           {"product_code", "P-" + std::to_string(index)},
           {"stock", 10},
           {"min_stock", 0},
           {"category_id", 1},
           {"is_active", 1}};
    if (c.value) {
        p["selling_price"] = *c.value;
        p["purchase_price"] = *c.value;
    }
    return p;
}

// The products of the table as the request facade gives them to the pages (their model's form).
Json catalogue() {
    Json out = Json::array();
    for (size_t i = 0; i < priceCases().size(); ++i) out.push_back(ProductModel::fromJson(productOf(i)).toJson());
    return out;
}

// A label shows `text`, marked exactly when it is no money.
void expectShown(const QLabel *label, const PriceCase &c, const QString &text) {
    ASSERT_NE(label, nullptr) << c.what;
    EXPECT_EQ(label->text(), text) << c.what;
    EXPECT_EQ(label->toolTip(), whyOf(text)) << c.what;
    EXPECT_EQ(label->accessibleDescription(), whyOf(text)) << c.what;
    const bool red = label->styleSheet().contains(QColor(ui::kInvalidPriceRgb).name(), Qt::CaseInsensitive);
    EXPECT_EQ(red, text == kMarked) << c.what << ": " << label->styleSheet().toStdString();
}

} // namespace

// The readers every page shares give the same text and reason for each case: a received price
// (the lists and details), a product's sale price (tiles, detail, the variant picker: a variant
// without a price of its own sells at the product's), and the terminal's painted tile.
TEST(ProductPriceReaders, EveryReaderShowsAPriceAlike) {
    ProductGridModel grid;
    std::vector<ProductModel> models;
    for (size_t i = 0; i < priceCases().size(); ++i) {
        Json p = productOf(i);
        p["variants"] = Json::array({Json{{"variant_id", 3}, {"variant_name", "Besar"}, {"selling_price", 0}, {"stock", 2}}});
        models.push_back(ProductModel::fromJson(p));
    }
    grid.setProducts(models);
    ProductTileDelegate tiles(&grid, nullptr);
    QStyleOptionViewItem option;
    option.rect = QRect(0, 0, 200, 235);
    for (size_t i = 0; i < priceCases().size(); ++i) {
        const PriceCase &c = priceCases()[i];
        SCOPED_TRACE(c.what);
        const Json record = productOf(i);
        EXPECT_EQ(Formatters::price(record, "selling_price"), c.shownInRecord());
        EXPECT_EQ(Formatters::priceWhy(Formatters::priceOf(record, "selling_price")), whyOf(c.shownInRecord()));
        const ProductModel &model = models[i];
        EXPECT_EQ(CartProvider::shownPrice(model), c.shown);
        EXPECT_EQ(CartProvider::shownPriceWhy(model), why(c));
        EXPECT_EQ(CartProvider::shownPrice(model, &model.variants[0]), c.shown);
        EXPECT_EQ(CartProvider::shownPriceWhy(model, &model.variants[0]), why(c));
        EXPECT_EQ(CartProvider::isSellablePrice(model.salePrice()), why(c).isEmpty());
        const QModelIndex index = grid.index(int(i));
        const ui::PaintedItem painted = tiles.paintedLines(option, index);
        ASSERT_GE(painted.lines.size(), 2);
        EXPECT_EQ(painted.lines[painted.lines.size() - 2].text, c.shown); // the line above the stock
        EXPECT_EQ(index.data(Qt::ToolTipRole).toString(), why(c));
    }
    // Figures the program holds (a recorded line's price) are marked the same way.
    const double inf = std::numeric_limits<double>::infinity();
    for (const double held : {-1.0, -0.5, std::nan(""), inf, -inf, 1e300})
        EXPECT_EQ(Formatters::price(held), kMarked) << held;
    EXPECT_EQ(Formatters::price(std::nullopt), kMarked);
    EXPECT_EQ(Formatters::price(0.4), "Rp 0");
    EXPECT_EQ(Formatters::price(-0.0), "Rp 0");
}

// The kit's helper sets the text, the mark and the accessible name in one place, keeps the
// label's own look, and takes the mark away again when the label shows money.
TEST(ProductPriceReaders, AShownPriceIsMarkedAndUnmarkedInOnePlace) {
    QLabel label;
    label.setStyleSheet(QStringLiteral("color: palette(highlight); font-weight: bold;"));
    label.setToolTip(QStringLiteral("own tooltip"));
    ui::showPrice(&label, -5000.0);
    EXPECT_EQ(label.text(), kMarked);
    EXPECT_EQ(label.toolTip(), Formatters::kInvalidPriceWhy);
    QAccessibleInterface *a = QAccessible::queryAccessibleInterface(&label);
    ASSERT_NE(a, nullptr);
    EXPECT_EQ(a->text(QAccessible::Name), kMarked);
    EXPECT_EQ(a->text(QAccessible::Description), Formatters::kInvalidPriceWhy);
    label.ensurePolished();
    EXPECT_EQ(label.palette().color(QPalette::WindowText), QColor(ui::kInvalidPriceRgb)) << "the mark's colour wins";
    EXPECT_TRUE(label.font().bold()) << "the label's own look stays";

    ui::showPrice(&label, 2500.0);
    EXPECT_EQ(label.text(), "Rp 2.500");
    EXPECT_EQ(label.toolTip(), QString());
    EXPECT_EQ(a->text(QAccessible::Description), QString());
    EXPECT_EQ(label.styleSheet(), "color: palette(highlight); font-weight: bold;");

    // A tooltip of the label's own (an elided text's whole) is left alone.
    label.setToolTip(QStringLiteral("whole text"));
    ui::showPrice(&label, 2500.0);
    EXPECT_EQ(label.toolTip(), "whole text");
}

class ProductPricePagesTest : public MasterFixture {
protected:
    void SetUp() override {
        MasterFixture::SetUp();
        server.on("GET", "products/categories", FakeReply::json(ok(Json::array({Json{{"category_id", 1}, {"category_name", "Makanan"}}}))));
    }
    AuthProvider auth;
    CartProvider cart;
};

// Data Produk: each row's price, and the edit form of each product: a stored price that is no
// money keeps its text as it came (never 0) and is marked until a price is typed.
TEST_F(ProductPricePagesTest, DataProdukRowsAndTheEditForm) {
    const Json products = catalogue();
    server.on("GET", "products", FakeReply::json(ok(products)));
    open(new ProductManagementScreen(&auth), 2);
    ASSERT_TRUE(waitFor([&] { return int(rows("productRow").size()) == int(priceCases().size()); }));
    const QList<QWidget *> shown = rows("productRow");
    for (size_t i = 0; i < priceCases().size(); ++i) {
        const PriceCase &c = priceCases()[i];
        expectShown(shown[int(i)]->findChild<QLabel *>("productRowPrice"), c, c.shown);

        shown[int(i)]->findChild<QToolButton *>("productMenu")->menu()->findChild<QAction *>("productMenuEdit")->trigger();
        QPointer<ui::FormDialog> d = form("productForm");
        ASSERT_TRUE(d);
        const struct {
            const char *field;
            const char *key;
        } prices[] = {{"productSellingPrice", "selling_price"}, {"productPurchasePrice", "purchase_price"}};
        bool purchaseMarked = false;
        for (const auto &price : prices) {
            SCOPED_TRACE(std::string(c.what) + " " + price.field);
            auto *field = MasterFixture::field<QLineEdit>(d, price.field);
            // As the record holds it (a purchase price left out is 0 to the product, as before).
            const Json *stored = json::member(products[i], price.key);
            const bool marked = !Formatters::priceOf(products[i], price.key);
            EXPECT_EQ(field->text(), !stored || stored->is_null() ? QString() : json::text(*stored));
            EXPECT_EQ(field->toolTip(), marked ? Formatters::kInvalidPriceWhy : QString());
            EXPECT_EQ(field->styleSheet().contains(QColor(ui::kInvalidPriceRgb).name()), marked);
            EXPECT_EQ(field->placeholderText() == kMarked, marked); // shown while it is empty
            if (price.key == std::string("purchase_price")) purchaseMarked = marked;
        }
        EXPECT_EQ(MasterFixture::field<QLineEdit>(d, "productSellingPrice")->toolTip(), why(c)) << c.what;
        if (c.shown == kMarked) {
            submit(d);
            EXPECT_EQ(d->errorText(), purchaseMarked ? "Harga beli tidak valid" : "Harga jual tidak valid") << c.what;
            auto *selling = MasterFixture::field<QLineEdit>(d, "productSellingPrice");
            QTest::keyClick(selling, Qt::Key_End);
            QTest::keyClicks(selling, "7");
            EXPECT_EQ(selling->toolTip(), QString()) << "typing takes the mark away";
            EXPECT_FALSE(selling->styleSheet().contains(QColor(ui::kInvalidPriceRgb).name()));
        }
        d->reject();
        ASSERT_TRUE(waitFor([&] { return closed(d); }));
    }
    EXPECT_TRUE(server.requestsTo("products/save").isEmpty());
}

// The catalogue's tiles and the product detail.
TEST_F(ProductPricePagesTest, CatalogueTilesAndTheProductDetail) {
    server.on("GET", "products/simple", FakeReply::json(ok(catalogue())));
    auto *list = open(new ProductListScreen(&cart));
    ASSERT_TRUE(waitFor([&] { return !list->isLoading(); }));
    const QList<ProductTile *> tiles = list->findChild<ProductGrid *>("productGrid")->tiles();
    ASSERT_EQ(tiles.size(), int(priceCases().size()));
    for (size_t i = 0; i < priceCases().size(); ++i)
        expectShown(tiles[int(i)]->findChild<QLabel *>("productTilePrice"), priceCases()[i], priceCases()[i].shown);

    for (size_t i = 0; i < priceCases().size(); ++i) {
        server.on("GET", "products/simple", FakeReply::json(ok(Json::array({catalogue()[i]}))));
        ProductDetailScreen detail(qint64(i) + 1, &cart);
        ASSERT_TRUE(waitFor([&] { return !detail.isLoading(); }));
        expectShown(detail.findChild<QLabel *>("detailPrice"), priceCases()[i], priceCases()[i].shown);
    }
}

// The purchase's product picker shows each product's cost alike, and a line starts from a cost
// only when it is money: a marked one leaves the line's cost empty and marked.
TEST_F(ProductPricePagesTest, ThePurchaseProductPickerAndTheLineItStarts) {
    const Json products = catalogue();
    ProductPicker picker(&window, products);
    const QList<QLabel *> prices = picker.findChildren<QLabel *>("productPickerPrice");
    ASSERT_EQ(prices.size(), int(priceCases().size()));
    auto *list = picker.findChild<QListWidget *>("productPickerList");
    PurchaseForm form(&window, Json::array(), products);
    for (size_t i = 0; i < priceCases().size(); ++i) {
        const PriceCase &c = priceCases()[i];
        // A product without a cost of its own costs 0 (its model writes 0).
        const QString shown = c.shownInRecord();
        expectShown(prices[int(i)], c, shown);
        EXPECT_TRUE(list->item(int(i))->data(Qt::AccessibleTextRole).toString().endsWith(shown)) << c.what;

        form.addLine(products[i]);
        QLineEdit *cost = form.findChildren<QLineEdit *>("purchaseLineCost").last();
        EXPECT_EQ(cost->text().isEmpty(), shown == kMarked) << c.what << ": " << cost->text().toStdString();
        EXPECT_EQ(cost->toolTip(), whyOf(shown)) << c.what;
    }
}
