#pragma once
// Returns history (page 20, "Manajemen Retur"): the returns of sales and purchases the server
// keeps, from GET "returns" (no query). The search text, the period and the status narrow the
// list on the client; a picked period reloads it. A row's detail button loads
// GET "returns/<return_id>" and shows its items in a dialog; the add button pushes the return
// wizard over the shell, which reloads this list after a successful return.
//
// Only the reply of the latest list load is applied. The period admits start 00:00 <= time <
// end + 1 day; a return without a readable time counts as made now.
//
// Objects: "returnsSearch", "periodFilter" (range field only), "returnsStatus", "returnsLoading",
// "returnsEmptyCard", "returnsTable" (a report table card), "addButton"; the detail dialog
// "returnDetailDialog" with "detailTitle", "detailRow" frames ("detailLabel", "detailValue"),
// "detailItem" frames and "dialogClose".

#include <QCoroTask>
#include <QDateTime>
#include <QList>
#include <QPointer>
#include <QWidget>
#include <functional>

#include "core/json.h"
#include "screens/reports/returns_data.h"

class AuthProvider;
class PeriodFilter;
class QBoxLayout;
class QComboBox;
class QLineEdit;
class QPushButton;
class QStackedLayout;

namespace ui {
class FloatingAddButton;
}

namespace reports {
class EmptyReportCard;
class ReportTableCard;
}

class ReturnsManagementScreen : public QWidget {
    Q_OBJECT
public:
    // `clock` gives "now" for the period and for returns without a readable time (tests fix it).
    explicit ReturnsManagementScreen(AuthProvider *auth, QWidget *parent = nullptr, std::function<QDateTime()> clock = {});

    // Loads the list; completes when its reply has been applied (the wizard's onSuccess).
    QCoro::Task<> loadHistory();
    // Loads the items of a return and shows them; completes when the dialog has closed.
    QCoro::Task<> showDetailDialog(Json row);
    // Pushes the return wizard over the shell.
    void openWizard();

    bool isLoading() const { return m_listLoading || m_detailLoading; }
    const QList<returns::ReturnRow> &rows() const { return m_rows; }
    // The records that pass the filters, in the order of the reply.
    Json filteredHistory() const;
    returns::ReturnsFilter filter() const;
    PeriodFilter *periodFilter() const { return m_period; }
    reports::ReportTableCard *table() const { return m_table; }
    ui::FloatingAddButton *addButton() const { return m_add; }

    static inline const QString kDetailFailed = QStringLiteral("Gagal memuat detail retur.");

protected:
    void resizeEvent(QResizeEvent *event) override;
    void showEvent(QShowEvent *event) override;

private:
    QDateTime now() const;
    void applyFilters();
    void showState();
    void setFailure(const QString &message);
    void arrangeFilters();
    void onTableClicked(const QModelIndex &index);

    QPointer<AuthProvider> m_auth;
    std::function<QDateTime()> m_clock;
    QList<returns::ReturnRow> m_rows;
    QList<int> m_shown;
    bool m_listLoading = false;
    bool m_detailLoading = false;
    quint64 m_latestLoad = 0;
    QString m_search;
    QString m_status = QStringLiteral("Semua");

    QBoxLayout *m_filterBar = nullptr;
    int m_filtersNarrow = -1;
    QLineEdit *m_searchField = nullptr;
    PeriodFilter *m_period = nullptr;
    QComboBox *m_statusBox = nullptr;
    QStackedLayout *m_area = nullptr;
    QWidget *m_loadingPage = nullptr;
    reports::EmptyReportCard *m_empty = nullptr;
    reports::ReportTableCard *m_table = nullptr;
    ui::FloatingAddButton *m_add = nullptr;
};
