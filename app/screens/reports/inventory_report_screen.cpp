/*
 * Shows inventory totals and a table of branches from one report reply. The base page loads the
 * reply and hands it to applyData(), which keeps the summary and the branch list; buildSections()
 * then makes the cards and the table from these two members. The table's reload goes back to the
 * same load(), so cards and table are renewed together.
 */
#include "screens/reports/inventory_report_screen.h"

#include <QVBoxLayout>

#include "core/constants/api_constants.h"
#include "core/utils/formatters.h"
#include "screens/reports/report_table.h"
#include "screens/reports/report_utils.h"
#include "screens/reports/report_widgets.h"

using namespace reports;

namespace {

ReportPage::Options inventoryOptions(std::function<QDateTime()> clock) {
    ReportPage::Options o;
    o.objectName = QStringLiteral("inventoryReportScreen");
    o.endpoint = ApiConstants::inventoryReport();
    o.period = ReportPage::templatePeriod(std::move(clock));
    return o;
}

} // namespace

InventoryReportScreen::InventoryReportScreen(QWidget *parent, std::function<QDateTime()> clock)
    : ReportPage(inventoryOptions(std::move(clock)), parent) {
    // Started here and not in the base constructor, because the first drawing calls this class's
    // buildSections().
    start();
}

// Runs before each rebuild that follows a load, so the sections read both members from the same
// reply.
void InventoryReportScreen::applyData(const Json &data) {
    m_summary = objectOf(data, "summary");
    m_branches = asList(json::member(data, "branches"));
}

void InventoryReportScreen::buildSections(QVBoxLayout *column) {
    const QList<SummaryCardData> cards{
        {QStringLiteral("cardCost"), QStringLiteral("shopping_cart"), QStringLiteral("TOTAL NILAI BELI"),
         Formatters::currency(m_summary, "total_cost"), QColor::fromRgba(kDeepRed), {}, {}, true},
        {QStringLiteral("cardSaleValue"), QStringLiteral("sell"), QStringLiteral("TOTAL NILAI JUAL"),
         Formatters::currency(m_summary, "total_sale_value"), QColor::fromRgba(kGreen), {}, {},
         true},
        {QStringLiteral("cardStock"), QStringLiteral("inventory_2"), QStringLiteral("TOTAL ITEM STOK"),
         countText(parseInt(json::member(m_summary, "total_stock"))), QColor::fromRgba(kBlue), {}, {}, true},
    };
    column->addWidget(new SummaryCardRow(cards, column->parentWidget()));
    column->addSpacing(12);
    column->addWidget(buildBranchTable(), 1);
}

QWidget *InventoryReportScreen::buildBranchTable() {
    // An empty list gets a card in place of the table, with the load's failure message as its
    // second text.
    if (m_branches.empty())
        return new EmptyReportCard(QStringLiteral("inventory"), EmptyReportCard::kDefaultText, failureMessage());
    ReportColumn name{QStringLiteral("Cabang")};
    name.fontWeight = QFont::DemiBold;
    name.pixelSize = 13;
    ReportTableCard::Options options;
    options.objectName = QStringLiteral("inventoryTable");
    options.alwaysScrollable = true;
    options.reload = [this]() -> QCoro::Task<> { co_await load(); };
    auto *card = new ReportTableCard(
        {name, {QStringLiteral("Stok"), true}, {QStringLiteral("Nilai Beli"), true}, {QStringLiteral("Nilai Jual"), true}},
        options);
    const QColor red = QColor::fromRgba(kDeepRed);
    const QColor green = QColor::fromRgba(kGreen);
    QList<ReportRow> rows;
    // The JSON size is unsigned while QList counts with the signed qsizetype, hence the cast.
    rows.reserve(qsizetype(m_branches.size()));
    for (const Json &row : m_branches) {
        // A missing or null branch name falls back to "Cabang"; an empty one stays empty. This
        // name hides the column of the same name above, which is already in use by the card.
        const Json *name = json::member(row, "branch_name");
        // The cells follow the order of the columns given to the card, and the colours follow the
        // cells: buying value red, selling value green, the first two without a colour of their
        // own. A new column needs an entry in all three places.
        rows.append({{name && !name->is_null() ? json::text(*name) : QStringLiteral("Cabang"),
                      countText(parseInt(json::member(row, "total_stock"))),
                      Formatters::currency(row, "total_cost"),
                      Formatters::currency(row, "total_sale_value")},
                     {{}, {}, red, green}});
    }
    card->setRows(std::move(rows));
    return card;
}
