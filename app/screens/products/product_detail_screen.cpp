/*
 * Builds two nested stacks of pages and picks the visible one from the loading flag, the product
 * and the error text. The constructor creates the pages first and then starts an asynchronous
 * fetch of the product by its id. The fetch stores its outcome in members and calls showState, and
 * the quantity steps do the same, so the widgets follow the members. Adding sends the chosen
 * quantity to the cart one unit at a time and then leaves through the navigator.
 */
#include "screens/products/product_detail_screen.h"

#include <QFrame>
#include <QHBoxLayout>
#include <QLabel>
#include <QPushButton>
#include <QScrollArea>
#include <QStackedLayout>
#include <QToolButton>
#include <QVBoxLayout>

#include "core/app_theme.h"
#include "core/ui/icons.h"
#include "core/ui/navigator.h"
#include "core/ui/price_label.h"
#include "core/ui/screen_guard.h"
#include "core/ui/snack_bar.h"
#include "core/ui/widgets.h"
#include "core/utils/formatters.h"
#include "core/utils/responsive.h"
#include "providers/cart_provider.h"
#include "screens/transaction/history_icons.h"
#include "services/transaction_service.h"

namespace {

// Plain text is forced because QLabel otherwise guesses the format, and a product name such as
// "<b>Teh</b>" would be rendered as markup. A style sheet is set only when a colour is given; a
// caller that passes none can set its own sheet afterwards, as the price label does.
QLabel *textLabel(QWidget *parent, const char *name, int pixelSize, bool bold, const QString &color = {}) {
    auto *l = new QLabel(parent);
    l->setObjectName(QLatin1String(name));
    l->setTextFormat(Qt::PlainText);
    l->setWordWrap(true);
    QFont f = l->font();
    f.setPixelSize(pixelSize);
    f.setBold(bold);
    l->setFont(f);
    if (!color.isEmpty()) l->setStyleSheet(QStringLiteral("color: %1;").arg(color));
    return l;
}

// The button carries only an icon, so the tooltip text doubles as the name a screen reader
// announces. Zero padding leaves the 22 px icon its full room inside the 44 px square.
QPushButton *stepButton(QWidget *parent, const char *name, const QIcon &icon, const QString &tooltip) {
    auto *b = new QPushButton(parent);
    b->setObjectName(QLatin1String(name));
    b->setIcon(icon);
    b->setIconSize(QSize(22, 22));
    b->setToolTip(tooltip);
    b->setAccessibleName(tooltip);
    b->setFixedSize(44, 44);
    b->setCursor(Qt::PointingHandCursor);
    b->setStyleSheet(QStringLiteral("QPushButton { background-color: transparent; border: 1.5px solid palette(mid);"
                                    " border-radius: 12px; padding: 0; }"));
    return b;
}

} // namespace

ProductDetailScreen::ProductDetailScreen(qint64 productId, CartProvider *cart, QWidget *parent)
    : QWidget(parent), m_productId(productId), m_cart(cart) {
    setObjectName(QStringLiteral("productDetailScreen"));
    // The outer stack switches between the loading page and the page with the title bar. The inner
    // one, m_bodyStack, switches between error and product below that bar, so the back button
    // stays reachable after a failed load.
    m_stack = new QStackedLayout(this);

    // Loading: the progress indicator alone, without title bar.
    m_loadingPage = ui::loadingPage(QStringLiteral("detailLoading"), this);
    m_stack->addWidget(m_loadingPage);

    // Title bar and body.
    m_mainPage = new QWidget(this);
    auto *main = new QVBoxLayout(m_mainPage);
    main->setContentsMargins(0, 0, 0, 0);
    main->setSpacing(0);
    auto *titleBar = new QFrame(m_mainPage);
    titleBar->setObjectName(QStringLiteral("detailTitleBar"));
    auto *titleRow = new QHBoxLayout(titleBar);
    titleRow->setContentsMargins(8, 8, 16, 8);
    auto *back = new QToolButton(titleBar);
    back->setObjectName(QStringLiteral("detailBack"));
    back->setAutoRaise(true);
    back->setIcon(history_icons::icon(history_icons::Shape::Back, QColor::fromRgba(AppTheme::slate700), 22));
    back->setIconSize(QSize(22, 22));
    back->setToolTip(QStringLiteral("Kembali"));
    connect(back, &QToolButton::clicked, this, [this] {
        if (auto *nav = ui::Navigator::of(this)) nav->pop();
    });
    auto *title = textLabel(titleBar, "detailTitle", 20, true);
    title->setText(QStringLiteral("Detail Produk"));
    titleRow->addWidget(back);
    titleRow->addWidget(title, 1);
    main->addWidget(titleBar);

    auto *body = new QWidget(m_mainPage);
    m_bodyStack = new QStackedLayout(body);
    main->addWidget(body, 1);

    m_errorPage = new QWidget(body);
    m_errorPage->setObjectName(QStringLiteral("detailError"));
    auto *errorLayout = new QVBoxLayout(m_errorPage);
    errorLayout->addStretch(1);
    auto *errorIcon = new QLabel(m_errorPage);
    errorIcon->setPixmap(history_icons::pixmap(history_icons::Shape::Package, QColor(0x94, 0xA3, 0xB8), 56,
                                               devicePixelRatioF()));
    errorLayout->addWidget(errorIcon, 0, Qt::AlignHCenter);
    m_errorText = textLabel(m_errorPage, "detailErrorText", 14, false, QStringLiteral("#94A3B8"));
    m_errorText->setAlignment(Qt::AlignCenter);
    errorLayout->addWidget(m_errorText);
    auto *retry = new QPushButton(QStringLiteral("Coba Lagi"), m_errorPage);
    retry->setObjectName(QStringLiteral("detailRetry"));
    // The returned task is dropped on purpose of design: the coroutine runs on by itself and
    // reports through the members and showState.
    connect(retry, &QPushButton::clicked, this, [this] { loadProduct(); });
    errorLayout->addWidget(retry, 0, Qt::AlignHCenter);
    errorLayout->addStretch(1);
    m_bodyStack->addWidget(m_errorPage);

    auto *scroll = new QScrollArea(body);
    // The stack holds the scroll area, not the page inside it. showState has to select this
    // pointer, because QStackedLayout does not switch to a widget it does not contain.
    m_productScroll = scroll;
    scroll->setFrameShape(QFrame::NoFrame);
    scroll->setWidgetResizable(true);
    m_productPage = new QWidget(scroll);
    auto *column = new QVBoxLayout(m_productPage);
    column->setContentsMargins(Responsive::padding(this));
    column->setSpacing(10);
    auto *picture = new QLabel(m_productPage);
    picture->setObjectName(QStringLiteral("detailPicture"));
    picture->setFixedSize(160, 160);
    picture->setAlignment(Qt::AlignCenter);
    // The accent is split into numbers because the sheet needs it with an alpha. Alpha runs from 0
    // to 255 here, so 26 gives a tint of about 10 % (26 / 255).
    const QColor accent = palette().color(QPalette::Highlight);
    picture->setStyleSheet(QStringLiteral("background: rgba(%1,%2,%3,26); border-radius: 16px;")
                               .arg(accent.red())
                               .arg(accent.green())
                               .arg(accent.blue()));
    picture->setPixmap(history_icons::pixmap(history_icons::Shape::Package, accent, 72, devicePixelRatioF()));
    column->addWidget(picture, 0, Qt::AlignHCenter);
    column->addSpacing(8);
    m_name = textLabel(m_productPage, "detailName", 24, true);
    column->addWidget(m_name);
    m_code = textLabel(m_productPage, "detailCode", 14, false, QStringLiteral("#94A3B8"));
    column->addWidget(m_code);
    m_stock = textLabel(m_productPage, "detailStock", 14, false);
    column->addWidget(m_stock);
    m_price = textLabel(m_productPage, "detailPrice", 26, true);
    m_price->setStyleSheet(QStringLiteral("color: palette(highlight);"));
    column->addWidget(m_price);
    column->addSpacing(12);
    auto *qtyTitle = textLabel(m_productPage, "detailQuantityTitle", 14, true);
    qtyTitle->setText(QStringLiteral("Jumlah"));
    column->addWidget(qtyTitle);
    auto *qtyRow = new QHBoxLayout();
    qtyRow->setSpacing(16);
    m_minus = stepButton(m_productPage, "detailMinus",
                         ui::icon(QStringLiteral("remove"), QColor::fromRgba(AppTheme::slate700)), QStringLiteral("Kurangi"));
    m_quantityLabel = textLabel(m_productPage, "detailQuantity", 20, true);
    // textLabel turns wrapping on, but the count has to stay on one line. The minimum width keeps
    // the plus button from moving when the count goes from 9 to 10.
    m_quantityLabel->setWordWrap(false);
    m_quantityLabel->setAlignment(Qt::AlignCenter);
    m_quantityLabel->setMinimumWidth(48);
    m_plus = stepButton(m_productPage, "detailPlus",
                        ui::icon(QStringLiteral("add"), QColor::fromRgba(AppTheme::slate700)), QStringLiteral("Tambah"));
    connect(m_minus, &QPushButton::clicked, this, &ProductDetailScreen::decrement);
    connect(m_plus, &QPushButton::clicked, this, &ProductDetailScreen::increment);
    qtyRow->addWidget(m_minus);
    qtyRow->addWidget(m_quantityLabel);
    qtyRow->addWidget(m_plus);
    qtyRow->addStretch(1);
    column->addLayout(qtyRow);
    column->addSpacing(16);
    m_add = new QPushButton(QStringLiteral("TAMBAH KE KERANJANG"), m_productPage);
    m_add->setObjectName(QStringLiteral("detailAddToCart"));
    m_add->setMinimumHeight(48);
    m_add->setCursor(Qt::PointingHandCursor);
    m_add->setStyleSheet(QStringLiteral(
        "QPushButton { background: palette(highlight); color: palette(highlighted-text); border: none;"
        " border-radius: 12px; font-weight: bold; }"));
    connect(m_add, &QPushButton::clicked, this, &ProductDetailScreen::addToCart);
    column->addWidget(m_add);
    column->addStretch(1);
    scroll->setWidget(m_productPage);
    m_bodyStack->addWidget(scroll);

    m_stack->addWidget(m_mainPage);
    // These two calls come last because showState uses the pages and labels built above. A QCoro
    // task starts running at once, so loadProduct also reaches showState before its first
    // suspension.
    showState();
    loadProduct();
}

// m_cart is a QPointer and turns null when the cart passed in is destroyed; the shared instance
// then takes over, just as when none was passed.
CartProvider &ProductDetailScreen::cart() const { return m_cart ? *m_cart : CartProvider::instance(); }

// Shows the loading page, awaits the answer and collects the outcome in locals, then writes the
// members and shows the result. An exception and an empty answer give different messages, but both
// leave m_product empty, which is what brings up the error page.
QCoro::Task<> ProductDetailScreen::loadProduct() {
    ui::ScreenGuard self(this);
    m_isLoading = true;
    m_error.reset();
    showState();
    std::optional<ProductModel> found;
    std::optional<QString> failure;
    try {
        // The answer is handled as a list even for a single id, and its first entry is taken.
        // Parsing stays inside the try block, so an entry that fromJson rejects with an exception
        // ends in the failure message as well.
        const Json maps =
            co_await TransactionService::instance().searchProducts(std::nullopt, QString::number(m_productId));
        if (maps.is_array() && !maps.empty()) found = ProductModel::fromJson(maps.front());
    } catch (const std::exception &e) {
        failure = QString::fromUtf8(e.what());
    }
    // The screen can be destroyed while the request is pending. Between the await and this test
    // only locals may be used; touching a member earlier could access a deleted object.
    if (!self) co_return;
    // Assigned after a failure too, when found is empty, so a failed reload also drops the product
    // loaded before.
    m_product = found;
    if (failure) m_error = QStringLiteral("Gagal memuat detail produk: ") + *failure;
    else if (!found) m_error = QStringLiteral("Produk tidak ditemukan.");
    m_isLoading = false;
    showState();
}

void ProductDetailScreen::decrement() {
    if (m_quantity <= 1) return;
    --m_quantity;
    showState();
}

// The stock is the upper limit, so nothing can be raised before a product is loaded. With a stock
// of 3 the count goes 1, 2, 3, and a further call returns because 3 >= 3. showState disables the
// buttons at the same limits; the checks here also cover direct calls.
void ProductDetailScreen::increment() {
    if (!m_product || m_quantity >= m_product->stock) return;
    ++m_quantity;
    showState();
}

void ProductDetailScreen::addToCart() {
    if (!m_product) return;
    const ProductModel p = *m_product;
    // Asked once before the loop, because each add below passes the same id, name and price. A
    // refusal returns before the cart is touched and leaves the screen open with its quantity.
    if (const std::optional<QString> why = CartProvider::refusal(p.productName, p.saleIdText(), p.salePrice())) {
        ui::showSnackBar(this, *why, ui::SnackKind::Error, 3000);
        return;
    }
    for (int i = 0; i < m_quantity; ++i) cart().addItem(p.saleIdText(), p.productName, p.salePrice());
    ui::showSnackBar(this, p.productName + QStringLiteral(" x") + QString::number(m_quantity) +
                               QStringLiteral(" ditambahkan"));
    // Leaving comes after the message, which needs this screen as its anchor. Without a navigator
    // the screen stays open.
    if (auto *nav = ui::Navigator::of(this)) nav->pop();
}

// Loading is tested first because m_product can still hold the earlier product during a reload.
// The next test looks at the product and not at m_error, so the labels below are filled only when
// there is one to read.
void ProductDetailScreen::showState() {
    if (m_isLoading) {
        m_stack->setCurrentWidget(m_loadingPage);
        return;
    }
    m_stack->setCurrentWidget(m_mainPage);
    if (!m_product) {
        m_errorText->setText(m_error.value_or(QStringLiteral("Produk tidak ditemukan.")));
        m_bodyStack->setCurrentWidget(m_errorPage);
        return;
    }
    m_name->setText(m_product->productName);
    m_code->setText(QStringLiteral("Kode: ") + m_product->productCode);
    m_stock->setText(QStringLiteral("Stok: ") + QString::number(m_product->stock));
    ui::showPrice(m_price, CartProvider::shownPrice(*m_product), CartProvider::shownPriceWhy(*m_product));
    m_quantityLabel->setText(QString::number(m_quantity));
    // At quantity 1 minus is off, and at the stock limit plus is off. With a stock of 1 both are
    // off.
    m_minus->setEnabled(m_quantity > 1);
    m_plus->setEnabled(m_quantity < m_product->stock);
    m_bodyStack->setCurrentWidget(m_productScroll);
}
