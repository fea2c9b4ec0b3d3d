#pragma once
// Small pieces the files of the payment screen share.

#include <QFrame>
#include <QLabel>
#include <QString>

#include "core/ui/widgets.h"

namespace checkout {

// A label with an objectName (when given) and its own style sheet (when given).
inline QLabel *label(const QString &objectName, const QString &text, const QString &css, QWidget *parent) {
    auto *l = new QLabel(text, parent);
    if (!objectName.isEmpty()) l->setObjectName(objectName);
    if (!css.isEmpty()) l->setStyleSheet(css);
    return l;
}

// A card of the screen.
inline QFrame *card(const QString &objectName, QWidget *parent) { return ui::cardFrame(objectName, parent, 12); }

} // namespace checkout
