#include "screens/inventory/stock_history_screen.h"

#include <QAction>
#include <QBoxLayout>
#include <QFrame>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QResizeEvent>
#include <QScrollArea>
#include <QScrollBar>
#include <QStackedLayout>
#include <QToolButton>
#include <QVBoxLayout>

#include "core/ui/debouncer.h"
#include "core/ui/icons.h"
#include "core/ui/page_bar.h"
#include "core/ui/record_list.h"
#include "core/ui/refresh.h"
#include "core/ui/screen_guard.h"
#include "core/ui/widgets.h"
#include "core/utils/responsive.h"
#include "screens/inventory/inventory_ui.h"
#include "screens/transaction/period_filter.h"
#include "services/transaction_service.h"

using namespace inventory;

namespace {

// The product cell: the name followed by its code; where the cell leaves the name too little
// room beside the code, or too little to show it whole, the code goes under the name (either
// ends in "…" where the column is short).
class ProductCell : public QWidget {
    static constexpr int kBeside = 6; // the spacing of the name and the code side by side

public:
    ProductCell(QLabel *name, QLabel *code) : m_name(name), m_code(code) {
        // Measured stacked by the table: otherwise the column's width would follow the way the
        // cell stands, and the way it stands the column's width.
        setProperty(ui::kStacksWhenShortProperty, true);
        m_layout = new QBoxLayout(QBoxLayout::LeftToRight, this);
        m_layout->setContentsMargins(0, 0, 0, 0);
        m_layout->setSpacing(kBeside);
        name->setParent(this);
        m_layout->addWidget(name, 1);
        if (code) {
            code->setParent(this);
            m_layout->addWidget(code, 0, Qt::AlignLeft | Qt::AlignVCenter);
        }
    }

protected:
    void resizeEvent(QResizeEvent *event) override {
        QWidget::resizeEvent(event);
        if (!m_code) return;
        static constexpr int kNameRoom = 110;
        const int nameRoom = qMax(kNameRoom, m_name->fontMetrics().horizontalAdvance(m_name->text()));
        const bool stacked = width() < m_code->sizeHint().width() + kBeside + nameRoom;
        const auto direction = stacked ? QBoxLayout::TopToBottom : QBoxLayout::LeftToRight;
        if (m_layout->direction() == direction) return;
        m_layout->setSpacing(stacked ? 2 : kBeside);
        m_layout->setDirection(direction);
    }

private:
    QLabel *m_name;
    QLabel *m_code;
    QBoxLayout *m_layout = nullptr;
};

PeriodFilterOptions periodOptions(const std::function<QDateTime()> &clock) {
    PeriodFilterOptions o;
    o.hasPresets = false;
    o.firstDate = QDate(2020, 1, 1);
    o.pickerLanguage = ui::PickerLanguage::English; // the application's default locale
    o.pickerForcedLight = true;
    o.hasClearMark = true;
    o.pickedRange = PickedRangePreset::Clear;
    o.now = clock;
    return o;
}

// The type column: as wide as its widest badge, which keeps its size.
QList<Column> columnsFor(bool narrow, int typeWidth) {
    if (narrow)
        return {{QStringLiteral("Tipe"), qMax(130, typeWidth), 0},
                {QStringLiteral("Produk"), 0, 3, Qt::AlignLeft | Qt::AlignVCenter, 1},
                {QStringLiteral("Qty"), kFigureWidth, 0, Qt::AlignRight | Qt::AlignVCenter}};
    // Short of room the free texts (the product, the operator, the notes) give way alike, each
    // by its weight, so that a long note keeps a readable width beside a long name.
    return {{QStringLiteral("Tipe"), qMax(140, typeWidth), 0},
            {QStringLiteral("Produk"), 0, 3, Qt::AlignLeft | Qt::AlignVCenter, 1},
            {QStringLiteral("Operator"), 0, 2, Qt::AlignLeft | Qt::AlignVCenter, 1},
            {QStringLiteral("Tanggal"), 0, 2},
            {QStringLiteral("Qty"), kFigureWidth, 0, Qt::AlignRight | Qt::AlignVCenter},
            {QStringLiteral("Catatan"), 0, 2, Qt::AlignLeft | Qt::AlignVCenter, 1}};
}

} // namespace

StockHistoryScreen::StockHistoryScreen(QWidget *parent, std::function<QDateTime()> clock)
    : QWidget(parent), m_clock(std::move(clock)) {
    setObjectName(QStringLiteral("stockHistoryScreen"));
    auto *page = new QVBoxLayout(this);
    page->setContentsMargins(24, 8, 24, 24);
    page->setSpacing(12);

    auto *filterBar = new QHBoxLayout;
    filterBar->setSpacing(8);
    m_filterRow = new QBoxLayout(QBoxLayout::LeftToRight);
    m_search = ui::searchField(QStringLiteral("historySearch"), QStringLiteral("Cari riwayat (produk/operator/catatan)..."),
                               this, true);
    m_search->setMinimumHeight(46);
    m_debouncer = new ui::Debouncer(m_search, kSearchDelayMs, [this](const QString &text) { applySearch(text); });
    if (auto *clear = m_search->findChild<QAction *>(QStringLiteral("historySearchClear"))) {
        clear->setVisible(false);
        // Emptying the field is an edit like any other: 400 ms later the search is dropped.
        connect(clear, &QAction::triggered, this, [this] { m_debouncer->restart(); });
    }
    m_filter = new PeriodFilter(periodOptions(m_clock), this);
    m_filter->setChangeHandler([this]() -> QCoro::Task<> {
        m_currentPage = 1;
        co_await loadData();
    });
    filterBar->addLayout(m_filterRow, 1);
    m_refresh = new ui::RefreshAction(this, [this]() -> QCoro::Task<> {
        m_currentPage = 1;
        co_await loadData();
    });
    m_refresh->setToolTip(QStringLiteral("Muat ulang"));
    m_refresh->placeInFilterBar(filterBar, kAccent);
    page->addLayout(filterBar);

    m_area = new QFrame(this);
    m_area->setObjectName(QStringLiteral("historyArea"));
    m_area->setAttribute(Qt::WA_StyledBackground, true);
    m_stack = new QStackedLayout(m_area);
    m_loadingPage = ui::loadingPage(QStringLiteral("historyLoading"), m_area);
    m_emptyPage = emptyPanel(QStringLiteral("historyEmpty"), ui::iconName("history"), QString(), QStringLiteral(" "), m_area);
    m_emptyTitle = m_emptyPage->findChild<QLabel *>(QStringLiteral("historyEmptyTitle"));
    m_emptyText = m_emptyPage->findChild<QLabel *>(QStringLiteral("historyEmptyText"));
    const ListTable table = listTable(QStringLiteral("historyTable"), QStringLiteral("historyList"), m_area);
    m_tablePage = table.table;
    m_tableColumn = table.column;
    m_list = table.list;
    m_rows = table.rows;
    // Every row's line under it, set once on the rows' holder: a style sheet of each row's own
    // would be read again for every row a search or a page brings.
    if (QWidget *holder = m_rows->parentWidget())
        holder->setStyleSheet(holder->styleSheet() +
                              QStringLiteral(" QWidget#historyRow { border-bottom: 1px solid rgba(148,163,184,0.18); }"));
    m_pageBar = new ui::PageBar(ui::PageBar::Form::Inventory, m_tablePage);
    connect(m_pageBar, &ui::PageBar::pageRequested, this, [this](int p) { goToPage(p); });
    m_tableColumn->addWidget(m_pageBar);
    for (QWidget *w : {m_loadingPage, m_emptyPage, m_tablePage}) m_stack->addWidget(w);
    page->addWidget(m_area, 1);

    arrange(true);
    loadData();
}

void StockHistoryScreen::resizeEvent(QResizeEvent *event) {
    QWidget::resizeEvent(event);
    arrange();
}

void StockHistoryScreen::arrange(bool force) {
    const int narrow = Responsive::isNarrow(this) ? 1 : 0;
    if (narrow == m_narrow && !force) return;
    const bool changed = narrow != m_narrow;
    m_narrow = narrow;
    arrangeListPage(this, m_filterRow, m_search, m_filter, m_area, narrow, Qt::AlignTop);
    // Beside the search field the period keeps its whole range; the search gives way.
    m_filter->setMinimumWidth(narrow ? 0 : m_filter->oneRowWidth());
    if (changed && !m_isLoading && !m_items.empty()) rebuildRows();
}

// ---- loading ----

void StockHistoryScreen::applySearch(const QString &text) {
    m_searchQuery = text; // as typed: blanks are a search too
    if (auto *clear = m_search->findChild<QAction *>(QStringLiteral("historySearchClear")))
        clear->setVisible(!m_searchQuery.isEmpty());
    m_currentPage = 1;
    loadData();
}

QCoro::Task<> StockHistoryScreen::goToPage(int page) {
    m_currentPage = std::max(1, page);
    co_await loadData();
}

QCoro::Task<> StockHistoryScreen::loadData() {
    const quint64 seq = ++m_loadSeq;
    ui::ScreenGuard self(this);
    m_isLoading = true;
    showState();
    const std::optional<QString> search = m_searchQuery.isEmpty() ? std::nullopt : std::optional<QString>(m_searchQuery);
    const QString start = m_filter->startText();
    const QString end = m_filter->endText();
    Json page;
    try {
        page = co_await TransactionService::instance().getStockHistoryPaginated(m_currentPage, search, start, end);
    } catch (...) {
        page = Json();
    }
    if (!self || seq != m_loadSeq) co_return; // closed, or a newer load took over

    // A page is only taken whole: a row that is no record or a page count that is no whole
    // number gives the empty page (the page count stays as it was).
    std::optional<ListPage> taken = readListPage(page);
    m_isLoading = false;
    if (taken) {
        m_items = std::move(taken->items);
        m_lastPage = taken->lastPage;
    } else {
        m_items = Json::array();
    }
    rebuildRows();
    showState();
}

void StockHistoryScreen::showState() {
    if (m_isLoading) {
        m_stack->setCurrentWidget(m_loadingPage);
        m_refresh->setAvailable(false);
        return;
    }
    m_refresh->setAvailable(true);
    if (m_items.empty()) {
        const bool searching = !m_searchQuery.isEmpty();
        m_emptyTitle->setText(searching ? QStringLiteral("Pencarian tidak ditemukan")
                                        : QStringLiteral("Belum ada riwayat mutasi stok"));
        m_emptyText->setText(searching ? QStringLiteral("Coba ubah kata kunci pencarian atau rentang tanggal")
                                       : QStringLiteral("Riwayat akan muncul setelah ada aktivitas stok"));
        m_stack->setCurrentWidget(m_emptyPage);
        return;
    }
    m_stack->setCurrentWidget(m_tablePage);
}

// ---- cells ----

QString StockHistoryScreen::quantityText(qint64 qty) {
    if (qty > 0) return QLatin1Char('+') + groupedNumber(qty);
    // An outgoing quantity keeps its minus: the direction reads without the colour.
    return groupedNumber(qty);
}

StockHistoryScreen::TypeLook StockHistoryScreen::typeLook(const Json *type) {
    const QString t = type && !type->is_null() ? json::text(*type) : QStringLiteral("unknown");
    if (t == QLatin1String("in")) return {QStringLiteral("Masuk"), kGreen, ui::iconName("south_west")};
    if (t == QLatin1String("restock")) return {QStringLiteral("Restok"), kGreen, ui::iconName("south_west")};
    if (t == QLatin1String("out")) return {QStringLiteral("Keluar"), kRed, ui::iconName("north_east")};
    if (t == QLatin1String("adjustment")) return {QStringLiteral("Penyesuaian"), kOrange, ui::iconName("tune")};
    if (t == QLatin1String("sale")) return {QStringLiteral("Penjualan"), kBlue, ui::iconName("shopping_cart")};
    if (t == QLatin1String("opname")) return {QStringLiteral("Opname"), kOrange, ui::iconName("tune")};
    return {t, kGrey, ui::iconName("swap_vert")};
}

void StockHistoryScreen::rebuildRows() {
    const bool narrow = m_narrow == 1;
    QList<QWidget *> typeCells;
    int typeWidth = 0;
    for (const Json &item : m_items) {
        const TypeLook look = typeLook(json::member(item, "type"));
        typeCells << badgeCell({look.label, look.color, look.icon}, QStringLiteral("historyType"));
        typeWidth = qMax(typeWidth, typeCells.last()->minimumSizeHint().width());
    }
    const QList<Column> columns = columnsFor(narrow, typeWidth);
    replaceHeader(m_tableColumn, tableHeader(columns, m_tablePage, QStringLiteral("historyHeader")));

    clearLayout(m_rows);
    for (qsizetype at = 0; at < qsizetype(m_items.size()); ++at) {
        const Json &item = m_items[size_t(at)];
        QWidget *typeCell = typeCells[at];

        auto *name = new ClampedLabel(textOr(item, "product_name"), 2);
        name->setObjectName(QStringLiteral("historyProduct"));
        tableText(name, true);
        const QString code = json::textOf(item, "product_code");
        auto *product =
            new ProductCell(name, code.isEmpty() ? nullptr : elidedLabel(code, nullptr, 11, false, kGrey, QStringLiteral("historyCode")));

        // A quantity that could not be read shows as unknown, in neither direction's colour.
        const std::optional<qint64> qty = wholeQuantity(json::member(item, "qty"));
        // A figure: its column as wide as the widest (the texts give way first).
        auto *qtyCell = elidedLabel(qty ? quantityText(*qty) : wholeQuantityText(qty), nullptr, ui::kTableTextPixels, true,
                                    quantityTone(qty), QStringLiteral("historyQty"));
        qtyCell->setAlignment(Qt::AlignRight | Qt::AlignVCenter);

        QList<QWidget *> cells;
        if (narrow) {
            cells = {typeCell, product, qtyCell};
        } else {
            auto *operatorCell = new ClampedLabel(textOr(item, "operator_name"), 1);
            operatorCell->setObjectName(QStringLiteral("historyOperator"));
            tableText(operatorCell);
            setLabelColor(operatorCell, kMuted);
            const QString created = json::textOf(item, "created_at");
            auto *dateCell = elidedLabel(created.isEmpty() ? QStringLiteral("-") : movementTime(created), nullptr, ui::kTableTextPixels, false,
                                   kMuted, QStringLiteral("historyDate"));
            auto *notesCell = new ClampedLabel(textOr(item, "notes"), 2);
            notesCell->setObjectName(QStringLiteral("historyNotes"));
            tableText(notesCell);
            setLabelColor(notesCell, kMuted);
            cells = {typeCell, product, operatorCell, dateCell, qtyCell, notesCell};
        }
        QWidget *row = tableRow(columns, cells, nullptr);
        row->setObjectName(QStringLiteral("historyRow"));
        row->setAttribute(Qt::WA_StyledBackground, true);
        m_rows->addWidget(row);
        row->show(); // at once, not after the next turn of the event loop
    }
    m_rows->addStretch(1);
    m_list->verticalScrollBar()->setValue(0);
    m_pageBar->setPages(m_currentPage, m_lastPage);
    m_pageBar->setVisible(!m_items.empty() && m_lastPage > 1);
}
