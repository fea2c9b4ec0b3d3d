#pragma once
// Visitor analysis (page 27, "Analisis Pengunjung"): the visits (sales transactions) of a
// period from GET "reports/traffic" with `start_date` and `end_date`: three totals that fall
// back to the daily rows, and one of three tabs (per day with the hourly distribution, per
// visitor type, per branch) chosen without a request. "Bulan Ini" is marked on opening. The
// figures are set in Fira Code once it has loaded (ui::FiraCode); until then in the default
// typeface, and the page is built again when it arrives.
//
// Objects: the template's, the summary cards "cardVisits", "cardRevenue", "cardAverage", the
// tab bar "visitorTabs" (visitor_analysis_parts.h), "visitorTabContent" holding the tables
// "dailyTable", "typeTable", "branchTable" (or a "reportEmptyCard" each) and, under the daily
// table, "hourlyDistribution".

#include <QDateTime>
#include <QPointer>
#include <functional>

#include "core/json.h"
#include "screens/reports/report_page.h"

class QStackedWidget;

class VisitorAnalysisScreen : public reports::ReportPage {
    Q_OBJECT
public:
    explicit VisitorAnalysisScreen(QWidget *parent = nullptr, std::function<QDateTime()> clock = {});

    // "daily", "type" or "branch".
    QString activeTab() const { return m_tab; }
    const Json &summary() const { return m_summary; }
    const Json &dailyRows() const { return m_daily; }
    const Json &typeRows() const { return m_types; }
    const Json &branchRows() const { return m_branches; }
    const Json &hourRows() const { return m_hours; }

protected:
    void applyData(const Json &data) override;
    void buildSections(QVBoxLayout *column) override;

private:
    void showTab(const QString &key);
    QWidget *buildDailyTab();
    QWidget *buildTypeTab();
    QWidget *buildBranchTab();

    QString m_tab = QStringLiteral("daily");
    Json m_summary = Json::object();
    Json m_daily = Json::array();
    Json m_types = Json::array();
    Json m_branches = Json::array();
    Json m_hours = Json::array();
    QPointer<QStackedWidget> m_content;
};
