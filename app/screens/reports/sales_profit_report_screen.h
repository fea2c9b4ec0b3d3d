#pragma once
// Sales and profit (page 24, "Penjualan & Profit"): the period's transactions, revenue and
// profit, and a table of its days, from GET "reports/dashboard" with `start_date` and
// `end_date`.
//
// Objects: the template's ("reportLoading", "periodFilter"), the summary cards
// "cardTransactions", "cardRevenue", "cardProfit", and the table card "trendsTable" (or
// "reportEmptyCard" in its place).

#include <QDateTime>
#include <functional>

#include "core/json.h"
#include "screens/reports/report_page.h"

class SalesProfitReportScreen : public reports::ReportPage {
    Q_OBJECT
public:
    // `clock` decides "today" for the period filter (tests fix it).
    explicit SalesProfitReportScreen(QWidget *parent = nullptr, std::function<QDateTime()> clock = {});

    const Json &summary() const { return m_summary; }
    const Json &dailyTrends() const { return m_daily; }

protected:
    void applyData(const Json &data) override;
    void buildSections(QVBoxLayout *column) override;

private:
    QWidget *buildTrendsTable();

    Json m_summary = Json::object();
    Json m_daily = Json::array();
};
