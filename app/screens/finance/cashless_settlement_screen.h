#pragma once
// Cashless settlements (page 22, "Settlement Cashless"): for a period, the card payments that
// still wait for settlement (tab "Pending", one row per sale) and the settlements paid out
// (tab "Riwayat"), with three totals above them. Both tabs come from one request; switching
// tabs sends nothing. It only reads.
//
// Objects: "cashlessTabPending", "cashlessTabHistory" (property "active"), "periodFilter",
// "refreshButton", the summary cards "cashlessCardPending", "cashlessCardCount" and
// "cashlessCardSettled" (reports::SummaryCard, in a reports::SummaryCardRow) with their value
// labels "cashlessPendingTotal", "cashlessPendingCount", "cashlessSettledTotal"; the content
// area shows one of "cashlessLoading", "cashlessError" (with "cashlessErrorText" and
// "cashlessErrorRetry"), "cashlessPendingEmpty",
// "cashlessHistoryEmpty", "cashlessPendingTable" (rows "cashlessPendingRow") and
// "cashlessHistoryTable" (rows "cashlessHistoryRow"). Row cells: "cashlessRowCode",
// "cashlessRowCustomer", "cashlessRowType", "cashlessRowTime", "cashlessRowAmount";
// "cashlessRowDate", "cashlessRowCount", "cashlessRowTotal".

#include <QCoroTask>
#include <QDateTime>
#include <QString>
#include <QWidget>
#include <functional>
#include <optional>

#include "core/json.h"
#include "screens/finance/finance_ui.h"

class PeriodFilter;
class QPushButton;
class QStackedLayout;
class QVariantAnimation;
class QVBoxLayout;
namespace ui {
class RefreshAction;
}
namespace reports {
class SummaryCard;
class SummaryCardRow;
}

class CashlessSettlementScreen : public QWidget {
    Q_OBJECT
public:
    explicit CashlessSettlementScreen(QWidget *parent = nullptr, std::function<QDateTime()> clock = {});

    // A list of records: every element that is a map stays, any other becomes an empty map;
    // a value that is not a list gives an empty list.
    static Json asList(const Json &value);
    // "santri" -> "Santri", "uang_saku" -> "Uang Saku" (the rest of each word unchanged);
    // absent or empty -> "-".
    static QString formatTypeLabel(const Json &value);

    QCoro::Task<> loadData();
    // "pending" or "riwayat"; sends nothing.
    void setTab(const QString &tab);

    PeriodFilter *periodFilter() const { return m_filter; }
    QString tab() const { return m_tab; }
    bool isLoading() const { return m_isLoading; }
    const Json &pending() const { return m_pending; }
    const Json &history() const { return m_history; }
    const std::optional<QString> &error() const { return m_error; }

protected:
    void resizeEvent(QResizeEvent *event) override;

private:
    void paintTabs(double progress);
    void showState();
    void showMetrics();
    void rebuildTables();

    QString m_tab = QStringLiteral("pending");
    Json m_pending = Json::array();
    Json m_history = Json::array();
    bool m_isLoading = false;
    std::optional<QString> m_error;
    quint64 m_loadSeq = 0;

    QPushButton *m_tabPending = nullptr;
    QPushButton *m_tabHistory = nullptr;
    QVariantAnimation *m_tabFade = nullptr;
    PeriodFilter *m_filter = nullptr;
    ui::RefreshAction *m_refresh = nullptr;
    reports::SummaryCardRow *m_cards = nullptr;
    reports::SummaryCard *m_pendingTotal = nullptr;
    reports::SummaryCard *m_pendingCount = nullptr;
    reports::SummaryCard *m_settledTotal = nullptr;
    QStackedLayout *m_area = nullptr;
    finance_ui::LoadArea m_load;
    QWidget *m_pendingEmpty = nullptr;
    QWidget *m_historyEmpty = nullptr;
    QWidget *m_pendingTable = nullptr;
    QWidget *m_historyTable = nullptr;
    QVBoxLayout *m_pendingRows = nullptr;
    QVBoxLayout *m_historyRows = nullptr;
};
