#pragma once
// Categories (page 18, "Kategori"): the whole category list from "products/categories",
// filtered in memory by a search text and a status, created and changed in a form dialog,
// deleted after a confirmation. Requests go to the server client directly.
//
// Objects: "categoryScreen", "categorySearch" (clear action "categorySearchClear"),
// "categoryStatusFilter" (values "all", "active", "inactive"), the list parts of
// ui::RecordList with prefix "category"; per row "categoryRow", "categoryRowAvatar",
// "categoryRowName", "categoryRowStatus", "categoryEdit", "categoryDelete". Form:
// "categoryForm" with "categoryName" and "categoryActive".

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

class CategoryScreen : public QWidget {
    Q_OBJECT
public:
    explicit CategoryScreen(QWidget *parent = nullptr);

    QCoro::Task<> loadData();
    // The records that pass the search and the status filter, in the list's order.
    Json filteredCategories() const;
    QCoro::Task<> showForm(std::optional<Json> item = std::nullopt);
    QCoro::Task<> deleteItem(Json categoryId);

    ui::RecordList *list() const { return m_list; }
    bool isLoading() const;

private:
    bool passes(const Json &record) const;
    QWidget *buildRow(const Json &record, QWidget *parent);
    QCoro::Task<bool> save(QPointer<ui::FormDialog> dialog, std::optional<Json> item, QString name, bool active);

    ui::RecordList *m_list = nullptr;
    QLineEdit *m_search = nullptr;
    QComboBox *m_status = nullptr;
    QString m_searchText;
    QString m_statusFilter = QStringLiteral("all");
};
