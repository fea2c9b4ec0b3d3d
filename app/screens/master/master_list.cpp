/*
 * Supplies what list screens share: a search field and a status box that store their values in
 * strings owned by the caller and redraw the list, and a helper that filters records by a given
 * test.
 */
#include "screens/master/master_list.h"

#include <QComboBox>
#include <QLineEdit>

#include "core/ui/record_list.h"

namespace master {

// The two strings must outlive the connections, which end with the list. They are not set here, so
// the caller chooses their initial values.
ListFilters addSearchAndStatus(ui::RecordList *list, const QString &prefix, const QString &placeholder,
                               const QList<std::pair<QString, QString>> &statuses, QString *searchText,
                               QString *statusFilter) {
    ListFilters f;
    f.search = ui::searchField(prefix + QStringLiteral("Search"), placeholder, list);
    // The text is stored before the redraw so that the filter sees the new value.
    QObject::connect(f.search, &QLineEdit::textChanged, list, [list, searchText](const QString &text) {
        *searchText = text;
        list->redraw();
    });
    f.status = ui::choiceBox(prefix + QStringLiteral("StatusFilter"), QStringLiteral("Filter Status"), statuses, list);
    QComboBox *status = f.status;
    QObject::connect(status, &QComboBox::currentIndexChanged, list, [list, status, statusFilter] {
        *statusFilter = ui::choiceValue(status);
        list->redraw();
    });
    list->setFilterFields({f.search, f.status}, {3, 2});
    return f;
}

QList<std::pair<QString, QString>> activeStatuses() {
    return {{QStringLiteral("Semua Status"), QStringLiteral("all")},
            {QStringLiteral("Aktif"), QStringLiteral("active")},
            {QStringLiteral("Nonaktif"), QStringLiteral("inactive")}};
}

// Copies the accepted records in their original order.
Json passing(const Json &records, const std::function<bool(const Json &)> &passes) {
    Json out = Json::array();
    for (const Json &r : records)
        if (passes(r)) out.push_back(r);
    return out;
}

} // namespace master
