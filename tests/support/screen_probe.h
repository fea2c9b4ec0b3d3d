#pragma once
// Reads what a screen shows over its window: the snack bar and the open dialogs.

#include <QColor>
#include <QDialog>
#include <QFrame>
#include <QLabel>
#include <QString>
#include <QTest>
#include <QWidget>

#include "core/ui/dialogs.h"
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

// Waits for the open dialog named `objectName`; nullptr when none opened in time.
inline QDialog *waitForDialog(const QString &objectName, int timeoutMs = 5000) {
    QDialog *found = nullptr;
    (void)QTest::qWaitFor([&] { return (found = ui::findOpenDialog(objectName)) != nullptr; }, timeoutMs);
    return found;
}

} // namespace test_support
