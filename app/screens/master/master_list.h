#pragma once
// The filter row the master-data lists share, and the records that pass a screen's filter.

#include <QList>
#include <QString>
#include <functional>
#include <utility>

#include "core/json.h"

class QComboBox;
class QLineEdit;
namespace ui {
class RecordList;
}

namespace master {

// The search field ("<prefix>Search") and the status filter ("<prefix>StatusFilter", hint
// "Filter Status") above a record list, side by side at 3 : 2. An edit keeps the text in
// `*searchText`, a choice keeps its value in `*statusFilter`, and the list redraws.
struct ListFilters {
    QLineEdit *search = nullptr;
    QComboBox *status = nullptr;
};
ListFilters addSearchAndStatus(ui::RecordList *list, const QString &prefix, const QString &placeholder,
                               const QList<std::pair<QString, QString>> &statuses, QString *searchText,
                               QString *statusFilter);

// "Semua Status" (all), "Aktif" (active), "Nonaktif" (inactive).
QList<std::pair<QString, QString>> activeStatuses();

// The records that pass, in their order.
Json passing(const Json &records, const std::function<bool(const Json &)> &passes);

} // namespace master
