#pragma once
// Branches (page 19, "Data Cabang"): the whole branch list from "branches", filtered in memory
// by a search in name, code and address and by a status, created and changed in a form dialog,
// deleted after a confirmation. Requests go to the server client directly.
//
// Objects: "branchScreen", "branchSearch" (clear action "branchSearchClear"),
// "branchStatusFilter" (values "all", "active", "inactive"), the list parts of ui::RecordList
// with prefix "branch"; per row "branchRow", "branchRowAvatar", "branchRowName",
// "branchRowDetail", "branchRowStatus", "branchEdit", "branchDelete". Form: "branchForm" with
// "branchName", "branchCode", "branchAddress" and "branchActive".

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

class BranchScreen : public QWidget {
    Q_OBJECT
public:
    explicit BranchScreen(QWidget *parent = nullptr);

    QCoro::Task<> loadData();
    Json filteredBranches() const;
    QCoro::Task<> showForm(std::optional<Json> item = std::nullopt);
    QCoro::Task<> deleteItem(Json branchId);

    // The branch rows of a reply that passed the list test: `data`, else `branches`, else
    // `items`; a map there gives its `branches`, `data` or `items` list. nullopt: no list.
    static std::optional<Json> branchList(const Json &reply);

    ui::RecordList *list() const { return m_list; }
    bool isLoading() const;

private:
    bool passes(const Json &record) const;
    QWidget *buildRow(const Json &record, QWidget *parent);
    void showError(const QString &text);
    QCoro::Task<bool> save(QPointer<ui::FormDialog> dialog, std::optional<Json> item, Json fields);

    ui::RecordList *m_list = nullptr;
    QLineEdit *m_search = nullptr;
    QComboBox *m_status = nullptr;
    QString m_searchText;
    QString m_statusFilter = QStringLiteral("all");
};
