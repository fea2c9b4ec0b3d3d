/*
 * Loads the whole catalogue once, keeps it in memory and filters it there by search text and
 * category. Loading fills both the full and the filtered list; typing or choosing a chip rebuilds
 * only the filtered one from the full one. Each change ends in showState, which picks the loading,
 * error, empty or grid page and creates new tiles for the filtered products. The tiles' callbacks
 * lead back here, to add a product to the cart or to open its detail page.
 */
#include "screens/products/product_list_screen.h"

#include <QAction>
#include <QFrame>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QScrollArea>
#include <QStackedLayout>
#include <QVBoxLayout>

#include "core/ui/navigator.h"
#include "core/ui/screen_guard.h"
#include "core/ui/snack_bar.h"
#include "core/ui/widgets.h"
#include "core/utils/responsive.h"
#include "providers/cart_provider.h"
#include "screens/products/product_grid.h"
#include "core/ui/icons.h"
#include "screens/transaction/history_icons.h"
#include "services/transaction_service.h"

namespace {

QString chipStyle(bool chosen) {
    if (chosen)
        return QStringLiteral("QPushButton { background: palette(highlight); color: palette(highlighted-text);"
                              " border: none; border-radius: 16px; padding: 6px 16px; font-weight: bold; }");
    return QStringLiteral("QPushButton { background: palette(base); color: palette(text); border: 1px solid palette(mid);"
                          " border-radius: 16px; padding: 6px 16px; }");
}

} // namespace

// These strings are both captions and filter keys. "Semua" is compared literally in chooseCategory
// and refreshChips, and the others have to equal what categoryName returns, or their chip would
// match no product.
const QStringList &ProductListScreen::categoryChips() {
    static const QStringList chips{QStringLiteral("Semua"), QStringLiteral("Minuman"), QStringLiteral("Makanan"),
                                   QStringLiteral("ATK"), QStringLiteral("Snack")};
    return chips;
}

// Turns an id into the name that the filter compares with the chosen chip. An id outside 1 to 4,
// for example 9, becomes "Lainnya", which has no chip, so such a product appears only while no
// category is chosen.
QString ProductListScreen::categoryName(qint64 categoryId) {
    switch (categoryId) {
    case 1: return QStringLiteral("Minuman");
    case 2: return QStringLiteral("Makanan");
    case 3: return QStringLiteral("ATK");
    case 4: return QStringLiteral("Snack");
    default: return QStringLiteral("Lainnya");
    }
}

// Uses the same ids as categoryName, so a new category needs a case in both, and a chip to be
// selectable.
QColor ProductListScreen::categoryColor(qint64 categoryId) {
    switch (categoryId) {
    case 1: return QColor(0x3B, 0x82, 0xF6); // blue
    case 2: return QColor(0xEF, 0x44, 0x44); // red
    case 3: return QColor(0x64, 0x74, 0x8B); // grey
    case 4: return QColor(0xF9, 0x73, 0x16); // orange
    default: return QColor(0x10, 0xB9, 0x81); // green
    }
}

ProductListScreen::ProductListScreen(CartProvider *cart, QWidget *parent) : QWidget(parent), m_cart(cart) {
    setObjectName(QStringLiteral("productListScreen"));
    auto *column = new QVBoxLayout(this);
    column->setContentsMargins(Responsive::padding(this));
    column->setSpacing(12);

    // Search card.
    auto *searchCard = new QFrame(this);
    searchCard->setObjectName(QStringLiteral("productSearchCard"));
    searchCard->setStyleSheet(QStringLiteral("#productSearchCard { background: palette(base); border-radius: 12px; }"));
    auto *searchRow = new QHBoxLayout(searchCard);
    searchRow->setContentsMargins(12, 10, 12, 10);
    m_search = new QLineEdit(searchCard);
    m_search->setObjectName(QStringLiteral("productSearchField"));
    m_search->setPlaceholderText(QStringLiteral("Cari produk atau scan barcode..."));
    m_search->addAction(history_icons::icon(history_icons::Shape::Search, QColor(0x94, 0xA3, 0xB8)),
                        QLineEdit::LeadingPosition)
        ->setText(QStringLiteral("Cari"));
    m_clear = m_search->addAction(ui::icon(QStringLiteral("close"), QColor(0x94, 0xA3, 0xB8)), QLineEdit::TrailingPosition);
    m_clear->setObjectName(QStringLiteral("productSearchClear"));
    m_clear->setText(QStringLiteral("Hapus"));
    // The field starts empty, and textChanged fires only on a change, so the initial state is set
    // by hand.
    m_clear->setVisible(false);
    connect(m_clear, &QAction::triggered, this, [this] {
        m_search->clear();
        filterProducts();
    });
    // textChanged also fires when code changes the text, so the clear action's visibility follows
    // the field in that case too.
    connect(m_search, &QLineEdit::textChanged, this, [this](const QString &text) {
        m_clear->setVisible(!text.isEmpty());
        filterProducts();
    });
    searchRow->addWidget(m_search);
    column->addWidget(searchCard);

    // Category chips, one row scrolling sideways.
    auto *chipScroll = new QScrollArea(this);
    chipScroll->setObjectName(QStringLiteral("categoryChips"));
    chipScroll->setFrameShape(QFrame::NoFrame);
    chipScroll->setWidgetResizable(true);
    chipScroll->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    chipScroll->setFixedHeight(48);
    auto *chipHost = new QWidget(chipScroll);
    auto *chipRow = new QHBoxLayout(chipHost);
    chipRow->setContentsMargins(0, 4, 0, 4);
    chipRow->setSpacing(8);
    for (const QString &name : categoryChips()) {
        auto *chip = new QPushButton(name, chipHost);
        chip->setObjectName(QStringLiteral("categoryChip_") + name);
        chip->setCursor(Qt::PointingHandCursor);
        // The name is captured by value because the handler runs long after the loop has ended.
        connect(chip, &QPushButton::clicked, this, [this, name] { chooseCategory(name); });
        chipRow->addWidget(chip);
        m_chips.append(chip);
    }
    chipRow->addStretch(1);
    chipScroll->setWidget(chipHost);
    column->addWidget(chipScroll);

    // Product area.
    auto *area = new QWidget(this);
    m_stack = new QStackedLayout(area);
    column->addWidget(area, 1);

    m_loadingPage = ui::loadingPage(QStringLiteral("productLoading"), area);
    m_stack->addWidget(m_loadingPage);

    m_errorPage = new QWidget(area);
    m_errorPage->setObjectName(QStringLiteral("productError"));
    auto *errorLayout = new QVBoxLayout(m_errorPage);
    errorLayout->addStretch(1);
    auto *errorIcon = new QLabel(m_errorPage);
    errorIcon->setPixmap(history_icons::pixmap(history_icons::Shape::Error, QColor(0xDC, 0x26, 0x26), 56,
                                               devicePixelRatioF()));
    errorLayout->addWidget(errorIcon, 0, Qt::AlignHCenter);
    m_errorText = new QLabel(m_errorPage);
    m_errorText->setObjectName(QStringLiteral("productErrorText"));
    m_errorText->setTextFormat(Qt::PlainText);
    m_errorText->setWordWrap(true);
    m_errorText->setAlignment(Qt::AlignCenter);
    m_errorText->setStyleSheet(QStringLiteral("color: #DC2626;"));
    errorLayout->addWidget(m_errorText);
    auto *retry = new QPushButton(QStringLiteral("Coba Lagi"), m_errorPage);
    retry->setObjectName(QStringLiteral("productRetry"));
    // The task is not kept; the coroutine continues by itself and shows its outcome through
    // showState.
    connect(retry, &QPushButton::clicked, this, [this] { loadProducts(); });
    errorLayout->addWidget(retry, 0, Qt::AlignHCenter);
    errorLayout->addStretch(1);
    m_stack->addWidget(m_errorPage);

    m_emptyPage = new QWidget(area);
    auto *emptyLayout = new QVBoxLayout(m_emptyPage);
    auto *empty = new QLabel(QStringLiteral("Produk tidak ditemukan"), m_emptyPage);
    empty->setObjectName(QStringLiteral("productEmpty"));
    empty->setAlignment(Qt::AlignCenter);
    empty->setStyleSheet(QStringLiteral("color: #94A3B8;"));
    emptyLayout->addWidget(empty);
    m_stack->addWidget(m_emptyPage);

    m_grid = new ProductGrid(area);
    m_stack->addWidget(m_grid);

    // The order matters: the chips and pages have to exist before they are styled and switched,
    // and loadProducts runs at once up to its first suspension, calling showState on the way.
    refreshChips();
    showState();
    loadProducts();
}

CartProvider &ProductListScreen::cart() const { return m_cart ? *m_cart : CartProvider::instance(); }

// Gathers products and a possible failure in locals and writes the members only after the await.
// Parsing is inside the try block, so one entry that makes fromJson throw turns the whole load
// into a failure and no partial list is shown. An answer that is not an array counts as an empty
// catalogue.
QCoro::Task<> ProductListScreen::loadProducts() {
    ui::ScreenGuard self(this);
    m_isLoading = true;
    m_error.reset();
    showState();
    QList<ProductModel> loaded;
    std::optional<QString> failure;
    try {
        const Json maps = co_await TransactionService::instance().searchProducts();
        if (maps.is_array())
            for (const Json &map : maps) loaded.append(ProductModel::fromJson(map));
    } catch (const std::exception &e) {
        failure = QString::fromUtf8(e.what());
    }
    // The screen may be gone by the time the answer arrives, so no member is used before this
    // test.
    if (!self) co_return;
    if (failure) {
        // Both lists are emptied, so filtering after a failed load cannot bring back products from
        // an earlier one.
        m_allProducts.clear();
        m_filteredProducts.clear();
        m_error = QStringLiteral("Gagal memuat produk: ") + *failure;
    } else {
        // The search text and the chosen category apply again at their next change.
        m_allProducts = loaded;
        m_filteredProducts = loaded;
    }
    m_isLoading = false;
    showState();
}

// A product has to pass both tests: the text occurs in its name or its code, ignoring case, and
// its category is the chosen one. With "teh" typed and "Minuman" chosen, "Teh Botol" in category 1
// passes and the same name in category 2 does not. An empty text is contained in every string, so
// it excludes nothing.
void ProductListScreen::filterProducts() {
    const QString query = m_search->text().toLower();
    m_filteredProducts.clear();
    for (const ProductModel &p : m_allProducts) {
        const bool matches = p.productName.toLower().contains(query) || p.productCode.toLower().contains(query);
        const bool inCategory = !m_selectedCategory || *m_selectedCategory == categoryName(p.categoryId);
        if (matches && inCategory) m_filteredProducts.append(p);
    }
    // Typing during a load or after a failure leaves the current page in place, because showState
    // tests those states before it looks at the list.
    showState();
}

void ProductListScreen::chooseCategory(const QString &chip) {
    // "Semua" is stored as no category at all, which the filter reads as no restriction.
    if (chip == QLatin1String("Semua")) m_selectedCategory.reset();
    else m_selectedCategory = chip;
    refreshChips();
    filterProducts();
}

void ProductListScreen::refreshChips() {
    for (QPushButton *chip : m_chips) {
        const QString name = chip->text();
        // The caption is the key, so changing a chip's text would break the comparison. Without a
        // chosen category the chip "Semua" is the one highlighted.
        const bool chosen = m_selectedCategory ? *m_selectedCategory == name : name == QLatin1String("Semua");
        chip->setProperty("chosen", chosen);
        // The sheet is replaced outright, since it has no rule on the "chosen" property and
        // setting that alone would not change the look.
        chip->setStyleSheet(chipStyle(chosen));
    }
}

// The error is tested before the empty list because a failed load empties the list as well, and
// would otherwise read as a search without hits.
void ProductListScreen::showState() {
    if (m_isLoading) {
        m_stack->setCurrentWidget(m_loadingPage);
        return;
    }
    if (m_error) {
        m_errorText->setText(*m_error);
        m_stack->setCurrentWidget(m_errorPage);
        return;
    }
    if (m_filteredProducts.isEmpty()) {
        // Hands the grid an empty list so that the tiles of the previous result are released and
        // not kept behind the empty page.
        m_grid->setTiles({});
        m_stack->setCurrentWidget(m_emptyPage);
        return;
    }
    QList<ProductTile *> tiles;
    tiles.reserve(m_filteredProducts.size());
    for (const ProductModel &p : m_filteredProducts) {
        auto *tile = new ProductTile(p, categoryColor(p.categoryId), m_grid->host());
        // Each callback holds its own copy of the product. A reference into m_filteredProducts
        // would dangle after the next filtering, which clears that list.
        tile->onAdd = [this, p] { addToCart(p); };
        tile->onOpen = [this, p] { openDetail(p); };
        tiles.append(tile);
    }
    m_grid->setTiles(tiles);
    m_stack->setCurrentWidget(m_grid);
}

// The cart decides whether the product is accepted, and a false result means nothing was added.
// The reason is then worked out here: an unreadable id gives the message about identification,
// otherwise the one about a product that cannot be sold.
void ProductListScreen::addToCart(const ProductModel &product) {
    if (!cart().addItem(product.saleIdText(), product.productName, product.salePrice())) {
        const QString why = product.idReadable() ? CartProvider::unsellableMessage(product.productName)
                                                 : CartProvider::unidentifiedMessage(product.productName);
        ui::showSnackBar(this, why, ui::SnackKind::Error, 3000);
        return;
    }
    ui::showSnackBar(this, product.productName + QStringLiteral(" ditambahkan ke keranjang"), ui::SnackKind::Normal,
                     1000);
}

// The inner braces form a key and value pair, so the route receives a JSON object such as
// {"productId": 7}. Only the id is handed over, not the product shown in the tile. Without a
// navigator the click has no effect.
void ProductListScreen::openDetail(const ProductModel &product) {
    if (auto *nav = ui::Navigator::of(this))
        nav->push(QStringLiteral("/product-detail"), Json{{"productId", product.productId}});
}
