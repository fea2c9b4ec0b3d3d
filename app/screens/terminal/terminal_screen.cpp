/*
 * Joins the cashier terminal's widgets to a TerminalState, which holds the products, lookups, cart
 * access and morning pull. Signals from the state choose the page on show and update the grid,
 * categories and indicators; typing, taps and scans go back to it as calls. A code from the search
 * field or the scanner is looked for among the loaded products first and then through the state.
 * Every find ends in addProductToCart(), which may open the variant picker, and then in
 * addToCartDirect(). Coroutines that touch the screen after a wait check a guard first, because
 * the screen may be gone by then.
 */
#include "screens/terminal/terminal_screen.h"

#include <QBoxLayout>
#include <QComboBox>
#include <QEvent>
#include <QCoroTask>
#include <QFrame>
#include <QLabel>
#include <QLineEdit>
#include <QProgressBar>
#include <QPushButton>
#include <QStackedWidget>
#include <QTimer>
#include <QToolButton>

#include "core/app_theme.h"
#include "core/json.h"
#include "core/ui/bottom_sheet.h"
#include "core/ui/icons.h"
#include "core/ui/navigator.h"
#include "core/ui/price_label.h"
#include "core/ui/record_list.h"
#include "core/ui/refresh.h"
#include "core/ui/screen_guard.h"
#include "core/ui/snack_bar.h"
#include "core/ui/widgets.h"
#include "core/utils/formatters.h"
#include "core/utils/responsive.h"
#include "screens/terminal/barcode_scanner_screen.h"
#include "providers/cart_provider.h"
#include "screens/terminal/cart_panel.h"
#include "screens/terminal/product_grid.h"
#include "screens/terminal/terminal_gates.h"
#include "screens/terminal/terminal_state.h"

using terminal::makeLabel;

namespace {

const QColor kAccent(AppTheme::accent);
const QColor kRedAccent(0xFFFF5252);
const QColor kGrey(0xFF9E9E9E);

} // namespace

void TerminalScreen::setCacheRecheckDelayForTesting(int milliseconds) {
    TerminalState::setCacheRecheckDelayForTesting(milliseconds);
}

void TerminalScreen::setHoldClockForTesting(std::function<qint64()> clock) {
    TerminalState::setHoldClockForTesting(std::move(clock));
}

TerminalScreen::TerminalScreen(NavigateCallback onNavigate, AuthProvider *auth, CartProvider *cart, QWidget *parent)
    : QWidget(parent), m_onNavigate(std::move(onNavigate)) {
    setObjectName(QStringLiteral("terminalScreen"));
    auto *layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    m_gates = new QStackedWidget(this);
    m_gates->setObjectName(QStringLiteral("terminalGates"));
    layout->addWidget(m_gates);
    // After the pages' stack, so the pages go before the model and pictures they show.
    m_state = new TerminalState(this, auth, cart);

    // The pages come after the state because they use it at once: the pull card keeps its pointer,
    // and buildTerminal() reads the model, the image loader, the cart and the category choices.
    m_denied = terminal::buildDeniedView(this, [this] { goBack(); });
    // The returned task is dropped on purpose. A QCoro task starts right away and runs on without
    // its handle.
    m_syncCard = new terminal::SyncRequiredView(m_state, [this] { (void)handleMorningSync(); }, this);
    m_shiftCard = terminal::buildShiftClosedView(this, [this] {
        if (m_onNavigate) m_onNavigate(2);
    });
    m_terminal = buildTerminal();
    m_gates->addWidget(m_denied);
    m_gates->addWidget(m_syncCard);
    m_gates->addWidget(m_shiftCard);
    m_gates->addWidget(m_terminal);

    // Connected before the loads below are started. A coroutine runs straight to its first
    // suspension, so signals sent in that stretch would otherwise reach nobody.
    connect(m_state, &TerminalState::gateChanged, this, &TerminalScreen::updateGate);
    connect(m_state, &TerminalState::categoriesChanged, this, &TerminalScreen::fillCategories);
    connect(m_state, &TerminalState::gridChanged, this, &TerminalScreen::updateGridState);
    connect(m_state, &TerminalState::usesLocalCopyChanged, this,
            [this] { m_offlineBadge->setVisible(m_state->usesLocalCopy()); });
    connect(m_state, &TerminalState::lookupsChanged, this, &TerminalScreen::updateLookupIndicator);
    connect(m_state, &TerminalState::syncChanged, m_syncCard, &terminal::SyncRequiredView::refresh);
    connect(m_state, &TerminalState::notice, this,
            [this](const QString &text, ui::SnackKind kind, int ms) { ui::showSnackBar(this, text, kind, ms); });
    connect(m_state, &TerminalState::syncNeedsConnection, this, [this] {
        ui::showSnackBar(this, QStringLiteral("Butuh koneksi online untuk sync cache."), kRedAccent, 4000);
    });
    connect(m_state, &TerminalState::productsShown, this, &TerminalScreen::productsShown);
    connect(m_state, &TerminalState::productsLoaded, this, &TerminalScreen::productsLoaded);
    connect(m_state, &TerminalState::morningSyncFinished, this, &TerminalScreen::morningSyncFinished);

    // At creation: token, categories, products and the cache check, none waiting for another.
    (void)loadAuthToken();
    (void)loadCategories();
    (void)loadProducts();
    checkCache();
    // Gives the cart panel, pay bar and search bar an arrangement before the first resize or show
    // event. It uses widgets made in buildTerminal(), so it cannot run earlier.
    updateArrangement();
}

TerminalScreen::~TerminalScreen() = default;

// ------------------------------------------------------------------ state

bool TerminalScreen::isLoading() const { return m_state->isLoading(); }
bool TerminalScreen::isBusy() const { return m_state->isBusy(); }
bool TerminalScreen::isLookingUp() const { return m_state->isLookingUp(); }
bool TerminalScreen::usesLocalCopy() const { return m_state->usesLocalCopy(); }
ProductGridModel *TerminalScreen::productModel() const { return m_state->model(); }
ProductImageLoader *TerminalScreen::imageLoader() const { return m_state->imageLoader(); }
std::optional<qint64> TerminalScreen::selectedCategoryId() const { return m_state->selectedCategoryId(); }
const Json &TerminalScreen::categories() const { return m_state->categories(); }

// These hand on the state's own task, so a caller can await the load or drop the result and let it
// run.
QCoro::Task<> TerminalScreen::loadAuthToken() { return m_state->loadAuthToken(); }
QCoro::Task<> TerminalScreen::loadCategories() { return m_state->loadCategories(); }
QCoro::Task<> TerminalScreen::loadProducts() { return m_state->loadProducts(); }
QCoro::Task<> TerminalScreen::handleMorningSync() { return m_state->runMorningSync(); }
void TerminalScreen::checkCache() { m_state->checkCache(); }

// ------------------------------------------------------------------ gates

TerminalScreen::Gate TerminalScreen::gate() const {
    // The first obstacle found wins. A user without permission sees the denied page even if the
    // local copy is missing too, and a permitted user with neither a copy nor an open shift is
    // asked to sync first and to open the shift afterwards.
    if (!m_state->isPermitted()) return Gate::Denied;
    if (m_state->needsMorningSync()) return Gate::SyncRequired;
    if (!m_state->hasOpenShift()) return Gate::ShiftClosed;
    return Gate::Terminal;
}

void TerminalScreen::updateGate() {
    switch (gate()) {
    case Gate::Denied: m_gates->setCurrentWidget(m_denied); break;
    case Gate::SyncRequired: m_gates->setCurrentWidget(m_syncCard); break;
    case Gate::ShiftClosed: m_gates->setCurrentWidget(m_shiftCard); break;
    case Gate::Terminal:
        m_gates->setCurrentWidget(m_terminal);
        // The page must already be switched, since focusSearch() does nothing unless the terminal
        // is the current one. While the screen is hidden the focus is left alone; the first show
        // event asks for it.
        if (isVisible()) focusSearch();
        break;
    }
    // Done for every gate, so the pull card is already up to date when it next comes to the front.
    m_syncCard->refresh();
}

void TerminalScreen::goBack() {
    // The terminal usually sits in the shell, the only route of the navigator: there the
    // way back leads to the first page, which every user may see.
    ui::Navigator *nav = ui::Navigator::of(this);
    // Pops only if this screen lies inside the navigator's current page; otherwise the pop would
    // close a page that does not belong to the terminal. With neither a route to pop nor a
    // callback, nothing happens.
    if (nav && nav->canPop() && nav->currentPage() && nav->currentPage()->isAncestorOf(this)) {
        nav->pop();
    } else if (m_onNavigate) {
        m_onNavigate(0);
    }
}

// ------------------------------------------------------------------ terminal

QWidget *TerminalScreen::buildSearchBar() {
    m_searchCard = ui::cardFrame(QStringLiteral("searchBar"), nullptr, 16);
    // The rule names the card because the divider and the icon label are QFrames as well, and
    // would each get the border and rounded corners from a plain QFrame rule.
    m_searchCard->setStyleSheet(QStringLiteral("QFrame#searchBar { background-color: palette(base);"
                                               " border: 1px solid palette(mid); border-radius: 12px; }"));
    m_searchLayout = new QBoxLayout(QBoxLayout::LeftToRight, m_searchCard);
    m_searchLayout->setContentsMargins(8, 6, 8, 6);

    // Search field: icon in front, scan button (or the lookup indicator) at the end.
    auto *field = new QWidget(m_searchCard);
    auto *fieldRow = new QHBoxLayout(field);
    fieldRow->setContentsMargins(0, 0, 0, 0);
    auto *icon = ui::iconLabel(QStringLiteral("search"), 20, field, kGrey);
    fieldRow->addWidget(icon);
    m_search = new QLineEdit(field);
    m_search->setObjectName(QStringLiteral("searchField"));
    m_search->setPlaceholderText(QStringLiteral("Cari produk atau scan barcode..."));
    m_search->setAccessibleName(m_search->placeholderText());
    m_search->setFrame(false);
    m_search->setMinimumHeight(36);
    fieldRow->addWidget(m_search, 1);
    m_lookupIndicator = new QProgressBar(field);
    m_lookupIndicator->setObjectName(QStringLiteral("lookupIndicator"));
    // An empty range makes the bar run as a busy indicator, as a lookup has no measurable
    // progress.
    m_lookupIndicator->setRange(0, 0);
    m_lookupIndicator->setFixedSize(24, 6);
    m_lookupIndicator->setTextVisible(false);
    // Shares the end of the field with the scan button: updateLookupIndicator() shows one and
    // hides the other.
    m_lookupIndicator->hide();
    fieldRow->addWidget(m_lookupIndicator);
    m_scanButton = new QToolButton(field);
    m_scanButton->setObjectName(QStringLiteral("scanButton"));
    ui::setButtonIcon(m_scanButton, QStringLiteral("qr_code_scanner"), 22, kAccent);
    m_scanButton->setToolTip(QStringLiteral("Scan Barcode"));
    m_scanButton->setAccessibleName(m_scanButton->toolTip());
    m_scanButton->setAutoRaise(true);
    // A click on the button leaves the keyboard focus where it is, normally in the search field,
    // so typing can go on. The category box gets the same policy.
    m_scanButton->setFocusPolicy(Qt::NoFocus);
    fieldRow->addWidget(m_scanButton);
    m_searchLayout->addWidget(field, 3);

    m_searchDivider = new QFrame(m_searchCard);
    m_searchDivider->setFrameShape(QFrame::VLine);
    m_searchLayout->addWidget(m_searchDivider);

    // Category dropdown in a bordered box.
    m_categoryBox = new QComboBox(m_searchCard);
    m_categoryBox->setObjectName(QStringLiteral("categoryDropdown"));
    m_categoryBox->setPlaceholderText(QStringLiteral("Semua Kategori"));
    m_categoryBox->setAccessibleName(QStringLiteral("Kategori"));
    m_categoryBox->setFocusPolicy(Qt::NoFocus);
    m_categoryBox->setMinimumHeight(36);
    // Its width follows the longest category, also when they arrive after it is shown; it may
    // give way down to a few letters (the search bar stacks before that happens).
    m_categoryBox->setSizeAdjustPolicy(QComboBox::AdjustToContents);
    m_categoryBox->setMinimumContentsLength(8);
    m_searchLayout->addWidget(m_categoryBox, 2);
    // Comes after the layout, field, divider and box are all in place, because fillCategories()
    // ends by measuring them in updateSearchBarDirection().
    fillCategories();
    m_searchCard->installEventFilter(this);

    // textChanged also fires for clear(), so emptying the field after a product was added resets
    // the search text in the state too.
    connect(m_search, &QLineEdit::textChanged, this, [this](const QString &text) { m_state->setSearchText(text); });
    connect(m_search, &QLineEdit::returnPressed, this, [this] { (void)handleSearchSubmit(m_search->text()); });
    connect(m_scanButton, &QToolButton::clicked, this, [this] { (void)openScanner(); });
    // `activated` is sent for the user's choices alone. The clear() and setCurrentIndex() calls in
    // fillCategories() therefore do not come back here as a new selection.
    connect(m_categoryBox, &QComboBox::activated, this, [this](int index) {
        if (index < 0) return;
        m_state->selectCategory(m_categoryBox->itemData(index).toLongLong());
    });
    return m_searchCard;
}

// Rebuilds the dropdown from the state and puts the selection back by id, since positions may
// differ in the new list.
void TerminalScreen::fillCategories() {
    const std::optional<qint64> chosen = m_state->selectedCategoryId();
    m_categoryBox->clear();
    int selected = -1;
    for (const TerminalState::CategoryChoice &choice : m_state->categoryChoices()) {
        ui::addChoice(m_categoryBox, choice.label, QVariant::fromValue<qlonglong>(choice.id));
        // The `selected < 0` test keeps the first match if an id occurs twice.
        if (selected < 0 && chosen && *chosen == choice.id) selected = m_categoryBox->count() - 1;
    }
    // With no category chosen, or the chosen one not in the list, the index stays -1 and the box
    // shows its placeholder.
    m_categoryBox->setCurrentIndex(selected);
    // New entries can change the width the box asks for, and with it whether the two parts still
    // fit side by side.
    updateSearchBarDirection();
}

// Builds the sale view: search row, offline badge, grid stack and pay bar in one column, with the
// cart panel beside it. The search bar comes first, and updateGridState() runs last because it
// needs the stack's three pages and the refresh button.
QWidget *TerminalScreen::buildTerminal() {
    auto *page = new QWidget(this);
    page->setObjectName(QStringLiteral("terminalView"));
    auto *row = new QHBoxLayout(page);
    row->setContentsMargins(0, 0, 0, 0);
    row->setSpacing(0);

    auto *products = new QWidget(page);
    products->setObjectName(QStringLiteral("productColumn"));
    auto *col = new QVBoxLayout(products);
    col->setContentsMargins(16, 16, 16, 0);
    col->setSpacing(12);
    auto *searchRow = new QHBoxLayout;
    searchRow->addWidget(buildSearchBar(), 1);
    col->addLayout(searchRow);
    const QColor orange(0xFFFF9800);
    m_offlineBadge = makeLabel(QStringLiteral("offlineBadge"), QString(),
                               QStringLiteral("color: %1; background-color: %2; border-radius: 8px;"
                                              " padding: 4px 10px; font-weight: 600;")
                                   .arg(AppTheme::isDark(products) ? orange.name() : QStringLiteral("#E65100"),
                                        AppTheme::css(AppTheme::tint(products, QColor(0xFFFFF3E0), orange))),
                               products);
    m_offlineBadge->setText(QStringLiteral("Mode offline: data produk lokal"));
    m_offlineBadge->setTextFormat(Qt::PlainText);
    m_offlineBadge->hide();
    col->addWidget(m_offlineBadge, 0, Qt::AlignLeft);

    m_gridStack = new QStackedWidget(products);
    m_gridStack->setObjectName(QStringLiteral("gridStack"));
    m_loadingView = new QWidget(m_gridStack);
    m_loadingView->setObjectName(QStringLiteral("productsLoading"));
    {
        auto *l = new QVBoxLayout(m_loadingView);
        l->addStretch();
        auto *bar = new QProgressBar(m_loadingView);
        bar->setRange(0, 0);
        bar->setTextVisible(false);
        bar->setMaximumWidth(160);
        l->addWidget(bar, 0, Qt::AlignHCenter);
        l->addStretch();
    }
    m_grid = new ProductGridView(m_state->model(), m_state->imageLoader(), m_gridStack);
    m_emptyView = new QWidget(m_gridStack);
    m_emptyView->setObjectName(QStringLiteral("productsEmpty"));
    {
        auto *l = new QVBoxLayout(m_emptyView);
        l->addStretch();
        auto *icon = ui::iconLabel(QStringLiteral("search_off"), 56, m_emptyView, QColor(0xFFBDBDBD));
        l->addWidget(icon);
        auto *text = makeLabel(QStringLiteral("productsEmptyText"), QStringLiteral("Produk tidak ditemukan"),
                               QStringLiteral("color: #9E9E9E;"), m_emptyView);
        text->setAlignment(Qt::AlignCenter);
        l->addWidget(text);
        l->addStretch();
    }
    m_gridStack->addWidget(m_loadingView);
    m_gridStack->addWidget(m_grid);
    m_gridStack->addWidget(m_emptyView);
    col->addWidget(m_gridStack, 1);

    // Pull-to-refresh of the grid: F5 or the refresh button, only while the grid shows tiles.
    QPointer<TerminalScreen> guard(this);
    // The action may fire after the screen is gone, so the pointer is checked. The row and loading
    // tests are needed here as well as on the button, because F5 does not depend on the button
    // being visible. `guard` is not read after the wait, when the lambda holding it may no longer
    // exist.
    m_refresh = new ui::RefreshAction(products, [guard]() -> QCoro::Task<> {
        if (guard && guard->productModel()->rowCount() > 0 && !guard->isLoading()) co_await guard->loadProducts();
    });
    searchRow->addWidget(m_refresh->button());

    // The pay bar and the cart panel are given the same cart, so they are two views of one set of
    // items and not two copies to keep in step.
    m_payBar = new PayBar(m_state->cart(), products);
    col->addWidget(m_payBar);
    row->addWidget(products, 8);

    m_cartPanel = new CartPanel(m_state->cart(), page);
    // Stretch 8 to 4 gives the products two thirds of the row, about 800 of 1200 pixels. When the
    // panel is hidden the product column takes the full width.
    row->addWidget(m_cartPanel, 4);

    connect(m_grid, &ProductGridView::productTapped, this, [this](int row) {
        ProductGridModel *model = m_state->model();
        // The row is checked against the model as it is now, so a number that no longer fits is
        // ignored instead of being read out of range.
        if (row >= 0 && row < model->rowCount()) addProductToCart(model->productAt(row));
    });
    updateGridState();
    return page;
}

// Applies the wide or narrow form to all parts at once. The panel's visibility is set first
// because it decides how much width the product column gets; the search bar and the tiles depend
// on that width.
void TerminalScreen::updateArrangement() {
    const bool wide = Responsive::isWide(this);
    m_cartPanel->setVisible(wide);
    m_payBar->setNarrow(!wide);
    updateSearchBarDirection();
    m_grid->updateTileSize();
}

void TerminalScreen::updateSearchBarDirection() {
    // Side by side (3 parts to 2) on a wide window, as long as the product column gives the field
    // room for its whole hint and the dropdown room for its longest entry; else one above the
    // other, as on a narrow window.
    bool sideBySide = Responsive::isWide(this);
    // On a narrow window the answer is already stacked, so nothing is measured.
    if (sideBySide) {
        const QMargins margins = m_searchLayout->contentsMargins();
        // A style may report -1 when it has no single spacing value, which would otherwise add to
        // the room instead of reducing it.
        const int spacing = std::max(0, m_searchLayout->spacing());
        // The three items have two gaps between them. The divider is counted even while it is
        // hidden, so the same card width gives the same result in both arrangements and the bar
        // cannot flip back and forth.
        const int inner = m_searchCard->contentsRect().width() - margins.left() - margins.right() -
                          m_searchDivider->sizeHint().width() - 2 * spacing;
        const QFontMetrics fm(m_search->font());
        // A line edit asks for 17 letters x plus its frame and margins.
        const int editChrome = m_search->sizeHint().width() - 17 * fm.horizontalAdvance(QLatin1Char('x'));
        const QLayout *fieldRow = m_search->parentWidget()->layout();
        int fieldNeed = fm.horizontalAdvance(m_search->placeholderText()) + editChrome;
        for (int i = 0; i < fieldRow->count(); ++i) {
            QWidget *w = fieldRow->itemAt(i)->widget();
            // isHidden() is true just for widgets hidden explicitly, so the sum is right before
            // the screen is first shown, when isVisible() would be false for all of them. Either
            // the scan button or the lookup indicator is counted, and each counted widget brings
            // one gap.
            if (w && w != m_search && !w->isHidden()) fieldNeed += w->sizeHint().width() + fieldRow->spacing();
        }
        // With 600 pixels inside, the field may need up to 360 and the dropdown up to 240. If
        // either needs more, the bar is stacked.
        sideBySide = inner * 3 / 5 >= fieldNeed && inner * 2 / 5 >= m_categoryBox->sizeHint().width();
    }
    const auto direction = sideBySide ? QBoxLayout::LeftToRight : QBoxLayout::TopToBottom;
    // Set only on a real change. A new direction alters the card's height, which sends another
    // resize event through eventFilter() and back here; that second pass finds nothing to change
    // and ends.
    if (m_searchLayout->direction() != direction) m_searchLayout->setDirection(direction);
    m_searchDivider->setVisible(sideBySide);
}

bool TerminalScreen::eventFilter(QObject *watched, QEvent *event) {
    // The card can change width while the screen does not, for example when the cart panel appears
    // or goes away, so resizeEvent() alone is not enough. The event is only observed and still
    // reaches the card.
    if (watched == m_searchCard && event->type() == QEvent::Resize) updateSearchBarDirection();
    return QWidget::eventFilter(watched, event);
}

void TerminalScreen::resizeEvent(QResizeEvent *event) {
    QWidget::resizeEvent(event);
    updateArrangement();
}

void TerminalScreen::showEvent(QShowEvent *event) {
    QWidget::showEvent(event);
    updateArrangement();
    // Only the first show puts the cursor in the search field; later shows leave the focus as it
    // was.
    if (!m_focusedOnce) {
        m_focusedOnce = true;
        // Delayed until the event loop runs again, when this show event has been handled. With
        // `this` as context, the call is dropped if the screen is deleted in between.
        QTimer::singleShot(0, this, [this] { focusSearch(); });
    }
}

void TerminalScreen::focusSearch() {
    // While another gate is in front, the request is ignored, so keystrokes do not go to a field
    // nobody can see.
    if (m_gates->currentWidget() == m_terminal) m_search->setFocus(Qt::OtherFocusReason);
}

void TerminalScreen::updateGridState() {
    const bool loading = m_state->isLoading();
    const int rows = m_state->model()->rowCount();
    // Loading comes before the row count, so a reload shows the busy view even if the model still
    // holds the old rows, and an empty model is not reported as "not found" while the answer is on
    // its way.
    if (loading)
        m_gridStack->setCurrentWidget(m_loadingView);
    else if (rows > 0)
        m_gridStack->setCurrentWidget(m_grid);
    else
        m_gridStack->setCurrentWidget(m_emptyView);
    m_refresh->button()->setVisible(!loading && rows > 0);
}

void TerminalScreen::updateLookupIndicator() {
    const bool lookingUp = m_state->isLookingUp();
    m_lookupIndicator->setVisible(lookingUp);
    m_scanButton->setVisible(!lookingUp);
}

// ------------------------------------------------------------------ adding

void TerminalScreen::addProductToCart(const ProductModel &product) {
    // The product's own stock is tested before its variants, so the picker does not open for a
    // product whose total is zero or less, whatever its variants say.
    if (product.stock <= 0) {
        ui::showSnackBar(this, product.productName + QStringLiteral(" stok habis"), ui::SnackKind::Error, 2000);
        return;
    }
    // A product with variants has no single price or stock to add, so the picker takes over and
    // calls addToCartDirect() for the chosen one.
    if (product.hasVariants()) {
        (void)showVariantPicker(product);
        return;
    }
    addToCartDirect(product.saleIdText(), product.productName, product.stock, product.salePrice());
}

// Common end of all ways to add. The state decides, and this only reports one of three results: a
// refusal with its own reason, a success, or neither, which is shown as too little stock. The
// number in that last message is the `stock` passed in.
void TerminalScreen::addToCartDirect(const QString &productId, const QString &name, qint64 stock,
                                     std::optional<double> price, std::optional<qint64> variantId,
                                     std::optional<QString> variantName) {
    const TerminalState::CartAdd added =
        m_state->addToCart(productId, name, stock, price, std::move(variantId), std::move(variantName));
    if (added.refusal) {
        ui::showSnackBar(this, *added.refusal, ui::SnackKind::Error, 3000);
    } else if (added.added) {
        ui::showSnackBar(this, added.display + QStringLiteral(" ditambahkan ke keranjang"), ui::SnackKind::Normal, 1000);
    } else {
        ui::showSnackBar(this,
                         name + QStringLiteral(" stok tidak mencukupi (tersisa ") + QString::number(stock) +
                             QStringLiteral(")"),
                         ui::SnackKind::Warning, 2000);
    }
}

// Takes the product by value. The caller's reference may point into the grid model, which can be
// reloaded while the sheet is open, whereas this copy lives in the coroutine until the choice has
// been handled.
QCoro::Task<> TerminalScreen::showVariantPicker(ProductModel product) {
    ui::ScreenGuard self(this);
    auto *content = new QWidget;
    content->setObjectName(QStringLiteral("variantPicker"));
    auto *col = new QVBoxLayout(content);
    col->setContentsMargins(16, 4, 16, 16);
    col->addWidget(makeLabel(QStringLiteral("variantProductName"), product.productName,
                             QStringLiteral("font-size: 18px; font-weight: bold;"), content));
    col->addWidget(makeLabel(QStringLiteral("variantHint"), QStringLiteral("Pilih varian:"),
                             QStringLiteral("color: #9E9E9E;"), content));
    auto *line = new QFrame(content);
    line->setFrameShape(QFrame::HLine);
    col->addWidget(line);
    for (int i = 0; i < product.variants.size(); ++i) {
        const ProductVariant &v = product.variants[i];
        const bool empty = v.stock < 1;
        auto *row = new QPushButton(content);
        row->setObjectName(QStringLiteral("variantRow_") + QString::number(i));
        row->setFlat(true);
        // A button takes its size hint from its own text and icon and not from a layout placed
        // inside it, so the height for two lines of text has to be given.
        row->setMinimumHeight(52);
        // A disabled row sends no click, which keeps a variant with less than one in stock from
        // being chosen, though it stays visible with its stock in red.
        row->setEnabled(!empty);
        auto *r = new QHBoxLayout(row);
        const QColor tint = empty ? QColor(0xFFF44336) : kAccent;
        auto *badge = ui::iconLabel(QStringLiteral("style"), 18, row, tint);
        badge->setFixedSize(30, 30);
        // A radius of 15 on a 30 pixel square makes a circle; alpha 38 of 255 is a wash of about
        // 15 percent behind the icon.
        badge->setStyleSheet(QStringLiteral("color: %1; background-color: %2; border-radius: 15px;")
                                 .arg(tint.name(), QColor(tint.red(), tint.green(), tint.blue(), 38).name(QColor::HexArgb)));
        r->addWidget(badge);
        auto *texts = new QVBoxLayout;
        texts->addWidget(makeLabel(QStringLiteral("variantName"), v.variantName, QStringLiteral("font-weight: bold;"), row));
        texts->addWidget(makeLabel(QStringLiteral("variantStock"), QStringLiteral("Stok: ") + Formatters::quantity(double(v.stock)),
                                   empty ? QStringLiteral("color: #F44336;") : QStringLiteral("color: #9E9E9E;"), row));
        r->addLayout(texts, 1);
        // A variant whose price or id could not be read stays in the list, marked; choosing it
        // says why it is not sold.
        QLabel *price = makeLabel(QStringLiteral("variantPrice"), QString(),
                                  QStringLiteral("color: %1; font-weight: bold;").arg(kAccent.name()), row);
        ui::showPrice(price, CartProvider::shownPrice(product, &v), CartProvider::shownPriceWhy(product, &v));
        r->addWidget(price);
        // The sheet is closed with the row's index, which show() below returns. An index is
        // enough, since `product` is this coroutine's own copy and its variants keep their order.
        connect(row, &QPushButton::clicked, content, [content, i] {
            if (ui::BottomSheet *sheet = ui::BottomSheet::of(content)) sheet->closeWith(i);
        });
        col->addWidget(row);
    }
    col->addSpacing(12);
    const Json chosen = co_await ui::BottomSheet::show(this, content);
    // A result that is not an integer means no row was chosen, and the cart stays as it is. `self`
    // is tested first because the screen may have been destroyed while the sheet was open.
    if (!self || !chosen.is_number_integer()) co_return;
    const int i = chosen.get<int>();
    if (i < 0 || i >= product.variants.size()) co_return;
    const ProductVariant &v = product.variants[i];
    // From here the variant's stock, price and id count, not the product's. The product name is
    // passed on its own, with the variant name as a separate argument.
    addToCartDirect(product.saleIdText(&v), product.productName, v.stock, product.salePriceOf(v), v.variantId,
                    v.variantName);
}

// ------------------------------------------------------------------ code lookup and scanner

void TerminalScreen::showLookupFailure(const QString &error) {
    ui::showSnackBar(this, QStringLiteral("Gagal mencari produk: ") + error, ui::SnackKind::Error, 3000);
}

QCoro::Task<> TerminalScreen::handleSearchSubmit(QString text) {
    ui::ScreenGuard self(this);
    // The work sits in a function of its own so that lookupFinished follows each of its many
    // exits, even the one for empty text. The signal means that the code has been dealt with; a
    // variant picker opened on the way may still be waiting.
    co_await runSearchSubmit(std::move(text));
    if (self) emit lookupFinished();
}

// The text is held by value because the user can go on typing during the lookup, and the messages
// afterwards have to name the code that was submitted.
QCoro::Task<> TerminalScreen::runSearchSubmit(QString text) {
    ui::ScreenGuard self(this);
    if (text.isEmpty()) co_return;
    // A product already loaded is added without asking anyone.
    bool ambiguous = false;
    if (const ProductModel *loaded = m_state->loadedProductWithCode(text, &ambiguous)) {
        // Must come before clear(). Clearing changes the search text in the state, and `loaded`
        // points to a product that the state holds.
        addProductToCart(*loaded);
        m_search->clear();
        focusSearch();
        co_return;
    }
    // Several loaded products carry the code apart from letter case: none is guessed.
    if (ambiguous) {
        // A null result with `ambiguous` set is different from "not loaded", so the state is not
        // asked for the code and the text stays in the field for correction.
        showLookupFailure(product_values::ambiguousCodeMessage(text));
        focusSearch();
        co_return;
    }
    const TerminalState::Lookup lookup = co_await m_state->lookUpCode(text);
    // The lookup may outlast the screen. Without this test the code below would use widgets that
    // are already deleted.
    if (!self) co_return;
    switch (lookup.result) {
    // Leaves at once, with no message and no change to the field or the focus.
    case TerminalState::Lookup::Result::Gone: co_return;
    case TerminalState::Lookup::Result::Found:
        addProductToCart(lookup.product);
        m_search->clear();
        focusSearch();
        co_return;
    case TerminalState::Lookup::Result::NotFound:
        ui::showSnackBar(this, QStringLiteral("Produk dengan kode \"") + text + QStringLiteral("\" tidak ditemukan"),
                         ui::SnackKind::Normal, 2000);
        // For a code that was not found, as for a failed lookup, the field keeps its text so that
        // it can be corrected or sent again, and the focus returns to it below.
        break;
    case TerminalState::Lookup::Result::Failed:
        showLookupFailure(lookup.error);
        break;
    }
    focusSearch();
}

// Opens the scanner as a page of its own and waits for the value it is closed with. Without a
// navigator above the screen there is nowhere to push it, and the call does nothing.
QCoro::Task<> TerminalScreen::openScanner() {
    ui::ScreenGuard self(this);
    ui::Navigator *nav = ui::Navigator::of(this);
    if (!nav) co_return;
    const QString route = BarcodeScannerScreen::kRouteName;
    const Json noArguments = nullptr;
    const Json result = co_await nav->push(route, noArguments);
    if (!self) co_return;
    // Anything but a non-empty string, such as the null of a page left without a scan, counts as
    // no code.
    if (result.is_string() && !result.get<std::string>().empty()) {
        const QString code = json::qstr(result.get<std::string>());
        // A scanned code takes the same path as a typed one, with the same search among loaded
        // products, the same messages and the same lookupFinished at the end.
        co_await handleSearchSubmit(code);
    }
}
