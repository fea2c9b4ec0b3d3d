#pragma once
// Reads what a screen shows over its window: the snack bar and the open dialogs.

#include <QAbstractButton>
#include <QAbstractItemView>
#include <QChar>
#include <QColor>
#include <QComboBox>
#include <QDialog>
#include <QFrame>
#include <QLabel>
#include <QString>
#include <QStringList>
#include <QTest>
#include <QWidget>

#include "core/ui/dialogs.h"
#include "core/ui/shown_text.h"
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

// Whether a widget may show `text` as it stands: within what ui::shownText keeps (its
// characters, and runs of combining marks).
inline bool withinShownBound(const QString &text) {
    if (text.size() > 2 * (ui::kMaxShownChars + 1)) return false; // (characters outside the first plane count twice)
    int run = 0;
    for (const QChar c : text) {
        const QChar::Category k = c.category();
        run = k == QChar::Mark_NonSpacing || k == QChar::Mark_SpacingCombining || k == QChar::Mark_Enclosing ? run + 1 : 0;
        if (run > ui::kMaxMarksInARow) return false;
    }
    return true;
}

// The shown widgets inside `top` whose right edge stands past `top`'s (each as its objectName
// and class, with where its right edge is): a page laid out wider than its window.
inline QStringList widgetsPastRightEdge(QWidget *top) {
    QStringList out;
    for (QWidget *w : top->findChildren<QWidget *>()) {
        if (!w->isVisibleTo(top) || w->isWindow()) continue;
        const int right = w->mapTo(top, QPoint(w->width(), 0)).x();
        if (right > top->width())
            out << QStringLiteral("%1 (%2) ends at x=%3").arg(w->objectName(), QString::fromLatin1(w->metaObject()->className())).arg(right);
    }
    return out;
}

// Every text shown inside `w` that may come from a server: labels, buttons, drop-down entries,
// tooltips and accessible names, and the cells (and their tooltips) of item views, each with
// the objectName of its widget.
inline QList<std::pair<QString, QString>> shownTexts(QWidget *w) {
    QList<std::pair<QString, QString>> out;
    QList<QWidget *> widgets = w->findChildren<QWidget *>();
    widgets.prepend(w);
    for (QWidget *c : widgets) {
        const QString name = c->objectName();
        if (auto *l = qobject_cast<QLabel *>(c)) out.append({name, l->text()});
        if (auto *b = qobject_cast<QAbstractButton *>(c)) out.append({name, b->text()});
        if (auto *box = qobject_cast<QComboBox *>(c))
            for (int i = 0; i < box->count(); ++i) out.append({name, box->itemText(i)});
        out.append({name, c->toolTip()});
        out.append({name, c->accessibleName()});
        if (auto *view = qobject_cast<QAbstractItemView *>(c); view && view->model()) {
            const QAbstractItemModel *m = view->model();
            for (int r = 0; r < m->rowCount(); ++r)
                for (int k = 0; k < m->columnCount(); ++k)
                    for (int role : {int(Qt::DisplayRole), int(Qt::ToolTipRole), int(Qt::AccessibleTextRole)})
                        out.append({name, m->index(r, k).data(role).toString()});
        }
    }
    return out;
}

} // namespace test_support
