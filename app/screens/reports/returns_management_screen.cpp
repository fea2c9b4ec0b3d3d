/*
 * Builds the returns history page and keeps its parts in step. loadHistory() puts the reply's rows
 * into m_rows; applyFilters() writes the positions of those that pass into m_shown and gives their
 * cells to the table. The delegate, the click handler and filteredHistory() go back from a table
 * row through m_shown to m_rows, so code that replaces m_rows must call applyFilters() before the
 * event loop runs again. showState() picks the spinner, the empty card or the table from the
 * loading flags and m_shown. Both coroutines test their guard after the request, before they touch
 * a member.
 */
#include "screens/reports/returns_management_screen.h"

#include <QAction>
#include <QBoxLayout>
#include <QComboBox>
#include <QDialog>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QScrollArea>
#include <QStackedLayout>
#include <QUrl>
#include <QVBoxLayout>

#include "core/api_service.h"
#include "core/constants/api_constants.h"
#include "core/ui/dialogs.h"
#include "core/ui/floating_add_button.h"
#include "core/ui/icons.h"
#include "core/ui/navigator.h"
#include "core/ui/price_label.h"
#include "core/ui/screen_guard.h"
#include "core/ui/snack_bar.h"
#include "core/ui/widgets.h"
#include "core/utils/formatters.h"
#include "core/utils/responsive.h"
#include "screens/reports/create_return_screen.h"
#include "screens/reports/report_page.h"
#include "providers/auth_provider.h"
#include "screens/reports/report_table.h"
#include "screens/reports/report_utils.h"
#include "screens/reports/report_widgets.h"
#include "screens/reports/rich_cells.h"
#include "screens/transaction/period_filter.h"

using namespace reports;

namespace {

// Compared with the window's width, not the page's: 767 is narrow, 768 is wide. The period filter
// gets the same limit.
constexpr double kNarrowBelow = 768;
constexpr int kReasonWidth = 150;
// Positions in the constructor's column list. The delegate's switch and onTableClicked() go by
// them, the cases 0, 1, 2 and 6 are plain positions too, and ReturnRow::cells is read by column
// number: inserting or moving a column means changing all of these.
constexpr int kReasonColumn = 7;
constexpr int kActionColumn = 8;
// Nine columns in the room of a small window: the cells stand a little closer than the report
// tables' (the headings follow), so that the codes stay whole there.
constexpr int kCellInset = 10;
constexpr QRgb kReturnsAccent = 0xFF10B981;

// The clock comes by value, so moving it on leaves the caller's m_clock usable for now().
PeriodFilterOptions returnsPeriodOptions(std::function<QDateTime()> clock) {
    PeriodFilterOptions o;
    o.hasPresets = false;
    o.firstDate = QDate(2024, 1, 1);
    o.pickedRange = PickedRangePreset::Clear;
    o.now = std::move(clock);
    o.narrowBelow = kNarrowBelow;
    return o;
}

// The label keeps a fixed 130 pixels so that the values of all rows start at one edge; the value
// takes the rest and wraps, so a long reason makes the row taller, not wider.
QFrame *detailRow(const QString &label, const QString &value, QWidget *parent) {
    auto *row = new QFrame(parent);
    row->setObjectName(QStringLiteral("detailRow"));
    auto *line = new QHBoxLayout(row);
    line->setContentsMargins(0, 3, 0, 3);
    line->setSpacing(12);
    QLabel *l = textLabel(label, row, 13, false, QColor::fromRgba(kMutedText));
    l->setObjectName(QStringLiteral("detailLabel"));
    l->setFixedWidth(130);
    l->setAlignment(Qt::AlignLeft | Qt::AlignTop);
    QLabel *v = textLabel(value, row, 13, true);
    v->setObjectName(QStringLiteral("detailValue"));
    v->setWordWrap(true);
    line->addWidget(l);
    line->addWidget(v, 1);
    return row;
}

} // namespace

// The filter bar's handlers end in applyFilters(), which needs m_period and m_table, yet they are
// connected before the table exists. Nothing in here may change the search text or the status
// between those connections and the creation of m_table.
ReturnsManagementScreen::ReturnsManagementScreen(AuthProvider *auth, QWidget *parent, std::function<QDateTime()> clock)
    : QWidget(parent), m_auth(auth), m_clock(std::move(clock)) {
    setObjectName(QStringLiteral("returnsManagementScreen"));
    auto *content = new QWidget;
    auto *column = new QVBoxLayout(content);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(0);

    // Filter bar: search, period, status.
    m_filterBar = new QBoxLayout(QBoxLayout::LeftToRight);
    m_filterBar->setSpacing(12);
    m_searchField = new QLineEdit(content);
    m_searchField->setObjectName(QStringLiteral("returnsSearch"));
    m_searchField->setPlaceholderText(QStringLiteral("Cari Kode Retur / Nota..."));
    m_searchField->setAccessibleName(m_searchField->placeholderText());
    m_searchField->setMinimumHeight(46);
    m_searchField->setStyleSheet(QStringLiteral("QLineEdit#returnsSearch { background-color: palette(base); border: 1px solid palette(mid);"
                                                " border-radius: 12px; padding: 0 8px; }"));
    m_searchField->addAction(ui::icon(QStringLiteral("search"), QColor::fromRgba(kGrey)), QLineEdit::LeadingPosition)
        ->setText(QStringLiteral("Cari"));
    connect(m_searchField, &QLineEdit::textChanged, this, [this](const QString &text) {
        m_search = text;
        applyFilters();
    });
    m_period = new PeriodFilter(returnsPeriodOptions(m_clock), content);
    // The request carries no dates. The reload ends in applyFilters(), which reads the new range
    // from m_period, so the picked period takes effect when the reply arrives.
    m_period->setChangeHandler([this]() -> QCoro::Task<> { co_await loadHistory(); });
    m_statusBox = new QComboBox(content);
    m_statusBox->setObjectName(QStringLiteral("returnsStatus"));
    m_statusBox->setMinimumHeight(46);
    m_statusBox->setProperty("variant", QStringLiteral("outlined")); // bordered like the fields beside it
    // The item's data, not its label, goes to the filter. "Semua" equals the initial value of
    // m_status, so the first state needs no signal.
    m_statusBox->addItem(QStringLiteral("Semua Status"), QStringLiteral("Semua"));
    for (const char *s : {"Pending", "Disetujui", "Ditolak", "Selesai"})
        m_statusBox->addItem(QString::fromLatin1(s), QString::fromLatin1(s));
    // Connected after the items are added: the first addItem() moves the current index from -1 to
    // 0, and the handler would then run applyFilters() while m_table is still null.
    connect(m_statusBox, &QComboBox::currentIndexChanged, this, [this] {
        m_status = m_statusBox->currentData().toString();
        applyFilters();
    });
    m_filterBar->addWidget(m_searchField, 3);
    m_filterBar->addWidget(m_period, 4);
    m_filterBar->addWidget(m_statusBox, 3);
    column->addLayout(m_filterBar);
    column->addSpacing(12);

    // Table area: the spinner, the empty card or the table.
    auto *area = new QWidget(content);
    m_area = new QStackedLayout(area);
    m_loadingPage = ui::loadingPage(QStringLiteral("returnsLoading"), area);
    m_area->addWidget(m_loadingPage);
    m_empty = new EmptyReportCard(QStringLiteral("assignment_return"), QStringLiteral("Tidak ada data retur yang cocok"));
    m_empty->setObjectName(QStringLiteral("returnsEmptyCard"));
    m_area->addWidget(m_empty);
    const QList<ReportColumn> columns{
        // Short of room the free texts give way first, then the date (to a shorter form), then
        // the operator and the reference fold away; the codes last.
        {.header = QStringLiteral("Kode Retur"), .bold = true, .givesWay = 1, .elide = Qt::ElideMiddle},
        {.header = QStringLiteral("Tanggal"),
         .bold = false,
         .givesWay = 2,
         .shorterForms = {QStringLiteral("00/00/00 00:00"), QStringLiteral("00/00/00")}}, // the date's forms below
        {.header = QStringLiteral("Jenis"), .bold = true, .pixelSize = 11, .extraWidth = RichCell::kBadgeRoom},
        {.header = QStringLiteral("Ref. Nota/Invoice"), .bold = false, .givesWay = 1, .folds = 2, .elide = Qt::ElideMiddle},
        // An amount: right-aligned under its heading, in the row's regular weight.
        {.header = QStringLiteral("Refund"), .align = Qt::AlignRight | Qt::AlignVCenter, .bold = false},
        {.header = QStringLiteral("Operator"), .bold = false, .givesWay = 3, .folds = 2},
        {.header = QStringLiteral("Status"), .bold = true, .pixelSize = 11, .extraWidth = RichCell::kBadgeRoom},
        {.header = QStringLiteral("Alasan"), .bold = false, .givesWay = 3},
        {.header = QStringLiteral("Aksi"), .bold = false, .weight = 0, .extraWidth = 36},
    };
    ReportTableCard::Options options;
    options.capitalHeaders = false;
    options.objectName = QStringLiteral("returnsTable");
    m_table = new ReportTableCard(columns, options);
    // The provider gets a table row and finds its record through m_shown. value(row, -1) and the
    // range test yield an empty cell for a row that m_shown or m_rows does not cover, as can
    // happen while the two are being replaced one after the other.
    m_table->view()->setItemDelegate(new RichCellDelegate(m_table->view(), [this](const QModelIndex &i) {
        const int at = m_shown.value(i.row(), -1);
        if (at < 0 || at >= m_rows.size()) return RichCell();
        const returns::ReturnRow &row = m_rows[at];
        const QString text = row.cells.value(i.column());
        switch (i.column()) {
        case 0: return RichCell::plain(text, QColor(), true);
        case 1: {
            // Where the date is short of room: without the century, then without the time.
            RichCell date = RichCell::plain(text);
            // Widest form first, because the delegate takes the first that fits: 5 March 2024
            // 14:30 gives "05/03/24 14:30", then "05/03/24". A row without a readable time gets no
            // shorter form and is elided instead.
            if (row.time.isValid())
                for (const char *form : {"dd/MM/yy HH:mm", "dd/MM/yy"})
                    date.shorter.append({CellLine{CellRun{row.time.toString(QLatin1String(form))}}});
            return date;
        }
        // The colour comes from the record, not from the cell's text, so rewording the text leaves
        // it alone.
        case 2: return RichCell::badge(text, QColor::fromRgba(returns::isSalesReturn(row.record) ? returns::kIndigo : returns::kTeal));
        case 6: return RichCell::badge(text, returns::statusColor(text));
        // The button is only painted. A click anywhere in its cell arrives through the view's
        // clicked signal in onTableClicked().
        case kActionColumn: return RichCell::iconButton(QStringLiteral("visibility"), QColor::fromRgba(kReturnsAccent));
        case kReasonColumn: {
            // The reason on one line cut at 150 pixels; its whole text shows as tooltip.
            RichCell reason = RichCell::plain(text);
            reason.maxTextWidth = kReasonWidth;
            return reason;
        }
        default: return RichCell::plain(text);
        }
    }, kCellInset));
    m_table->view()->setMouseTracking(true);
    connect(m_table->view(), &QAbstractItemView::clicked, this, [this](const QModelIndex &i) { onTableClicked(i); });
    m_area->addWidget(m_table);
    column->addWidget(area, 1);

    auto *page = new QVBoxLayout(this);
    page->setContentsMargins(0, 0, 0, 0);
    auto *scaffold = new ReportScaffold(content, nullptr, this);
    page->addWidget(scaffold);
    // The add button floats over the page and folds to its icon while the table scrolls down.
    m_add = new ui::FloatingAddButton(scaffold);
    m_add->watch(m_table->view());
    connect(m_add, &QPushButton::clicked, this, [this] { openWizard(); });

    showState();
    // A QCoro task runs at once up to its first wait, so the list is marked as loading and the
    // spinner chosen before the constructor returns. Dropping the returned task does not stop it.
    loadHistory(); // started, not awaited
}

// An empty clock means the system time.
QDateTime ReturnsManagementScreen::now() const { return m_clock ? m_clock() : QDateTime::currentDateTime(); }

returns::ReturnsFilter ReturnsManagementScreen::filter() const {
    returns::ReturnsFilter f;
    f.search = m_search;
    f.start = m_period->startDate();
    f.end = m_period->endDate();
    f.status = m_status;
    return f;
}

// The positions are used unchecked. That holds because loadHistory() replaces m_rows and calls
// applyFilters() with no wait in between.
Json ReturnsManagementScreen::filteredHistory() const {
    Json out = Json::array();
    for (int i : m_shown) out.push_back(m_rows[i].record);
    return out;
}

// Filters m_rows anew each time, never the previous result, so a loosened filter brings rows back.
// With five rows of which 1 and 4 pass, m_shown is [1, 4] and table row 1 stands for m_rows[4].
// m_shown is set before the table gets its rows, because the delegate looks them up there.
void ReturnsManagementScreen::applyFilters() {
    m_shown = returns::filterRows(m_rows, filter(), now());
    QList<ReportRow> rows;
    rows.reserve(m_shown.size());
    for (int i : m_shown) rows.append({m_rows[i].cells, {}});
    m_table->setRows(std::move(rows));
    showState();
}

// The card takes its message when it is built, so a different message needs a new card; an equal
// one keeps the present card. Taking the old card out can change the stack's current page, so a
// call to showState() must follow, which loadHistory() makes through applyFilters().
void ReturnsManagementScreen::setFailure(const QString &message) {
    if (m_empty && m_empty->message() == message) return;
    auto *fresh = new EmptyReportCard(QStringLiteral("assignment_return"), QStringLiteral("Tidak ada data retur yang cocok"), message);
    fresh->setObjectName(QStringLiteral("returnsEmptyCard"));
    // Looked up while the old card is still in the stack; once it is removed its position is gone.
    const int at = m_area->indexOf(m_empty);
    m_area->insertWidget(at, fresh);
    m_area->removeWidget(m_empty);
    m_empty->hide();
    m_empty->setParent(nullptr); // out of the page at once
    m_empty->deleteLater();
    m_empty = fresh;
}

// Loading goes before both other states, and isLoading() covers a detail request too: the table
// gives way to the spinner while a return's items are fetched.
void ReturnsManagementScreen::showState() {
    if (isLoading()) m_area->setCurrentWidget(m_loadingPage);
    else if (m_shown.isEmpty()) m_area->setCurrentWidget(m_empty);
    else m_area->setCurrentWidget(m_table);
}

QCoro::Task<> ReturnsManagementScreen::loadHistory() {
    ui::ScreenGuard self(this);
    // Numbers the loads. If load 2 starts while load 1 waits, reply 1 finds 1 != 2 and leaves
    // without clearing m_listLoading, so the spinner stays until reply 2 is applied.
    const quint64 id = ++m_latestLoad;
    m_listLoading = true;
    showState();
    const QString url = ApiConstants::returns();
    const Json reply = co_await ApiService::instance().get(url);
    // A closed page, or a newer load: only the latest list counts.
    if (!self || id != m_latestLoad) co_return;
    m_listLoading = false;
    const Json *data = json::member(reply, "data");
    // A reply that fails the flag test or has no data empties the list instead of keeping the old
    // rows. With no rows left, showState() turns to the empty card, which carries the failure's
    // message.
    m_rows = ApiService::flagTest(reply) && data ? returns::prepareRows(asList(*data)) : QList<returns::ReturnRow>();
    // Before applyFilters(), whose showState() must find the new card in m_empty.
    setFailure(ReportPage::failureOf(reply));
    applyFilters();
}

// Clicks in the other columns do nothing. The row is translated with the same checks as in the
// delegate.
void ReturnsManagementScreen::onTableClicked(const QModelIndex &index) {
    if (index.column() != kActionColumn) return;
    const int at = m_shown.value(index.row(), -1);
    if (at < 0 || at >= m_rows.size()) return;
    showDetailDialog(m_rows[at].record); // started, not awaited
}

// Takes the record by value because the caller does not wait: a reload can replace m_rows during
// the request or while the dialog is open, and a reference into it would dangle.
QCoro::Task<> ReturnsManagementScreen::showDetailDialog(Json row) {
    ui::ScreenGuard self(this);
    m_detailLoading = true;
    showState();
    // The id is one path segment whatever it holds ("1/../x" cannot leave "returns/").
    const QString id = QString::fromUtf8(QUrl::toPercentEncoding(returns::textOr(row, "return_id", QString())));
    const QString url = ApiConstants::returns() + QStringLiteral("/") + id;
    const Json reply = co_await ApiService::instance().get(url);
    if (!self) co_return;
    // Cleared before the reply is judged, so the failure path below leaves the spinner as well.
    m_detailLoading = false;
    showState();
    const Json *data = json::member(reply, "data");
    // A failed flag, absent data and data that is no object end alike: the server's message in a
    // snack bar, or kDetailFailed when it sent none.
    if (!ApiService::flagTest(reply) || !data || !data->is_object()) {
        const QString message = json::textOf(reply, "message");
        ui::showSnackBar(this, message.isEmpty() ? kDetailFailed : message);
        co_return;
    }
    const Json items = asList(json::member(*data, "items"));

    auto *dialog = new QDialog(this);
    dialog->setObjectName(QStringLiteral("returnDetailDialog"));
    const QString title = QStringLiteral("Detail Retur: ") + returns::textOr(row, "return_code");
    dialog->setWindowTitle(title);
    auto *outer = new QVBoxLayout(dialog);
    outer->setContentsMargins(24, 20, 24, 16);
    outer->setSpacing(12);
    QLabel *heading = textLabel(title, dialog, 18, true);
    heading->setObjectName(QStringLiteral("detailTitle"));
    outer->addWidget(heading);

    auto *scroll = new QScrollArea(dialog);
    scroll->setFrameShape(QFrame::NoFrame);
    scroll->setWidgetResizable(true);
    scroll->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    auto *body = new QWidget;
    // With the horizontal bar off, nothing past the right edge can be scrolled to. This width, the
    // scroll area's minimum of 504 and the dialog's 560 less two margins of 24 (512) therefore
    // belong together.
    body->setFixedWidth(500);
    auto *column = new QVBoxLayout(body);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(0);
    // The header values are the history row's, as listed.
    column->addWidget(detailRow(QStringLiteral("Tanggal"), returns::textOr(row, "created_at"), body));
    column->addWidget(detailRow(QStringLiteral("Jenis Retur"), returns::typeText(row), body));
    column->addWidget(detailRow(QStringLiteral("Ref. Nota/Invoice"), returns::textOr(row, "reference_code"), body));
    column->addWidget(detailRow(QStringLiteral("Operator"), returns::textOr(row, "operator_name"), body));
    column->addWidget(detailRow(QStringLiteral("Total Refund"),
                                Formatters::currency(row, "total_refund"), body));
    column->addWidget(detailRow(QStringLiteral("Catatan/Alasan"), returns::textOr(row, "reason"), body));
    column->addSpacing(16);
    column->addWidget(textLabel(QStringLiteral("Daftar Item:"), body, 14, true));
    auto *divider = new QFrame(body);
    divider->setFrameShape(QFrame::HLine);
    divider->setStyleSheet(QStringLiteral("color: rgba(15, 23, 42, 0.10);"));
    column->addWidget(divider);
    const QColor muted = QColor::fromRgba(kMutedText);
    for (const Json &item : items) {
        auto *line = new QFrame(body);
        line->setObjectName(QStringLiteral("detailItem"));
        auto *row2 = new QHBoxLayout(line);
        row2->setContentsMargins(0, 6, 0, 6);
        auto *texts = new QVBoxLayout;
        texts->setSpacing(2);
        QLabel *name = textLabel(returns::textOr(item, "product_name"), line, 13, true);
        name->setObjectName(QStringLiteral("detailItemName"));
        texts->addWidget(name);
        QString sub;
        // The fallback is empty here, not "-", so that an item without a variant shows no
        // separator: "Merah" with 2 gives "Merah • 2 pcs", no variant gives "2 pcs". An absent
        // quantity reads as 0.
        const QString variant = returns::textOr(item, "variant_name", QString());
        if (!variant.isEmpty()) sub = variant + QStringLiteral(" • ");
        sub += returns::wholeText(returns::numVal(json::member(item, "qty"))) + QStringLiteral(" pcs");
        QLabel *qty = textLabel(sub, line, 12, false, muted);
        qty->setObjectName(QStringLiteral("detailItemQty"));
        texts->addWidget(qty);
        row2->addLayout(texts, 1);
        QLabel *price = textLabel(QString(), line, 13, true);
        price->setObjectName(QStringLiteral("detailItemPrice"));
        ui::showPrice(price, Formatters::priceOf(item, "price"));
        row2->addWidget(price, 0, Qt::AlignVCenter);
        column->addWidget(line);
    }
    // The scroll area stretches the body to its own height; this takes the spare room, so that a
    // few items stay at the top instead of spreading out.
    column->addStretch(1);
    scroll->setWidget(body);
    scroll->setMinimumWidth(500 + 4);
    outer->addWidget(scroll, 1);
    auto *buttons = new QHBoxLayout;
    buttons->addStretch(1);
    auto *close = new QPushButton(QStringLiteral("Tutup"), dialog);
    close->setObjectName(QStringLiteral("dialogClose"));
    connect(close, &QPushButton::clicked, dialog, &QDialog::accept);
    buttons->addWidget(close);
    outer->addLayout(buttons);
    dialog->resize(560, 560);

    // The dialog is a child of the page and is destroyed with it. If that happens during the wait,
    // the guard is null and nothing is deleted twice.
    QPointer<QDialog> guard(dialog);
    co_await ui::awaitDialog(dialog);
    if (guard) guard->deleteLater();
}

// The success callback holds a guarded pointer, not `this`, since the wizard may outlive the page;
// it then does nothing.
void ReturnsManagementScreen::openWizard() {
    QPointer<ReturnsManagementScreen> self(this);
    auto *wizard = new CreateReturnScreen(m_auth, [self] {
        if (self) self->loadHistory(); // not awaited
    });
    // Delete-on-close and the closeRequested connection below serve only the window case, hence
    // the early return.
    if (ui::Navigator *nav = ui::Navigator::of(this)) {
        (void)nav->pushPage(QStringLiteral("/create-return"), wizard);
        return;
    }
    // Without a navigator (a page shown on its own) the wizard is a window of its own.
    wizard->setAttribute(Qt::WA_DeleteOnClose);
    connect(wizard, &CreateReturnScreen::closeRequested, wizard, &QWidget::close);
    wizard->resize(size());
    wizard->show();
}

// m_filtersNarrow is -1 until the first call, so that call always arranges; later ones return at
// once unless the limit was crossed. This matters because it runs on each resize, and the changes
// below make the layout work again.
void ReturnsManagementScreen::arrangeFilters() {
    const int narrow = Responsive::windowSize(this).width() < kNarrowBelow ? 1 : 0;
    if (narrow == m_filtersNarrow) return;
    m_filtersNarrow = narrow;
    m_filterBar->setDirection(narrow ? QBoxLayout::TopToBottom : QBoxLayout::LeftToRight);
    // Wide: the three share the row 3 : 4 : 3 whatever their own widths.
    const QList<std::pair<QWidget *, int>> shares{{m_searchField, 3}, {m_period, 4}, {m_statusBox, 3}};
    // Ignored drops the widgets' width hints, leaving the shares to the stretch factors: 1024
    // pixels less two gaps of 12 split into 300, 400 and 300, unless the period's minimum width
    // asks for more. In the narrow bar stretch would act on the height, so it is 0 there.
    for (const auto &[w, share] : shares) {
        QSizePolicy p = w->sizePolicy();
        p.setHorizontalPolicy(narrow ? QSizePolicy::Expanding : QSizePolicy::Ignored);
        w->setSizePolicy(p);
        m_filterBar->setStretchFactor(w, narrow ? 0 : share);
    }
    // Beside the search and the status the period keeps the room of its whole range.
    m_period->setMinimumWidth(narrow ? 0 : m_period->oneRowWidth());
}

void ReturnsManagementScreen::resizeEvent(QResizeEvent *event) {
    QWidget::resizeEvent(event);
    arrangeFilters();
}

// The page can get its size before it sits in its final window, so the window's width is looked at
// again when it is shown.
void ReturnsManagementScreen::showEvent(QShowEvent *event) {
    QWidget::showEvent(event);
    arrangeFilters();
}
