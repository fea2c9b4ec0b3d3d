#pragma once
// What the admin and cashier dashboards share: reading a member of a reply's map, and a
// card with a title row above its body.

#include <QColor>
#include <QString>

#include "core/json.h"

class QFrame;
class QVBoxLayout;
class QWidget;

namespace dashboard {

// The member `key` of `map`; a null when it is absent.
const Json &valueOf(const Json &map, const char *key);

// A card with a title row ("cardTitle", after an optional icon) and a body column, which goes
// to `body`.
QFrame *titledCard(const QString &objectName, const QString &title, QWidget *parent, QVBoxLayout **body,
                   const QString &icon = QString(), const QColor &iconColor = QColor());

} // namespace dashboard
