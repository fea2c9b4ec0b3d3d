/*
 * Turns one reply of the branch report into summary cards, a card for the best branch and a
 * comparison table. applyData splits the reply into the totals and the branch rows, and
 * buildSections builds the widgets from these two members. Fetching, the period and reloading come
 * from the ReportPage base, which gets its options through the constructor. The table's revenue
 * bars are scaled to the highest revenue among the rows, so a bar compares branches within one
 * period and not between periods.
 */
#include "screens/reports/branch_performance_screen.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QVBoxLayout>
#include <cmath>

#include "core/constants/api_constants.h"
#include "core/ui/icons.h"
#include "core/utils/formatters.h"
#include "screens/reports/report_table.h"
#include "screens/reports/report_utils.h"
#include "screens/reports/report_widgets.h"

using namespace reports;

namespace {

// A free function, because the base class needs the options before the members of the screen
// exist.
ReportPage::Options branchOptions(std::function<QDateTime()> clock) {
    ReportPage::Options o;
    o.objectName = QStringLiteral("branchPerformanceScreen");
    o.endpoint = ApiConstants::branchPerformanceReport();
    o.period = ReportPage::templatePeriod(std::move(clock));
    return o;
}

// A loss shows in red, its amount through the minus sign of the currency text.
QColor profitColor(double amount) { return signTone(amount, kDarkGreen, kDeepRed); }

// The dash stands for a missing or null name. An empty name is kept as it came.
QString branchName(const Json &row) {
    const Json *v = json::member(row, "branch_name");
    return v && !v->is_null() ? json::text(*v) : QStringLiteral("-");
}

} // namespace

// The start is made here and not in the base: while a base constructor runs, virtual calls do not
// reach the overrides below, and the two members are not yet initialised.
BranchPerformanceScreen::BranchPerformanceScreen(QWidget *parent, std::function<QDateTime()> clock)
    : ReportPage(branchOptions(std::move(clock)), parent) {
    start();
}

// Both members are replaced together, so the cards and the table speak of the same reply.
void BranchPerformanceScreen::applyData(const Json &data) {
    m_summary = objectOf(data, "summary");
    m_branches = asList(json::member(data, "branches"));
}

// Starting from 0 means that no rows, or rows with negative revenue alone, give 0.
// buildComparisonTable takes that as having no scale and draws empty bars.
double BranchPerformanceScreen::highestRevenue() const {
    double highest = 0;
    for (const Json &row : m_branches) highest = std::max(highest, parseNum(json::member(row, "total_revenue")));
    return highest;
}

void BranchPerformanceScreen::buildSections(QVBoxLayout *column) {
    // Kept as a number because the card needs it twice, for the text and for the colour.
    const double profit = amounts::figureOf(m_summary, "total_profit");
    // The server's count wins when it is at least 1; otherwise the rows are counted. A count of 0
    // with three rows shows 3.
    const qint64 count = parseInt(json::member(m_summary, "branch_count"));
    const QList<SummaryCardData> cards{
        {QStringLiteral("cardTransactions"), QStringLiteral("receipt_long"), QStringLiteral("TOTAL TRANSAKSI"),
         countText(parseInt(json::member(m_summary, "total_transactions"))), QColor::fromRgba(kBlue), {}, {}, true},
        {QStringLiteral("cardRevenue"), QStringLiteral("payments"), QStringLiteral("TOTAL REVENUE"),
         Formatters::currency(m_summary, "total_revenue"), QColor::fromRgba(kDarkGreen), {}, {},
         true},
        {QStringLiteral("cardProfit"), QStringLiteral("trending_up"), QStringLiteral("TOTAL PROFIT"),
         Formatters::currency(profit), profitColor(profit), {}, {}, true},
        {QStringLiteral("cardBranches"), QStringLiteral("store"), QStringLiteral("JUMLAH CABANG"),
         countText(count >= 1 ? count : qint64(m_branches.size())), QColor::fromRgba(kOrange), {}, {}, true},
    };
    column->addWidget(new SummaryCardRow(cards, column->parentWidget()));
    column->addSpacing(12);
    // front() needs at least one row. Without rows the card and its spacing are left out, and the
    // table below gives way to the empty card.
    if (!m_branches.empty()) {
        column->addWidget(buildBestBranchCard(m_branches.front()));
        column->addSpacing(12);
    }
    // The stretch of 1 gives the table the height that the cards above leave over.
    column->addWidget(buildComparisonTable(), 1);
}

// Made without a parent; adding it to the column in buildSections gives it one, and with that an
// owner.
QWidget *BranchPerformanceScreen::buildBestBranchCard(const Json &best) {
    QFrame *card = reportCard(QStringLiteral("bestBranchCard"), nullptr);
    auto *row = new QHBoxLayout(card);
    row->setContentsMargins(16, 16, 16, 16);
    row->setSpacing(12);
    const QColor orange = QColor::fromRgba(kOrange);
    auto *tile = new QFrame(card);
    tile->setObjectName(QStringLiteral("bestBranchIconTile"));
    tile->setFixedSize(44, 44);
    // The selector names the tile by its object name. A plain QFrame rule would also reach labels
    // inside it, since QLabel derives from QFrame. The name set above and the one in the rule must
    // stay the same.
    tile->setStyleSheet(
        QStringLiteral("QFrame#bestBranchIconTile { background-color: %1; border-radius: 10px; }").arg(cssColor(orange, 0.10)));
    auto *tileLayout = new QVBoxLayout(tile);
    tileLayout->setContentsMargins(0, 0, 0, 0);
    tileLayout->addWidget(ui::iconLabel(QStringLiteral("emoji_events"), 24, tile, orange), 0, Qt::AlignCenter);
    row->addWidget(tile, 0, Qt::AlignVCenter);

    auto *lines = new QVBoxLayout;
    lines->setSpacing(2);
    auto *label = textLabel(QStringLiteral("Cabang Terbaik"), card, 11, true, QColor::fromRgba(kMutedText));
    label->setObjectName(QStringLiteral("bestBranchLabel"));
    lines->addWidget(label);
    auto *name = textLabel(branchName(best), card, 16, true, QColor(), true);
    name->setObjectName(QStringLiteral("bestBranchName"));
    lines->addWidget(name);
    // Both figures as they came: the server's own rounding is kept ("12.345%").
    auto *detail = textLabel(asReceived(json::member(best, "transaction_count")) + QStringLiteral(" transaksi \u2022 Profit ") +
                                 asReceived(json::member(best, "profit_percent")) + QStringLiteral("%"),
                             card, 12, false, QColor::fromRgba(kMutedText), true);
    detail->setObjectName(QStringLiteral("bestBranchDetail"));
    lines->addWidget(detail);
    row->addLayout(lines, 1);
    return card;
}

// The headings, cells, colours and fractions are matched by position, five of each. A column that
// is added or moved has to change in all four lists.
QWidget *BranchPerformanceScreen::buildComparisonTable() {
    if (m_branches.empty())
        return new EmptyReportCard(QStringLiteral("store"), QStringLiteral("Belum ada data performa cabang"), failureMessage());
    ReportColumn name{QStringLiteral("Cabang")};
    name.bold = true;
    name.pixelSize = 13;
    ReportColumn revenue{QStringLiteral("Revenue")};
    revenue.bold = true;
    revenue.pixelSize = 12;
    revenue.barHeight = 7;
    revenue.blockWidth = 180;
    // Comes to 208, which is 28 more than the bar's block, so the column cannot become narrower
    // than the block.
    revenue.minWidth = 180 + 2 * 12 + 4;
    ReportTableCard::Options options;
    options.objectName = QStringLiteral("branchTable");
    options.alwaysScrollable = true;
    options.reload = [this]() -> QCoro::Task<> { co_await load(); };
    auto *card = new ReportTableCard({name,
                                      {QStringLiteral("Transaksi"), true},
                                      {QStringLiteral("Profit %"), true},
                                      revenue,
                                      {QStringLiteral("Total Profit"), true}},
                                     options);
    // Worked out once before the loop, as it goes through all rows itself.
    const double highest = highestRevenue();
    const QColor accent = QColor::fromRgba(kGreen);
    QList<ReportRow> rows;
    rows.reserve(qsizetype(m_branches.size()));
    for (const Json &row : m_branches) {
        // Read as a number for the colour and for percentText. The best branch card shows the same
        // field as received, so the two can differ in their decimals.
        const double percent = amounts::figureOf(row, "profit_percent");
        const double rowRevenue = amounts::figureOf(row, "total_revenue");
        const double profit = amounts::figureOf(row, "total_profit");
        // With a highest revenue of 8,000,000, a row of 2,000,000 gets 0.25 and the best row 1. A
        // negative revenue is held at 0. An unknown revenue or a highest of 0 also gives 0, which
        // keeps the division away from zero.
        const double share = highest > 0 && amounts::known(rowRevenue) ? qBound(0.0, rowRevenue / highest, 1.0) : 0.0;
        ReportRow r{{branchName(row), asReceived(json::member(row, "transaction_count")), percentText(percent),
                     Formatters::currency(rowRevenue), Formatters::currency(profit)},
                    {{}, {}, profitColor(percent), accent, profitColor(profit)}};
        // The fourth place is the Revenue column, the one with a bar height; the others stay at 0.
        r.fractions = {0, 0, 0, share, 0};
        rows.append(std::move(r));
    }
    card->setRows(std::move(rows));
    return card;
}
