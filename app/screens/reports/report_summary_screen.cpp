/*
 * Turns one dashboard reply into a page of summary cards, two ranking tables and a payment split.
 * Data moves in two steps: applyData copies the payload into four JSON fields, then buildSections
 * reads those fields and creates new widgets from them. The widgets keep no link back to the
 * fields, so changed data shows only after the sections are built again. The base page drives both
 * steps once the constructor has called start().
 */
#include "screens/reports/report_summary_screen.h"

#include <QLabel>
#include <QVBoxLayout>

#include "core/constants/api_constants.h"
#include "core/utils/formatters.h"
#include "screens/reports/report_table.h"
#include "screens/reports/report_utils.h"
#include "screens/reports/report_widgets.h"

using namespace reports;

namespace {

ReportPage::Options summaryOptions(std::function<QDateTime()> clock) {
    ReportPage::Options o;
    o.objectName = QStringLiteral("reportSummaryScreen");
    o.endpoint = ApiConstants::reportsDashboard();
    o.period = ReportPage::templatePeriod(std::move(clock));
    // Goes together with fitToContent in buildTableSection: those tables take their full height
    // and have no vertical scroll bar, so the page has to do the scrolling.
    o.scrollsWhole = true;
    return o;
}

} // namespace

ReportSummaryScreen::ReportSummaryScreen(QWidget *parent, std::function<QDateTime()> clock)
    : ReportPage(summaryOptions(std::move(clock)), parent) {
    // Called here and not from the base constructor, where virtual calls would not yet reach this
    // class's applyData and buildSections.
    start();
}

// Assigns all four fields on every load, so no figure of an earlier period stays beside the new
// ones.
void ReportSummaryScreen::applyData(const Json &data) {
    m_summary = objectOf(data, "summary");
    m_cashFlow = objectOf(data, "cash_flow");
    m_topProducts = asList(json::member(data, "top_products"));
    m_topCategories = asList(json::member(data, "top_categories"));
}

void ReportSummaryScreen::buildSections(QVBoxLayout *column) {
    QWidget *host = column->parentWidget();
    // Kept as a number because both the card's text and its colour depend on it.
    const double profit = amounts::figureOf(m_summary, "total_profit");
    const QList<SummaryCardData> cards{
        {QStringLiteral("cardTransactions"), QStringLiteral("receipt_long"), QStringLiteral("TOTAL TRANSAKSI"),
         countText(parseInt(json::member(m_summary, "total_transactions"))), QColor::fromRgba(kBlue), {}, {}, true},
        {QStringLiteral("cardRevenue"), QStringLiteral("payments"), QStringLiteral("TOTAL OMZET"),
         Formatters::currency(m_summary, "total_revenue"), QColor::fromRgba(kGreen), {}, {}, true},
        {QStringLiteral("cardDiscount"), QStringLiteral("local_offer"), QStringLiteral("TOTAL DISKON"),
         Formatters::currency(m_summary, "total_discount"), QColor::fromRgba(kOrange), {}, {},
         true},
        {QStringLiteral("cardProfit"), QStringLiteral("trending_up"), QStringLiteral("ESTIMASI LABA"),
         signedCurrency(profit), signTone(profit, kGreen, kRed), {}, {}, true},
    };
    column->addWidget(new SummaryCardRow(cards, host));
    column->addSpacing(16);
    // This section and the ones below are created without a parent; adding them to the column
    // hands them to its widget, which then owns them.
    column->addWidget(buildTableSection("topProductsCard", QStringLiteral("Produk Terlaris"), QStringLiteral("inventory_2"),
                                        QStringLiteral("Belum ada data produk"),
                                        {QStringLiteral("Produk"), QStringLiteral("Qty"), QStringLiteral("Revenue")},
                                        m_topProducts, "name", "qty"));
    column->addSpacing(16);
    column->addWidget(buildPaymentBreakdown());
    column->addSpacing(16);
    column->addWidget(buildTableSection("topCategoriesCard", QStringLiteral("Kategori Terlaris"),
                                        QStringLiteral("category"), QStringLiteral("Belum ada data kategori"),
                                        {QStringLiteral("Kategori"), QStringLiteral("Transaksi"), QStringLiteral("Revenue")},
                                        m_topCategories, "category_name", "trx_count"));
    column->addSpacing(24);
}

// Expects at least three headers, which are indexed unchecked. The keys for the name and the count
// vary by table, while the third column always reads "revenue".
QWidget *ReportSummaryScreen::buildTableSection(const char *objectName, const QString &title, const QString &icon,
                                                const QString &emptyText, const QStringList &headers,
                                                const Json &rows, const char *nameKey, const char *countKey) {
    // After a failed load the lists are empty too, so the failure message is passed along to tell
    // that case from a period without data.
    if (rows.empty()) return new EmptyReportCard(icon, emptyText, failureMessage(), nullptr, 36, 8);
    ReportTableCard::Options options;
    options.fitToContent = true; // the page scrolls; a pull on a section moves the page
    options.title = title;
    options.icon = icon;
    options.objectName = QString::fromLatin1(objectName);
    ReportColumn name{headers[0]};
    // The model applies an explicit weight after its bold flag, so this one decides how names
    // look.
    name.fontWeight = QFont::DemiBold;
    name.pixelSize = 13;
    auto *card = new ReportTableCard({name, {headers[1], true}, {headers[2], true}}, options);
    QList<ReportRow> tableRows;
    tableRows.reserve(qsizetype(rows.size()));
    for (const Json &row : rows) {
        const Json *name = json::member(row, nameKey);
        // A missing key and a JSON null both give "-", so the row keeps its place and its figures.
        tableRows.append({{name && !name->is_null() ? json::text(*name) : QStringLiteral("-"),
                           countText(parseInt(json::member(row, countKey))),
                           Formatters::currency(row, "revenue")},
                          {}});
    }
    card->setRows(std::move(tableRows));
    return card;
}

// Returns a card without a parent, as buildTableSection does; the header and the bars belong to
// the card.
QWidget *ReportSummaryScreen::buildPaymentBreakdown() {
    QFrame *card = reportCard(QStringLiteral("paymentBreakdown"), nullptr);
    auto *column = new QVBoxLayout(card);
    column->setContentsMargins(20, 20, 20, 20);
    column->setSpacing(0);
    const QColor blue = QColor::fromRgba(kBlue);
    column->addWidget(new ReportSectionHeader(QStringLiteral("account_balance_wallet"), QStringLiteral("Metode Pembayaran"),
                                              blue, card));
    column->addSpacing(16);
    const double cash = amounts::figureOf(m_cashFlow, "cash_sales");
    const double cashless = amounts::figureOf(m_cashFlow, "cashless_sales");
    // The base for both shares is the sum of these two figures, not total_revenue: 300000 in cash
    // and 100000 cashless are each measured against 400000.
    const double total = cash + cashless;
    const QColor accent = palette().color(QPalette::Highlight);
    column->addWidget(new ShareBar(QStringLiteral("Tunai (Cash)"), Formatters::currency(cash), sharePercent(cash, total),
                                   accent, card));
    column->addSpacing(12);
    column->addWidget(new ShareBar(QStringLiteral("Cashless (RFID/E-Wallet)"), Formatters::currency(cashless),
                                   sharePercent(cashless, total), blue, card));
    return card;
}
