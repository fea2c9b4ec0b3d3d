#pragma once
// Consignment (page 23, "Laporan Konsinyasi"): what consignment goods sold in a period brought
// in, cost and left as margin (the server's figures), and one row per sold line, from
// GET "reports/consignment" with `start_date` and `end_date`.
//
// Objects: the template's, the summary cards "cardRevenue", "cardCost", "cardMargin", and the
// table card "consignmentTable" (or "reportEmptyCard").

#include <QDateTime>
#include <QList>
#include <functional>

#include "core/json.h"
#include "screens/reports/report_page.h"
#include "screens/reports/report_table.h"

class ConsignmentReportScreen : public reports::ReportPage {
    Q_OBJECT
public:
    explicit ConsignmentReportScreen(QWidget *parent = nullptr, std::function<QDateTime()> clock = {});

    const Json &payload() const { return m_payload; }
    const Json &transactions() const { return m_rows; }

    // The table's columns and its rows for the lines of a reply (shared with the benchmark).
    static QList<reports::ReportColumn> columns();
    static QList<reports::ReportRow> tableRows(const Json &lines);

protected:
    void applyData(const Json &data) override;
    void buildSections(QVBoxLayout *column) override;

private:
    QWidget *buildTransactionTable();

    Json m_payload = Json::object();
    Json m_rows = Json::array();
};
