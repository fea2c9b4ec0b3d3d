/*
 * Gives the dashboard views a null-tolerant read of a map member and an empty card with its
 * heading in place, which the caller then fills through the returned body column.
 */
#include "screens/dashboard/dashboard_cards.h"

#include <QFrame>
#include <QHBoxLayout>
#include <QLabel>
#include <QVBoxLayout>

#include "core/ui/icons.h"
#include "screens/reports/report_widgets.h"

namespace dashboard {

const Json &valueOf(const Json &map, const char *key) {
    // Static, so the returned reference outlives the call. Otherwise it points into `map`, which
    // must outlive its use.
    static const Json noValue = nullptr;
    const Json *v = json::member(map, key);
    return v ? *v : noValue;
}

// `body` is written unconditionally and must not be null.
QFrame *titledCard(const QString &objectName, const QString &title, QWidget *parent, QVBoxLayout **body,
                   const QString &icon, const QColor &iconColor) {
    QFrame *card = reports::reportCard(objectName, parent, 16);
    auto *column = new QVBoxLayout(card);
    column->setContentsMargins(16, 16, 16, 16);
    column->setSpacing(10);
    auto *head = new QHBoxLayout;
    head->setSpacing(8);
    if (!icon.isEmpty()) head->addWidget(ui::iconLabel(icon, 22, card, iconColor));
    auto *name = reports::textLabel(title, card, 15, true);
    name->setObjectName(QStringLiteral("cardTitle"));
    head->addWidget(name, 1);
    column->addLayout(head);
    *body = column;
    return card;
}

} // namespace dashboard
