/*
 * Fetches a period's card payments and settlements in one request and shows them as two tables
 * behind a pair of tab buttons, with three totals above. The constructor, a period change, the
 * refresh action and the retry button lead to loadData, which numbers its run, reads the period
 * from the filter and, if still the newest when the reply comes, replaces the two lists, the
 * totals and the rows. showState then picks the visible page from the loading flag, the error, the
 * tab and whether the tab's list is empty. setTab changes the tab and its look and calls
 * showState, so it shows rows that are already built.
 */
#include "screens/finance/cashless_settlement_screen.h"

#include <QBoxLayout>
#include <QFrame>
#include <QLabel>
#include <QPushButton>
#include <QVariantAnimation>
#include <QScrollArea>
#include <QStackedLayout>
#include <QToolButton>

#include "core/api_service.h"
#include "core/constants/api_constants.h"
#include "core/ui/column_widths.h"
#include "core/ui/icons.h"
#include "core/ui/refresh.h"
#include "core/ui/screen_guard.h"
#include "core/ui/widgets.h"
#include "core/utils/errors.h"
#include "core/utils/formatters.h"
#include "core/utils/responsive.h"
#include "screens/finance/finance_ui.h"
#include "screens/transaction/period_filter.h"

using namespace finance_ui;

namespace {

// Fields are title, fixed width, stretch, alignment and order of giving way. A width of 0 makes
// the column share the room left over: here 3, 2 and 3 parts for the customer, type and time.
// rebuildTables hands over its cells by position, so a column moved here must move there too.
const QList<Column> kPendingColumns = {
    {QStringLiteral("Kode"), 140, 0},
    {QStringLiteral("Pelanggan"), 0, 3, Qt::AlignLeft | Qt::AlignVCenter, 1},
    {QStringLiteral("Jenis"), 0, 2},
    {QStringLiteral("Waktu"), 0, 3},
    figureColumn(QStringLiteral("Jumlah")),
};

// The same position rule holds for the history cells. The date and type take 3 and 2 parts of the
// free width, while the two figures keep the fixed width from figureColumn.
const QList<Column> kHistoryColumns = {
    {QStringLiteral("Tanggal"), 0, 3},
    {QStringLiteral("Tipe"), 0, 2},
    figureColumn(QStringLiteral("Transaksi")),
    figureColumn(QStringLiteral("Total")),
};

// A count as the server wrote it ("0" when absent or null).
QString countText(const Json &record, const char *key) {
    const Json *value = json::member(record, key);
    return value && !value->is_null() ? Formatters::asReceived(*value) : QStringLiteral("0");
}

// The rule is tied to the object name, so the bottom line is drawn under the row and not under
// each cell inside it. A plain QWidget paints a style sheet border only with WA_StyledBackground
// set.
QWidget *rowFrame(QWidget *row, const QString &objectName) {
    row->setObjectName(objectName);
    row->setAttribute(Qt::WA_StyledBackground, true);
    row->setStyleSheet(QStringLiteral("QWidget#%1 { border-bottom: 1px solid palette(midlight); }").arg(objectName));
    return row;
}

// Hands back the same label, so a cell can be made and named in one expression.
QLabel *named(QLabel *l, const char *name) {
    l->setObjectName(QLatin1String(name));
    return l;
}

// A missing key counts as false, so a reply without the flag is not taken for a success.
bool replyFlag(const Json &reply, const char *key) {
    const Json *v = json::member(reply, key);
    return v && *v == true;
}

} // namespace

// The page is stacked from top to bottom: tabs, filter bar, totals, content area. The first load
// comes last because it reads the filter and switches pages in the area, both of which must exist
// by then.
CashlessSettlementScreen::CashlessSettlementScreen(QWidget *parent, std::function<QDateTime()> clock) : QWidget(parent) {
    setObjectName(QStringLiteral("cashlessSettlementScreen"));
    auto *page = new QVBoxLayout(this);
    page->setContentsMargins(24, 0, 24, 16);
    page->setSpacing(12);

    // The tab bar.
    auto *tabs = new QFrame(this);
    tabs->setObjectName(QStringLiteral("cashlessTabs"));
    tabs->setFixedHeight(48);
    tabs->setAttribute(Qt::WA_StyledBackground, true);
    tabs->setStyleSheet(QStringLiteral("QFrame#cashlessTabs { background: palette(midlight); border-radius: 12px; }"));
    auto *tabRow = new QHBoxLayout(tabs);
    tabRow->setContentsMargins(4, 4, 4, 4);
    tabRow->setSpacing(4);
    // Both buttons get stretch 1 and so half the bar each; the 48 px bar less its 4 px margins
    // leaves them 40 px of height. The key is captured by value, since the click comes long after
    // this lambda has returned.
    auto makeTab = [this, tabs, tabRow](const char *name, const QString &text, const QString &key) {
        auto *b = new QPushButton(text, tabs);
        b->setObjectName(QLatin1String(name));
        b->setProperty("tabKey", key);
        b->setCursor(Qt::PointingHandCursor);
        b->setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Expanding);
        connect(b, &QPushButton::clicked, this, [this, key] { setTab(key); });
        tabRow->addWidget(b, 1);
        return b;
    };
    m_tabPending = makeTab("cashlessTabPending", QStringLiteral("Pending"), QStringLiteral("pending"));
    m_tabHistory = makeTab("cashlessTabHistory", QStringLiteral("Riwayat"), QStringLiteral("riwayat"));
    page->addWidget(tabs);

    m_filter = new PeriodFilter(periodOptions(std::move(clock)), this);
    // The handler's task ends when the load does, so code awaiting it waits for the whole load and
    // not just for the request to start.
    m_filter->setChangeHandler([this]() -> QCoro::Task<> { co_await loadData(); });
    m_refresh = new ui::RefreshAction(this, [this]() -> QCoro::Task<> { co_await loadData(); });
    page->addLayout(filterBar(m_filter, m_refresh));

    // The three totals, wrapping onto another row rather than cutting a figure.
    m_cards = new reports::SummaryCardRow(
        {summaryCardData(QStringLiteral("cashlessCardPending"), QStringLiteral("pending"), kOrange,
                         QStringLiteral("BELUM SETTLEMENT")),
         summaryCardData(QStringLiteral("cashlessCardCount"), QStringLiteral("receipt_long"), kBlue,
                         QStringLiteral("TRANSAKSI PENDING")),
         summaryCardData(QStringLiteral("cashlessCardSettled"), QStringLiteral("account_balance"), kAccent,
                         QStringLiteral("RIWAYAT DICAIRKAN"))},
        this);
    // These indexes follow the order of the list above: pending sum, pending count, settled sum.
    // Reordering the cards there without changing them here would put figures under the wrong
    // captions.
    m_pendingTotal = m_cards->cards()[0];
    m_pendingCount = m_cards->cards()[1];
    m_settledTotal = m_cards->cards()[2];
    m_pendingTotal->valueLabel()->setObjectName(QStringLiteral("cashlessPendingTotal"));
    m_pendingCount->valueLabel()->setObjectName(QStringLiteral("cashlessPendingCount"));
    m_settledTotal->valueLabel()->setObjectName(QStringLiteral("cashlessSettledTotal"));
    page->addWidget(m_cards);

    // The task from loadData is dropped here, so nobody would see a failed request through it;
    // loadData reports failures itself through m_error.
    m_load = loadArea(QStringLiteral("cashless"), this, [this] { loadData(); });
    QFrame *area = m_load.frame;
    m_area = m_load.stack;
    m_pendingEmpty = emptyPanel(QStringLiteral("cashlessPendingEmpty"), QStringLiteral("pending_actions"),
                                QStringLiteral("Belum ada transaksi pending"), area);
    m_historyEmpty = emptyPanel(QStringLiteral("cashlessHistoryEmpty"), QStringLiteral("history"),
                                QStringLiteral("Belum ada riwayat settlement"), area);
    // Short of room the customer gives way first, then the other texts; the tables do not scroll
    // sideways.
    m_pendingTable = rowList(QStringLiteral("cashlessPendingTable"), area, &m_pendingRows);
    m_historyTable = rowList(QStringLiteral("cashlessHistoryTable"), area, &m_historyRows);
    // The loading and error pages are already in this stack. These four must join it too, because
    // setCurrentWidget accepts only widgets the stack holds.
    for (QWidget *w : {m_pendingEmpty, m_historyEmpty, m_pendingTable, m_historyTable}) m_area->addWidget(w);
    page->addWidget(area, 1);

    // The tab is unchanged here, so setTab paints the halves at once instead of fading.
    // showMetrics then writes the totals of the two empty lists, and loadData puts up the loading
    // page before it sends its request.
    setTab(m_tab);
    showMetrics();
    loadData();
}

// The margins set in the constructor are just a start; fitPage chooses them again whenever the
// size changes.
void CashlessSettlementScreen::resizeEvent(QResizeEvent *event) {
    QWidget::resizeEvent(event);
    fitPage(this);
}

// Replacing an odd element instead of dropping it keeps the count: [{"amount": 5}, 7] becomes
// [{"amount": 5}, {}], which is still two rows and a pending count of 2. Code further on can look
// up keys in any element without testing its type.
Json CashlessSettlementScreen::asList(const Json &value) {
    Json out = Json::array();
    if (!value.is_array()) return out;
    for (const Json &element : value) out.push_back(recordOf(element));
    return out;
}

QString CashlessSettlementScreen::formatTypeLabel(const Json &value) {
    const QString text = value.is_null() ? QString() : json::text(value);
    if (text.isEmpty()) return QStringLiteral("-");
    QStringList words;
    for (QString word : QString(text).replace(QLatin1Char('_'), QLatin1Char(' ')).split(QLatin1Char(' '))) {
        // Doubled or outer underscores give empty words. Skipping them keeps word[0] in range and
        // the spacing single: "uang__saku" still becomes "Uang Saku".
        if (word.isEmpty()) continue;
        word[0] = word[0].toUpper();
        words << word;
    }
    return words.join(QLatin1Char(' '));
}

// Any value other than "pending" is treated as the history tab, both here and in showState. The
// "active" properties are set before painting because paintTabs reads them to tell which half is
// being filled.
void CashlessSettlementScreen::setTab(const QString &tab) {
    const bool changed = tab != m_tab;
    m_tab = tab;
    for (QPushButton *b : {m_tabPending, m_tabHistory}) {
        // Comparing two truths covers both buttons: with "riwayat" chosen, the pending button
        // gives false == true, so inactive, and the history button gives false == false, so
        // active. Exactly one half is active at a time.
        const bool active = (b == m_tabPending) == (m_tab == QLatin1String("pending"));
        b->setProperty("active", active);
    }
    // The halves trade their looks over 200 ms; the first look is set at once.
    if (!m_tabFade) {
        m_tabFade = new QVariantAnimation(this);
        m_tabFade->setDuration(200);
        m_tabFade->setEasingCurve(QEasingCurve::InOutQuad);
        m_tabFade->setStartValue(0.0);
        m_tabFade->setEndValue(1.0);
        connect(m_tabFade, &QVariantAnimation::valueChanged, this,
                [this](const QVariant &v) { paintTabs(v.toDouble()); });
    }
    // Stopping first makes a quick second switch begin its fade from 0. A click on the tab already
    // chosen ends a running fade and jumps to the finished look.
    m_tabFade->stop();
    if (changed) m_tabFade->start();
    else paintTabs(1.0);
    showState();
}

// `progress` runs from 0 (the look before the change) to 1 (the active half filled).
void CashlessSettlementScreen::paintTabs(double progress) {
    // Moves each channel in a straight line, alpha included: a channel going from 0.2 to 0.6
    // stands at 0.4 when t is 0.5.
    const auto mix = [](const QColor &from, const QColor &to, double t) {
        return QColor::fromRgbF(float(from.redF() + (to.redF() - from.redF()) * t),
                                float(from.greenF() + (to.greenF() - from.greenF()) * t),
                                float(from.blueF() + (to.blueF() - from.blueF()) * t),
                                float(from.alphaF() + (to.alphaF() - from.alphaF()) * t));
    };
    // The accent with alpha 0 rather than a colourless transparent, so the fade changes the
    // opacity alone and passes through no darker tints.
    const QColor clear(kAccent.red(), kAccent.green(), kAccent.blue(), 0);
    for (QPushButton *b : {m_tabPending, m_tabHistory}) {
        const bool active = b->property("active").toBool();
        // The halves run opposite ways: at progress 0.25 the active one is a quarter filled and
        // the other still three quarters.
        const double fill = active ? progress : 1.0 - progress;
        const QColor background = mix(clear, kAccent, fill);
        const QColor text = mix(kGrey, QColor(Qt::white), fill);
        ui::setButtonIcon(b, b == m_tabPending ? QStringLiteral("pending_actions") : QStringLiteral("history"), 18, text);
        // HexArgb keeps the alpha; without it an unfilled half would be painted in solid accent.
        b->setStyleSheet(QStringLiteral("QPushButton { background: %1; color: %2; border: none;"
                                        " border-radius: 10px; padding: 0 12px; font-weight: bold; }")
                             .arg(background.name(QColor::HexArgb), text.name()));
    }
}

// The period is read before the wait, so a later change of the filter cannot alter this request;
// it starts a newer load instead. Until the check after the wait, results go into locals and no
// member is touched, because the screen may be gone when the reply arrives.
QCoro::Task<> CashlessSettlementScreen::loadData() {
    // If load 4 is still waiting when load 5 starts, the late reply of 4 finds m_loadSeq at 5 and
    // is dropped, and 5 alone ends the loading state.
    const quint64 seq = ++m_loadSeq;
    ui::ScreenGuard self(this);
    m_isLoading = true;
    m_error.reset();
    showState();

    Json query = Json::object();
    query["start_date"] = json::str(m_filter->startText());
    query["end_date"] = json::str(m_filter->endText());
    const QString url = ApiConstants::cashlessSettlements();
    Json data = Json::object();
    std::optional<QString> failure;
    try {
        const Json reply = co_await ApiService::instance().get(url, std::move(query));
        const Json *d = json::member(reply, "data");
        // There are three outcomes. An object under "data" is used; without one, a reply flagged
        // as success or accepted by listTest leaves `data` empty, so both tabs show their empty
        // page; anything else becomes a failure.
        if (d && d->is_object()) {
            data = *d; // whatever the reply's status
        } else if (!replyFlag(reply, "success") && !ApiService::listTest(reply)) {
            // A failure reply (the server's refusal, a time-out, no connection) is no empty book.
            const Json *message = json::member(reply, "message");
            // A message that is missing, empty or not a string gives way to the general text, so
            // the error page is not left blank.
            QString text = message && message->is_string() ? json::text(*message) : QString();
            failure = text.isEmpty() ? ApiService::kInvalidFormatMessage : text;
        }
    } catch (...) {
        failure = errors::text(std::current_exception(), QStringLiteral("kesalahan tidak dikenal"));
    }
    // The guard is tested first, since m_loadSeq may not be read once the screen is destroyed.
    if (!self || seq != m_loadSeq) co_return; // closed, or a newer load took over

    m_isLoading = false;
    // After a failure the lists, totals and rows of the last good load stay as they were; the
    // error page covers the tables, while the totals remain in view.
    if (failure) {
        m_error = QStringLiteral("Gagal memuat data settlement: ") + *failure;
    } else {
        // A missing key is passed on as a null value, which asList turns into an empty list.
        const Json *pending = json::member(data, "pending");
        const Json *history = json::member(data, "history");
        m_pending = asList(pending ? *pending : Json());
        m_history = asList(history ? *history : Json());
        showMetrics();
        rebuildTables();
    }
    // Comes after the lists are replaced, as the choice between table and empty page depends on
    // them.
    showState();
}

void CashlessSettlementScreen::showState() {
    if (!m_area) return;
    const bool pendingTab = m_tab == QLatin1String("pending");
    // Loading and error go before the tab's own pages, whichever tab is chosen.
    if (showLoadOrError(m_load, m_isLoading, m_error)) return;
    if (pendingTab) m_area->setCurrentWidget(m_pending.empty() ? m_pendingEmpty : m_pendingTable);
    else m_area->setCurrentWidget(m_history.empty() ? m_historyEmpty : m_historyTable);
}

// The totals come from the loaded lists and not from figures in the reply, and they cover both
// tabs whichever is showing. The two lists keep their amounts under different keys.
void CashlessSettlementScreen::showMetrics() {
    m_pendingTotal->setValue(Formatters::currency(amounts::sumOf(m_pending, "amount")));
    m_pendingCount->setValue(QString::number(m_pending.size()));
    m_settledTotal->setValue(Formatters::currency(amounts::sumOf(m_history, "total_amount")));
}

// Both tables are built anew, heading included, since clearLayout also takes the heading and the
// closing stretch. Cells are made without a parent; tableRow makes them children of their row.
void CashlessSettlementScreen::rebuildTables() {
    clearLayout(m_pendingRows);
    m_pendingRows->addWidget(tableHeader(kPendingColumns, nullptr, true));
    for (const Json &r : m_pending) {
        // Must come from elidedLabel: the cast below relies on the label being one that elides.
        auto *code = named(elidedLabel(textOr(r, "sale_code"), nullptr, ui::kTableTextPixels, true), "cashlessRowCode");
        // Cut in its middle: the end of a code tells the rows apart.
        static_cast<ui::ElidedLabel *>(code)->setElideMode(Qt::ElideMiddle);
        auto *customer = named(elidedLabel(textOr(r, "customer_name_snapshot"), nullptr, ui::kTableTextPixels, false),
                               "cashlessRowCustomer");
        // A missing type is passed as null, for which formatTypeLabel gives "-".
        const Json *type = json::member(r, "settlement_type");
        QWidget *typeChip = namedChip(formatTypeLabel(type ? *type : Json()), kBlue, QStringLiteral("cashlessRowType"));
        const Json *paid = json::member(r, "paid_at");
        auto *time = named(elidedLabel(dayTimeText(paid ? *paid : Json()), nullptr, ui::kTableTextPixels, false, kGrey), "cashlessRowTime");
        auto *value = named(figureCell(Formatters::currency(r, "amount"), kAccent), "cashlessRowAmount");
        // The cells stand in the order of kPendingColumns, which is how tableRow pairs them with
        // widths and alignment.
        m_pendingRows->addWidget(rowFrame(tableRow(kPendingColumns, {code, customer, typeChip, time, value}, nullptr),
                                          QStringLiteral("cashlessPendingRow")));
    }
    // Takes the spare height, so a few rows stay together at the top instead of spreading out.
    m_pendingRows->addStretch(1);

    clearLayout(m_historyRows);
    m_historyRows->addWidget(tableHeader(kHistoryColumns, nullptr, true));
    for (const Json &r : m_history) {
        const Json *settled = json::member(r, "settled_at");
        auto *date = named(label(dayTimeText(settled ? *settled : Json()), nullptr, ui::kTableTextPixels, true), "cashlessRowDate");
        const Json *type = json::member(r, "customer_type");
        QWidget *typeChip = namedChip(formatTypeLabel(type ? *type : Json()), kAccent, QStringLiteral("cashlessRowType"));
        // The invalid colour leaves the count in the label's normal text colour, and false keeps
        // it from being bold, so the total beside it stands out.
        auto *count = named(figureCell(countText(r, "trx_count"), QColor(), false), "cashlessRowCount");
        auto *value = named(figureCell(Formatters::currency(r, "total_amount"), kAccent), "cashlessRowTotal");
        m_historyRows->addWidget(rowFrame(tableRow(kHistoryColumns, {date, typeChip, count, value}, nullptr),
                                          QStringLiteral("cashlessHistoryRow")));
    }
    m_historyRows->addStretch(1);
}
