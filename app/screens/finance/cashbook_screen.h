#pragma once
// The cash book (page 4, "Buku Kas"): for a period, the cash in, cash out and net cash the
// back-office books, and its entries in the server's order. It only reads.
//
// Objects: "periodFilter", "refreshButton", the summary cards "cashbookCardIn",
// "cashbookCardOut" and "cashbookCardNet" (reports::SummaryCard, in a reports::SummaryCardRow)
// with their value labels "cashbookCashIn", "cashbookCashOut", "cashbookNet"; the entries area
// shows one of "cashbookLoading", "cashbookError" (with "cashbookErrorText" and
// "cashbookErrorRetry"), "cashbookEmpty" and
// "cashbookList", whose rows are "cashbookRow" with "cashbookRowNo", "cashbookRowDate",
// "cashbookRowDescription", "cashbookRowReference" and "cashbookRowAmount".

#include <QCoroTask>
#include <QDateTime>
#include <QString>
#include <QWidget>
#include <functional>
#include <optional>

#include "core/json.h"
#include "screens/finance/finance_ui.h"

class PeriodFilter;
class QFrame;
class QStackedLayout;
class QVBoxLayout;
namespace ui {
class RefreshAction;
}
namespace reports {
class SummaryCard;
class SummaryCardRow;
}

class CashbookScreen : public QWidget {
    Q_OBJECT
public:
    explicit CashbookScreen(QWidget *parent = nullptr, std::function<QDateTime()> clock = {});

    // The "Jumlah" text of an entry: "+ Rp …" for cash in (`cash_in` above 0), else
    // "− Rp …" (U+2212) of `cash_out`; `cashIn` tells which.
    static QString amountText(const Json &entry, bool *cashIn = nullptr);

    // Loads the period's cash book; the newest load wins over one still running.
    QCoro::Task<> loadData();

    PeriodFilter *periodFilter() const { return m_filter; }
    bool isLoading() const { return m_isLoading; }
    const Json &entries() const { return m_entries; }
    const Json &summary() const { return m_summary; }
    const std::optional<QString> &error() const { return m_error; }

protected:
    void resizeEvent(QResizeEvent *event) override;

private:
    void showState();
    void showSummary();
    void rebuildRows();

    QDateTime m_createdAt;
    Json m_entries = Json::array();
    Json m_summary = Json::object();
    bool m_isLoading = false;
    std::optional<QString> m_error;
    quint64 m_loadSeq = 0;

    PeriodFilter *m_filter = nullptr;
    ui::RefreshAction *m_refresh = nullptr;
    reports::SummaryCardRow *m_cards = nullptr;
    reports::SummaryCard *m_cashIn = nullptr;
    reports::SummaryCard *m_cashOut = nullptr;
    reports::SummaryCard *m_net = nullptr;
    QStackedLayout *m_area = nullptr;
    finance_ui::LoadArea m_load;
    QWidget *m_emptyPage = nullptr;
    QWidget *m_listPage = nullptr;
    QVBoxLayout *m_rows = nullptr;
};
