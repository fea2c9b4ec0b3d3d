#pragma once
// Reads the snack bar a screen shows over its window.

#include <QColor>
#include <QFrame>
#include <QLabel>
#include <QString>
#include <QWidget>

#include "core/ui/snack_bar.h"

namespace test_support {

// The text of the snack bar over `w`'s window; empty when none is shown.
inline QString snackText(QWidget *w) {
    QFrame *bar = w ? ui::currentSnackBar(w) : nullptr;
    auto *label = bar ? bar->findChild<QLabel *>(QStringLiteral("snackBarText")) : nullptr;
    return label ? label->text() : QString();
}

// Whether the snack bar over `w`'s window is drawn in `colour`.
inline bool snackHasColour(QWidget *w, const QColor &colour) {
    QFrame *bar = w ? ui::currentSnackBar(w) : nullptr;
    return bar && bar->styleSheet().contains(colour.name(QColor::HexArgb));
}
inline bool snackIs(QWidget *w, ui::SnackKind kind) { return snackHasColour(w, ui::snackColor(kind)); }

} // namespace test_support
