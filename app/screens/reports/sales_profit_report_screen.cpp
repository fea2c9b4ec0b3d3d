/*
 * Turns the stored answer of a dashboard request into three summary cards and a table with one row
 * per day. applyData only keeps the two parts the page needs; buildSections and buildTrendsTable
 * read those members when the widgets are made. The table's reload action goes back to the page's
 * own load(). Profit is coloured by its sign, by the same rule in the card and in the rows.
 */
#include "screens/reports/sales_profit_report_screen.h"

#include <QVBoxLayout>

#include "core/constants/api_constants.h"
#include "core/utils/formatters.h"
#include "screens/reports/report_table.h"
#include "screens/reports/report_utils.h"
#include "screens/reports/report_widgets.h"

using namespace reports;

namespace {

ReportPage::Options salesOptions(std::function<QDateTime()> clock) {
    ReportPage::Options o;
    o.objectName = QStringLiteral("salesProfitReportScreen");
    o.endpoint = ApiConstants::reportsDashboard();
    o.period = ReportPage::templatePeriod(std::move(clock));
    return o;
}

} // namespace

SalesProfitReportScreen::SalesProfitReportScreen(QWidget *parent, std::function<QDateTime()> clock)
    : ReportPage(salesOptions(std::move(clock)), parent) {
    // Called from this body and not from the base constructor: while the base is being
    // constructed, virtual calls do not reach the applyData and buildSections of this class.
    start();
}

void SalesProfitReportScreen::applyData(const Json &data) {
    m_summary = objectOf(data, "summary");
    m_daily = asList(json::member(data, "daily_trends"));
}

void SalesProfitReportScreen::buildSections(QVBoxLayout *column) {
    const double profit = amounts::figureOf(m_summary, "total_profit");
    const QList<SummaryCardData> cards{
        {QStringLiteral("cardTransactions"), QStringLiteral("receipt_long"), QStringLiteral("TOTAL TRANSAKSI"),
         countText(parseInt(json::member(m_summary, "total_transactions"))), QColor::fromRgba(kBlue), {}, {}, true},
        {QStringLiteral("cardRevenue"), QStringLiteral("payments"), QStringLiteral("TOTAL REVENUE"),
         Formatters::currency(m_summary, "total_revenue"), QColor::fromRgba(kGreen), {}, {}, true},
        {QStringLiteral("cardProfit"), QStringLiteral("trending_up"), QStringLiteral("TOTAL PROFIT BERSIH"),
         signedCurrency(profit), signTone(profit, kGreen, kRed), {}, {}, true},
    };
    column->addWidget(new SummaryCardRow(cards, column->parentWidget()));
    column->addSpacing(12);
    // The table is made without a parent; addWidget hands it to the layout's widget, and the
    // stretch of 1 gives it the height left under the cards.
    column->addWidget(buildTrendsTable(), 1);
}

QWidget *SalesProfitReportScreen::buildTrendsTable() {
    if (m_daily.empty()) return new EmptyReportCard(QStringLiteral("show_chart"), EmptyReportCard::kDefaultText, failureMessage());
    ReportColumn date{QStringLiteral("Tanggal")};
    date.fontWeight = QFont::Medium;
    date.pixelSize = 13;
    ReportTableCard::Options options;
    options.objectName = QStringLiteral("trendsTable");
    options.reload = [this]() -> QCoro::Task<> { co_await load(); };
    auto *card = new ReportTableCard(
        {date, {QStringLiteral("Transaksi"), true}, {QStringLiteral("Revenue"), true}, {QStringLiteral("Profit"), true}},
        options);
    QList<ReportRow> rows;
    rows.reserve(qsizetype(m_daily.size()));
    for (const Json &day : m_daily) {
        const double profit = amounts::figureOf(day, "profit");
        // Four texts in the order of the columns above, then four tones matched to them by
        // position; only the profit has one. A column added above needs its text at the same place
        // here.
        rows.append({{reportDay(json::member(day, "date")), countText(parseInt(json::member(day, "transactions"))),
                      Formatters::currency(day, "revenue"), signedCurrency(profit)},
                     {{}, {}, {}, signTone(profit, kGreen, kRed)}});
    }
    card->setRows(std::move(rows));
    return card;
}
