/*
 * Keeps a paged product list in step with the server. A fresh load resets the shared paging state,
 * a next page advances it, and both end in loadProducts, which adds the rows to m_products, sorts
 * the whole array and hands it to m_list to be drawn through buildRow. The widgets must exist
 * before the first load, because loadProducts reads the search field and showState writes to the
 * error box and the next-page row. Categories load on their own and feed the filter, the row
 * details and the form. Members can change while a request is out, so the loads check the screen
 * again after the wait.
 */
#include "screens/master/product_management_screen.h"

#include <QAction>
#include <QComboBox>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QProgressBar>
#include <QPushButton>
#include <QScrollArea>
#include <QScrollBar>
#include <QSignalBlocker>
#include <QToolButton>
#include <QVBoxLayout>
#include <algorithm>

#include "core/app_theme.h"
#include "core/ui/icons.h"
#include "core/ui/price_label.h"
#include "core/ui/record_list.h"
#include "core/ui/screen_guard.h"
#include "core/ui/snack_bar.h"
#include "core/utils/formatters.h"
#include "core/utils/responsive.h"
#include "providers/auth_provider.h"
#include "screens/master/master_values.h"
#include "services/transaction_service.h"

using master::kGreen;
using master::kRed;
using master::kGrey;

namespace {

// The dot of a row low on stock. buildRow writes the same red as #EF4444 in the text's style
// sheet, so the two change together.
const QColor kLowRed(0xEF, 0x44, 0x44);

QString nameOf(const Json &p) { return master::textOr(p, "product_name", QString()); }

} // namespace

ProductManagementScreen::ProductManagementScreen(AuthProvider *auth, QWidget *parent) : QWidget(parent), m_auth(auth) {
    setObjectName(QStringLiteral("productManagementScreen"));
    auto *layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);

    ui::RecordListOptions options;
    options.prefix = QStringLiteral("product");
    options.emptyText = QStringLiteral("Tidak ada produk");
    options.emptyIcon = QStringLiteral("inventory_2");
    options.stackFiltersBelow = int(Responsive::narrowBelow);
    options.stackedSpacing = 12;
    m_list = new ui::RecordList(options, this);
    layout->addWidget(m_list);

    auto *title = new QLabel(QStringLiteral("Data Produk"), m_list);
    title->setObjectName(QStringLiteral("productTitle"));
    title->setStyleSheet(QStringLiteral("font-size: 22px; font-weight: bold;"));
    m_list->setHeader(title);

    m_search = ui::searchField(QStringLiteral("productSearch"), QStringLiteral("Cari produk..."), m_list, true);
    // Typing loads nothing; Enter and the clear button start a fresh load.
    connect(m_search, &QLineEdit::returnPressed, this, [this] { loadProducts(true); });
    if (auto *clear = m_search->findChild<QAction *>(QStringLiteral("productSearchClear")))
        connect(clear, &QAction::triggered, this, [this] { loadProducts(true); });
    m_categoryBox = ui::choiceBox(QStringLiteral("productCategoryFilter"), QStringLiteral("Semua Kategori"), {}, m_list);
    connect(m_categoryBox, &QComboBox::currentIndexChanged, this, [this] {
        const QVariant v = m_categoryBox->currentData();
        m_category = v.isValid() ? std::optional<qint64>(v.toLongLong()) : std::nullopt;
        loadProducts(true);
    });
    fillCategoryFilter();
    m_list->setFilterFields({m_search, m_categoryBox}, {3, 2});

    // Has to precede the first load: this call creates m_errorBox, which showState writes to.
    m_list->setEmptyPanel(buildEmptyView());
    m_nextPageRow = new QWidget;
    m_nextPageRow->setObjectName(QStringLiteral("productNextPage"));
    auto *nextLayout = new QVBoxLayout(m_nextPageRow);
    auto *spinner = new QProgressBar(m_nextPageRow);
    spinner->setRange(0, 0);
    spinner->setTextVisible(false);
    spinner->setFixedSize(120, 6);
    nextLayout->addWidget(spinner, 0, Qt::AlignHCenter);
    m_list->setFooter(m_nextPageRow);

    m_list->setRowBuilder([this](const Json &r, QWidget *p) { return buildRow(r, p); });
    m_list->setReload([this] { return loadProducts(true); });
    connect(m_list, &ui::RecordList::addRequested, this, [this] { showForm(); });

    // Paging: near the end of the list the next page is asked for.
    QScrollBar *bar = m_list->scrollArea()->verticalScrollBar();
    connect(bar, &QScrollBar::valueChanged, this, [this, bar](int value) {
        // With a maximum of 1000 this asks from 800 on. One scroll can emit many such values;
        // loadNextPage turns away those that come while a page is already under way.
        if (value >= bar->maximum() - kNextPageDistance) loadNextPage();
    });

    // Neither task is awaited: a QCoro task starts at once and runs on after its Task object is
    // dropped. The two answers can arrive in either order.
    loadCategories();
    loadProducts(true);
}

QWidget *ProductManagementScreen::buildEmptyView() {
    auto *page = new QWidget;
    page->setObjectName(QStringLiteral("productEmpty"));
    auto *column = new QVBoxLayout(page);
    column->setSpacing(12);
    column->addStretch(1);
    column->addWidget(ui::iconLabel(QStringLiteral("inventory_2"), 64, page, kGrey), 0, Qt::AlignHCenter);
    auto *text = new QLabel(QStringLiteral("Tidak ada produk"), page);
    text->setObjectName(QStringLiteral("productEmptyText"));
    text->setAlignment(Qt::AlignCenter);
    text->setStyleSheet(QStringLiteral("color: #94A3B8; font-size: 15px;"));
    column->addWidget(text);
    m_errorBox = new QLabel(page);
    m_errorBox->setObjectName(QStringLiteral("productErrorBox"));
    // The text can come from an exception, so it is shown as plain text and markup in it is not
    // interpreted.
    m_errorBox->setTextFormat(Qt::PlainText);
    m_errorBox->setWordWrap(true);
    m_errorBox->setAlignment(Qt::AlignCenter);
    m_errorBox->setMaximumWidth(560);
    const QColor red(0xFFDC2626);
    m_errorBox->setStyleSheet(QStringLiteral("color: %1; background-color: %2; border: 1px solid %3;"
                                             " border-radius: 8px; padding: 8px 12px;")
                                  .arg(AppTheme::of(page).error.name(),
                                       AppTheme::css(AppTheme::tint(page, QColor(0xFFFEF2F2), red)),
                                       AppTheme::css(AppTheme::tint(page, QColor(0xFFFECACA), red))));
    m_errorBox->hide();
    column->addWidget(m_errorBox, 0, Qt::AlignHCenter);
    auto *reload = new QPushButton(QStringLiteral("Muat Ulang"), page);
    reload->setObjectName(QStringLiteral("productReload"));
    ui::setButtonIcon(reload, QStringLiteral("refresh"));
    connect(reload, &QPushButton::clicked, this, [this] { loadProducts(true); });
    column->addWidget(reload, 0, Qt::AlignHCenter);
    column->addStretch(1);
    return page;
}

void ProductManagementScreen::fillCategoryFilter() {
    // Clearing and refilling move the current index. Unblocked, those signals would overwrite
    // m_category and start fresh loads while the box is only being rebuilt.
    const QSignalBlocker block(m_categoryBox);
    m_categoryBox->clear();
    m_categoryBox->addItem(QStringLiteral("Semua Kategori"), QVariant());
    for (const Json &c : m_categories) {
        const std::optional<qint64> id = master::idOf(c, "category_id");
        if (!id) continue;
        ui::addChoice(m_categoryBox, master::textOr(c, "category_name", QString()), QVariant::fromValue<qlonglong>(*id));
    }
    // The rebuild has lost the selection, so it is looked up again by id. findData answers -1 when
    // it finds nothing, and index -1 would leave the box blank.
    const int at = m_category ? m_categoryBox->findData(QVariant::fromValue<qlonglong>(*m_category)) : 0;
    m_categoryBox->setCurrentIndex(std::max(0, at));
}

QCoro::Task<> ProductManagementScreen::loadCategories() {
    ui::ScreenGuard self(this);
    Json rows;
    QString failure;
    try {
        rows = co_await TransactionService::instance().getCategories();
    } catch (const std::exception &e) {
        failure = QString::fromUtf8(e.what());
    }
    // The screen may have been destroyed during the wait, so the guard is asked before a member is
    // touched.
    if (!self) co_return;
    if (!failure.isEmpty()) {
        ui::showSnackBar(this, QStringLiteral("Gagal memuat kategori: ") + failure);
        co_return;
    }
    m_categories = Json::array();
    for (const Json &c : rows)
        if (c.is_object()) m_categories.push_back(c);
    fillCategoryFilter();
    m_list->redraw(); // category names of the rows
}

QCoro::Task<> ProductManagementScreen::loadNextPage() {
    if (m_nextLoading || !m_hasMore || m_loading) co_return;
    // The page is advanced before the request since loadProducts reads m_page: from 2 it goes to
    // 3, and a failure takes it back to 2. m_nextLoading is set before the first suspension, so
    // the next scroll signal already finds it.
    m_page += 1;
    m_nextLoading = true;
    showState();
    co_await loadProducts(false);
}

QCoro::Task<> ProductManagementScreen::loadProducts(bool refresh) {
    ui::ScreenGuard self(this);
    if (refresh) {
        ++m_generation;
        m_loading = true;
        m_products = Json::array();
        m_page = 1;
        m_hasMore = true;
        // A next-page load that is overtaken returns without clearing its flag, so the fresh load
        // does it; otherwise the next-page row would stay visible while the new first page loads.
        m_nextLoading = false;
        m_error.clear();
        // Copied here so that text typed later without Enter does not slip into the following
        // pages of this query.
        m_querySearch = m_search->text();
        m_queryCategory = m_category;
        m_list->setRecords(Json::array());
        showState();
    }
    const int generation = m_generation;
    ProductQuery query;
    query.search = m_querySearch; // not trimmed; an empty text sends no `search`
    query.categoryId = m_queryCategory;
    query.page = m_page;
    query.limit = kPageSize;
    Json rows;
    // An optional, so that a failure with an empty message still counts as a failure.
    std::optional<QString> failure;
    try {
        rows = co_await TransactionService::instance().getProducts(query);
    } catch (const std::exception &e) {
        failure = QString::fromUtf8(e.what());
    }
    // The guard comes first, as m_generation may only be read while the screen exists. A
    // superseded answer leaves here before it touches the flags, the page number or the rows,
    // which belong to the newer load.
    if (!self || generation != m_generation) co_return; // a newer fresh load owns the list now
    m_loading = false;
    m_nextLoading = false;
    if (failure) {
        if (!refresh) m_page -= 1; // the failed page is asked for again on the next scroll
        m_error = *failure;
        showState();
        ui::showSnackBar(this, QStringLiteral("Gagal memuat produk: ") + *failure);
        co_return;
    }
    size_t received = 0;
    for (const Json &p : rows) {
        if (!p.is_object()) continue;
        m_products.push_back(p);
        ++received;
    }
    // A new page can hold names that belong between earlier rows, so the whole array is sorted
    // again and not just the addition.
    sortByName(m_products);
    // A full page of 20 suggests more. With 40 products in total, page 2 is full too, so page 3 is
    // asked for, comes back empty and ends the paging.
    m_hasMore = received >= size_t(kPageSize);
    m_list->setRecords(m_products);
    showState();
    if (refresh && m_products.empty()) ui::showSnackBar(this, QStringLiteral("Tidak ada produk ditemukan."));
}

void ProductManagementScreen::showState() {
    m_errorBox->setText(QStringLiteral("Error: ") + m_error);
    m_errorBox->setVisible(!m_error.isEmpty());
    m_nextPageRow->setVisible(m_nextLoading);
    if (m_list->isLoading() != m_loading) m_list->setLoading(m_loading);
}

void ProductManagementScreen::sortByName(Json &products) {
    if (!products.is_array()) return;
    std::stable_sort(products.begin(), products.end(),
                     [](const Json &a, const Json &b) { return QString::compare(nameOf(a), nameOf(b), Qt::CaseSensitive) < 0; });
}

bool ProductManagementScreen::isLow(const Json &product) {
    // A stock or minimum that could not be read judges nothing.
    const std::optional<qint64> stock = amounts::wholeFigureOf(json::member(product, "stock"));
    const std::optional<qint64> minimum = amounts::wholeFigureOf(json::member(product, "min_stock"));
    // With a minimum of 5, a stock of 5 is low and 6 is not. A minimum of 0 switches the check
    // off, even at a stock of 0.
    return stock && minimum && *minimum > 0 && *stock <= *minimum;
}

// Prefers the loaded categories, then the name in the product itself, then "Tanpa Kategori". The
// ids are compared in text form, so a number on one side can match a numeric string on the other.
QString ProductManagementScreen::categoryNameOf(const Json &product) const {
    const QString id = master::textOr(product, "category_id", QString());
    for (const Json &c : m_categories)
        if (master::textOr(c, "category_id", QString()) == id) return master::textOr(c, "category_name", QString());
    const QString own = master::textOr(product, "category_name", QString());
    // The key is tested first because operator[] on a const Json must not be used with a missing
    // key. A name that is present but empty is returned as it is.
    if (json::member(product, "category_name") && !product["category_name"].is_null()) return own;
    return QStringLiteral("Tanpa Kategori");
}

QWidget *ProductManagementScreen::buildRow(const Json &record, QWidget *parent) {
    const bool active = master::textOr(record, "is_active", QString()) == QLatin1String("1");
    const std::optional<qint64> stock = amounts::wholeFigureOf(json::member(record, "stock"));
    const bool low = isLow(record);
    const QString name = master::textOr(record, "product_name", QStringLiteral("-"));

    ui::RowParts parts;
    parts.prefix = QStringLiteral("product");
    // Taken from nameOf and not from `name`, so a product without a name gets "P" and not the "-"
    // of its title.
    parts.avatarText = master::initialOf(nameOf(record), QStringLiteral("P"));
    parts.avatarColor = active ? QColor(AppTheme::accent) : kGrey;
    parts.title = name;
    auto *detail = ui::greyText(master::textOr(record, "product_code", QString()) + QStringLiteral(" • ") +
                                    categoryNameOf(record),
                                QStringLiteral("productRowDetail"), parent);
    // Low stock outranks the active flag, so an inactive product that is low shows kLowRed too.
    const QColor dot = low ? kLowRed : active ? kGreen : kRed;
    QWidget *stockLine = ui::statusLine(QStringLiteral("Stok: ") + (stock ? QString::number(*stock) : Formatters::kUnknown) +
                                            (low ? QStringLiteral(" (Rendah)") : QString()),
                                        dot, QStringLiteral("productRowStock"), parent);
    auto *stockText = stockLine->findChild<QLabel *>(QStringLiteral("productRowStock"));
    stockText->setStyleSheet(low ? QStringLiteral("color: #EF4444; font-weight: bold; font-size: 12px;")
                                 : QStringLiteral("color: #64748B; font-size: 12px;"));
    parts.lines = {detail, stockLine};

    auto *price = new QLabel(parent);
    price->setObjectName(QStringLiteral("productRowPrice"));
    price->setStyleSheet(QStringLiteral("font-weight: bold;"));
    ui::showPrice(price, Formatters::priceOf(record, "selling_price"));
    auto *menuButton = new QToolButton(parent);
    menuButton->setObjectName(QStringLiteral("productMenu"));
    menuButton->setToolTip(QStringLiteral("Menu"));
    menuButton->setAccessibleName(QStringLiteral("Menu"));
    menuButton->setAutoRaise(true);
    menuButton->setPopupMode(QToolButton::InstantPopup);
    menuButton->setStyleSheet(QStringLiteral("QToolButton::menu-indicator { image: none; width: 0; }"));
    ui::setButtonIcon(menuButton, QStringLiteral("more_vert"));
    auto *menu = new QMenu(menuButton);
    QAction *edit = menu->addAction(ui::icon(QStringLiteral("edit")), QStringLiteral("Edit"));
    edit->setObjectName(QStringLiteral("productMenuEdit"));
    QAction *remove = menu->addAction(ui::icon(QStringLiteral("delete"), kRed), QStringLiteral("Hapus"));
    remove->setObjectName(QStringLiteral("productMenuDelete"));
    menuButton->setMenu(menu);
    // The menu actions fire after this call has returned, when m_products may have been replaced
    // or sorted anew, so the closures hold a copy and not a reference into it.
    const Json copy = record;
    connect(edit, &QAction::triggered, this, [this, copy] { showForm(copy); });
    connect(remove, &QAction::triggered, this, [this, copy] {
        const std::optional<qint64> id = master::idOf(copy, "product_id");
        if (!id) {
            m_list->showFailure(QStringLiteral("ID produk tidak valid"));
            return;
        }
        deleteItem(*id);
    });
    parts.trailing = {price, menuButton};
    return ui::recordRow(parts, parent);
}

QCoro::Task<> ProductManagementScreen::deleteItem(qint64 productId) {
    ui::ScreenGuard self(this);
    const bool yes = co_await m_list->confirmDelete(QStringLiteral("Hapus Produk"),
                                                    QStringLiteral("Apakah Anda yakin ingin menghapus produk ini?"));
    // The confirmation can outlast the screen, so the guard is tested before m_list is used.
    if (!self || !yes) co_return;
    ui::ReplyRule rule;
    rule.succeeded = &TransactionService::isSuccess;
    rule.failureText = QStringLiteral("Gagal menghapus");
    const ui::RecordList::Send send = [productId] { return TransactionService::instance().deleteProduct(productId); };
    // No member is used after this wait, so the guard needs no second test.
    co_await m_list->save(send, rule);
}
