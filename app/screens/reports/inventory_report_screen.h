#pragma once
// Inventory (page 28, "Laporan Inventaris"): what each branch holds and what it is worth at
// buying and at selling price, from GET "reports/inventory" with `start_date` and `end_date`.
// The totals are the server's; the table reloads on a pull even when it fits.
//
// Objects: the template's, the summary cards "cardCost", "cardSaleValue", "cardStock", and the
// table card "inventoryTable" (or "reportEmptyCard").

#include <QDateTime>
#include <functional>

#include "core/json.h"
#include "screens/reports/report_page.h"

class InventoryReportScreen : public reports::ReportPage {
    Q_OBJECT
public:
    explicit InventoryReportScreen(QWidget *parent = nullptr, std::function<QDateTime()> clock = {});

    const Json &summary() const { return m_summary; }
    const Json &branches() const { return m_branches; }

protected:
    void applyData(const Json &data) override;
    void buildSections(QVBoxLayout *column) override;

private:
    QWidget *buildBranchTable();

    Json m_summary = Json::object();
    Json m_branches = Json::array();
};
