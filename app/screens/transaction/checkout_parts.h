#pragma once
// Small pieces the files of the payment screen share.

#include <QFrame>
#include <QLabel>
#include <QString>

#include "core/ui/shown_text.h"
#include "core/ui/widgets.h"

namespace checkout {

// A label with an objectName (when given) and its own style sheet (when given); its text (a
// sale code or a name from the server, often) is cut as ui::shownText cuts it.
inline QLabel *label(const QString &objectName, const QString &text, const QString &css, QWidget *parent) {
    auto *l = new QLabel(ui::shownText(text), parent);
    if (!objectName.isEmpty()) l->setObjectName(objectName);
    if (!css.isEmpty()) l->setStyleSheet(css);
    return l;
}

// A card of the screen.
inline QFrame *card(const QString &objectName, QWidget *parent) { return ui::cardFrame(objectName, parent, 12); }

} // namespace checkout
