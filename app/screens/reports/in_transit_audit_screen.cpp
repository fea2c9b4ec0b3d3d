/*
 * Turns the in-transit report into totals, a warning and a list of cards, with a status filter
 * that works on data already loaded. The constructor puts the drop-down into the period filter and
 * then calls start(), which draws the page once and begins a load. Each finished load goes through
 * applyData(), which fills m_summary and m_transfers, and then buildSections(), which makes new
 * widgets from them. A change of status sets m_status and rebuilds from the same m_transfers, so
 * only buildTransferList() sees the narrowed list. The widgets hold no state that must outlive a
 * rebuild; the screen's members do.
 */
#include "screens/reports/in_transit_audit_screen.h"

#include <QComboBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QScrollArea>
#include <QScrollBar>
#include <QToolButton>
#include <QVBoxLayout>

#include "core/app_theme.h"
#include "core/constants/api_constants.h"
#include "core/ui/flow_layout.h"
#include "core/ui/icons.h"
#include "core/ui/pill.h"
#include "core/ui/refresh.h"
#include "screens/reports/report_utils.h"
#include "screens/reports/report_widgets.h"

using namespace reports;

namespace {

// Serves both as the data of the first drop-down entry and as the mark for "no filter". It must
// equal the initial value of m_status in the header: otherwise the first drawing would look for
// transfers whose status is literally this word.
const QString kAll = QStringLiteral("Semua");
constexpr QRgb kLateOrange = 0xFFF57C00;
constexpr QRgb kLateBorder = 0xFFFFCC80;
constexpr QRgb kCalmBorder = 0xFFEEEEEE;

// A free function because its result is an argument to the base constructor, which runs before any
// member of the screen exists.
ReportPage::Options inTransitOptions(std::function<QDateTime()> clock) {
    ReportPage::Options o;
    o.objectName = QStringLiteral("inTransitAuditScreen");
    o.endpoint = ApiConstants::inTransitAuditReport();
    o.period = ReportPage::templatePeriod(std::move(clock));
    return o;
}

// Only a missing or null member gives the fallback; an empty string in the data stays empty.
QString transferText(const Json &row, const char *key, const QString &fallback) {
    const Json *v = json::member(row, key);
    return v && !v->is_null() ? json::text(*v) : fallback;
}

// The cards the transfer list keeps in view at least.
constexpr int kLeastCards = 3;

// The transfer list in a card; its pull reloads only when the list is taller than the card.
class TransferListCard : public QFrame {
public:
    // The refresh action and the scroll area must both exist before updateRefresh() runs, as it
    // uses the two without a null check.
    TransferListCard(std::function<QCoro::Task<>()> reload, QWidget *parent = nullptr) : QFrame(parent) {
        setObjectName(QStringLiteral("transferList"));
        setAttribute(Qt::WA_StyledBackground, true);
        setStyleSheet(QStringLiteral("QFrame#transferList { background-color: palette(base); border: 1px solid rgba(15, 23, 42, 0.08);"
                                     " border-bottom: 2px solid rgba(15, 23, 42, 0.10); border-radius: 16px; }"));
        auto *column = new QVBoxLayout(this);
        column->setContentsMargins(1, 1, 1, 1);
        column->setSpacing(0);
        m_refresh = new ui::RefreshAction(this, std::move(reload));
        // The button's place stays reserved while it is hidden. Without this the top row would
        // change height with the button, and so would the scroll area and the very scroll range
        // that decides whether a refresh is available.
        QSizePolicy keep = m_refresh->button()->sizePolicy();
        keep.setRetainSizeWhenHidden(true);
        m_refresh->button()->setSizePolicy(keep);
        auto *top = new QHBoxLayout;
        top->setContentsMargins(12, 2, 8, 2);
        top->addStretch(1);
        top->addWidget(m_refresh->button());
        column->addLayout(top);

        m_scroll = new QScrollArea(this);
        m_scroll->setObjectName(QStringLiteral("transferScroll"));
        m_scroll->setWidgetResizable(true);
        m_scroll->setFrameShape(QFrame::NoFrame);
        m_scroll->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
        auto *body = new QWidget;
        body->setObjectName(QStringLiteral("transferRows"));
        m_rows = new QVBoxLayout(body);
        m_rows->setContentsMargins(16, 4, 16, 16);
        m_rows->setSpacing(10);
        m_scroll->setWidget(body);
        m_scroll->viewport()->setAutoFillBackground(false);
        // Must come after setWidget(), which turns the body's background filling on. Left on, the
        // body would paint over the card's own background.
        body->setAutoFillBackground(false);
        column->addWidget(m_scroll, 1);
        // The range changes when cards are laid out and when the card is resized, so the refresh
        // follows the real overflow and not just the number of transfers.
        connect(m_scroll->verticalScrollBar(), &QScrollBar::rangeChanged, this, [this] { updateRefresh(); });
        updateRefresh();
    }

    void addCard(QWidget *card) { m_rows->addWidget(card); }
    // Call once, after the last addCard(): the stretch has to stay at the end to push the cards to
    // the top, and the minimum height is measured from the cards present now.
    void finish() {
        m_rows->addStretch(1);
        // A few cards stay in view at least: a page too short for them scrolls as a whole.
        const QMargins m = m_rows->contentsMargins();
        // With cards 90 high the margins give 4 + 16 = 20, the first card adds 90 and the next two
        // add 10 + 90 each, so the least height is 310. A single card gives 110, and further cards
        // after the third add nothing.
        int least = m.top() + m.bottom();
        // The stretch is an item without a widget, so it is passed over and doesn't count as
        // shown. With fewer than three cards the loop ends at the item count.
        for (int i = 0, shown = 0; i < m_rows->count() && shown < kLeastCards; ++i)
            if (QWidget *card = m_rows->itemAt(i)->widget()) {
                least += (shown++ > 0 ? m_rows->spacing() : 0) + card->sizeHint().height();
            }
        m_scroll->setMinimumHeight(least);
        updateRefresh();
    }
    ui::RefreshAction *refreshAction() const { return m_refresh; }

private:
    // The scroll bar's minimum is 0, so a maximum above 0 means that the rows are taller than the
    // viewport.
    void updateRefresh() { m_refresh->setAvailable(m_scroll->verticalScrollBar()->maximum() > 0); }

    ui::RefreshAction *m_refresh = nullptr;
    QScrollArea *m_scroll = nullptr;
    QVBoxLayout *m_rows = nullptr;
};

} // namespace

// The age is read first because the border, the badge colour and the badge text all depend on
// m_late.
TransferCard::TransferCard(const Json &transfer, QWidget *parent) : QFrame(parent) {
    setObjectName(QStringLiteral("transferCard"));
    const qint64 age = parseInt(json::member(transfer, "days_in_transit"));
    // One whole day is already late: an age of 0 shows "< 1 hari" in green, 1 shows "1 hari" in
    // orange.
    m_late = age >= 1;
    setProperty("late", m_late);
    setAttribute(Qt::WA_StyledBackground, true);
    // name() writes the colour as #rrggbb without alpha, which loses nothing for kLateBorder
    // because it is opaque.
    setStyleSheet(QStringLiteral("QFrame#transferCard { background-color: palette(base); border: 1px solid %1; border-radius: 12px; }")
                      .arg(m_late ? QColor::fromRgba(kLateBorder).name() : AppTheme::line(parent, QColor::fromRgba(kCalmBorder)).name()));
    auto *column = new QVBoxLayout(this);
    column->setContentsMargins(14, 12, 14, 12);
    column->setSpacing(10);

    auto *top = new QHBoxLayout;
    top->setSpacing(12);
    auto *names = new QVBoxLayout;
    names->setSpacing(2);
    auto *code = textLabel(transferText(transfer, "transfer_code", QStringLiteral("-")), this, 14, true, QColor(), true);
    code->setObjectName(QStringLiteral("transferCode"));
    names->addWidget(code);
    auto *route = textLabel(transferText(transfer, "from_branch", QStringLiteral("-")) + QStringLiteral(" \u2192 ") +
                                transferText(transfer, "to_branch", QStringLiteral("-")),
                            this, 12, false, QColor::fromRgba(kMutedText), true);
    route->setObjectName(QStringLiteral("transferRoute"));
    names->addWidget(route);
    top->addLayout(names, 1);
    ui::PillStyle badge;
    badge.color = QColor::fromRgba(m_late ? kLateOrange : kDarkGreen);
    badge.backgroundAlpha = 0.12;
    badge.borderAlpha = 0;
    badge.bold = true;
    auto *ageBadge = new ui::Pill(m_late ? QString::number(age) + QStringLiteral(" hari") : QStringLiteral("< 1 hari"), badge,
                                  QString(), this);
    ageBadge->setProperty("role", QStringLiteral("transferAge"));
    top->addWidget(ageBadge, 0, Qt::AlignTop);
    column->addLayout(top);

    // This layout belongs to no widget until addLayout() below, so the metrics get the card as
    // their parent directly.
    auto *metrics = new ui::FlowLayout(nullptr, 8, 6);
    // A transfer without "created_at" passes a null value on to formatDateTime().
    metrics->addWidget(new MiniMetric(QStringLiteral("Tanggal"), formatDateTime(transfer.value("created_at", Json())), this));
    metrics->addWidget(new MiniMetric(QStringLiteral("Qty"), asReceived(json::member(transfer, "total_qty")), this));
    metrics->addWidget(new MiniMetric(QStringLiteral("Item"), asReceived(json::member(transfer, "item_count")), this));
    metrics->addWidget(new MiniMetric(QStringLiteral("Pengirim"), transferText(transfer, "sender_name", QStringLiteral("-")), this));
    column->addLayout(metrics);
}

InTransitAuditScreen::InTransitAuditScreen(QWidget *parent, std::function<QDateTime()> clock)
    : ReportPage(inTransitOptions(std::move(clock)), parent) {
    m_statusBox = new QComboBox;
    m_statusBox->setObjectName(QStringLiteral("statusFilter"));
    // The shown text and the stored data differ here: m_status takes the data, so the label can
    // change without touching the filter.
    m_statusBox->addItem(QStringLiteral("Semua Status"), kAll);
    m_statusBox->addItem(QStringLiteral("Terkirim"), QStringLiteral("Terkirim"));
    m_statusBox->addItem(QStringLiteral("Dikirim"), QStringLiteral("Dikirim"));
    m_statusBox->setFixedHeight(46);
    // Never narrower than its longest entry ("Semua Status").
    m_statusBox->setSizeAdjustPolicy(QComboBox::AdjustToContents);
    m_statusBox->setSizePolicy(QSizePolicy::Minimum, QSizePolicy::Fixed);
    m_statusBox->setCursor(Qt::PointingHandCursor);
    // The same bordered box as the range field beside it, its text as small as the field's.
    m_statusBox->setProperty("variant", QStringLiteral("outlined"));
    QFont small = m_statusBox->font();
    small.setPixelSize(13);
    m_statusBox->setFont(small);
    // Connected after the entries are added, because the first addItem() moves the current index
    // from -1 to 0 and would start a rebuild in the middle of construction.
    connect(m_statusBox, &QComboBox::currentIndexChanged, this, [this] {
        m_status = m_statusBox->currentData().toString();
        rebuild(); // the loaded list, narrowed; no request
    });
    periodFilter()->setTrailingWidget(m_statusBox);
    // Has to be the last step and has to stand in this constructor: start() calls the virtual
    // buildSections(), which would not reach this class from the base constructor.
    start();
}

// load() calls this after a failed request too, so both members are replaced by each reply that is
// not outdated.
void InTransitAuditScreen::applyData(const Json &data) {
    m_summary = objectOf(data, "summary");
    m_transfers = asList(json::member(data, "transfers"));
}

Json InTransitAuditScreen::filteredTransfers() const {
    if (m_status == kAll) return m_transfers;
    Json out = Json::array();
    for (const Json &t : m_transfers) {
        const Json *status = json::member(t, "status");
        // A transfer with no status or a null one appears only under "Semua". With "Dikirim"
        // chosen, the statuses "Terkirim", null, "Dikirim" leave just the third.
        if (status && !status->is_null() && json::text(*status) == m_status) out.push_back(t);
    }
    return out;
}

void InTransitAuditScreen::buildSections(QVBoxLayout *column) {
    const auto count = [this](const char *key) { return countText(parseInt(json::member(m_summary, key))); };
    const QList<SummaryCardData> cards{
        {QStringLiteral("cardTransfers"), QStringLiteral("local_shipping"), QStringLiteral("TRANSFER PERJALANAN"),
         count("total_transfers"), QColor::fromRgba(kBlue), {}, {}, true},
        {QStringLiteral("cardQty"), QStringLiteral("inventory_2"), QStringLiteral("TOTAL QTY"), count("total_qty"),
         QColor::fromRgba(kGreen), {}, {}, true},
        {QStringLiteral("cardOverdue"), QStringLiteral("warning_amber"), QStringLiteral("LEWAT 1 HARI"),
         count("overdue_count"), QColor::fromRgba(kOrange), {}, {}, true},
        {QStringLiteral("cardOldest"), QStringLiteral("hourglass_top"), QStringLiteral("TRANSIT TERLAMA"),
         count("oldest_days") + QStringLiteral(" Hari"), QColor::fromRgba(kDeepRed), {}, {}, true},
    };
    column->addWidget(new SummaryCardRow(cards, column->parentWidget()));
    // Tests the loaded list, not the narrowed one, so the banner stays when the filter leaves no
    // cards.
    if (!m_transfers.empty()) {
        column->addSpacing(12);
        column->addWidget(buildWarningBanner());
    }
    column->addSpacing(12);
    // The stretch gives the list all the height that the cards and banner above leave.
    column->addWidget(buildTransferList(), 1);
}

QWidget *InTransitAuditScreen::buildWarningBanner() {
    const bool dark = isDarkTheme(this);
    // The dark ink D29922 is the same colour as the banner's dark fill, rgb 210, 153, 34, which is
    // drawn at 12% opacity. Change the two together.
    const QColor ink = dark ? QColor(0xFFD29922) : QColor::fromRgba(kOrange);
    auto *banner = new QFrame;
    banner->setObjectName(QStringLiteral("inTransitBanner"));
    banner->setAttribute(Qt::WA_StyledBackground, true);
    banner->setStyleSheet(QStringLiteral("QFrame#inTransitBanner { background-color: %1; border: 1px solid %2; border-radius: 12px; }")
                              .arg(dark ? QStringLiteral("rgba(210, 153, 34, 0.12)") : QStringLiteral("#FFF7ED"), ink.name()));
    auto *row = new QHBoxLayout(banner);
    row->setContentsMargins(14, 12, 14, 12);
    row->setSpacing(10);
    row->addWidget(ui::iconLabel(QStringLiteral("warning_amber"), 20, banner, ink));
    auto *text = textLabel(QStringLiteral("Ada ") + QString::number(m_transfers.size()) +
                               QStringLiteral(" transfer masih dalam perjalanan. Perlu ditindaklanjuti."),
                           banner, 13, true, ink);
    text->setObjectName(QStringLiteral("inTransitBannerText"));
    text->setWordWrap(true);
    row->addWidget(text, 1);
    return banner;
}

// Returns either an empty card or a filled list, without a parent; adding it to the column in
// buildSections() gives it one.
QWidget *InTransitAuditScreen::buildTransferList() {
    const Json shown = filteredTransfers();
    if (shown.empty()) {
        // An empty result under "Semua" means that nothing was loaded, while under another status
        // there may be transfers the filter hides, so the card names the filter instead.
        const bool all = m_status == kAll;
        // After a failed load the reason stands where "no stock on the way" would claim that
        // everything arrived.
        const QString second = !failureMessage().isEmpty() ? failureMessage()
                               : all                       ? QStringLiteral("Tidak ada stok tertahan di perjalanan")
                                                           : QString();
        auto *empty = new EmptyReportCard(QStringLiteral("check_circle"),
                                          all ? QStringLiteral("Semua transfer sudah diterima")
                                              : QStringLiteral("Tidak ada transfer dengan filter \"%1\"").arg(m_status),
                                          second);
        empty->setIconColor(QColor::fromRgba(kDarkGreen));
        empty->setTextBold(true);
        return empty;
    }
    // The list's refresh runs the page's whole load(), which ends in a rebuild that replaces this
    // very list.
    auto *list = new TransferListCard([this]() -> QCoro::Task<> { co_await load(); });
    for (const Json &t : shown) list->addCard(new TransferCard(t, list));
    list->finish();
    return list;
}
