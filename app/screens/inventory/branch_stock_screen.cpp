/*
 * Shows the stock of the branches in a table that a branch choice and a search can narrow. Both
 * filters just store their value and call load(), which sends them, takes rows and branches from
 * the same reply, refills the table and the drop-down and lets showState() choose between spinner,
 * table and empty card. Overlapping loads are told apart by m_loadSeq, so a late answer to an
 * older filter changes nothing. arrange() moves the two filter fields between a row and a column
 * as the width changes.
 */
#include "screens/inventory/branch_stock_screen.h"

#include <QAction>
#include <QBoxLayout>
#include <QComboBox>
#include <QLineEdit>
#include <QResizeEvent>
#include <QStackedLayout>
#include <QVBoxLayout>

#include "core/api_service.h"
#include "core/constants/api_constants.h"
#include "core/ui/icons.h"
#include "core/ui/record_list.h"
#include "core/ui/screen_guard.h"
#include "core/ui/widgets.h"
#include "core/utils/responsive.h"
#include "screens/inventory/inventory_ui.h"
#include "screens/reports/report_utils.h"
#include "screens/reports/report_widgets.h"

using namespace inventory;

namespace {

// A status other than these two, an empty one included, counts as sufficient stock.
// conditionLabel() must test the same words, or colour and text would disagree.
QColor conditionColor(const QString &status) {
    if (status == QLatin1String("habis")) return kRed;
    if (status == QLatin1String("restock")) return kOrange;
    return kAccent;
}

QString conditionLabel(const QString &status) {
    if (status == QLatin1String("habis")) return QStringLiteral("Habis");
    if (status == QLatin1String("restock")) return QStringLiteral("Restock");
    return QStringLiteral("Cukup");
}

} // namespace

// The order here is the order of the cells and colours in tableRow(); the three lists have to
// change together.
QList<reports::ReportColumn> BranchStockScreen::columns() {
    reports::ReportColumn product{QStringLiteral("Produk")};
    product.fontWeight = QFont::DemiBold;
    product.weight = 3;
    reports::ReportColumn code{QStringLiteral("Kode"), true};
    code.bold = false;
    code.pixelSize = 11;
    code.weight = 2;
    code.givesWay = 1; // a code, though it stands at the right: it gives way like a name
    reports::ReportColumn branch{QStringLiteral("Cabang")};
    branch.weight = 2;
    reports::ReportColumn stock{QStringLiteral("Stok"), true};
    reports::ReportColumn min{QStringLiteral("Min"), true};
    min.bold = false;
    reports::ReportColumn condition{QStringLiteral("Kondisi")};
    condition.chip = true;
    condition.chipTint = true;
    condition.bold = true;
    condition.pixelSize = 11;
    condition.minWidth = 96;
    return {product, code, branch, stock, min, condition};
}

reports::ReportRow BranchStockScreen::tableRow(const Json &record) {
    const Json *status = json::member(record, "status");
    // A missing or null status becomes an empty text and so ends up as "Cukup".
    const QString statusText = status && !status->is_null() ? json::text(*status) : QString();
    reports::ReportRow row;
    // Quantities: whole numbers as they are, reals cut toward zero, numeric text read; one that
    // cannot be read shows "—".
    row.cells = {textOr(record, "product_name"),
                 textOr(record, "product_code"),
                 textOr(record, "branch_name"),
                 wholeQuantityText(json::member(record, "stock")),
                 wholeQuantityText(json::member(record, "min_stock")),
                 conditionLabel(statusText)};
    // One colour for each cell, in column order. A default QColor is invalid and names no colour
    // for that cell.
    row.colors = {QColor(), kGrey, QColor(), QColor(), kGrey, conditionColor(statusText)};
    return row;
}

BranchStockScreen::BranchStockScreen(QWidget *parent) : QWidget(parent) {
    setObjectName(QStringLiteral("branchStockScreen"));
    auto *outer = new QVBoxLayout(this);
    outer->setContentsMargins(0, 0, 0, 0);

    auto *content = new QWidget;
    auto *column = new QVBoxLayout(content);
    column->setContentsMargins(0, 8, 0, 0);
    column->setSpacing(12);
    // Stays empty until arrange() puts the branch and search fields in.
    m_filterRow = new QBoxLayout(QBoxLayout::LeftToRight);
    m_branch = new QComboBox(content);
    m_branch->setObjectName(QStringLiteral("branchStockBranch"));
    m_branch->setPlaceholderText(QStringLiteral("Semua Cabang"));
    m_branch->setAccessibleName(QStringLiteral("Cabang"));
    m_branch->setFixedHeight(46);
    // `activated` comes from a choice by the user and not from setCurrentIndex(), so refilling the
    // list does not start another load.
    connect(m_branch, &QComboBox::activated, this, [this](int index) {
        // "Semua Cabang" carries an invalid QVariant, which turns into no branch filter; the other
        // entries carry their branch id.
        const QVariant value = m_branch->itemData(index);
        onBranchFilter(value.isValid() ? std::optional<qint64>(value.toLongLong()) : std::nullopt);
    });
    m_search = ui::searchField(QStringLiteral("branchStockSearch"), QStringLiteral("Cari nama atau kode produk..."), content, true);
    m_search->setFixedHeight(46);
    if (auto *clear = m_search->findChild<QAction *>(QStringLiteral("branchStockSearchClear"))) {
        clear->setVisible(false);
        // Shown once a search is applied; it empties the field and drops the search.
        disconnect(clear, &QAction::triggered, nullptr, nullptr);
        // Emptying the field alone would leave the old search applied, because typing changes
        // nothing until Enter. The handler therefore also submits an empty search.
        connect(clear, &QAction::triggered, this, [this] {
            m_search->clear();
            onSearch(QString());
        });
    }
    // A search is sent on Enter and not at each keystroke, which keeps the requests few.
    connect(m_search, &QLineEdit::returnPressed, this, [this] { onSearch(m_search->text()); });
    column->addLayout(m_filterRow);

    auto *area = new QWidget(content);
    m_stack = new QStackedLayout(area);
    m_loading = ui::loadingPage(QStringLiteral("branchStockLoading"), area);
    reports::ReportTableCard::Options options;
    options.objectName = QStringLiteral("branchStockTable");
    // The table's reload runs the same load(), with the filters that are applied at that moment.
    options.reload = [this]() -> QCoro::Task<> { co_await load(); };
    options.minTableWidth = 640;
    m_table = new reports::ReportTableCard(columns(), options, area);
    m_empty = new reports::EmptyReportCard(ui::iconName("inventory_2"), QStringLiteral("Belum ada data stok cabang"), QString(),
                                           area);
    m_stack->addWidget(m_loading);
    m_stack->addWidget(m_table);
    m_stack->addWidget(m_empty);
    column->addWidget(area, 1);

    outer->addWidget(new reports::ReportScaffold(content, nullptr, this));
    // With no branches known yet this adds "Semua Cabang", so the drop-down has an entry before
    // the first reply.
    rebuildBranches();
    arrange(true);
    showState();
    // Comes last because load() runs at once up to its wait and calls showState(), which needs the
    // stack and its pages.
    load();
}

void BranchStockScreen::resizeEvent(QResizeEvent *event) {
    QWidget::resizeEvent(event);
    arrange();
}

// Returns early while the layout kind stays the same, so an ordinary resize does not rebuild the
// row. m_narrow starts at -1, which matches neither kind.
void BranchStockScreen::arrange(bool force) {
    const int narrow = Responsive::isNarrow(this) ? 1 : 0;
    if (narrow == m_narrow && !force) return;
    m_narrow = narrow;
    // Both fields are taken out first because each branch below adds them again in its own order
    // and with its own stretch.
    m_filterRow->removeWidget(m_branch);
    m_filterRow->removeWidget(m_search);
    if (narrow) {
        m_filterRow->setDirection(QBoxLayout::TopToBottom);
        m_filterRow->setSpacing(8);
        // Undoes setFixedWidth(200) of the wide layout, which had set the minimum and the maximum;
        // otherwise the field would stay 200 wide in the column.
        m_branch->setMinimumWidth(0);
        m_branch->setMaximumWidth(QWIDGETSIZE_MAX);
        m_filterRow->addWidget(m_branch);
        m_filterRow->addWidget(m_search);
    } else {
        m_filterRow->setDirection(QBoxLayout::LeftToRight);
        m_filterRow->setSpacing(12);
        m_branch->setFixedWidth(200);
        m_filterRow->addWidget(m_branch);
        // The search takes what the drop-down leaves: in a row 800 wide that is 800 - 200 - 12 =
        // 588.
        m_filterRow->addWidget(m_search, 1);
    }
}

void BranchStockScreen::onBranchFilter(std::optional<qint64> branchId) {
    m_branchId = branchId;
    load();
}

void BranchStockScreen::onSearch(const QString &text) {
    // Trimmed, so a search of blanks alone equals no search.
    m_query = text.trimmed();
    // Follows the applied search, not the typed text: letters typed without Enter do not bring up
    // the clear action.
    if (auto *clear = m_search->findChild<QAction *>(QStringLiteral("branchStockSearchClear")))
        clear->setVisible(!m_query.isEmpty());
    load();
}

QCoro::Task<> BranchStockScreen::load() {
    ui::ScreenGuard self(this);
    if (!self) co_return;
    // Each call takes a number before it waits. Choosing a branch while load 1 runs starts load 2,
    // and the reply to 1 is dropped whichever comes first.
    const quint64 seq = ++m_loadSeq;
    m_isLoading = true;
    showState();
    Json query = Json::object();
    // The page is fixed at 1, so beyond kLimit rows the user gets to others by narrowing the
    // filters.
    query["page"] = 1;
    query["limit"] = kLimit;
    // Without a choice the key is left out altogether; the same goes for an empty search.
    if (m_branchId) query["branch_id"] = *m_branchId;
    if (!m_query.isEmpty()) query["q"] = m_query.toStdString();
    const QString endpoint = ApiConstants::branchStock();
    const Json reply = co_await ApiService::instance().get(endpoint, query);
    if (!self || seq != m_loadSeq) co_return; // closed, or a newer load took over
    // No success test: whatever the reply, its `data` when that is a map.
    const Json data = reports::extractMap(reply);
    // Rows and branches are replaced together, from one reply, so table and drop-down show the
    // same state.
    m_rows = reports::asList(json::member(data, "stock"));
    m_branches = reports::asList(json::member(data, "branches"));
    m_isLoading = false;
    QList<reports::ReportRow> shown;
    shown.reserve(qsizetype(m_rows.size()));
    for (const Json &r : m_rows) shown.append(tableRow(r));
    m_table->setRows(std::move(shown));
    rebuildBranches();
    showState();
}

void BranchStockScreen::rebuildBranches() {
    // Clearing and filling would emit index changes. The blocker holds them back until the method
    // returns.
    const QSignalBlocker block(m_branch);
    m_branch->clear();
    m_branch->addItem(QStringLiteral("Semua Cabang"), QVariant());
    // Stays at -1 when the chosen branch is not in the reply; the combo box then shows its
    // placeholder while m_branchId keeps filtering.
    int chosen = -1;
    for (const Json &b : m_branches) {
        // A branch travels as a whole number: a record without one offers no entry.
        const std::optional<qint64> id = recordId(b, "branch_id");
        if (!id) continue;
        const Json *name = json::member(b, "branch_name");
        ui::addChoice(m_branch, name && !name->is_null() ? json::text(*name) : QStringLiteral("Cabang"), QVariant(*id));
        // The index is taken from the count because skipped records shift positions: with "Semua
        // Cabang" at 0 and the first branch skipped, the second branch stands at 1.
        if (m_branchId && *m_branchId == *id) chosen = m_branch->count() - 1;
    }
    // No branch: "Semua Cabang"; a chosen branch that is not offered: the hint.
    m_branch->setCurrentIndex(m_branchId ? chosen : 0);
}

// The spinner appears only while there are no rows. A reload over existing rows keeps the old
// table on view until the reply replaces it.
void BranchStockScreen::showState() {
    const bool any = !m_rows.empty();
    if (m_isLoading && !any) {
        m_stack->setCurrentWidget(m_loading);
        return;
    }
    if (any) {
        m_stack->setCurrentWidget(m_table);
        return;
    }
    // Tells an empty result of a filter from a list that has no data at all.
    const bool filtered = !m_query.isEmpty() || m_branchId.has_value();
    m_empty->setText(filtered ? QStringLiteral("Tidak ada data stok yang cocok") : QStringLiteral("Belum ada data stok cabang"));
    m_stack->setCurrentWidget(m_empty);
}
