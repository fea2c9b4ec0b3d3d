/*
 * Loads the whole list of stock counts into m_sessions and does the search, status filter and
 * paging on that copy, so typing or turning a page asks nothing of the server. rebuildRows derives
 * the rows, the page bar and the empty panel from the list and the filters, while showState picks
 * the visible view and sets what the buttons allow. Tapping a row fetches that count and hands it
 * to the sheet; closing the sheet, or creating a count that was not refused, loads the list again.
 * The coroutines check after their waits that the screen still exists, and m_loadSeq and m_openSeq
 * make replies overtaken by a later request drop out.
 */
#include "screens/inventory/stock_opname_screen.h"

#include <QAction>
#include <QBoxLayout>
#include <QComboBox>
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
#include <stdexcept>

#include "core/ui/dialogs.h"
#include "core/ui/floating_add_button.h"
#include "core/ui/icons.h"
#include "core/ui/page_bar.h"
#include "core/ui/record_list.h"
#include "core/ui/refresh.h"
#include "core/ui/screen_guard.h"
#include "core/ui/widgets.h"
#include "core/utils/errors.h"
#include "core/utils/responsive.h"
#include "providers/auth_provider.h"
#include "screens/inventory/inventory_ui.h"
#include "screens/inventory/opname_count.h"
#include "screens/inventory/stock_opname_sheet.h"
#include "services/transaction_service.h"

using namespace inventory;

namespace {

// The order here must match the order in which rebuildRows fills its cells: four when narrow, five
// otherwise. The nameless last column holds the arrow of the row.
QList<Column> listColumns(bool narrow) {
    QList<Column> c = {{QStringLiteral("Kode"), 0, 3}, {QStringLiteral("Status"), 0, 2}};
    // Short of room the creator gives way first, then the others alike.
    if (!narrow) c.append({QStringLiteral("Dibuat Oleh"), 0, 3, Qt::AlignLeft | Qt::AlignVCenter, 1});
    c.append({QStringLiteral("Tanggal"), 0, 3});
    c.append({QString(), 40, 0, Qt::AlignCenter});
    return c;
}

} // namespace

StockOpnameScreen::StockOpnameScreen(AuthProvider *auth, QWidget *parent) : QWidget(parent), m_auth(auth) {
    setObjectName(QStringLiteral("stockOpnameScreen"));
    auto *page = new QVBoxLayout(this);
    page->setContentsMargins(24, 8, 24, 24);
    m_views = new QStackedLayout;
    page->addLayout(m_views);

    // The list view: a lone spinner while loading, else the filters and the list area.
    m_listView = new QWidget(this);
    m_listView->setObjectName(QStringLiteral("opnameList"));
    m_listStack = new QStackedLayout(m_listView);
    m_loadingPage = ui::loadingPage(QStringLiteral("opnameLoading"), m_listView);
    m_listPage = new QWidget(m_listView);
    auto *column = new QVBoxLayout(m_listPage);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(12);
    auto *filterBar = new QHBoxLayout;
    filterBar->setSpacing(8);
    m_filterRow = new QBoxLayout(QBoxLayout::LeftToRight);
    m_search = ui::searchField(QStringLiteral("opnameSearch"), QStringLiteral("Cari pemeriksaan (kode/pembuat)..."), m_listPage);
    m_search->setMinimumHeight(46);
    // Filters on every edit without a delay, since the work is done on the loaded list. The page
    // goes back to 1 because the old page number means nothing in a different selection.
    connect(m_search, &QLineEdit::textChanged, this, [this](const QString &text) {
        if (text == m_searchQuery) return;
        m_searchQuery = text;
        m_currentPage = 1;
        rebuildRows();
        showState();
    });
    // The second text of each pair is the value compared with a record's status in
    // filteredSessions; the empty one switches the status filter off.
    m_status = ui::choiceBox(QStringLiteral("opnameStatusFilter"), QStringLiteral("Status"),
                             {{QStringLiteral("Semua Status"), QString()},
                              {QStringLiteral("Draft"), QStringLiteral("draft")},
                              {QStringLiteral("Selesai"), QStringLiteral("finalized")}},
                             m_listPage);
    m_status->setMinimumHeight(46);
    connect(m_status, &QComboBox::currentIndexChanged, this, [this] {
        m_statusFilter = ui::choiceValue(m_status);
        m_currentPage = 1;
        rebuildRows();
        showState();
    });
    filterBar->addLayout(m_filterRow, 1);
    m_refresh = new ui::RefreshAction(this, [this]() -> QCoro::Task<> { co_await loadSessions(); });
    m_refresh->setToolTip(QStringLiteral("Muat ulang"));
    m_refresh->placeInFilterBar(filterBar, kAccent);
    column->addLayout(filterBar);

    m_area = new QFrame(m_listPage);
    m_area->setObjectName(QStringLiteral("opnameArea"));
    m_area->setAttribute(Qt::WA_StyledBackground, true);
    m_areaStack = new QStackedLayout(m_area);
    m_empty = emptyPanel(QStringLiteral("opnameEmpty"), ui::iconName("fact_check"), QStringLiteral("Belum ada pemeriksaan"),
                         QString(), m_area);
    m_emptyTitle = m_empty->findChild<QLabel *>(QStringLiteral("opnameEmptyTitle"));
    const ListTable table = listTable(QStringLiteral("opnameTable"), QStringLiteral("opnameRows"), m_area);
    m_table = table.table;
    m_tableColumn = table.column;
    m_list = table.list;
    m_rows = table.rows;
    m_pageBar = new ui::PageBar(ui::PageBar::Form::Inventory, m_table);
    connect(m_pageBar, &ui::PageBar::pageRequested, this, &StockOpnameScreen::setPage);
    m_tableColumn->addWidget(m_pageBar);
    m_areaStack->addWidget(m_empty);
    m_areaStack->addWidget(m_table);
    column->addWidget(m_area, 1);
    m_listStack->addWidget(m_loadingPage);
    m_listStack->addWidget(m_listPage);

    // The sheet is created once and reused: openDetail gives it a count and closeDetail clears it.
    m_sheet = new StockOpnameSheet(this);
    connect(m_sheet, &StockOpnameSheet::closeRequested, this, &StockOpnameScreen::closeDetail);
    m_views->addWidget(m_listView);
    m_views->addWidget(m_sheet);

    m_add = new ui::FloatingAddButton(this);
    m_add->watch(m_list);
    connect(m_add, &QPushButton::clicked, this, [this] { createSession(); });

    // The first arrangement is forced and comes after all widgets exist, because it may rebuild
    // the rows. The empty list is then drawn before loadSessions puts the spinner in front.
    arrange(true);
    rebuildRows();
    showState();
    loadSessions();
}

void StockOpnameScreen::resizeEvent(QResizeEvent *event) {
    QWidget::resizeEvent(event);
    arrange();
}

// Runs on every resize but does its work when the narrow state flips, or when forced. The rows are
// rebuilt on a flip because the creator column comes or goes with it.
void StockOpnameScreen::arrange(bool force) {
    const int narrow = Responsive::isNarrow(this) ? 1 : 0;
    if (narrow == m_narrow && !force) return;
    // Compared before m_narrow is overwritten, as a forced call may come without any change of
    // width class.
    const bool changed = narrow != m_narrow;
    m_narrow = narrow;
    arrangeListPage(this, m_filterRow, m_search, m_status, m_area, narrow);
    if (changed) rebuildRows();
}

// Empty when there is no provider or it holds no user id; createSession refuses to go on in that
// case.
QString StockOpnameScreen::userId() const {
    return m_auth ? json::textOf(m_auth->currentUser(), "user_id") : QString();
}

// ---- the list ----

QCoro::Task<> StockOpnameScreen::loadSessions() {
    ui::ScreenGuard self(this);
    if (!self) co_return;
    // Each load takes a new number. If load 1 answers after load 2 has started, its 1 no longer
    // equals m_loadSeq and its reply is dropped, leaving m_isLoading for load 2 to end.
    const quint64 seq = ++m_loadSeq;
    m_isLoading = true;
    showState();
    Json list;
    bool failed = false;
    try {
        list = co_await TransactionService::instance().getStockOpnameList();
    } catch (...) {
        failed = true;
    }
    if (!self || seq != m_loadSeq) co_return; // closed, or a newer load took over
    m_isLoading = false;
    // The list is taken whole or not at all: one entry that is no object rejects the reply, so the
    // rest of the code can treat every session as a record.
    bool good = !failed && list.is_array();
    if (good)
        for (const Json &row : list)
            if (!row.is_object()) good = false;
    if (good) m_sessions = std::move(list); // otherwise the previous list stays
    // A reload that leaves fewer pages shows the last one left.
    m_currentPage = std::min(m_currentPage, totalPages());
    rebuildRows();
    showState();
}

// Builds a fresh array of copies on each call, in the order of m_sessions. Both filters must
// match; an empty one lets everything through.
Json StockOpnameScreen::filteredSessions() const {
    // Case and outer blanks are ignored, so " Op-1 " finds a code containing "OP-1". A query of
    // blanks alone filters nothing out.
    const QString query = m_searchQuery.toLower().trimmed();
    Json out = Json::array();
    for (const Json &record : m_sessions) {
        if (!query.isEmpty()) {
            const QString code = firstText(record, {"opname_code", "code"}, QString()).toLower();
            const QString creator = firstText(record, {"creator_name", "created_by_name"}, QString()).toLower();
            if (!code.contains(query) && !creator.contains(query)) continue;
        }
        if (!m_statusFilter.isEmpty()) {
            const QString status = json::textOf(record, "status").toLower();
            // "Selesai" covers two stored words: with the filter at "finalized", a record marked
            // "completed" passes as well.
            const bool finished = m_statusFilter == QLatin1String("finalized") && status == QLatin1String("completed");
            if (status != m_statusFilter && !finished) continue;
        }
        out.push_back(record);
    }
    return out;
}

int StockOpnameScreen::totalPages() const { return pagesFor(qsizetype(filteredSessions().size())); }

void StockOpnameScreen::setPage(int page) {
    // std::clamp needs an upper bound no lower than its lower one, so this relies on pagesFor
    // giving at least 1 even for an empty list.
    m_currentPage = std::clamp(page, 1, totalPages());
    rebuildRows();
    m_list->verticalScrollBar()->setValue(0);
}

// Sets the views and buttons from the flags alone, so it can be called after any change of
// m_sheetShown, m_isLoading or m_isCreating. A list load that runs while the sheet is open changes
// the stack behind it and leaves the sheet in front.
void StockOpnameScreen::showState() {
    const bool sheet = m_sheetShown;
    m_views->setCurrentWidget(sheet ? static_cast<QWidget *>(m_sheet) : m_listView);
    m_add->setVisible(!sheet);
    if (!sheet) m_add->raise();
    m_listStack->setCurrentWidget(m_isLoading ? m_loadingPage : m_listPage);
    m_refresh->setAvailable(!sheet && !m_isLoading);
    m_add->setEnabled(!m_isCreating);
    ui::setButtonIcon(m_add, m_isCreating ? QStringLiteral("hourglass_top") : QStringLiteral("add"), 22, Qt::white);
}

// Draws the header and one page of rows anew from the current list, filters and width. It also
// corrects m_currentPage, so callers may change a filter without working out the page count first.
void StockOpnameScreen::rebuildRows() {
    const bool narrow = m_narrow == 1;
    const QList<Column> columns = listColumns(narrow);
    replaceHeader(m_tableColumn, tableHeader(columns, m_table, QStringLiteral("opnameHeader")));

    clearLayout(m_rows);
    const Json filtered = filteredSessions();
    const int pages = pagesFor(qsizetype(filtered.size()));
    m_currentPage = std::clamp(m_currentPage, 1, pages);
    // Pages count from 1 and indexes from 0: page 1 starts at index 0, page 2 at kPageSize. The
    // loop also stops at the end of the list, which leaves the last page short when it is not
    // full.
    const size_t from = size_t(m_currentPage - 1) * size_t(kPageSize);
    for (size_t i = from; i < filtered.size() && i < from + size_t(kPageSize); ++i) {
        const Json &record = filtered[i];
        const std::optional<qint64> id = recordId(json::firstPresent(record, {"opname_id", "id"}));
        // The id is captured by value because the record belongs to the local filtered list, which
        // is gone by the time of a tap. A row without a readable id gets an empty action and opens
        // nothing.
        auto *row = new ClickRow(id ? std::function<void()>([this, id] { openDetail(*id); }) : std::function<void()>());
        row->setObjectName(QStringLiteral("opnameRow"));
        row->setAttribute(Qt::WA_StyledBackground, true);
        // The selectors name the row itself, so the line and the hover tint are not repeated on
        // the frames and labels inside it.
        row->setStyleSheet(QStringLiteral("QFrame#opnameRow { border-bottom: 1px solid rgba(148,163,184,0.18); }"
                                          "QFrame#opnameRow:hover { background: rgba(16,185,129,0.04); }"));
        auto *h = new QHBoxLayout(row);
        h->setContentsMargins(0, 0, 0, 0);
        QList<QWidget *> cells;
        cells << elidedLabel(firstText(record, {"opname_code", "code"}, QStringLiteral("-")), nullptr, ui::kTableTextPixels, true,
                             QColor(), QStringLiteral("opnameRowCode"));
        // A missing or null status is shown as a draft.
        const Json *statusValue = json::member(record, "status");
        const StatusLook look = countStatusLook(statusValue && !statusValue->is_null() ? json::text(*statusValue)
                                                                                      : QStringLiteral("draft"));
        cells << badgeCell(look, QStringLiteral("opnameRowStatus"));
        if (!narrow) {
            auto *creator = new ClampedLabel(firstText(record, {"creator_name", "created_by_name"}, QStringLiteral("-")), 1);
            creator->setObjectName(QStringLiteral("opnameRowCreator"));
            tableText(creator);
            setLabelColor(creator, kMuted);
            cells << creator;
        }
        const Json *created = json::firstPresent(record, {"created_date", "created_at"});
        cells << elidedLabel(created ? countDay(json::text(*created)) : QStringLiteral("-"), nullptr, ui::kTableTextPixels, false,
                             kMuted, QStringLiteral("opnameRowDate"));
        cells << ui::iconLabel(QStringLiteral("chevron_right"), 20, nullptr, kBlue);
        h->addWidget(tableRow(columns, cells, row));
        m_rows->addWidget(row);
        row->show(); // at once, not after the next turn of the event loop
    }
    // The stretch takes the spare height, keeping a short page's rows at the top.
    m_rows->addStretch(1);
    m_pageBar->setPages(m_currentPage, pages);
    m_pageBar->setVisible(pages > 1);
    // Judged on the filtered list, so a search without hits shows the empty panel although
    // sessions are loaded; the title tells the two cases apart.
    const bool any = !filtered.empty();
    if (!any)
        m_emptyTitle->setText(m_searchQuery.isEmpty() && m_statusFilter.isEmpty() ? QStringLiteral("Belum ada pemeriksaan")
                                                                                  : QStringLiteral("Pencarian tidak ditemukan"));
    m_areaStack->setCurrentWidget(any ? m_table : m_empty);
}

// ---- creating ----

QCoro::Task<> StockOpnameScreen::createSession() {
    if (m_isCreating) co_return;
    ui::ScreenGuard self(this);
    const QString user = userId();
    if (user.isEmpty()) {
        showFailure(this, QStringLiteral("User tidak valid"));
        co_return;
    }
    const QString title = QStringLiteral("Buat Pemeriksaan Stok Baru");
    const QString message = QStringLiteral("Stok sistem saat ini akan disimpan sebagai acuan untuk perhitungan fisik. "
                                           "Apakah Anda yakin ingin melanjutkan?");
    const QString okText = QStringLiteral("Ya, Buat Sesi");
    const ui::ConfirmStyle style = ui::ConfirmStyle::primary();
    const bool yes = co_await ui::confirm(this, title, message, okText, style);
    if (!yes || !self || m_isCreating) co_return;
    // A count made without a readable answer may exist: another one is made only when the
    // user says so.
    const Json body = Json{{"user_id", user.toStdString()}};
    const bool go = co_await m_resendCreate.mayResend(this, body);
    if (!go || !self || m_isCreating) co_return;
    m_isCreating = true;
    showState();
    Json reply;
    std::optional<QString> failure;
    try {
        reply = co_await TransactionService::instance().createStockOpname(user);
    } catch (...) {
        // Taken inside the handler, while the exception is still the current one.
        failure = errorText();
    }
    if (!self) co_return;
    // Cleared before the result is reported, so the button is usable again whatever the outcome.
    m_isCreating = false;
    showState();
    const writes::Verdict verdict = reportStockSave(this, failure, reply, QStringLiteral("Gagal membuat sesi"),
                                                    QStringLiteral("Sesi pemeriksaan berhasil dibuat"), m_resendCreate, body);
    // Made, or perhaps made: the list shows which.
    if (verdict.refused()) co_return;
    co_await loadSessions();
}

// ---- the sheet ----

QCoro::Task<> StockOpnameScreen::openDetail(qint64 opnameId) {
    ui::ScreenGuard self(this);
    const quint64 seq = ++m_openSeq;
    Json reply;
    try {
        reply = co_await TransactionService::instance().getStockOpnameDetailReply(opnameId);
    } catch (...) {
        // An exception is turned into an error reply, so it takes the same path below as a refusal
        // from the server.
        reply = Json{{"status", "error"}, {"message", errorText().toStdString()}};
    }
    if (!self || seq != m_openSeq) co_return; // closed, or another count was tapped since
    // Filled as a local first: if load throws halfway, the sheet never receives a partly read
    // count.
    OpnameCount count;
    bool loaded = TransactionService::isSuccess(reply);
    const Json *data = json::member(reply, "data");
    if (loaded && data && data->is_object()) {
        try {
            count.load(opnameId, *data);
        } catch (const std::exception &) {
            loaded = false;
        }
    } else {
        loaded = false;
    }
    if (!loaded) {
        // A count that did not load opens no sheet (an empty sheet would look like a count
        // without lines).
        const bool failedReply = !TransactionService::isSuccess(reply);
        // The reply's own message is used when the request failed; a successful reply with
        // unusable data gets the general text, as its message would not explain the failure.
        showFailure(this, failedReply ? replyText(reply, QStringLiteral("Gagal memuat data")) : QStringLiteral("Gagal memuat data"));
        co_return;
    }
    m_sheet->setCount(std::move(count));
    m_sheetShown = true;
    showState();
}

void StockOpnameScreen::closeDetail() {
    // Outdates any detail request still under way, so its late reply cannot bring the sheet back
    // after closing.
    ++m_openSeq;
    m_sheet->clear();
    // Reset before the reload, because showState inside loadSessions reads it to decide between
    // sheet and list.
    m_sheetShown = false;
    showState();
    loadSessions(); // not awaited
}
