/*
 * Builds the customer debt page and keeps its cards, list and empty state in step with the loaded
 * rows, the search and the width of the view. A new range or a refresh runs loadReport, which
 * replaces m_rows; the end of the search wait runs applySearch, which replaces m_search; both
 * finish in refresh. That derives m_filtered from the two, rebuilds the cards, hands the model its
 * rows and picks what the list area shows. m_filtered holds positions into m_rows, so both must be
 * renewed together, with no suspension in between. arrange switches between the narrow and the
 * wide layout without touching the data.
 */
#include "screens/reports/customer_debt_report_screen.h"

#include <QAction>
#include <QBoxLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QStackedLayout>
#include <QToolButton>
#include <QVBoxLayout>

#include "core/api_service.h"
#include "core/constants/api_constants.h"
#include "core/ui/debouncer.h"
#include "core/ui/icons.h"
#include "core/ui/refresh.h"
#include "core/ui/screen_guard.h"
#include "core/ui/widgets.h"
#include "core/utils/formatters.h"
#include "core/utils/responsive.h"
#include "screens/reports/report_page.h"
#include "screens/reports/report_utils.h"
#include "screens/reports/report_widgets.h"
#include "screens/transaction/period_filter.h"

using namespace reports;

namespace {

constexpr int kSearchWaitMs = 300;
constexpr QRgb kCardDebtRed = 0xFFDC2626;
constexpr QRgb kCardBalanceGreen = 0xFF16A34A;

PeriodFilterOptions periodOptions(std::function<QDateTime()> clock) {
    PeriodFilterOptions o;
    o.hasPresets = false;
    o.hasClearMark = true;
    o.firstDate = QDate(2020, 1, 1);
    o.pickerForcedLight = true;
    o.pickedRange = PickedRangePreset::Clear;
    o.now = std::move(clock);
    return o;
}

} // namespace

CustomerDebtReportScreen::CustomerDebtReportScreen(QWidget *parent, std::function<QDateTime()> clock)
    : QWidget(parent), m_clock(std::move(clock)) {
    setObjectName(QStringLiteral("customerDebtScreen"));
    m_page = new QVBoxLayout(this);
    m_page->setContentsMargins(24, 0, 24, 0);
    m_page->setSpacing(0);

    m_cardsHost = new QWidget(this);
    auto *cardsLayout = new QVBoxLayout(m_cardsHost);
    cardsLayout->setContentsMargins(0, 0, 0, 0);
    m_page->addWidget(m_cardsHost);
    m_page->addSpacing(12);

    // Search and range.
    m_searchRow = new QBoxLayout(QBoxLayout::LeftToRight);
    m_searchRow->setSpacing(12);
    m_searchField = new QLineEdit(this);
    m_searchField->setObjectName(QStringLiteral("debtSearch"));
    m_searchField->setPlaceholderText(QStringLiteral("Cari pelanggan (Nama / NIS / RFID)..."));
    m_searchField->setAccessibleName(m_searchField->placeholderText());
    m_searchField->setMinimumHeight(46);
    m_searchField->setClearButtonEnabled(true); // empties the field and searches again for ""
    for (QAction *clear : m_searchField->actions()) clear->setText(QStringLiteral("Hapus"));
    m_searchField->addAction(ui::icon(QStringLiteral("search"), QColor::fromRgba(kGrey)), QLineEdit::LeadingPosition)
        ->setText(QStringLiteral("Cari"));
    m_searchField->setStyleSheet(QStringLiteral("QLineEdit#debtSearch { background-color: palette(base); border: 1px solid palette(mid);"
                                                " border-radius: 12px; padding: 0 8px; }"));
    m_debouncer = new ui::Debouncer(m_searchField, kSearchWaitMs, [this](const QString &text) { applySearch(text); });
    // loadReport reads its dates from this field, so it has to exist before the first load at the
    // end of the constructor.
    m_period = new PeriodFilter(periodOptions(m_clock), this);
    // The task handed back ends when the load has ended, not when it has started, so whoever
    // awaits it can wait for the new rows. The refresh action below works the same way.
    m_period->setChangeHandler([this]() -> QCoro::Task<> { co_await loadReport(); });
    m_refresh = new ui::RefreshAction(this, [this]() -> QCoro::Task<> { co_await loadReport(); });
    auto *dateAndRefresh = new QHBoxLayout;
    dateAndRefresh->setSpacing(8);
    dateAndRefresh->addWidget(m_period, 1);
    dateAndRefresh->addWidget(m_refresh->button());
    m_searchRow->addWidget(m_searchField, 3);
    m_searchRow->addLayout(dateAndRefresh, 2);
    m_page->addLayout(m_searchRow);
    m_page->addSpacing(12);

    // The list area: progress, list or empty state; in a card on a wide view.
    m_listCard = new QFrame(this);
    m_listCard->setObjectName(QStringLiteral("debtListCard"));
    m_listCard->setAttribute(Qt::WA_StyledBackground, true);
    m_area = new QStackedLayout(m_listCard);
    m_loadingPage = ui::loadingPage(QStringLiteral("debtLoading"), m_listCard);
    m_area->addWidget(m_loadingPage);
    // The model is made without a parent; the list adopts it.
    m_list = new debt::ListView(new debt::ListModel, m_listCard);
    m_area->addWidget(m_list);
    m_empty = new QWidget(m_listCard);
    m_empty->setObjectName(QStringLiteral("debtEmpty"));
    auto *emptyColumn = new QVBoxLayout(m_empty);
    emptyColumn->setContentsMargins(40, 40, 40, 40);
    emptyColumn->addStretch(1);
    emptyColumn->addWidget(ui::iconLabel(QStringLiteral("credit_card"), 56, m_empty, QColor::fromRgba(kGrey)), 0, Qt::AlignHCenter);
    emptyColumn->addSpacing(12);
    m_emptyTitle = textLabel(QString(), m_empty, 16, true);
    m_emptyTitle->setObjectName(QStringLiteral("debtEmptyTitle"));
    m_emptyTitle->setAlignment(Qt::AlignCenter);
    emptyColumn->addWidget(m_emptyTitle);
    emptyColumn->addSpacing(4);
    m_emptyText = textLabel(QString(), m_empty, 13, false, QColor::fromRgba(kMutedText));
    m_emptyText->setObjectName(QStringLiteral("debtEmptyText"));
    m_emptyText->setAlignment(Qt::AlignCenter);
    m_emptyText->setWordWrap(true);
    emptyColumn->addWidget(m_emptyText);
    emptyColumn->addStretch(1);
    m_area->addWidget(m_empty);
    m_page->addWidget(m_listCard, 1);

    // The order matters. arrange sets the margins, size policies and column layout, refresh puts
    // up the first cards with nothing loaded yet, and loadReport runs inside this call up to its
    // first suspension, so it needs the range field and the list area in place.
    arrange(true);
    refresh();
    loadReport(); // started, not awaited
}

// The positions are used unchecked, so m_filtered must have been computed from the present m_rows.
// One unreadable debt (NaN) makes the whole sum NaN, so the total is then unknown instead of too
// low.
double CustomerDebtReportScreen::filteredTotalOutstanding() const {
    double sum = 0;
    for (int i : m_filtered) sum += m_rows[i].debt;
    return sum;
}

// Used for the balance card with or without a search, unlike the debt total, which comes from the
// server while the search is empty.
double CustomerDebtReportScreen::filteredTotalBalance() const {
    double sum = 0;
    for (int i : m_filtered) sum += m_rows[i].balance;
    return sum;
}

QCoro::Task<> CustomerDebtReportScreen::loadReport() {
    ui::ScreenGuard self(this);
    // Numbers the loads. If the range changes while load 1 waits, load 2 raises m_latestLoad to 2;
    // the reply of load 1 then finds 1 != 2 and is dropped, and the progress indicator stays until
    // load 2 has its reply. The guard is tested before the number, because m_latestLoad may not be
    // read once the page is gone.
    const quint64 id = ++m_latestLoad;
    m_loading = true;
    showList();
    Json query = Json::object();
    query["date_from"] = json::str(reportDate(m_period->startDate()));
    query["date_to"] = json::str(reportDate(m_period->endDate()));
    const QString url = ApiConstants::customerDebtReport();
    Json reply;
    try {
        reply = co_await ApiService::instance().get(url, query);
    } catch (const std::exception &e) {
        // An exception becomes an ordinary error reply, so the steps below run for it too: the
        // failure is recorded and the progress indicator ends.
        reply = Json{{"status", "error"}, {"message", std::string("Terjadi kesalahan: ") + e.what()}};
    }
    // A closed page, or a newer range picked or cleared meanwhile: only the latest reply counts.
    if (!self || id != m_latestLoad) co_return;
    const Json data = extractMap(reply);
    // From here to refresh() the model and m_filtered still hold positions into the former rows.
    // Nothing suspends in between, so the list is not painted in that state; a co_await must not
    // be put here.
    m_rows = debt::prepareAll(asList(json::member(data, "items")));
    m_serverTotal = amounts::figureOf(data, "total_outstanding");
    m_failure = ReportPage::failureOf(reply);
    // Cleared before refresh(), which ends in showList(); with the flag still set, that would
    // leave the progress indicator up.
    m_loading = false;
    refresh();
}

// May run during a load: it then filters the former rows behind the progress indicator, and the
// reply is filtered with the new text because m_search is kept.
void CustomerDebtReportScreen::applySearch(const QString &text) {
    m_search = text;
    refresh();
}

void CustomerDebtReportScreen::refresh() {
    // Comes first, since the cards add up m_filtered and the model receives it.
    m_filtered = debt::filter(m_rows, m_search);
    rebuildCards();
    // Passes the address of the member m_rows, which stays the same from load to load; the call is
    // still needed each time to hand over the new positions and reset the view.
    m_list->listModel()->setRows(&m_rows, m_filtered, !Responsive::isNarrow(this));
    showList();
}

void CustomerDebtReportScreen::rebuildCards() {
    // The server's total while nothing is typed (blanks count as typed); else the rows shown.
    const double total = m_search.isEmpty() ? m_serverTotal : filteredTotalOutstanding();
    const QList<SummaryCardData> cards{
        {QStringLiteral("cardTotalDebt"), QStringLiteral("money_off"), QStringLiteral("TOTAL HUTANG CASHLESS"),
         Formatters::currency(total), QColor::fromRgba(kCardDebtRed), {}, {}, true},
        {QStringLiteral("cardDebtorCount"), QStringLiteral("people"), QStringLiteral("JUMLAH PELANGGAN BERHUTANG"),
         QString::number(m_filtered.size()) + QStringLiteral(" Pelanggan"), QColor::fromRgba(kOrange), {}, {}, true},
        {QStringLiteral("cardTotalBalance"), QStringLiteral("savings"), QStringLiteral("TOTAL SALDO TERSISA"),
         Formatters::currency(filteredTotalBalance()), QColor::fromRgba(kCardBalanceGreen), {}, {}, true},
    };
    // The cards are made anew for each change rather than updated. The new row is complete before
    // the former one is taken out.
    auto *fresh = new SummaryCardRow(cards, m_cardsHost);
    if (m_cards) {
        m_cardsHost->layout()->removeWidget(m_cards);
        m_cards->hide();
        // Without a parent the former row is no longer found by object name under the page, where
        // its cards would share their names with the new ones until deleteLater takes effect.
        m_cards->setParent(nullptr); // out of the page at once
        m_cards->deleteLater();
    }
    m_cardsHost->layout()->addWidget(fresh);
    m_cards = fresh;
}

// Loading comes before everything else, then rows, then the empty state, so rows kept from an
// earlier load stay hidden while a new one runs.
void CustomerDebtReportScreen::showList() {
    if (m_loading) {
        m_area->setCurrentWidget(m_loadingPage);
        return;
    }
    if (!m_filtered.isEmpty()) {
        m_area->setCurrentWidget(m_list);
        return;
    }
    // Tests the text as typed: blanks alone filter nothing out, yet with no rows loaded they still
    // bring up the texts for a search without a match.
    const bool searching = !m_search.isEmpty();
    m_emptyTitle->setText(searching ? kNoMatchTitle : kEmptyTitle);
    // A failed load says why in place of "all settled".
    m_emptyText->setText(searching ? kNoMatchText : (m_failure.isEmpty() ? kEmptyText : m_failure));
    m_area->setCurrentWidget(m_empty);
}

// Runs on every resize and show, but does its work only when the view has changed between narrow
// and wide, or when forced. m_narrow starts at -1, which equals neither.
void CustomerDebtReportScreen::arrange(bool force) {
    const int narrow = Responsive::isNarrow(this) ? 1 : 0;
    if (!force && narrow == m_narrow) return;
    // Stored before the changes below, so a resize they bring about finds the state up to date and
    // returns at once.
    m_narrow = narrow;
    m_page->setContentsMargins(narrow ? 16 : 24, 0, narrow ? 16 : 24, 0);
    m_searchRow->setDirection(narrow ? QBoxLayout::TopToBottom : QBoxLayout::LeftToRight);
    m_searchRow->setSpacing(narrow ? 8 : 12);
    QSizePolicy p = m_searchField->sizePolicy();
    // Ignored takes the size hint out of the sharing, so the stretch factors given in the
    // constructor decide. Stacked on a narrow view, each field takes the full width instead.
    p.setHorizontalPolicy(narrow ? QSizePolicy::Expanding : QSizePolicy::Ignored); // wide: 3 : 2 whatever the hints
    m_searchField->setSizePolicy(p);
    QSizePolicy q = m_period->sizePolicy();
    q.setHorizontalPolicy(narrow ? QSizePolicy::Expanding : QSizePolicy::Ignored);
    m_period->setSizePolicy(q);
    // Beside the search field the period keeps the room of its whole range; the search gives way.
    m_period->setMinimumWidth(narrow ? 0 : m_period->oneRowWidth());
    // A card on a wide view; the list stands on the page on a narrow one.
    m_listCard->setStyleSheet(narrow ? QStringLiteral("QFrame#debtListCard { background: transparent; border: none; }")
                                     : QStringLiteral("QFrame#debtListCard { background-color: palette(base);"
                                                      " border: 1px solid rgba(15, 23, 42, 0.08);"
                                                      " border-bottom: 2px solid rgba(15, 23, 42, 0.10); border-radius: 16px; }"));
    // The margins equal the border widths of the card (1, and 2 at the bottom), so the list does
    // not cover the border; without a border they are 0.
    m_listCard->layout()->setContentsMargins(narrow ? 0 : 1, narrow ? 0 : 1, narrow ? 0 : 1, narrow ? 0 : 2);
    // The same rows and positions, with the other set of columns; the reset this causes also makes
    // the list compute its column widths again.
    m_list->listModel()->setRows(&m_rows, m_filtered, !narrow);
}

void CustomerDebtReportScreen::resizeEvent(QResizeEvent *event) {
    QWidget::resizeEvent(event);
    arrange();
}

// The constructor arranged the page before it was shown, and the view may have changed while it
// was hidden, so the layout is checked again here.
void CustomerDebtReportScreen::showEvent(QShowEvent *event) {
    QWidget::showEvent(event);
    arrange();
}
