#pragma once
// Suppliers (page 14, "Suplier"): the whole supplier list from "purchases/suppliers", filtered
// in memory by a search in name, contact person and phone (not the address), a type and a
// status; created and changed in a form dialog that saves while it stays open, deleted after
// a confirmation.
//
// Objects: "supplierScreen", "supplierSearch" (clear action "supplierSearchClear"),
// "supplierTypeFilter" ("Semua", "Regular", "Konsinyasi"), "supplierStatusFilter" ("Semua",
// "Aktif", "Nonaktif"), the list parts of ui::RecordList with prefix "supplier"; per row
// "supplierRow", "supplierRowAvatar", "supplierRowName", "supplierRowStatus",
// "supplierRowType", "supplierEdit", "supplierDelete". Form: "supplierForm" with
// "supplierName", "supplierContact", "supplierPhone", "supplierAddress", "supplierConsignor"
// and "supplierActive".

#include <QCoroTask>
#include <QPointer>
#include <QWidget>
#include <optional>

#include "core/json.h"

class QComboBox;
class QLineEdit;

namespace ui {
class FormDialog;
class RecordList;
} // namespace ui

class SupplierScreen : public QWidget {
    Q_OBJECT
public:
    explicit SupplierScreen(QWidget *parent = nullptr);

    QCoro::Task<> loadData();
    // The loaded records that pass the search and both filters, in the server's order.
    Json filteredSuppliers() const;
    QCoro::Task<> showForm(std::optional<Json> item = std::nullopt);
    QCoro::Task<> deleteItem(Json supplierId);

    // The flags of a supplier record: the text form of the value is "1".
    static bool isConsignor(const Json &record);
    static bool isActive(const Json &record);

    ui::RecordList *list() const { return m_list; }
    bool isLoading() const;

private:
    bool passes(const Json &record) const;
    QWidget *buildRow(const Json &record, QWidget *parent);
    QCoro::Task<bool> save(QPointer<ui::FormDialog> dialog, Json body);

    ui::RecordList *m_list = nullptr;
    QLineEdit *m_search = nullptr;
    QComboBox *m_type = nullptr;
    QComboBox *m_status = nullptr;
    QString m_searchText;
    QString m_typeFilter = QStringLiteral("Semua");
    QString m_statusFilter = QStringLiteral("Semua");
};
