/*
 * Shows stock transfers as a history paged by the server and swaps it for a form that creates one.
 * Search text, status filter and page number are kept by the screen; a change to one of them leads
 * to loadTransfers, which fetches the page, after which rebuildRows makes the row widgets and
 * showState chooses what is visible. Loads are numbered, and a reply counts only if no newer load
 * has begun. A shipped transfer is received from its row's button; its id sits in a set while the
 * request runs, and the list is then reloaded or, after a refusal, just redrawn.
 */
#include "screens/inventory/stock_transfer_screen.h"

#include <QAction>
#include <QBoxLayout>
#include <QComboBox>
#include <QFrame>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QResizeEvent>
#include <QScrollArea>
#include <QStackedLayout>
#include <QToolButton>
#include <QVBoxLayout>

#include "core/ui/debouncer.h"
#include "core/ui/floating_add_button.h"
#include "core/ui/icons.h"
#include "core/ui/page_bar.h"
#include "core/ui/record_list.h"
#include "core/ui/refresh.h"
#include "core/ui/screen_guard.h"
#include "core/ui/widgets.h"
#include "core/utils/errors.h"
#include "core/utils/responsive.h"
#include "screens/inventory/inventory_ui.h"
#include "screens/inventory/transfer_form.h"
#include "services/transaction_service.h"

using namespace inventory;

namespace {

// rebuildRows must supply its cells in this order and number: four when narrow, six otherwise.
// Status and the untitled action column are fixed at 120 and 80 pixels, so 200 are taken before
// the rest is shared.
QList<Column> historyColumns(bool narrow) {
    // Short of room the creator gives way first, then folds away, then the route (its two names
    // each wrap onto a second line) and the code give way alike, the code cut in its middle.
    QList<Column> c = {{QStringLiteral("Kode"), 0, 3, Qt::AlignLeft | Qt::AlignVCenter, 1}, {QStringLiteral("Status"), 120, 0}};
    if (!narrow) {
        c.append({QStringLiteral("Rute"), 0, 3, Qt::AlignLeft | Qt::AlignVCenter, 1});
        c.append({QStringLiteral("Oleh"), 0, 2, Qt::AlignLeft | Qt::AlignVCenter, 3, 3});
    }
    c.append({QStringLiteral("Tanggal"), 0, 2});
    c.append({QString(), 80, 0, Qt::AlignRight | Qt::AlignVCenter});
    return c;
}

} // namespace

StockTransferScreen::StockTransferScreen(QWidget *parent) : QWidget(parent) {
    setObjectName(QStringLiteral("stockTransferScreen"));
    auto *page = new QVBoxLayout(this);
    page->setContentsMargins(24, 8, 24, 24);
    m_views = new QStackedLayout;
    page->addLayout(m_views);

    m_history = new QWidget(this);
    m_history->setObjectName(QStringLiteral("transferHistory"));
    m_historyStack = new QStackedLayout(m_history);
    m_lonelySpinner = ui::loadingPage(QStringLiteral("transferLoading"), m_history);
    m_historyPage = new QWidget(m_history);
    auto *column = new QVBoxLayout(m_historyPage);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(12);
    auto *filters = new QWidget(m_historyPage);
    filters->setObjectName(QStringLiteral("transferFilters"));
    auto *filterBar = new QHBoxLayout(filters);
    filterBar->setContentsMargins(0, 0, 0, 0);
    filterBar->setSpacing(8);
    m_filterRow = new QBoxLayout(QBoxLayout::LeftToRight);
    m_search = ui::searchField(QStringLiteral("transferSearch"), QStringLiteral("Cari kode transfer / catatan..."), filters, true);
    m_search->setMinimumHeight(46);
    // Typing reaches applySearch through the debouncer, so a request follows a pause and not each
    // key; the status box below loads at once.
    m_debouncer = new ui::Debouncer(m_search, kSearchDelayMs, [this](const QString &text) { applySearch(text); });
    if (auto *clear = m_search->findChild<QAction *>(QStringLiteral("transferSearchClear"))) {
        clear->setVisible(false);
        connect(clear, &QAction::triggered, this, [this] { m_debouncer->restart(); });
    }
    m_status = ui::choiceBox(QStringLiteral("transferStatus"), QStringLiteral("Status"),
                             {{QStringLiteral("Semua Status"), QString()},
                              {QStringLiteral("Draft"), QStringLiteral("draft")},
                              {QStringLiteral("Dikirim"), QStringLiteral("shipped")},
                              {QStringLiteral("Diterima"), QStringLiteral("received")},
                              {QStringLiteral("Dibatalkan"), QStringLiteral("cancelled")}},
                             filters);
    m_status->setMinimumHeight(46);
    connect(m_status, &QComboBox::currentIndexChanged, this, [this] {
        m_statusFilter = ui::choiceValue(m_status);
        // Back to page 1, because the page on view may not exist under the new filter.
        m_currentPage = 1;
        loadTransfers();
    });
    filterBar->addLayout(m_filterRow, 1);
    m_refresh = new ui::RefreshAction(this, [this]() -> QCoro::Task<> {
        m_currentPage = 1;
        co_await loadTransfers();
    });
    m_refresh->setToolTip(QStringLiteral("Muat ulang"));
    m_refresh->placeInFilterBar(filterBar, kAccent);
    column->addWidget(filters);

    m_area = new QFrame(m_historyPage);
    m_area->setObjectName(QStringLiteral("transferArea"));
    m_area->setAttribute(Qt::WA_StyledBackground, true);
    m_areaStack = new QStackedLayout(m_area);
    m_empty = emptyPanel(QStringLiteral("transferEmpty"), ui::iconName("swap_horiz"), QStringLiteral("Belum ada transfer stok"),
                         QStringLiteral("Buat transfer baru untuk mulai"), m_area);
    m_emptyTitle = m_empty->findChild<QLabel *>(QStringLiteral("transferEmptyTitle"));
    m_emptyText = m_empty->findChild<QLabel *>(QStringLiteral("transferEmptyText"));
    const ListTable table = listTable(QStringLiteral("transferTable"), QStringLiteral("transferRows"), m_area);
    m_table = table.table;
    m_tableColumn = table.column;
    m_list = table.list;
    m_rows = table.rows;
    m_rowsLoading = ui::loadingPage(QStringLiteral("transferRowsLoading"), m_table);
    m_tableColumn->insertWidget(1, m_rowsLoading, 1); // between the header and the rows
    m_pageBar = new ui::PageBar(ui::PageBar::Form::Inventory, m_table);
    connect(m_pageBar, &ui::PageBar::pageRequested, this, [this](int p) { goToPage(p); });
    m_tableColumn->addWidget(m_pageBar);
    m_areaStack->addWidget(m_empty);
    m_areaStack->addWidget(m_table);
    column->addWidget(m_area, 1);
    m_historyStack->addWidget(m_lonelySpinner);
    m_historyStack->addWidget(m_historyPage);

    m_form = new TransferForm(this);
    connect(m_form, &TransferForm::backRequested, this, &StockTransferScreen::closeCreateForm);
    connect(m_form, &TransferForm::created, this, [this]() {
        closeCreateForm();
        loadTransfers(); // the page shown, with its search text and filter
    });
    // The transfer may or may not have been stored, so the list is fetched again while the form
    // stays open.
    connect(m_form, &TransferForm::outcomeUnknown, this, [this]() { loadTransfers(); });
    m_views->addWidget(m_history);
    m_views->addWidget(m_form);

    m_add = new ui::FloatingAddButton(this);
    m_add->watch(m_list);
    connect(m_add, &QPushButton::clicked, this, &StockTransferScreen::openCreateForm);

    // These calls come last because they reach into the widgets built above. loadTransfers runs up
    // to its request before it returns, so the loading state is already set when loadBranches
    // starts, and the two requests overlap.
    arrange(true);
    showState();
    loadTransfers();
    loadBranches();
}

void StockTransferScreen::resizeEvent(QResizeEvent *event) {
    QWidget::resizeEvent(event);
    arrange();
}

// m_narrow holds the last layout as 0 or 1. Resizing comes here many times, but work is done only
// when the answer flips, or once by force from the constructor. The rows are remade just on a
// change, since a narrow table drops the route and creator columns.
void StockTransferScreen::arrange(bool force) {
    const int narrow = Responsive::isNarrow(this) ? 1 : 0;
    if (narrow == m_narrow && !force) return;
    const bool changed = narrow != m_narrow;
    m_narrow = narrow;
    arrangeListPage(this, m_filterRow, m_search, m_status, m_area, narrow);
    if (changed) rebuildRows();
}

// ---- the create form ----

QCoro::Task<> StockTransferScreen::loadBranches() {
    ui::ScreenGuard self(this);
    Json branches;
    try {
        branches = co_await TransactionService::instance().getBranches();
    } catch (...) {
        // A failed request leaves the form with an empty list of branches and shows no error here.
        // m_branchesLoaded is set either way, so it means that the request has ended, not that it
        // succeeded.
        branches = Json::array();
    }
    if (!self) co_return;
    m_form->setBranches(branches);
    m_branchesLoaded = true;
}

void StockTransferScreen::openCreateForm() {
    // The form is reset on the way in and again on the way out, whether it was left by going back
    // or by creating a transfer.
    m_form->reset();
    m_isCreateMode = true;
    showState();
}

void StockTransferScreen::closeCreateForm() {
    m_form->reset();
    m_isCreateMode = false;
    showState();
}

// ---- the history ----

void StockTransferScreen::applySearch(const QString &text) {
    // Spaces are kept too; only an empty text counts as no search.
    m_historySearch = text; // as typed
    if (auto *clear = m_search->findChild<QAction *>(QStringLiteral("transferSearchClear")))
        clear->setVisible(!m_historySearch.isEmpty());
    m_currentPage = 1;
    loadTransfers();
}

QCoro::Task<> StockTransferScreen::goToPage(int page) {
    m_currentPage = std::max(1, page);
    co_await loadTransfers();
}

QCoro::Task<> StockTransferScreen::loadTransfers() {
    ui::ScreenGuard self(this);
    if (!self) co_return;
    // Each call takes the next number. If load 4 starts while load 3 is waiting, reply 3 finds
    // m_loadSeq at 4 and is dropped without ending the loading state, which by then belongs to
    // load 4.
    const quint64 seq = ++m_loadSeq;
    m_isLoading = true;
    showState();
    // An empty field means no condition, so it is passed as absent rather than as an empty string.
    const std::optional<QString> search = m_historySearch.isEmpty() ? std::nullopt : std::optional<QString>(m_historySearch);
    const std::optional<QString> status = m_statusFilter.isEmpty() ? std::nullopt : std::optional<QString>(m_statusFilter);
    Json page;
    try {
        page = co_await TransactionService::instance().getTransfers(m_currentPage, search, status);
    } catch (...) {
        page = Json();
    }
    if (!self || seq != m_loadSeq) co_return; // closed, or a newer load took over
    // A failed request arrives here as a null value and takes the same path as a reply. When
    // readListPage gets nothing from it, the list is emptied and m_lastPage keeps its earlier
    // value.
    std::optional<ListPage> taken = readListPage(page);
    // showState reads this flag, so it has to be down before the redraw.
    m_isLoading = false;
    if (taken) {
        m_transfers = std::move(taken->items);
        m_lastPage = taken->lastPage;
    } else {
        m_transfers = Json::array();
    }
    rebuildRows();
    showState();
}

// Derives what is visible from the mode, the loading flag and the rows, so it must be called after
// a change to one of them. The history has four cases: loading with no rows gives the lone
// spinner; loading with rows keeps the table header and puts a spinner in place of the list; idle
// with rows shows the list; idle without rows shows the empty panel.
void StockTransferScreen::showState() {
    m_views->setCurrentWidget(m_isCreateMode ? static_cast<QWidget *>(m_form) : m_history);
    m_add->setVisible(!m_isCreateMode);
    // The button floats over the views as their sibling, so it has to be put back on top.
    if (!m_isCreateMode) m_add->raise();
    // The lone spinner only while nothing is listed; the search field keeps its text under it.
    const bool lonely = m_isLoading && m_transfers.empty();
    m_historyStack->setCurrentWidget(lonely ? m_lonelySpinner : m_historyPage);
    const bool any = !m_transfers.empty();
    if (!any) {
        const bool filtered = !m_historySearch.isEmpty() || !m_statusFilter.isEmpty();
        m_emptyTitle->setText(filtered ? QStringLiteral("Pencarian tidak ditemukan") : QStringLiteral("Belum ada transfer stok"));
        m_emptyText->setText(filtered ? QStringLiteral("Coba ubah kata kunci atau filter status")
                                      : QStringLiteral("Buat transfer baru untuk mulai"));
    }
    m_areaStack->setCurrentWidget(any ? m_table : m_empty);
    m_rowsLoading->setVisible(m_isLoading && any);
    m_list->setVisible(!m_isLoading || !any);
    m_pageBar->setVisible(!m_isLoading && any && m_lastPage > 1);
    m_refresh->setAvailable(!m_isCreateMode && !m_isLoading);
}

// Builds the row widgets anew from m_transfers without a request, which is why a change of width
// or a refused receipt can call it directly. Each button's state is worked out again, so one
// disabled by a press can come back.
void StockTransferScreen::rebuildRows() {
    const bool narrow = m_narrow == 1;
    const QList<Column> columns = historyColumns(narrow);
    replaceHeader(m_tableColumn, tableHeader(columns, m_table, QStringLiteral("transferHeader")));
    clearLayout(m_rows);
    for (const Json &record : m_transfers) {
        QList<QWidget *> cells;
        QLabel *code = elidedLabel(firstText(record, {"transfer_code", "code"}, QStringLiteral("-")), nullptr, ui::kTableTextPixels,
                                   true, QColor(), QStringLiteral("transferRowCode"));
        // A code cut short keeps its end, which tells it from the codes of the rows beside it.
        if (auto *elided = dynamic_cast<ui::ElidedLabel *>(code)) elided->setElideMode(Qt::ElideMiddle);
        cells << code;
        const Json *statusValue = json::member(record, "status");
        // A record without a status is treated as a draft and so gets no receive button.
        const QString status = statusValue && !statusValue->is_null() ? json::text(*statusValue) : QStringLiteral("draft");
        const StatusLook look = transferStatusLook(status);
        cells << badgeCell(look, QStringLiteral("transferRowStatus"));
        if (!narrow) {
            auto *route = new QWidget;
            route->setObjectName(QStringLiteral("transferRowRoute"));
            auto *r = new QHBoxLayout(route);
            r->setContentsMargins(0, 0, 0, 0);
            r->setSpacing(4);
            // Two lines a name: "Kantin Putra" and "Kantin Putri" wrap rather than both end in
            // "Kantin P…".
            auto *from = new ClampedLabel(textOr(record, "from_branch_name"), 2, route);
            from->setObjectName(QStringLiteral("transferRowFrom"));
            tableText(from);
            auto *to = new ClampedLabel(textOr(record, "to_branch_name"), 2, route);
            to->setObjectName(QStringLiteral("transferRowTo"));
            tableText(to);
            r->addWidget(from, 1);
            r->addWidget(ui::iconLabel(QStringLiteral("arrow_forward"), 14, route, kGrey));
            r->addWidget(to, 1);
            cells << route;
            auto *creator = new ClampedLabel(textOr(record, "created_by_name"), 1);
            creator->setObjectName(QStringLiteral("transferRowCreator"));
            tableText(creator);
            setLabelColor(creator, kMuted);
            cells << creator;
        }
        cells << label(transferDay(json::textOf(record, "created_at")), nullptr, ui::kTableTextPixels, false, kMuted,
                       QStringLiteral("transferRowDate"));
        QWidget *action = nullptr;
        if (status == QLatin1String("shipped")) {
            const std::optional<qint64> id = recordId(json::firstPresent(record, {"transfer_id", "id"}));
            auto *receive = new QPushButton(QStringLiteral("Terima"));
            receive->setObjectName(QStringLiteral("transferReceive"));
            receive->setCursor(Qt::PointingHandCursor);
            ui::setButtonIcon(receive, QStringLiteral("move_to_inbox"), 16, kGreen);
            // Disabled, the theme's disabled fill and label.
            receive->setStyleSheet(QStringLiteral("QPushButton { border: none; border-radius: 8px; font-weight: bold; padding: 4px 8px; }"
                                                  "QPushButton:enabled { background: rgba(22,163,74,0.10); color: #16A34A; }"));
            // A transfer without a whole-number id cannot be received; one being received waits.
            receive->setEnabled(id && !m_receiving.contains(*id));
            if (id) {
                const qint64 transferId = *id;
                connect(receive, &QPushButton::clicked, this, [this, receive, transferId] {
                    // Disabled by hand because the id enters m_receiving only after the resend
                    // check has answered; until then that set would not stop a second press.
                    receive->setEnabled(false);
                    receiveTransfer(transferId);
                });
            }
            action = receive;
        }
        // Null for a transfer that is not shipped; the empty place keeps the cells in step with
        // the columns.
        cells << action;
        QWidget *row = tableRow(columns, cells, nullptr);
        row->setObjectName(QStringLiteral("transferRow"));
        row->setAttribute(Qt::WA_StyledBackground, true);
        row->setStyleSheet(QStringLiteral("QWidget#transferRow { border-bottom: 1px solid rgba(148,163,184,0.18); }"));
        m_rows->addWidget(row);
        row->show(); // at once, not after the next turn of the event loop
    }
    m_rows->addStretch(1);
    m_pageBar->setPages(m_currentPage, m_lastPage);
}

// Works on the id alone, so the rows may be rebuilt while it waits. The id is in m_receiving from
// just before the request until its reply, and rebuildRows reads that set to keep the button
// disabled across reloads.
QCoro::Task<> StockTransferScreen::receiveTransfer(qint64 transferId) {
    if (m_receiving.contains(transferId)) co_return; // one receipt of a transfer at a time
    ui::ScreenGuard self(this);
    const Json body = Json{{"transfer_id", transferId}};
    const bool go = co_await m_resendReceive.mayResend(this, body);
    if (!self) co_return;
    // Tested a second time because a reload during the resend check makes a fresh, enabled button,
    // through which another receipt of the same transfer could have begun.
    if (!go || m_receiving.contains(transferId)) {
        // The press greyed the row's "Terima": usable again unless a receipt of it runs.
        rebuildRows();
        co_return;
    }
    m_receiving.insert(transferId);
    Json reply;
    std::optional<QString> failure;
    try {
        reply = co_await TransactionService::instance().receiveTransfer(transferId);
    } catch (...) {
        failure = errorText();
    }
    if (!self) co_return;
    // Taken out before the redraw below; otherwise the rebuilt button would still be disabled.
    m_receiving.remove(transferId);
    const writes::Verdict verdict = reportStockSave(this, failure, reply, QStringLiteral("Gagal menerima transfer"),
                                                    QStringLiteral("Transfer berhasil diterima"), m_resendReceive, body);
    // After a refusal the loaded list is kept, and the redraw only makes the button usable again.
    if (verdict.refused()) rebuildRows();
    // Received, or perhaps received: the list shows which.
    if (!verdict.refused()) co_await loadTransfers();
}
