#pragma once
// Product performance (page 25, "Performa Produk"): the best-selling products and categories
// of a period, one table at a time, from the `top_products` and `top_categories` of
// GET "reports/dashboard" with `start_date` and `end_date`. No summary cards; a segment switch
// ("Top Produk" / "Top Kategori") chooses the table without a request and keeps its choice
// across loads. The tables stand on the page (no card).
//
// Objects: the template's, "segmentSwitch" with "segmentProduk" and "segmentKategori",
// "productTable" and "categoryTable" (or a "reportEmptyCard" each), in "performanceTables".

#include <QDateTime>
#include <QPointer>
#include <functional>

#include "core/json.h"
#include "screens/reports/report_page.h"

class QStackedWidget;

namespace reports {
class SegmentSwitch;
}

class ProductPerformanceReportScreen : public reports::ReportPage {
    Q_OBJECT
public:
    explicit ProductPerformanceReportScreen(QWidget *parent = nullptr, std::function<QDateTime()> clock = {});

    // "produk" or "kategori".
    QString activeTab() const { return m_tab; }
    const Json &topProducts() const { return m_products; }
    const Json &topCategories() const { return m_categories; }

protected:
    void applyData(const Json &data) override;
    void buildSections(QVBoxLayout *column) override;

private:
    void showTab(const QString &key);
    QWidget *buildTable(bool products);

    QString m_tab = QStringLiteral("produk");
    Json m_products = Json::array();
    Json m_categories = Json::array();
    QPointer<QStackedWidget> m_tables;
};
