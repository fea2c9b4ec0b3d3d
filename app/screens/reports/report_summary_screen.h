#pragma once
// Report summary (page 32, "Ringkasan Laporan"): the totals of a period, the best-selling
// products and categories and the split between cash and cashless payments, from
// GET "reports/dashboard" with `start_date` and `end_date`. The page scrolls as a whole;
// its sections offer no pull-to-refresh (the period filter reloads).
//
// Objects: the template's ("reportLoading", "periodFilter", "reportScroll"), the summary cards
// "cardTransactions", "cardRevenue", "cardDiscount", "cardProfit", the table cards
// "topProductsCard" and "topCategoriesCard" (or "reportEmptyCard" in their place), and
// "paymentBreakdown" with two "shareBar"s.

#include <QDateTime>
#include <functional>

#include "core/json.h"
#include "screens/reports/report_page.h"

class ReportSummaryScreen : public reports::ReportPage {
    Q_OBJECT
public:
    // `clock` decides "today" for the period filter (tests fix it).
    explicit ReportSummaryScreen(QWidget *parent = nullptr, std::function<QDateTime()> clock = {});

    const Json &summary() const { return m_summary; }
    const Json &cashFlow() const { return m_cashFlow; }
    const Json &topProducts() const { return m_topProducts; }
    const Json &topCategories() const { return m_topCategories; }

protected:
    void applyData(const Json &data) override;
    void buildSections(QVBoxLayout *column) override;

private:
    QWidget *buildTableSection(const char *objectName, const QString &title, const QString &icon,
                               const QString &emptyText, const QStringList &headers, const Json &rows,
                               const char *nameKey, const char *countKey);
    QWidget *buildPaymentBreakdown();

    Json m_summary = Json::object();
    Json m_cashFlow = Json::object();
    Json m_topProducts = Json::array();
    Json m_topCategories = Json::array();
};
