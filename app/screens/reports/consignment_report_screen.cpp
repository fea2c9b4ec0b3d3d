/*
 * Shows the consignment sales of a period as three total cards above a table of transactions.
 * applyData keeps the reply and its transaction list, from which buildSections makes the cards and
 * the table. columns and tableRows describe the table in two halves that have to agree in order.
 * The ReportPage base does the fetching, and the table's reload goes back to its load.
 */
#include "screens/reports/consignment_report_screen.h"

#include <QVBoxLayout>

#include "core/constants/api_constants.h"
#include "core/utils/formatters.h"
#include "screens/reports/report_utils.h"
#include "screens/reports/report_widgets.h"

using namespace reports;

namespace {

constexpr int kMinTableWidth = 760;

ReportPage::Options consignmentOptions(std::function<QDateTime()> clock) {
    ReportPage::Options o;
    o.objectName = QStringLiteral("consignmentReportScreen");
    o.endpoint = ApiConstants::consignmentReport();
    o.period = ReportPage::templatePeriod(std::move(clock));
    return o;
}

QColor marginColor(double margin) { return signTone(margin, kDarkGreen, kDeepRed); }

// A missing or null value gives the fallback; an empty text does not, and leaves its cell empty.
QString textOr(const Json &row, const char *key, const QString &fallback) {
    const Json *v = json::member(row, key);
    return v && !v->is_null() ? json::text(*v) : fallback;
}

} // namespace

// Started once the base and the members are complete, so that calls from the base reach the
// overrides of this screen.
ConsignmentReportScreen::ConsignmentReportScreen(QWidget *parent, std::function<QDateTime()> clock)
    : ReportPage(consignmentOptions(std::move(clock)), parent) {
    start();
}

// The totals stand at the top level of the reply, beside "transactions", so the whole reply is
// kept for the cards.
void ConsignmentReportScreen::applyData(const Json &data) {
    m_payload = data;
    m_rows = asList(json::member(data, "transactions"));
}

void ConsignmentReportScreen::buildSections(QVBoxLayout *column) {
    // Read once as a number, so the card's text and its colour come from the same figure.
    const double margin = amounts::figureOf(m_payload, "total_margin");
    const QList<SummaryCardData> cards{
        {QStringLiteral("cardRevenue"), QStringLiteral("payments"), QStringLiteral("TOTAL REVENUE"),
         Formatters::currency(m_payload, "total_revenue"), QColor::fromRgba(kDarkGreen), {}, {},
         true},
        {QStringLiteral("cardCost"), QStringLiteral("shopping_cart"), QStringLiteral("TOTAL COST"),
         Formatters::currency(m_payload, "total_cost"), QColor::fromRgba(kDeepRed), {}, {}, true},
        {QStringLiteral("cardMargin"), QStringLiteral("savings"), QStringLiteral("TOTAL MARGIN"), Formatters::currency(margin),
         marginColor(margin), {}, {}, true},
    };
    column->addWidget(new SummaryCardRow(cards, column->parentWidget()));
    column->addSpacing(12);
    column->addWidget(buildTransactionTable(), 1);
}

// The order here is the order of the cells in tableRows: six columns, six cells, six colours. A
// change on one side needs the same change on the other.
QList<ReportColumn> ConsignmentReportScreen::columns() {
    // The Qty and Margin cells stand at the right, under their headings.
    ReportColumn number{QStringLiteral("No")};
    number.fontWeight = QFont::DemiBold;
    number.weight = 0;
    ReportColumn code{QStringLiteral("Kode Penjualan")};
    code.chip = true;
    code.bold = true;
    code.pixelSize = 12;
    ReportColumn product{QStringLiteral("Produk")};
    // Among the two long texts, the product has a weight of 3 against 2 for the supplier.
    product.weight = 3;
    ReportColumn supplier{QStringLiteral("Supplier")};
    supplier.weight = 2;
    ReportColumn qty{QStringLiteral("Qty")};
    qty.align = Qt::AlignRight;
    qty.bold = true;
    ReportColumn margin{QStringLiteral("Margin")};
    margin.align = Qt::AlignRight;
    margin.bold = true;
    return {number, code, product, supplier, qty, margin};
}

// Builds the rows from its argument alone and keeps the order of the lines. The second list of a
// row holds the colours by position; an empty entry sets none for its cell.
QList<ReportRow> ConsignmentReportScreen::tableRows(const Json &lines) {
    const QColor grey = QColor::fromRgba(kMutedText);
    QList<ReportRow> rows;
    rows.reserve(qsizetype(lines.size()));
    int position = 0;
    // The number in the first column is the place in this list, not a field of the line. It is
    // raised before use, so the first row shows 1, and each rebuild counts from there again.
    for (const Json &line : lines) {
        const double margin = amounts::figureOf(line, "margin");
        rows.append({{QString::number(++position), textOr(line, "sale_code", QStringLiteral("-")),
                      textOr(line, "product_name_snapshot", QStringLiteral("-")),
                      textOr(line, "supplier_name", QStringLiteral("-")), asReceived(json::member(line, "qty")),
                      Formatters::currency(margin)},
                     {grey, {}, {}, {}, {}, marginColor(margin)}});
    }
    return rows;
}

// Without rows the empty card takes the table's place and carries the page's failure message, so a
// failed load can be told from a period without sales.
QWidget *ConsignmentReportScreen::buildTransactionTable() {
    if (m_rows.empty())
        return new EmptyReportCard(QStringLiteral("handshake"), QStringLiteral("Belum ada transaksi konsinyasi"),
                                   failureMessage());
    ReportTableCard::Options options;
    options.objectName = QStringLiteral("consignmentTable");
    // Keeps the six columns from being squeezed below 760 when the window is narrower.
    options.minTableWidth = kMinTableWidth;
    options.reload = [this]() -> QCoro::Task<> { co_await load(); };
    auto *card = new ReportTableCard(columns(), options);
    card->setRows(tableRows(m_rows));
    return card;
}
