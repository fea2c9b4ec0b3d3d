#pragma once
// Stock transfers (page 21, "Transfer Stok"): the transfer history (GET "transfers", 50 a
// page, a search 400 ms after the last edit and a status filter), the receipt of a shipped
// transfer (POST "transfers/receive"), and the creation form in place of the history
// (screens/inventory/transfer_form.h), opened with "Tambah".
//
// Objects: "transferHistory" with "transferLoading" (the lone spinner), "transferFilters",
// "transferSearch" (clear action "transferSearchClear"), "transferStatus", "transferArea"
// with "transferEmpty" ("transferEmptyTitle", "transferEmptyText") or "transferTable"
// ("transferRowsLoading" while a load runs; rows "transferRow" with "transferRowCode",
// "transferRowStatus", "transferRowRoute", "transferRowCreator", "transferRowDate" and, on
// shipped rows, "transferReceive"), the page bar "pageBar", "refreshButton", "addButton";
// "transferForm".

#include <QCoroTask>
#include <QSet>
#include <QString>
#include <QWidget>

#include "core/ui/resend_guard.h"
#include "core/json.h"

class QBoxLayout;
class QComboBox;
class QFrame;
class QLabel;
class QLineEdit;
class QScrollArea;
class QStackedLayout;
class QVBoxLayout;
namespace ui {
class Debouncer;
class FloatingAddButton;
class PageBar;
class RefreshAction;
}
namespace inventory {
class TransferForm;
}

class StockTransferScreen : public QWidget {
    Q_OBJECT
public:
    static constexpr int kSearchDelayMs = 400;

    explicit StockTransferScreen(QWidget *parent = nullptr);

    // Loads page currentPage() with the search text and the status in force; the reply of an
    // older load that comes after a newer one is dropped.
    QCoro::Task<> loadTransfers();
    QCoro::Task<> goToPage(int page);
    // Receives a shipped transfer; its "Terima" stays disabled while the request runs.
    QCoro::Task<> receiveTransfer(qint64 transferId);
    void openCreateForm();
    void closeCreateForm();

    bool isLoading() const { return m_isLoading; }
    bool isCreateMode() const { return m_isCreateMode; }
    bool isBranchesLoaded() const { return m_branchesLoaded; }
    const Json &transfers() const { return m_transfers; }
    int currentPage() const { return m_currentPage; }
    int lastPage() const { return m_lastPage; }
    QString historySearch() const { return m_historySearch; }
    QString statusFilter() const { return m_statusFilter; }
    bool isReceiving(qint64 transferId) const { return m_receiving.contains(transferId); }
    inventory::TransferForm *form() const { return m_form; }

protected:
    void resizeEvent(QResizeEvent *event) override;

private:
    QCoro::Task<> loadBranches();
    void applySearch(const QString &text);
    void showState();
    void rebuildRows();
    void arrange(bool force = false);

    Json m_transfers = Json::array();
    bool m_isLoading = false;
    bool m_isCreateMode = false;
    bool m_branchesLoaded = false;
    int m_currentPage = 1;
    int m_lastPage = 1;
    QString m_historySearch;
    QString m_statusFilter;
    quint64 m_loadSeq = 0;
    QSet<qint64> m_receiving;
    ui::ResendGuard m_resendReceive{QStringLiteral("transfer_receive"), QStringLiteral("Penerimaan transfer")};
    int m_narrow = -1;

    QStackedLayout *m_views = nullptr;
    QWidget *m_history = nullptr;
    QStackedLayout *m_historyStack = nullptr;
    QWidget *m_lonelySpinner = nullptr;
    QWidget *m_historyPage = nullptr;
    QBoxLayout *m_filterRow = nullptr;
    QLineEdit *m_search = nullptr;
    ui::Debouncer *m_debouncer = nullptr;
    QComboBox *m_status = nullptr;
    QFrame *m_area = nullptr;
    QStackedLayout *m_areaStack = nullptr;
    QWidget *m_empty = nullptr;
    QLabel *m_emptyTitle = nullptr;
    QLabel *m_emptyText = nullptr;
    QWidget *m_table = nullptr;
    QVBoxLayout *m_tableColumn = nullptr;
    QWidget *m_rowsLoading = nullptr;
    QScrollArea *m_list = nullptr;
    QVBoxLayout *m_rows = nullptr;
    ui::PageBar *m_pageBar = nullptr;
    ui::RefreshAction *m_refresh = nullptr;
    ui::FloatingAddButton *m_add = nullptr;
    inventory::TransferForm *m_form = nullptr;
};
