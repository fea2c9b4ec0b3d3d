#pragma once
// Branch stock (page 31, "Stok Cabang"), in the report frame: the stock every branch holds of
// each product with the condition the server gives it, one page of at most 50 rows
// (GET "stock/branches" with `page` 1, `limit` 50, `branch_id` when a branch is chosen and `q`
// when a search was submitted with Enter). Read only.
//
// Objects: "branchStockBranch" (the drop-down), "branchStockSearch" (clear action
// "branchStockSearchClear", shown while a search is applied), "branchStockLoading",
// "branchStockTable" (a reports::ReportTableCard) and the empty card "reportEmptyCard" (a
// reports::EmptyReportCard, its text "reportEmptyText").

#include <QCoroTask>
#include <QString>
#include <QWidget>
#include <optional>

#include "core/json.h"
#include "screens/reports/report_table.h"

class QBoxLayout;
class QComboBox;
class QLineEdit;
class QStackedLayout;
namespace reports {
class EmptyReportCard;
class ReportTableCard;
}

class BranchStockScreen : public QWidget {
    Q_OBJECT
public:
    static constexpr int kLimit = 50;

    explicit BranchStockScreen(QWidget *parent = nullptr);

    // Asks for the rows and the branches; the reply of an older load that comes after a newer
    // one is dropped.
    QCoro::Task<> load();
    void onBranchFilter(std::optional<qint64> branchId);
    void onSearch(const QString &text);

    bool isLoading() const { return m_isLoading; }
    const Json &rows() const { return m_rows; }
    const Json &branches() const { return m_branches; }
    std::optional<qint64> branchFilter() const { return m_branchId; }
    QString appliedSearch() const { return m_query; }
    reports::ReportTableCard *table() const { return m_table; }
    reports::EmptyReportCard *emptyCard() const { return m_empty; }

    // The table's columns and a row's cells (also for tests).
    static QList<reports::ReportColumn> columns();
    static reports::ReportRow tableRow(const Json &record);

protected:
    void resizeEvent(QResizeEvent *event) override;

private:
    void rebuildBranches();
    void showState();
    void arrange(bool force = false);

    Json m_rows = Json::array();
    Json m_branches = Json::array();
    bool m_isLoading = false;
    QString m_query;
    std::optional<qint64> m_branchId;
    quint64 m_loadSeq = 0;
    int m_narrow = -1;

    QBoxLayout *m_filterRow = nullptr;
    QComboBox *m_branch = nullptr;
    QLineEdit *m_search = nullptr;
    QStackedLayout *m_stack = nullptr;
    QWidget *m_loading = nullptr;
    reports::ReportTableCard *m_table = nullptr;
    reports::EmptyReportCard *m_empty = nullptr;
};
