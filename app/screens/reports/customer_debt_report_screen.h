#pragma once
// Customer debt (page 33, "Hutang Cashless"): the cashless customers who owe the shops, with
// their remaining savings and their debt, from GET "reports/customer-debt" with `date_from` and
// `date_to`. A search narrows the loaded list on the client 300 ms after the last edit (no
// request); the cards follow the rows that pass it, except the total debt while the search is
// empty, which is the server's `total_outstanding`.
//
// The range field has no presets; its clear mark returns to the first of the month until today
// and reloads. Only the reply of the latest load is applied; while a load runs only the list
// area shows the progress indicator.
//
// Objects: "customerDebtScreen", the cards "cardTotalDebt", "cardDebtorCount",
// "cardTotalBalance", "debtSearch", "periodFilter" (range field with "periodClearMark"),
// "refreshButton", "debtListCard" holding "debtLoading", "debtList" or "debtEmpty" (with
// "debtEmptyTitle" and "debtEmptyText").

#include <QCoroTask>
#include <QDateTime>
#include <QWidget>
#include <functional>

#include "screens/reports/customer_debt_list.h"

class PeriodFilter;
class QBoxLayout;
class QLabel;
class QLineEdit;
class QStackedLayout;
class QVBoxLayout;

namespace ui {
class Debouncer;
class RefreshAction;
}

class CustomerDebtReportScreen : public QWidget {
    Q_OBJECT
public:
    // `clock` decides the first of the month and today (tests fix it).
    explicit CustomerDebtReportScreen(QWidget *parent = nullptr, std::function<QDateTime()> clock = {});

    // Loads the report for the range; completes when its reply has been applied (also the
    // pull's action).
    QCoro::Task<> loadReport();
    // What the end of the search wait does: the text becomes the search, the display follows.
    void applySearch(const QString &text);

    bool isLoading() const { return m_loading; }
    QString searchText() const { return m_search; }
    const QList<debt::Debtor> &rows() const { return m_rows; }
    const QList<int> &filtered() const { return m_filtered; }
    double serverTotal() const { return m_serverTotal; }
    double filteredTotalOutstanding() const;
    double filteredTotalBalance() const;
    PeriodFilter *periodFilter() const { return m_period; }
    debt::ListView *list() const { return m_list; }
    ui::Debouncer *searchWait() const { return m_debouncer; }

    static inline const QString kEmptyTitle = QStringLiteral("Tidak ada data hutang cashless");
    static inline const QString kEmptyText = QStringLiteral("Semua transaksi cashless dalam kondisi lunas");
    static inline const QString kNoMatchTitle = QStringLiteral("Pencarian tidak ditemukan");
    static inline const QString kNoMatchText = QStringLiteral("Coba ubah kata kunci pencarian");

protected:
    void resizeEvent(QResizeEvent *event) override;
    void showEvent(QShowEvent *event) override;

private:
    void refresh();
    void rebuildCards();
    void showList();
    void arrange(bool force = false);

    std::function<QDateTime()> m_clock;
    QList<debt::Debtor> m_rows;
    QList<int> m_filtered;
    QString m_search;
    double m_serverTotal = 0;
    bool m_loading = false;
    QString m_failure;
    quint64 m_latestLoad = 0;
    int m_narrow = -1;

    QVBoxLayout *m_page = nullptr;
    QWidget *m_cardsHost = nullptr;
    QWidget *m_cards = nullptr;
    QBoxLayout *m_searchRow = nullptr;
    QLineEdit *m_searchField = nullptr;
    ui::Debouncer *m_debouncer = nullptr;
    PeriodFilter *m_period = nullptr;
    ui::RefreshAction *m_refresh = nullptr;
    QWidget *m_listCard = nullptr;
    QStackedLayout *m_area = nullptr;
    QWidget *m_loadingPage = nullptr;
    debt::ListView *m_list = nullptr;
    QWidget *m_empty = nullptr;
    QLabel *m_emptyTitle = nullptr;
    QLabel *m_emptyText = nullptr;
};
