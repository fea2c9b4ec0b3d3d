/*
 * Shows the top products and top categories of one dashboard reply as two tables in a stack, one
 * visible at a time. applyData() stores both lists, and buildSections() builds both tables at
 * once, so switching only changes the stack's index. The chosen tab lives in m_tab, not in the
 * widgets, because a rebuild throws the switch and the stack away and makes new ones from it.
 */
#include "screens/reports/product_performance_report_screen.h"

#include <QStackedWidget>
#include <QVBoxLayout>

#include "core/constants/api_constants.h"
#include "core/utils/formatters.h"
#include "screens/reports/report_table.h"
#include "screens/reports/report_utils.h"
#include "screens/reports/report_widgets.h"
#include "screens/reports/segment_switch.h"

using namespace reports;

namespace {

// These keys identify the segments and are the values of m_tab, whose initial value in the header
// must match the first one.
const QString kProducts = QStringLiteral("produk");
const QString kCategories = QStringLiteral("kategori");

ReportPage::Options performanceOptions(std::function<QDateTime()> clock) {
    ReportPage::Options o;
    o.objectName = QStringLiteral("productPerformanceReportScreen");
    o.endpoint = ApiConstants::reportsDashboard();
    o.period = ReportPage::templatePeriod(std::move(clock));
    return o;
}

// The first of the members that is present and not null, as text; "-" when none.
QString nameOf(const Json &row, const char *first, const char *second) {
    const Json *v = json::firstPresent(row, {first, second});
    return v ? json::text(*v) : QStringLiteral("-");
}

// Zero counts as present: a row with "qty" 0 and "quantity" 5 gives 0, as the second name is used
// only when the first is missing or null.
double numberOf(const Json &row, const char *first, const char *second) {
    return parseNum(json::firstPresent(row, {first, second}));
}

} // namespace

ProductPerformanceReportScreen::ProductPerformanceReportScreen(QWidget *parent, std::function<QDateTime()> clock)
    : ReportPage(performanceOptions(std::move(clock)), parent) {
    // m_tab and both lists already have their initial values here, so the first drawing works
    // before any reply has come.
    start();
}

void ProductPerformanceReportScreen::applyData(const Json &data) {
    m_products = asList(json::member(data, "top_products"));
    m_categories = asList(json::member(data, "top_categories"));
}

void ProductPerformanceReportScreen::buildSections(QVBoxLayout *column) {
    QWidget *host = column->parentWidget();
    // The switch starts on m_tab, so it agrees with the table chosen below after a reload.
    auto *segments = new SegmentSwitch({{kProducts, QStringLiteral("inventory_2"), QStringLiteral("Top Produk")},
                                        {kCategories, QStringLiteral("category"), QStringLiteral("Top Kategori")}},
                                       m_tab, host);
    connect(segments, &SegmentSwitch::selected, this, &ProductPerformanceReportScreen::showTab);
    column->addWidget(segments);
    column->addSpacing(12);
    m_tables = new QStackedWidget(host);
    m_tables->setObjectName(QStringLiteral("performanceTables"));
    // The order is fixed: products are index 0 and categories index 1, both here and in showTab().
    m_tables->addWidget(buildTable(true));
    m_tables->addWidget(buildTable(false));
    m_tables->setCurrentIndex(m_tab == kCategories ? 1 : 0);
    column->addWidget(m_tables, 1);
}

void ProductPerformanceReportScreen::showTab(const QString &key) {
    m_tab = key;
    // m_tables is a QPointer and reads null once its stack is gone; the key is then still kept in
    // m_tab for the next buildSections().
    if (m_tables) m_tables->setCurrentIndex(key == kCategories ? 1 : 0);
}

// Both tables share this layout, and the flag picks the list, the texts and the member names. Each
// table can be empty on its own, so one tab may show a card while the other shows rows.
QWidget *ProductPerformanceReportScreen::buildTable(bool products) {
    // A reference to the member, not a copy; it is used only during this call, before another load
    // can replace the list.
    const Json &rows = products ? m_products : m_categories;
    if (rows.empty())
        return new EmptyReportCard(products ? QStringLiteral("inventory_2") : QStringLiteral("category"),
                                   products ? QStringLiteral("Belum ada data produk untuk periode ini")
                                            : QStringLiteral("Belum ada data kategori untuk periode ini"),
                                   failureMessage());
    // No column is numeric: the figures stand at the right, under their headings, in their own weights.
    ReportColumn name{products ? QStringLiteral("Produk") : QStringLiteral("Kategori")};
    name.fontWeight = QFont::DemiBold;
    name.pixelSize = 13;
    ReportColumn count{products ? QStringLiteral("Terjual") : QStringLiteral("Transaksi")};
    count.align = Qt::AlignRight;
    count.fontWeight = QFont::DemiBold;
    ReportColumn revenue{QStringLiteral("Revenue")};
    revenue.align = Qt::AlignRight;
    revenue.bold = true;
    revenue.pixelSize = 13;

    ReportTableCard::Options options;
    options.objectName = products ? QStringLiteral("productTable") : QStringLiteral("categoryTable");
    options.flat = true;
    // Either table reloads the page's single request, so both lists are renewed.
    options.reload = [this]() -> QCoro::Task<> { co_await load(); };
    auto *table = new ReportTableCard({name, count, revenue}, options);
    const QColor accent = QColor::fromRgba(kGreen);
    QList<ReportRow> out;
    out.reserve(qsizetype(rows.size()));
    for (const Json &row : rows) {
        const QString label = products ? nameOf(row, "product_name", "name") : nameOf(row, "category_name", "name");
        const double figure = products ? numberOf(row, "qty", "quantity") : numberOf(row, "trx_count", "transaction_count");
        // The figure passes through wholeNumber() first; QString::number() on a plain double would
        // write 1234567 as 1.23457e+06.
        out.append({{label, QString::number(wholeNumber(figure)), Formatters::currency(amounts::figureOf(row, {"revenue", "total"}))},
                    {{}, {}, accent}});
    }
    table->setRows(std::move(out));
    return table;
}
