#pragma once
// Branch performance (page 29, "Performa Cabang"): totals over all branches, the best branch
// (the first row the server sends) and one row per branch with its revenue against the
// highest, from GET "reports/branches" with `start_date` and `end_date`. The table reloads on
// a pull even when it fits.
//
// Objects: the template's, the summary cards "cardTransactions", "cardRevenue", "cardProfit",
// "cardBranches", "bestBranchCard" (with "bestBranchName" and "bestBranchDetail"), and the
// table card "branchTable" (or "reportEmptyCard").

#include <QDateTime>
#include <functional>

#include "core/json.h"
#include "screens/reports/report_page.h"

class BranchPerformanceScreen : public reports::ReportPage {
    Q_OBJECT
public:
    explicit BranchPerformanceScreen(QWidget *parent = nullptr, std::function<QDateTime()> clock = {});

    const Json &summary() const { return m_summary; }
    const Json &branches() const { return m_branches; }
    // The largest revenue over the rows, from 0.
    double highestRevenue() const;

protected:
    void applyData(const Json &data) override;
    void buildSections(QVBoxLayout *column) override;

private:
    QWidget *buildBestBranchCard(const Json &best);
    QWidget *buildComparisonTable();

    Json m_summary = Json::object();
    Json m_branches = Json::array();
};
