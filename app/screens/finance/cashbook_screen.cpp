/*
 * Lists the cash entries of a chosen period under three totals. The filter, the refresh button and
 * the entries area all lead to loadData, which fetches the period, stores entries and totals,
 * redraws them and lets showState choose what the area shows. Loads may overlap, so each takes a
 * number from m_loadSeq and only the latest may change the page after its wait. A failed load
 * leaves the stored entries and totals untouched.
 */
#include "screens/finance/cashbook_screen.h"

#include <QBoxLayout>
#include <QFrame>
#include <QLabel>
#include <QPushButton>
#include <QScrollArea>
#include <QStackedLayout>
#include <QToolButton>
#include <stdexcept>

#include "core/ui/icons.h"
#include "core/ui/refresh.h"
#include "core/ui/screen_guard.h"
#include "core/ui/widgets.h"
#include "core/utils/errors.h"
#include "core/utils/formatters.h"
#include "core/utils/responsive.h"
#include "screens/finance/finance_ui.h"
#include "screens/reports/report_widgets.h"
#include "screens/transaction/period_filter.h"
#include "services/transaction_service.h"

using namespace finance_ui;

namespace {

// Short of room the description gives way first, then the reference (its chip ends in "…"),
// before the amount is cut.
const QList<Column> kColumns = {
    {QStringLiteral("No"), 48, 0},
    {QStringLiteral("Tanggal"), 0, 2},
    {QStringLiteral("Deskripsi"), 0, 4, Qt::AlignLeft | Qt::AlignVCenter, 2},
    {QStringLiteral("Kode Referensi"), 0, 2, Qt::AlignLeft | Qt::AlignVCenter, 1},
    figureColumn(QStringLiteral("Jumlah")),
};

} // namespace

CashbookScreen::CashbookScreen(QWidget *parent, std::function<QDateTime()> clock) : QWidget(parent) {
    setObjectName(QStringLiteral("cashbookScreen"));
    auto *page = new QVBoxLayout(this);
    page->setContentsMargins(24, 0, 24, 16);
    page->setSpacing(12);

    // The period filter, with the refresh button at its right.
    m_filter = new PeriodFilter(periodOptions(std::move(clock)), this);
    m_filter->setChangeHandler([this]() -> QCoro::Task<> { co_await loadData(); });
    m_refresh = new ui::RefreshAction(this, [this]() -> QCoro::Task<> { co_await loadData(); });
    page->addLayout(filterBar(m_filter, m_refresh));

    // The three totals, wrapping onto another row rather than cutting a figure.
    m_cards = new reports::SummaryCardRow(
        {summaryCardData(QStringLiteral("cashbookCardIn"), QStringLiteral("arrow_downward"), kGreen, QStringLiteral("PEMASUKAN")),
         summaryCardData(QStringLiteral("cashbookCardOut"), QStringLiteral("arrow_upward"), kRed, QStringLiteral("PENGELUARAN")),
         summaryCardData(QStringLiteral("cashbookCardNet"), QStringLiteral("account_balance_wallet"), kAccent,
                         QStringLiteral("SALDO BERSIH"))},
        this);
    // The positions follow the list above: reordering the cards there without changing these would
    // put a total under the wrong title.
    m_cashIn = m_cards->cards()[0];
    m_cashOut = m_cards->cards()[1];
    m_net = m_cards->cards()[2];
    m_cashIn->valueLabel()->setObjectName(QStringLiteral("cashbookCashIn"));
    m_cashOut->valueLabel()->setObjectName(QStringLiteral("cashbookCashOut"));
    m_net->valueLabel()->setObjectName(QStringLiteral("cashbookNet"));
    page->addWidget(m_cards);

    // The entries area.
    m_load = loadArea(QStringLiteral("cashbook"), this, [this] { loadData(); });
    QFrame *area = m_load.frame;
    m_area = m_load.stack;
    m_emptyPage = emptyPanel(QStringLiteral("cashbookEmpty"), QStringLiteral("receipt_long"),
                             QStringLiteral("Belum ada transaksi"), area);
    m_listPage = rowList(QStringLiteral("cashbookList"), area, &m_rows);
    // Both pages must be in the stack before showState can make one of them current.
    for (QWidget *w : {m_emptyPage, m_listPage}) m_area->addWidget(w);
    page->addWidget(area, 1);

    showSummary();
    showState();
    // Comes last because the task starts at once, inside the constructor: up to its first wait it
    // already uses the filter and the entries area.
    loadData();
}

void CashbookScreen::resizeEvent(QResizeEvent *event) {
    QWidget::resizeEvent(event);
    fitPage(this, m_load.frame);
}

// The cash in decides the direction: above 0 the entry is money in, otherwise the amount comes
// from the cash out. With cash_in 0 and cash_out 25000 the text is a minus sign and the currency
// text of 25000. An entry with both above 0 shows its cash in only.
QString CashbookScreen::amountText(const Json &entry, bool *cashIn) {
    const double in = amounts::figureOf(entry, "cash_in");
    const bool isIn = in > 0;
    // Set before the early returns, so the caller gets a direction even when the amount is
    // unknown. The pointer may be null.
    if (cashIn) *cashIn = isIn;
    // A cash in that could not be read, or is no shop's figure, says nothing about the direction,
    // nor the amount.
    if (!Formatters::isShopFigure(in)) return Formatters::kUnknown;
    if (isIn) return QStringLiteral("+ ") + Formatters::currency(in);
    const double out = amounts::figureOf(entry, "cash_out");
    if (!Formatters::isShopFigure(out)) return Formatters::kUnknown;
    return QStringLiteral("\u2212 ") + Formatters::currency(out);
}

QCoro::Task<> CashbookScreen::loadData() {
    // If load 5 is still waiting when load 6 starts, m_loadSeq is 6 by the time load 5 resumes,
    // and load 5 leaves without a trace.
    const quint64 seq = ++m_loadSeq;
    ui::ScreenGuard self(this);
    m_isLoading = true;
    m_error.reset();
    showState();

    // Read before the wait, so the request keeps the period it started with even if the filter
    // moves on.
    const QString start = m_filter->startText();
    const QString end = m_filter->endText();
    Json data;
    std::optional<QString> failure;
    try {
        data = co_await TransactionService::instance().getCashbook(start, end);
        // Missing or null entries count as an empty list; any other type that is no array is
        // thrown, to take the same path as a failed request.
        const Json *entries = json::member(data, "entries");
        if (entries && !entries->is_null() && !entries->is_array())
            throw std::runtime_error("Format data buku kas tidak valid.");
    } catch (...) {
        // Held in a local for now: an outdated load must not put its error on the page.
        failure = errors::text(std::current_exception(), QStringLiteral("kesalahan tidak dikenal"));
    }
    // The guard is tested first, since m_loadSeq is a member and cannot be read once the screen is
    // gone.
    if (!self || seq != m_loadSeq) co_return; // closed, or a newer load took over

    // An outdated load never gets here, so the loading state lasts until the latest one ends.
    m_isLoading = false;
    if (failure) {
        // The previous entries and totals stay; the area says what went wrong.
        m_error = QStringLiteral("Gagal memuat buku kas: ") + *failure;
    } else {
        const Json *entries = json::member(data, "entries");
        m_entries = entries && entries->is_array() ? *entries : Json::array();
        const Json *summary = json::member(data, "summary");
        m_summary = summary && summary->is_object() ? *summary : Json::object();
        showSummary();
        rebuildRows();
    }
    // Runs after the flag, the error and the entries are settled, as it chooses the page from all
    // three.
    showState();
}

void CashbookScreen::showState() {
    // Loading and errors take precedence over the entries, so after a failure the kept rows are
    // not the current page.
    if (showLoadOrError(m_load, m_isLoading, m_error)) return;
    m_area->setCurrentWidget(m_entries.empty() ? m_emptyPage : m_listPage);
}

void CashbookScreen::showSummary() {
    // Taken as a number because its sign picks the colour: -50000 is orange, 0 has the accent
    // colour, and an unreadable net is muted.
    const double net = amounts::figureOf(m_summary, "net_cash");
    m_cashIn->setValue(Formatters::currency(m_summary, "cash_in"));
    m_cashOut->setValue(Formatters::currency(m_summary, "cash_out"));
    // A net that is no shop's figure (unreadable, or beyond any) is neither short nor fine.
    m_net->setValue(Formatters::currency(net), !Formatters::isShopFigure(net) ? kMuted : net < 0 ? kOrange : kAccent);
}

// Starts from an emptied layout, so the header has to be added again before the rows.
void CashbookScreen::rebuildRows() {
    clearLayout(m_rows);
    m_rows->addWidget(tableHeader(kColumns, nullptr));
    int position = 0;
    for (const Json &element : m_entries) {
        const Json entry = recordOf(element);
        bool in = false;
        const QString amount = amountText(entry, &in);
        // The unknown text is checked before the direction, because an amount that cannot be read
        // would otherwise be coloured as money out.
        const QColor color = amount == Formatters::kUnknown ? kMuted : in ? kGreen : kRed;

        auto *no = label(QString::number(++position), nullptr, ui::kTableTextPixels, false, kMuted);
        no->setObjectName(QStringLiteral("cashbookRowNo"));
        const Json *eventDate = json::member(entry, "event_date");
        auto *date = label(dayText(eventDate ? *eventDate : Json()), nullptr, ui::kTableTextPixels);
        date->setObjectName(QStringLiteral("cashbookRowDate"));

        QWidget *description = markedText(in ? QStringLiteral("arrow_downward") : QStringLiteral("arrow_upward"), color,
                                          textOr(entry, "description"), QStringLiteral("cashbookRowDescription"));
        QWidget *reference = namedChip(textOr(entry, "reference_code"), kMuted, QStringLiteral("cashbookRowReference"));

        auto *value = figureCell(amount, color);
        value->setObjectName(QStringLiteral("cashbookRowAmount"));

        // The cells stand in the order of kColumns, one for each column; a change to either needs
        // the same change in the other.
        QWidget *row = tableRow(kColumns, {no, date, description, reference, value}, nullptr);
        row->setObjectName(QStringLiteral("cashbookRow"));
        row->setAttribute(Qt::WA_StyledBackground, true);
        row->setStyleSheet(QStringLiteral("QWidget#cashbookRow { border-bottom: 1px solid palette(midlight); }"));
        m_rows->addWidget(row);
    }
    // Keeps a short list at the top instead of spreading its rows over the height.
    m_rows->addStretch(1);
}
