#pragma once
// The state of the consignment screen and its server calls, apart from its widgets: what is
// owed to each consignor (the summary), the settlement history of a period, the open items of
// the supplier opened last with the selection made in them, and the settlement that pays the
// selection. Requests go to the server client directly:
//   GET  purchases/consignment/summary
//   GET  purchases/consignment/settlements          start_date, end_date[, status]
//   GET  purchases/consignment/settlements/{id}
//   GET  purchases/consignment/open-items           supplier_id
//   POST purchases/consignment/settlements/create   supplier_id, sale_item_ids (the key once
//        per id, in the order they were selected), settlement_date, payment_method, notes
// After every wait the state changes only while its screen is still shown.

#include <QCoroTask>
#include <QDate>
#include <QHash>
#include <QList>
#include <QObject>
#include <QPointer>
#include <QSet>
#include <QString>
#include <QWidget>
#include <optional>
#include <stdexcept>
#include <vector>

#include "core/ui/resend_guard.h"
#include "core/json.h"

namespace consignment {

// A row of the summary: what one consignor is owed.
struct SupplierPayable {
    qint64 supplierId = 0;
    QString supplierName;
    double totalPayable = 0;
    QString totalItems; // as it came
    QString totalQty;   // as it came
};

// A sold consignment line not yet paid to its supplier.
struct OpenItem {
    std::optional<qint64> saleItemId; // none: the item cannot be selected or sent
    QString productName;
    QString saleCode;
    QString paidAt;
    double qty = 0;
    double unitCost = 0;
    double lineTotal() const { return qty * unitCost; }
};

struct SelectedSupplier {
    qint64 supplierId = 0;
    QString supplierName;
    double totalPayable = 0;
};

// What the summary reply holds, read whole.
struct Summary {
    std::vector<SupplierPayable> suppliers;
    double totalPayable = 0;
    qint64 totalSuppliers = 0;
};

// A combined load that cannot be shown; what() is the reason after "Gagal memuat data: ".
class LoadError : public std::runtime_error {
public:
    using std::runtime_error::runtime_error;
};

// Reads the summary reply: a reply with `status` "error" throws with its `message`; a reply
// without a `data` record reads as empty; a `total_suppliers` that is present and not a whole
// number throws.
Summary readSummary(const Json &reply);
// The payable rows and open items of their lists (records read leniently).
SupplierPayable readPayable(const Json &row);
OpenItem readOpenItem(const Json &row);

class ConsignmentState : public QObject {
    Q_OBJECT
public:
    // `screen`: the widget whose life bounds every wait.
    explicit ConsignmentState(QWidget *screen);

    // ---- the combined load and the summary ----
    QCoro::Task<> loadData();
    bool isLoading() const { return m_loading; }
    // "Gagal memuat data: ..." after a failed combined load.
    std::optional<QString> error() const { return m_error; }
    const std::vector<SupplierPayable> &suppliers() const { return m_suppliers; }
    double totalPayable() const { return m_totalPayable; }
    qint64 totalSuppliers() const { return m_totalSuppliers; }

    // ---- the settlement history ----
    void setPeriod(QDate start, QDate end);
    void setStatusFilter(const QString &status);
    QDate startDate() const { return m_start; }
    QDate endDate() const { return m_end; }
    QString statusFilter() const { return m_statusFilter; }
    QCoro::Task<> loadSettlements();
    bool isLoadingSettlements() const { return m_loadingSettlements; }
    const Json &settlements() const { return m_settlements; }

    struct Detail {
        std::optional<QString> failure; // the load failed: the text to show in red
        Json header = Json::object();
        Json items = Json::array();
    };
    // Loads a settlement's detail; nullopt when the screen went away meanwhile. A detail that
    // cannot be read shows the tapped row without items.
    QCoro::Task<std::optional<Detail>> openDetail(qint64 settlementId, Json row);

    // ---- open items and the selection ----
    // Makes the supplier the opened one (dropping any earlier selection) and loads its open
    // items; false when the screen went away meanwhile.
    QCoro::Task<bool> openSupplier(qint64 supplierId, QString supplierName, double totalPayable);
    const std::optional<SelectedSupplier> &selectedSupplier() const { return m_selectedSupplier; }
    const std::vector<OpenItem> &openItems() const { return m_openItems; }
    // The selected ids in the order they were added.
    const QList<qint64> &selectedIds() const { return m_selectedIds; }
    bool isSelected(const OpenItem &item) const;
    // Removes the id when selected, else adds it at the end.
    void toggleItem(qint64 saleItemId);
    // With every selectable item selected: clears; otherwise selects them all in list order.
    void toggleAllItems();
    // Whether every selectable open item is selected (false when none can be).
    bool allSelected() const;
    double selectedItemsTotal() const;
    // The floating button's offer: a supplier opened and something selected.
    bool canSettle() const { return m_selectedSupplier && !m_selectedIds.isEmpty(); }

    // ---- the settlement ----
    struct Outcome {
        bool succeeded = false;
        QString message;  // green on success, red otherwise
        bool gone = false; // the screen went away meanwhile
        bool unknown = false; // no readable answer: the settlement may have been made
    };
    QCoro::Task<Outcome> submitSettlement(QString date, QString method, QString notes);
    bool isSubmitting() const { return m_submitting; }
    // The body the settlement request carries now.
    Json settlementBody(const QString &date, const QString &method, const QString &notes) const;

signals:
    void loadChanged();        // loading, error, summary, or the history rows of the combined load
    void settlementsChanged(); // the history's rows or its spinner
    void openItemsChanged();
    // `rows`: the open-item rows whose tick changed (empty: all of them may have).
    void selectionChanged(QList<int> rows);
    void submittingChanged();

private:
    Json settlementQuery() const;
    void clearSelection();

    QPointer<QWidget> m_screen;
    bool m_loading = false;
    std::optional<QString> m_error;
    std::vector<SupplierPayable> m_suppliers;
    double m_totalPayable = 0;
    qint64 m_totalSuppliers = 0;

    QDate m_start;
    QDate m_end;
    QString m_statusFilter;
    Json m_settlements = Json::array();
    bool m_loadingSettlements = false;

    std::optional<SelectedSupplier> m_selectedSupplier;
    std::vector<OpenItem> m_openItems;
    QHash<qint64, QList<int>> m_rowsById; // the rows of each selectable id
    QList<qint64> m_selectableIds;        // distinct selectable ids in list order
    QList<qint64> m_selectedIds;
    QSet<qint64> m_selectedSet;
    bool m_submitting = false;
    ui::ResendGuard m_resend{QStringLiteral("consignment_settlement"), QStringLiteral("Settlement")};
};

} // namespace consignment
