/*
 * Walks live widget trees and returns what is wrong with their layout as lines of text, or sets of
 * widget keys to compare between two states of a screen. A check takes a list of surfaces, goes
 * through their visible descendants with shown(), measures them against their window, cell, column
 * or view, and names what it finds by keyOf(). reachableButtons() and sidewaysScrolling() give
 * sets in the form reachFaults() takes as its state before. Geometry is read as it stands, so the
 * surfaces must be shown and laid out first. probeSnackBar() is the exception that alters the
 * screen: it puts up a bar, runs the event loop, measures, and takes the bar down again.
 */
#include "reach.h"

#include <QCalendarWidget>

#include <QAbstractButton>
#include <QAbstractScrollArea>
#include <QApplication>
#include <QBoxLayout>
#include <QFrame>
#include <QHeaderView>
#include <QLabel>
#include <QHash>
#include <QMap>
#include <QStyleOptionViewItem>
#include <cmath>
#include <QRegularExpression>
#include <QScrollArea>
#include <QScrollBar>
#include <QStyle>
#include <QTableView>
#include <QTextDocument>
#include <QWidget>

#include "core/ui/column_widths.h"
#include "core/ui/painted_lines.h"
#include "core/ui/snack_bar.h"
#include "core/ui/widgets.h"
#include "screens/reports/report_table.h"
#include "screens/reports/report_widgets.h"
#include "screens/reports/rich_cells.h"

namespace gallery {

namespace {

// Joins the object names from just below the window down to `w` and adds the class: a QPushButton
// named "save" in an unnamed frame inside "footer" gives "footer/save (QPushButton)". Unnamed
// widgets add nothing and the window's own name is left out, so keys are not unique: the rows of a
// list usually share one. Callers therefore keep `noted` sets to report a key once. Changing this
// format changes what two sets of keys can match on.
QString keyOf(const QWidget *w) {
    QStringList names;
    for (const QWidget *p = w; p && !p->isWindow(); p = p->parentWidget())
        if (!p->objectName().isEmpty() && !p->objectName().startsWith(QLatin1String("qt_")))
            names.prepend(p->objectName());
    return names.join(QLatin1Char('/')) + QStringLiteral(" (") + QString::fromLatin1(w->metaObject()->className()) +
           QLatin1Char(')');
}

// The scroll area whose view `w` lies in, when `w` is that view's child or further down.
const QAbstractScrollArea *viewedBy(const QWidget *w) {
    // Content of a scroll area is a child of the viewport, which is itself a child of the area,
    // hence the two steps up. The viewport itself gives nullptr here.
    const QWidget *parent = w->parentWidget();
    if (!parent) return nullptr;
    // Being a grandchild of the area is not enough: its scroll bars sit in containers of their own
    // at the same depth, so the parent must be the viewport itself.
    if (auto *area = qobject_cast<const QAbstractScrollArea *>(parent->parentWidget()); area && area->viewport() == parent)
        return area;
    return nullptr;
}

// `w`'s left and right edges in its window, cut by the views of the scroll areas it lies in;
// `cut` tells whether a view cut it across.
struct Across {
    // Window coordinates, with `right` one past the last pixel. For a widget wholly outside a view
    // `left` can end up greater than `right`: 300..380 in a view of 0..200 becomes 300..200.
    int left = 0, right = 0;
    bool cut = false;
};

// Starts from the widget's full span and trims it by each view met on the way up to the window. A
// button at 180..260 in a view of 0..200 comes out as 180..200 with `cut` set.
Across across(const QWidget *w) {
    const QWidget *top = w->window();
    const int left = w->mapTo(top, QPoint()).x();
    Across out{left, left + w->width(), false};
    for (const QWidget *p = w; p && p != top; p = p->parentWidget())
        if (viewedBy(p)) {
            // viewedBy() has just confirmed that the parent of `p` is the viewport, so its edges
            // are the ones that clip.
            const QWidget *view = p->parentWidget();
            const int viewLeft = view->mapTo(top, QPoint()).x();
            const int viewRight = viewLeft + view->width();
            // Compared before trimming, and against the span the inner views left over, so with
            // nested scroll areas an outer view is judged on what still shows through the inner
            // one. Once set, `cut` stays set.
            if (out.left < viewLeft || out.right > viewRight) out.cut = true;
            out.left = std::max(out.left, viewLeft);
            out.right = std::min(out.right, viewRight);
        }
    return out;
}

// Judges the horizontal direction alone: a button further down a vertically scrolling page still
// counts as reachable. `cut` has to be tested besides the edges, because the trimmed edges of a
// button cut by a view may well lie inside the window.
bool reachable(const QAbstractButton *button) {
    if (!button->isVisible() || !button->isEnabled() || button->width() <= 0) return false;
    const Across a = across(button);
    return !a.cut && a.left >= 0 && a.right <= button->window()->width();
}

// Gives the descendants without the surface itself. isVisible() also needs the ancestors to be
// visible, so a hidden surface yields an empty list. findChildren() goes through the whole object
// tree, including separate windows parented to something on the surface.
QList<QWidget *> shown(QWidget *surface) {
    QList<QWidget *> out;
    for (QWidget *w : surface->findChildren<QWidget *>())
        if (w->isVisible()) out << w;
    return out;
}

} // namespace

QString buttonKey(const QAbstractButton *button) { return keyOf(button); }

// Buttons with the same key fall together in the set, so a key counts as reachable as soon as one
// of its buttons is.
QSet<QString> reachableButtons(const QList<QWidget *> &surfaces) {
    QSet<QString> out;
    for (QWidget *surface : surfaces)
        for (QWidget *w : shown(surface))
            if (auto *button = qobject_cast<QAbstractButton *>(w); button && reachable(button)) out.insert(keyOf(button));
    return out;
}

// Collects the areas that show a horizontal scroll bar at this moment; an area that could scroll
// but has its bar hidden is not among them.
QSet<QString> sidewaysScrolling(const QList<QWidget *> &surfaces) {
    QSet<QString> out;
    for (QWidget *surface : surfaces)
        for (QWidget *w : shown(surface))
            if (auto *area = qobject_cast<QAbstractScrollArea *>(w); area && area->horizontalScrollBar()->isVisible())
                out.insert(keyOf(area));
    return out;
}

// Reports the enabled buttons that a visible snack bar lies over, one line for each bar and button
// key. Both are measured by the part of them shown on the surface, so a button scrolled out of
// sight under the bar is no fault.
QStringList snackBarFaults(const QList<QWidget *> &surfaces) {
    QStringList faults;
    for (QWidget *surface : surfaces)
        for (QFrame *bar : surface->findChildren<QFrame *>(QStringLiteral("snackBar"))) {
            // The search also finds bars in windows parented to this surface; they are left out
            // here, since their rectangles would be measured against the wrong window.
            if (!bar->isVisible() || bar->window() != surface) continue;
            const QRect over = ui::shownPart(bar, surface);
            if (over.isEmpty()) continue;
            // Under something drawn over it (a sheet): what it covers is not reachable anyway.
            if (const QWidget *atCentre = surface->childAt(over.center()); atCentre && atCentre != bar && !bar->isAncestorOf(atCentre))
                continue;
            QSet<QString> noted;
            for (auto *button : surface->findChildren<QAbstractButton *>()) {
                // The bar's own buttons are skipped, as they would otherwise always be reported as
                // covered by it.
                if (!button->isVisible() || !button->isEnabled() || button->window() != surface || bar->isAncestorOf(button))
                    continue;
                // Inside something floating (another bar); a floating button itself counts.
                bool floating = false;
                // The walk starts at the parent, so the button's own floating mark plays no part
                // in the result.
                for (const QWidget *p = button->parentWidget(); p && p != surface; p = p->parentWidget())
                    floating = floating || p->property(ui::kFloatsProperty).toBool();
                const QString key = keyOf(button);
                if (floating || noted.contains(key) || !ui::shownPart(button, surface).intersects(over)) continue;
                noted.insert(key);
                faults << QStringLiteral("%1: covers %2").arg(keyOf(bar), key);
            }
        }
    return faults;
}

// Puts up a bar with a very long text, so that it grows as tall as it may, and returns what
// snackBarFaults() says while it stands. Without a visible surface that is not a popup there is
// nothing to show it on and the result is empty.
QStringList probeSnackBar(const QList<QWidget *> &surfaces) {
    QWidget *top = nullptr;
    // There is no early exit, so the last fitting surface in the list wins; callers that stack
    // windows need to pass the topmost one last.
    for (QWidget *surface : surfaces)
        if (surface->isVisible() && !(surface->windowType() == Qt::Popup)) top = surface;
    if (!top) return {};
    // As the terminal tells a product added whose server name runs long.
    const QString name = QStringLiteral("Nasi Bungkus Ayam Goreng Sambal Matah ").repeated(60).trimmed();
    ui::showSnackBar(top, name + QStringLiteral(" ditambahkan ke keranjang"), ui::SnackKind::Normal, 60000);
    // It places itself once what was just shown has been laid out.
    for (int i = 0; i < 3; ++i) QApplication::processEvents();
    // The whole list is checked, not just `top`, so bars already standing on other surfaces are
    // reported as well.
    const QStringList faults = snackBarFaults(surfaces);
    // The result is already taken, so the bar can go; the events are run once more so that the
    // hiding is dealt with before the caller measures anything else.
    ui::hideSnackBar(top);
    QApplication::processEvents();
    return faults;
}

// Compares the surfaces as they are now with an earlier state, given as the keys of the buttons
// that were reachable then and of the areas that scrolled sideways then. The first pass reports
// surfaces and widgets past the right edge, new sideways scrolling and content too wide for its
// view, and gathers the reachable keys; the second finds out what became of the buttons missing
// from them.
QStringList reachFaults(const QList<QWidget *> &surfaces, const QSet<QString> &buttons,
                        const QSet<QString> &scrolledBefore) {
    QStringList faults;
    QSet<QString> reached;
    // The first surface is taken as the main window that the others must not outgrow on the right.
    // value(0) gives nullptr for an empty list, which the condition below allows for.
    const QWidget *main = surfaces.value(0);
    for (QWidget *surface : surfaces) {
        if (surface != main && main) {
            // The surfaces can be separate windows, so global coordinates are the common ground on
            // which their right edges compare.
            const int right = surface->mapToGlobal(QPoint(surface->width(), 0)).x();
            const int mainRight = main->mapToGlobal(QPoint(main->width(), 0)).x();
            if (right > mainRight)
                faults << QStringLiteral("%1: ends at x=%2, past its window's right edge (%3)")
                              .arg(keyOf(surface))
                              .arg(right)
                              .arg(mainRight);
        }
        QSet<QString> noted; // one line for the widgets of one key
        for (QWidget *w : shown(surface)) {
            const QString key = keyOf(w);
            if (auto *button = qobject_cast<QAbstractButton *>(w); button && reachable(button)) reached.insert(key);
            // The span is already trimmed by the views around the widget, so wide content inside a
            // scroll area is not reported as leaving the window. What goes past the edge here does
            // so with no view to hold it back.
            const Across a = across(w);
            if (a.right > surface->width() && !noted.contains(key)) {
                noted.insert(key);
                faults << QStringLiteral("%1: ends at x=%2, past its window's right edge (%3)")
                              .arg(key)
                              .arg(a.right)
                              .arg(surface->width());
            }
            auto *area = qobject_cast<QAbstractScrollArea *>(w);
            if (!area) continue;
            // An area that scrolled sideways in the earlier state too is accepted; a new sideways
            // scroll bar is the fault.
            if (area->horizontalScrollBar()->isVisible() && !scrolledBefore.contains(key))
                faults << QStringLiteral("%1: scrolls sideways").arg(key);
            auto *scroll = qobject_cast<QScrollArea *>(area);
            // With the bar switched off there is no scroll bar to bring the overflow into sight.
            // One pixel is forgiven: content of 501 in a view of 500 passes, 502 is reported.
            if (scroll && scroll->widget() && scroll->widget()->isVisible() &&
                scroll->widget()->width() > scroll->viewport()->width() + 1 &&
                scroll->horizontalScrollBarPolicy() == Qt::ScrollBarAlwaysOff)
                faults << QStringLiteral("%1: its content is %2 px wide in a view of %3 that does not scroll sideways")
                              .arg(key)
                              .arg(scroll->widget()->width())
                              .arg(scroll->viewport()->width());
        }
    }
    // What became of a lost button: gone, hidden, disabled, or where a view cuts it.
    QMap<QString, QString> state;
    // This pass uses findChildren() instead of shown(), because a hidden button is one of the
    // answers it looks for. Where several buttons share a lost key, the first one found describes
    // it.
    for (QWidget *surface : surfaces)
        for (auto *button : surface->findChildren<QAbstractButton *>()) {
            const QString key = keyOf(button);
            if (!buttons.contains(key) || reached.contains(key) || state.contains(key)) continue;
            const Across a = across(button);
            // The order matters: a hidden button may be disabled as well, and its position means
            // little, so the edges are given only for one that is visible and enabled.
            state.insert(key, !button->isVisible()   ? QStringLiteral("hidden")
                              : !button->isEnabled() ? QStringLiteral("disabled")
                                                     : QStringLiteral("at x=%1..%2%3")
                                                           .arg(a.left)
                                                           .arg(a.right)
                                                           .arg(a.cut ? QStringLiteral(", cut by a view") : QString()));
        }
    QStringList lost;
    for (const QString &key : buttons)
        if (!reached.contains(key)) lost << key;
    // A QSet has no fixed order; sorting keeps the report the same from run to run.
    lost.sort();
    // A key without an entry in `state` belongs to no button on any surface any more, hence the
    // default "gone".
    for (const QString &key : lost)
        faults << key + QStringLiteral(": shown with the ordinary replies, out of reach now (%1)")
                            .arg(state.value(key, QStringLiteral("gone")));
    return faults;
}

// ---- how tables share their rows ----

namespace {

const QString kEllipsis = QStringLiteral("\u2026");
// Room left unused that counts: a few letters' worth (less is rounding and spacing).
constexpr int kSlack = 8;

// The width `w`'s content takes on one line: a label's text, a row of widgets the sum of theirs
// (a stretch takes nothing), a column of widgets the widest of theirs; within its most width.
int contentNeed(const QWidget *w) {
    // isHidden() asks whether the widget itself was hidden, not whether it is on screen now, so
    // content inside a parent that is not shown still gets its width.
    if (!w || w->isHidden()) return 0;
    int need = 0;
    // A label without text, or with a picture, falls through to its layout or its size hint.
    if (auto *l = qobject_cast<const QLabel *>(w); l && !l->text().isEmpty() && l->pixmap().isNull()) {
        const QMargins m = l->contentsMargins();
        for (const QString &line : l->text().split(QLatin1Char('\n'))) need = std::max(need, l->fontMetrics().horizontalAdvance(line));
        // A negative indent is Qt's mark for an automatic one and counts as nothing here; the
        // margin applies on both sides.
        need += m.left() + m.right() + 2 * l->margin() + std::max(0, l->indent());
    } else if (auto *box = qobject_cast<const QBoxLayout *>(w->layout())) {
        const bool across = box->direction() == QBoxLayout::LeftToRight || box->direction() == QBoxLayout::RightToLeft;
        // Counts the children that take room, since spacing falls between those alone. Three
        // children of 40, 60 and 30 in a row with spacing 8 and side margins of 4 need 130 + 2 * 8
        // + 8 = 154.
        int items = 0;
        for (int i = 0; i < box->count(); ++i) {
            QLayoutItem *item = box->itemAt(i);
            int width = 0;
            if (QWidget *child = item->widget()) {
                if (child->isHidden()) continue;
                width = contentNeed(child);
            } else if (item->spacerItem()) {
                continue;
            } else {
                // Neither widget nor spacer leaves a nested layout, which is taken at its own size
                // hint without looking inside.
                width = item->sizeHint().width();
            }
            ++items;
            need = across ? need + width : std::max(need, width);
        }
        const QMargins m = box->contentsMargins();
        need += m.left() + m.right() + (across ? std::max(0, items - 1) * std::max(0, box->spacing()) : 0);
    } else {
        need = w->sizeHint().width();
    }
    // A widget can't use more than its maximum width, so what its column has beyond that counts as
    // unused.
    return std::min(need, w->maximumWidth());
}

// The room a label draws its text in.
int textRoom(const QLabel *l) {
    // The margin is taken off on both sides and the indent once: a contents rectangle of 100 with
    // margin 2 and indent 6 leaves 90.
    const int m = l->margin();
    return l->contentsRect().adjusted(m, m, -m, -m).width() - std::max(0, l->indent());
}

// Whether `l` shows its text as "…" alone (or nothing): its room is narrower than the text's first
// letter and "…", and than the whole text.
bool ellipsisOnly(const QLabel *l) {
    const QString text = l->text().trimmed();
    // Labels without the eliding mark are left to the tests for plain cutting, and a text that is
    // "…" to begin with has lost nothing.
    if (text.isEmpty() || text == kEllipsis || !l->property(ui::kElidesTextProperty).toBool()) return false;
    const QFontMetrics fm(l->font());
    const int room = textRoom(l);
    // Both comparisons are needed. A one-letter text of 4 px in a room of 10 is shown whole
    // although the letter and "…" would take 18; a long text in the same room shows nothing but
    // "…".
    return room < fm.horizontalAdvance(text) && room < fm.horizontalAdvance(text.left(1) + kEllipsis);
}

// A table of row widgets: its rows (the header first when it has one), each a row of cells.
struct RowTable {
    // Stays null when no heading was found over the rows. The pointers are borrowed from the
    // surface and hold as long as its widgets do.
    QWidget *header = nullptr;
    QList<QWidget *> rows;
};

// A cell's place in this list is its column number throughout the table checks. Spacers and nested
// layouts are passed over, while hidden cells are kept, so that folding a column away does not
// shift the numbers of those after it.
QList<QWidget *> cellsOf(QWidget *row) {
    QList<QWidget *> cells;
    if (QLayout *layout = row->layout())
        for (int i = 0; i < layout->count(); ++i)
            if (QWidget *cell = layout->itemAt(i)->widget()) cells << cell;
    return cells;
}

// A cell's labels: itself, when it is one, and those inside it.
QList<QLabel *> labelsOf(QWidget *cell) {
    // findChildren() does not return the object it is called on, so a cell that is itself a label
    // is added by hand.
    QList<QLabel *> labels = cell->findChildren<QLabel *>();
    if (auto *l = qobject_cast<QLabel *>(cell)) labels << l;
    return labels;
}

bool isHeader(const QWidget *row) { return row->property(ui::kTableHeadingProperty).toBool(); }

// Where a row's cells stand across the screen: rows whose cells stand alike are one table's.
QString cellLines(QWidget *row) {
    // Gives a text such as "12,140,-,300", one entry for each cell. Global positions are used
    // because rows may sit in different holders, where local ones would not compare.
    QStringList lines;
    // A cell of a column folded away stands nowhere (hidden, where it last stood).
    for (QWidget *cell : cellsOf(row)) lines << (cell->isHidden() ? QStringLiteral("-") : QString::number(cell->mapToGlobal(QPoint()).x()));
    return lines.join(QLatin1Char(','));
}

// The tables of row widgets on `surface`: the rows whose cells stand alike (a table's rows, each
// row in a holder of its own or not), and the heading standing over them (among the rows or
// above the list).
QList<RowTable> rowTables(QWidget *surface) {
    // Works in two steps: rows are grouped by where their cells stand, then each group looks for
    // its heading. An entry is created only when a row is added to it, so a table from here has at
    // least one row and `rows.first()` is good without a check.
    QMap<QString, RowTable> byLines;
    QList<QWidget *> headers;
    for (QWidget *w : shown(surface)) {
        // The mark has to be present, whatever its value, and a heading row needs it too in order
        // to be found.
        if (!w->property(ui::kTableRowSharesProperty).isValid() || !w->layout()) continue;
        if (isHeader(w)) headers << w;
        else byLines[cellLines(w)].rows << w;
    }
    QList<RowTable> out;
    for (RowTable table : byLines) {
        const QString lines = cellLines(table.rows.first());
        // A heading fits when it has as many cells as the rows and they stand over the rows'
        // cells. If several fit, the last one is kept.
        for (QWidget *header : headers) {
            const QList<QWidget *> heads = cellsOf(header);
            if (heads.size() != cellsOf(table.rows.first()).size()) continue;
            const QStringList at = cellLines(header).split(QLatin1Char(',')), rowAt = lines.split(QLatin1Char(','));
            bool over = true;
            // Allows a few pixels between a heading and its column: 143 over 140 still fits, 144
            // does not. Two folded cells match as equal texts, both being "-".
            for (int i = 0; i < at.size() && over; ++i)
                over = at[i] == rowAt[i] || std::abs(at[i].toInt() - rowAt[i].toInt()) <= 3;
            if (over) table.header = header;
        }
        out << table;
    }
    return out;
}

QString tableKey(const RowTable &t) { return keyOf(t.rows.first()); }

// Looks for cell content that is clipped, text cut without "…", and text shortened while other
// columns have width to spare. The unused width of each column must be known before any label is
// judged, so the rows are gone through twice. A fault is reported once for each column and kind,
// with the first row that shows it.
QStringList rowTableFaults(const RowTable &table) {
    QStringList faults;
    QList<QWidget *> all = table.rows;
    if (table.header) all.prepend(table.header);
    // The first row sets the number of columns; a row with another number is skipped in both
    // passes, as its cells would be held against the wrong columns.
    const int n = int(cellsOf(table.rows.first()).size());
    // What a column leaves unused in every row (its widest cell, its heading's text among them).
    QList<int> spare(n, INT_MAX);
    // The smallest slack in a column is what it could give up without cutting any row. At a width
    // of 100 with needs of 40, 70 and 55 the slacks are 60, 30 and 45, so 30 is spare. The first
    // row always has `n` cells, so no INT_MAX is left over to overflow the sums below.
    for (QWidget *row : all) {
        const QList<QWidget *> cells = cellsOf(row);
        if (cells.size() != n) continue;
        // A column folded away (its cells hidden) has no room to give.
        for (int i = 0; i < n; ++i)
            spare[i] = std::min(spare[i], cells[i]->isHidden() ? 0 : std::max(0, cells[i]->width() - contentNeed(cells[i])));
    }
    // Read from the first row for the whole table. A column beyond the end of the list reads as 0
    // through value(), the same as one with a width of its own.
    const QList<int> shares = table.rows.first()->property(ui::kTableRowSharesProperty).value<QList<int>>();
    QSet<QString> noted;
    for (QWidget *row : all) {
        const QList<QWidget *> cells = cellsOf(row);
        if (cells.size() != n) continue;
        for (int i = 0; i < n; ++i) {
            // What a cell holds stays inside it (a badge clipped mid-letter by its column).
            for (QWidget *inner : cells[i]->findChildren<QWidget *>()) {
                const QString clipKey = QStringLiteral("clip %1").arg(i);
                if (!inner->isVisible() || noted.contains(clipKey)) continue;
                // The right end is measured in the cell's own coordinates, however deep the inner
                // widget lies.
                const int right = inner->mapTo(cells[i], QPoint(inner->width(), 0)).x();
                if (right <= cells[i]->width() + 1) continue;
                noted.insert(clipKey);
                faults << QStringLiteral("%1 column %2: %3 (%4) ends at x=%5, past its cell's edge (%6): clipped")
                              .arg(tableKey(table))
                              .arg(i)
                              .arg(inner->objectName(), QString::fromLatin1(inner->metaObject()->className()))
                              .arg(right)
                              .arg(cells[i]->width());
            }
            for (QLabel *l : labelsOf(cells[i])) {
                if (!l->isVisible() || l->text().isEmpty() || !l->pixmap().isNull()) continue;
                const QFontMetrics fm(l->font());
                const int room = textRoom(l);
                // One line a column and kind of fault, with its first text.
                const QString what = QStringLiteral("%1 column %2 \"%3\"").arg(tableKey(table)).arg(i).arg(l->text().left(40));
                const QString cutKey = QStringLiteral("cut %1").arg(i), onlyKey = QStringLiteral("only %1").arg(i),
                              giveKey = QStringLiteral("give %1").arg(i);
                // A label that neither elides nor wraps simply stops at its edge. This is a fault
                // whether or not other columns have room, since nothing tells the reader that text
                // is missing.
                if (!l->property(ui::kElidesTextProperty).toBool() && !l->wordWrap() && fm.horizontalAdvance(l->text()) > room + 1) {
                    if (!noted.contains(cutKey))
                        faults << QStringLiteral("%1: cut without \"\u2026\" (%2 of %3 px)").arg(what).arg(room).arg(fm.horizontalAdvance(l->text()));
                    noted.insert(cutKey);
                    continue;
                }
                // From here on only eliding labels remain; plain ones that fit or wrap are done.
                if (!l->property(ui::kElidesTextProperty).toBool()) continue;
                if (ellipsisOnly(l)) {
                    // For a text reduced to "…" the slack of every other column counts, those of
                    // fixed width included, unlike the milder case below.
                    int others = 0;
                    for (int o = 0; o < n; ++o)
                        if (o != i) others += spare[o];
                    // What is missing to show one letter and "…". With a room of 6 and 20 needed
                    // it is 14, so 30 px spare elsewhere make a fault and 10 do not.
                    const int missing = fm.horizontalAdvance(l->text().trimmed().left(1) + kEllipsis) - room;
                    if (others >= missing && !noted.contains(onlyKey)) {
                        noted.insert(onlyKey);
                        faults << QStringLiteral("%1: shows only \"\u2026\" (%2 px) while the other columns leave %3 px unused")
                                      .arg(what)
                                      .arg(room)
                                      .arg(others);
                    }
                    // A label that shows only "…" is not judged again as merely shortened, even
                    // when nothing was reported for it.
                    continue;
                }
                // A text cut while the columns that share the row's width leave room unused
                // (those of a width of their own keep it by design).
                const int deficit = fm.horizontalAdvance(l->text()) - room;
                if (deficit <= 1 || shares.value(i) == 0 || noted.contains(giveKey)) continue;
                int shared = 0;
                for (int o = 0; o < n; ++o)
                    if (o != i && shares.value(o) > 0) shared += spare[o];
                // The spare room must make up the deficit, but within bounds of 8 and 24 px: a
                // deficit of 5 asks for 8, one of 15 asks for 15, and one of 100 for 24, since
                // even a partial gain would show more of a long text.
                if (shared < std::max(kSlack, std::min(deficit, 3 * kSlack))) continue;
                noted.insert(giveKey);
                faults << QStringLiteral("%1: cut by %2 px while the other shared columns leave %3 px unused")
                              .arg(what)
                              .arg(deficit)
                              .arg(shared);
            }
        }
    }
    return faults;
}

// A cell's first line of text as it is drawn: the room it has in its column, its text and font;
// no text for a cell that draws none (a badge, an icon).
struct CellText {
    int room = 0;
    QString text;
    QFont font;
};

// Rebuilds what the delegate draws from the column width and the delegate's insets, as the view
// has no widget to measure. A rich cell that holds no lines returns an empty text, which the
// callers treat as nothing to judge.
CellText cellText(const QTableView *view, const QModelIndex &index) {
    CellText out;
    const QVariant own = index.data(Qt::FontRole);
    // A font from the model may set just some attributes; resolve() fills in the others from the
    // view's font.
    out.font = own.canConvert<QFont>() ? own.value<QFont>().resolve(view->font()) : view->font();
    if (auto *rich = qobject_cast<const reports::RichCellDelegate *>(view->itemDelegateForIndex(index))) {
        const reports::RichCell cell = rich->cellAt(index);
        if (cell.kind != reports::RichCell::Kind::Lines || cell.lines.isEmpty()) return out;
        // Runs marked as capitals are measured in upper case, as they are wider that way.
        for (const reports::CellRun &run : cell.lines.first()) out.text += run.capitals ? run.text.toUpper() : run.text;
        if (!cell.lines.first().isEmpty()) {
            // The first run's weight and size stand for the whole line, which makes the width
            // approximate where runs differ.
            const reports::CellRun &first = cell.lines.first().first();
            out.font.setBold(first.bold);
            if (first.pixelSize > 0) out.font.setPixelSize(first.pixelSize);
        }
        // A negative padding stands for "use the delegate's inset". A column of 120 with padding
        // 10 leaves 100, and a text limit of 80 narrows that further to 80.
        out.room = view->columnWidth(index.column()) - 2 * (cell.padding >= 0 ? cell.padding : rich->inset());
        if (cell.maxTextWidth > 0) out.room = std::min(out.room, cell.maxTextWidth);
    } else {
        out.text = index.data(Qt::DisplayRole).toString();
        // The focus margin plus one is what Qt's common style keeps free beside item text, added
        // here to a fixed inset on each side. With a focus margin of 2 the column loses 2 * (12 +
        // 2 + 1) = 30 px.
        out.room = view->columnWidth(index.column()) - 2 * (12 + view->style()->pixelMetric(QStyle::PM_FocusFrameHMargin, nullptr, view) + 1);
    }
    out.text = out.text.trimmed();
    return out;
}

struct ViewCells {
    // Measured over the cells in sight, so a wider cell further down the view does not count until
    // it is scrolled to.
    QList<int> need; // per column: its widest shown cell, its heading
    // In row order, then by column. Model indexes lose their meaning when the model changes, so
    // they are to be used at once and not stored.
    QList<QModelIndex> shownCells;
};

// Without a model both lists come back empty, so callers can loop over the result without a check
// of their own.
ViewCells cellsOf(QTableView *view) {
    ViewCells out;
    QAbstractItemModel *model = view->model();
    const int columns = model ? model->columnCount(view->rootIndex()) : 0;
    out.need = QList<int>(columns, 0);
    if (!model) return out;
    QStyleOptionViewItem option;
    option.initFrom(view);
    option.font = view->font();
    const QRect shownRect = view->viewport()->rect();
    // Bounds the work on long models; rows beyond the first 300 are not measured even when the
    // view is scrolled to them.
    const int rows = std::min(model->rowCount(view->rootIndex()), 300);
    for (int row = 0; row < rows; ++row)
        for (int column = 0; column < columns; ++column) {
            const QModelIndex index = model->index(row, column, view->rootIndex());
            option.rect = view->visualRect(index);
            // Cells outside the viewport and those in hidden columns add neither an index nor a
            // width.
            if (!option.rect.intersects(shownRect) || view->isColumnHidden(column)) continue;
            QAbstractItemDelegate *delegate = view->itemDelegateForIndex(index);
            out.need[column] = std::max(out.need[column], delegate ? delegate->sizeHint(option, index).width() : 0);
            out.shownCells << index;
        }
    // Headings are measured for hidden columns too, so those who add up slack must skip hidden
    // columns themselves.
    if (QHeaderView *header = view->horizontalHeader(); header && !header->isHidden())
        for (int column = 0; column < columns; ++column) out.need[column] = std::max(out.need[column], header->sectionSizeHint(column));
    return out;
}

// The counterpart of rowTableFaults() for model views: badges wider than their column, and texts
// reduced to "…" while other columns have width to spare. Each column is reported once at most.
QStringList viewFaults(QTableView *view) {
    QStringList faults;
    // A calendar's month is no table of texts: the calendar paints its days itself.
    if (qobject_cast<QCalendarWidget *>(view->parentWidget())) return faults;
    const ViewCells cells = cellsOf(view);
    QSet<int> noted;
    for (const QModelIndex &index : cells.shownCells) {
        const int column = index.column();
        if (noted.contains(column)) continue;
        if (auto *rich = qobject_cast<const reports::RichCellDelegate *>(view->itemDelegateForIndex(index));
            rich && rich->cellAt(index).kind == reports::RichCell::Kind::Badge) {
            // A badge keeps its size: its column holds it.
            QStyleOptionViewItem option;
            option.initFrom(view);
            option.font = view->font();
            const int wanted = rich->sizeHint(option, index).width();
            // Unlike a text, a badge is reported whether or not the other columns have room to
            // give.
            if (wanted > view->columnWidth(column) + 1) {
                noted.insert(column);
                faults << QStringLiteral("%1 column %2 (\"%3\"): its badge \"%4\" is cut (%5 of %6 px)")
                              .arg(keyOf(view))
                              .arg(column)
                              .arg(view->model()->headerData(column, Qt::Horizontal).toString(), rich->cellAt(index).text.left(40))
                              .arg(view->columnWidth(column))
                              .arg(wanted);
            }
            // A badge that fits is done as well; it has no line of text for the test below.
            continue;
        }
        const CellText shown = cellText(view, index);
        const QString &text = shown.text;
        if (text.isEmpty()) continue;
        const QFontMetrics fm(shown.font);
        const int room = shown.room;
        // Passes when the whole text fits, or at least its first letter with "…"; what is left
        // shows nothing readable.
        if (room >= fm.horizontalAdvance(text) || room >= fm.horizontalAdvance(text.left(1) + kEllipsis)) continue;
        int others = 0;
        // The slack of a column is its width beyond its widest cell in sight or its heading. A
        // column that is itself too narrow counts as 0, so it does not eat up the slack of the
        // others.
        for (int o = 0; o < int(cells.need.size()); ++o)
            if (o != column && !view->isColumnHidden(o)) others += std::max(0, view->columnWidth(o) - cells.need[o]);
        // If the letter and "…" take 18 and the room is 5, the other columns must have at least 13
        // px unused for this to be a fault.
        if (others < fm.horizontalAdvance(text.left(1) + kEllipsis) - room) continue;
        noted.insert(column);
        faults << QStringLiteral("%1 column %2 (\"%3\"): shows only \"\u2026\" (%4 px) while the other columns leave %5 px unused")
                      .arg(keyOf(view))
                      .arg(column)
                      .arg(view->model()->headerData(column, Qt::Horizontal).toString())
                      .arg(room)
                      .arg(others);
    }
    return faults;
}

// Compares the beginning of the heading without regard to case, so "Kode Produk" and "Ref." fit,
// and so does any longer word that starts with "ref".
bool namesCode(const QString &heading) {
    const QString h = heading.trimmed();
    return h.startsWith(QLatin1String("kode"), Qt::CaseInsensitive) || h.startsWith(QLatin1String("ref"), Qt::CaseInsensitive);
}

} // namespace

// Covers both kinds of table on a surface: those built from row widgets and those shown by a
// QTableView.
QStringList tableFaults(const QList<QWidget *> &surfaces) {
    QStringList faults;
    for (QWidget *surface : surfaces) {
        for (const RowTable &table : rowTables(surface)) faults << rowTableFaults(table);
        for (QWidget *w : shown(surface))
            if (auto *view = qobject_cast<QTableView *>(w)) faults << viewFaults(view);
    }
    return faults;
}

// Stricter than tableFaults() for the columns whose heading namesCode() accepts: a cut there is a
// fault even when it ends in "…" and no other column has room to give.
QStringList cutCodes(const QList<QWidget *> &surfaces) {
    QStringList faults;
    for (QWidget *surface : surfaces) {
        for (QWidget *w : shown(surface)) {
            auto *view = qobject_cast<QTableView *>(w);
            if (!view || !view->model()) continue;
            const ViewCells cells = cellsOf(view);
            QSet<int> noted;
            for (const QModelIndex &index : cells.shownCells) {
                const QString heading = view->model()->headerData(index.column(), Qt::Horizontal).toString();
                if (!namesCode(heading) || noted.contains(index.column())) continue;
                QStyleOptionViewItem option;
                option.initFrom(view);
                option.font = view->font();
                option.rect = view->visualRect(index);
                // The delegate's own size hint is the measure, so its paddings are part of the
                // wanted width and the column is compared in full.
                const int wanted = view->itemDelegateForIndex(index)->sizeHint(option, index).width();
                if (wanted <= view->columnWidth(index.column()) + 1) continue;
                noted.insert(index.column());
                faults << QStringLiteral("%1 column \"%2\": \"%3\" is cut (%4 of %5 px)")
                              .arg(keyOf(view), heading, index.data().toString().left(40))
                              .arg(view->columnWidth(index.column()))
                              .arg(wanted);
            }
        }
        for (const RowTable &table : rowTables(surface)) {
            if (!table.header) continue;
            const QList<QWidget *> heads = cellsOf(table.header);
            for (int i = 0; i < heads.size(); ++i) {
                // The heading's cell must be a label itself; one that merely contains a label is
                // not looked into.
                auto *heading = qobject_cast<QLabel *>(heads[i]);
                if (!heading || !namesCode(heading->text())) continue;
                for (QWidget *row : table.rows) {
                    const QList<QWidget *> cells = cellsOf(row);
                    // value() gives nullptr for a row with fewer cells than the heading, so such a
                    // row is passed over.
                    QWidget *cell = cells.value(i);
                    if (!cell) continue;
                    bool cut = false;
                    QString text;
                    for (QLabel *l : labelsOf(cell)) {
                        if (!l->isVisible() || l->text().isEmpty()) continue;
                        if (l->fontMetrics().horizontalAdvance(l->text()) > textRoom(l) + 1) {
                            cut = true;
                            text = l->text();
                        }
                    }
                    if (!cut) continue;
                    faults << QStringLiteral("%1 column \"%2\": \"%3\" is cut").arg(tableKey(table), heading->text(), text.left(40));
                    // One cut row is enough for a column; the search goes on with the next
                    // heading.
                    break;
                }
            }
        }
    }
    return faults;
}

namespace {

// What a label draws of its text: an eliding one its drawn text, a plain one what its room holds.
QString drawnOf(const QLabel *l) {
    // A text that wraps shows on the lines it takes.
    if (l->wordWrap()) return l->text();
    // An eliding label is asked for the text it would draw in its room, so the comparison of rows
    // sees the same "…" a reader does.
    if (auto *elided = dynamic_cast<const ui::ElidedLabel *>(l)) return elided->drawnText(textRoom(l));
    const QFontMetrics fm(l->font());
    const int room = textRoom(l);
    // A plain label is cut by its edge, which is imitated by dropping letters from the end until
    // the rest fits. A room narrower than the first letter leaves an empty text.
    QString text = l->text();
    while (!text.isEmpty() && fm.horizontalAdvance(text) > room + 1) text.chop(1);
    return text;
}

// In each column, rows whose drawn texts are alike while their whole texts differ.
QStringList alikeIn(const QString &table, const QList<QStringList> &drawn, const QList<QStringList> &whole,
                    const QStringList &headings) {
    // `drawn` and `whole` must run in parallel, the same rows in the same order. "Nasi Goreng
    // Ayam" and "Nasi Goreng Sapi", both drawn as "Nasi Gor…", are a fault, as a reader can't tell
    // the two rows apart.
    QStringList faults;
    const qsizetype columns = drawn.isEmpty() ? 0 : drawn.first().size();
    for (qsizetype c = 0; c < columns; ++c) {
        // Started afresh for each column, since the same drawn text in two different columns
        // confuses no one.
        QHash<QString, QString> seen; // drawn -> whole
        for (qsizetype r = 0; r < drawn.size(); ++r) {
            const QString shown = drawn[r].value(c), all = whole[r].value(c);
            // Texts drawn whole can't mislead by themselves, but they are remembered, so that a
            // shortened text further down that reads the same is caught.
            if (shown == all || shown.trimmed().isEmpty()) {
                seen.insert(shown, all);
                continue;
            }
            const auto before = seen.constFind(shown);
            // Two rows with the same whole text are real duplicates, not a fault of the drawing.
            if (before != seen.cend() && *before != all) {
                faults << QStringLiteral("%1 column %2 (\"%3\"): rows read alike as \"%4\" (\"%5\" and \"%6\")")
                              .arg(table)
                              .arg(c)
                              .arg(headings.value(c), shown.left(40), before->left(40), all.left(40));
                // The first pair is enough to report a column.
                break;
            }
            seen.insert(shown, all);
        }
    }
    return faults;
}

} // namespace

// Builds two grids of texts for each table, as drawn and as they are in full, and lets alikeIn()
// compare them column by column. Views and tables of row widgets fill the grids differently but
// are judged by the same rule.
QStringList rowsReadAlike(const QList<QWidget *> &surfaces) {
    QStringList faults;
    for (QWidget *surface : surfaces) {
        for (QWidget *w : shown(surface)) {
            auto *view = qobject_cast<QTableView *>(w);
            if (!view || !view->model()) continue;
            auto *report = qobject_cast<reports::ReportTableView *>(view);
            const ViewCells cells = cellsOf(view);
            const int columns = view->model()->columnCount(view->rootIndex());
            // Keyed by row number, so values() of both maps gives the rows in the same ascending
            // order, which alikeIn() relies on.
            QMap<int, QStringList> drawn, whole;
            for (const QModelIndex &index : cells.shownCells) {
                if (!drawn.contains(index.row())) {
                    // Starts with an empty text for each column. Cells out of sight are never
                    // filled in and stay blank, and alikeIn() passes over blanks.
                    drawn[index.row()] = QStringList(columns);
                    whole[index.row()] = QStringList(columns);
                }
                const CellText cell = cellText(view, index);
                // A cell that draws a shorter form of its own (a date without its time) is drawn
                // as meant: whole.
                if (auto *rich = qobject_cast<const reports::RichCellDelegate *>(view->itemDelegateForIndex(index));
                    rich && QFontMetrics(cell.font).horizontalAdvance(cell.text) > cell.room) {
                    bool fits = false;
                    // One shorter form whose first line fits is enough. The cell is then entered
                    // with its full text on both sides, so it can't count as cut.
                    for (const QList<reports::CellLine> &form : rich->cellAt(index).shorter) {
                        QString first;
                        if (!form.isEmpty())
                            for (const reports::CellRun &run : form.first()) first += run.capitals ? run.text.toUpper() : run.text;
                        fits = fits || QFontMetrics(cell.font).horizontalAdvance(first.trimmed()) <= cell.room;
                    }
                    if (fits) {
                        drawn[index.row()][index.column()] = whole[index.row()][index.column()] = cell.text;
                        continue;
                    }
                }
                // A report table sets its elision column by column; for any other view, or a
                // column outside the report's own, the view's mode applies. The mode decides which
                // end of the text survives and so which rows look alike.
                const Qt::TextElideMode mode = report && index.column() < report->reportModel()->columns().size()
                                                   ? report->reportModel()->columns()[index.column()].elide
                                                   : view->textElideMode();
                drawn[index.row()][index.column()] = QFontMetrics(cell.font).elidedText(cell.text, mode, cell.room);
                whole[index.row()][index.column()] = cell.text;
            }
            QStringList headings;
            for (int c = 0; c < columns; ++c) headings << view->model()->headerData(c, Qt::Horizontal).toString();
            faults << alikeIn(keyOf(view), drawn.values(), whole.values(), headings);
        }
        for (const RowTable &table : rowTables(surface)) {
            QList<QStringList> drawn, whole;
            for (QWidget *row : table.rows) {
                QStringList d, a;
                for (QWidget *cell : cellsOf(row)) {
                    // The texts of several labels in one cell are joined into one, in the same
                    // order on both sides, so a cell is compared as a whole: rows that share a
                    // name but differ in a second label do not read alike.
                    QStringList cd, ca;
                    for (QLabel *l : labelsOf(cell)) {
                        if (!l->isVisible() || l->text().isEmpty() || !l->pixmap().isNull()) continue;
                        // A free text clamped to a few lines (a note) tells no row apart: left out.
                        if (dynamic_cast<const ui::ClampedLabel *>(l)) continue;
                        cd << drawnOf(l);
                        ca << l->text();
                    }
                    d << cd.join(QLatin1Char(' '));
                    a << ca.join(QLatin1Char(' '));
                }
                drawn << d;
                whole << a;
            }
            QStringList headings;
            if (table.header)
                for (QWidget *cell : cellsOf(table.header))
                    for (QLabel *l : labelsOf(cell)) headings << l->text();
            faults << alikeIn(tableKey(table), drawn, whole, headings);
        }
    }
    return faults;
}

// Finds lists that scroll inside a small view and show fewer than `rows` rows whole. The list must
// be overflowing and its view lower than two fifths of the window: in a window 800 high, views of
// 320 and more are left alone.
QStringList squeezedLists(const QList<QWidget *> &surfaces, int rows) {
    QStringList faults;
    for (QWidget *surface : surfaces) {
        const int roomy = surface->window()->height() * 2 / 5;
        for (QWidget *w : shown(surface)) {
            auto *area = qobject_cast<QAbstractScrollArea *>(w);
            if (!area || area->verticalScrollBar()->maximum() <= 0 || area->viewport()->height() >= roomy) continue;
            // A view's rows, or the widgets one above the other in a scroll area's content.
            QList<QRect> items;
            const QRect view = area->viewport()->rect();
            if (auto *list = qobject_cast<QAbstractItemView *>(area)) {
                QAbstractItemModel *model = list->model();
                // A header is an item view by its class but holds no rows of a list.
                if (!model || qobject_cast<QHeaderView *>(area)) continue;
                const int count = std::min(model->rowCount(list->rootIndex()), 300);
                // The first column stands for its row. The rectangles are in viewport coordinates,
                // and rows scrolled out of sight get rectangles outside the view, which the count
                // below then leaves out.
                for (int r = 0; r < count; ++r) items << list->visualRect(model->index(r, 0, list->rootIndex()));
            } else if (auto *scroll = qobject_cast<QScrollArea *>(area); scroll && scroll->widget()) {
                // A page that scrolls whole holds lists of its own: no list itself.
                if (!scroll->widget()->findChildren<QAbstractScrollArea *>().isEmpty()) continue;
                // Only widgets stacked from top to bottom can be counted as rows; any other
                // arrangement is skipped.
                auto *box = qobject_cast<QBoxLayout *>(scroll->widget()->layout());
                if (!box || box->direction() != QBoxLayout::TopToBottom) continue;
                for (int i = 0; i < box->count(); ++i)
                    if (QWidget *item = box->itemAt(i)->widget(); item && !item->isHidden())
                        items << QRect(item->mapTo(area->viewport(), QPoint()), item->size());
            } else {
                continue;
            }
            if (items.size() < 2) continue;
            int whole = 0;
            // contains() needs the full rectangle, so a row cut at the top or bottom edge does not
            // count, nor does one wider than the view.
            for (const QRect &r : items) whole += view.contains(r) ? 1 : 0;
            // A list with fewer rows than asked for needs to show no more than it has: with `rows`
            // at 3 and two items, 2 are wanted.
            const int wanted = std::min(rows, int(items.size()));
            if (whole >= wanted) continue;
            faults << QStringLiteral("%1: shows %2 of %3 rows whole in %4 px (at least %5 where the page could scroll)")
                          .arg(keyOf(area))
                          .arg(whole)
                          .arg(items.size())
                          .arg(view.height())
                          .arg(wanted);
        }
    }
    return faults;
}

// ---- figures ----

bool readsAsFigure(const QString &text) {
    // Accepts a number with an optional label ending in a colon, a sign, "Rp", an exponent, and a
    // percent sign or short unit after it. "Total: Rp 12.500", "-3,5 %" and "12 pcs" fit; "A-12"
    // and "12 Jan 2024" do not, as letters may stand before the digits only in those set places
    // and nothing may follow the unit. The pattern is static, so it is built once.
    static const QRegularExpression figure(QStringLiteral(
        R"(^(?:[^\d:\n]{1,24}:\s*)?[+\-\x{2212}]?\s*(?:Rp\.?\s*)?[+\-\x{2212}]?\d[\d.,\x{00a0} ]*(?:[eE][+\-]?\d+)?\s*(?:%|[A-Za-z]{1,6}\.?)?$)"));
    return figure.match(text.trimmed()).hasMatch();
}

namespace {

// Where a label draws its text across, in its own coordinates: its lines as wide as the widest
// (a label that shortens its text to "…" draws no wider than its room), placed by its alignment.
struct Drawn {
    // For a text wider than its room these can lie outside the label: a right-aligned one starts
    // left of 0.
    int left = 0, right = 0;
    int need = 0, room = 0;
};

// Works out where the text falls without painting it, so that clipOf() can test the ink and not
// the label's rectangle, which is often wider and may be cut without harm.
Drawn drawnText(const QLabel *l) {
    Drawn d;
    const QFontMetrics fm(l->font());
    const QStringList lines = l->text().split(QLatin1Char('\n'));
    for (const QString &line : lines) {
        if (l->wordWrap()) {
            // A wrapped text breaks between words: its longest word is what must fit.
            for (const QString &word : line.split(QLatin1Char(' '), Qt::SkipEmptyParts))
                d.need = std::max(d.need, fm.horizontalAdvance(word));
        } else {
            d.need = std::max(d.need, fm.horizontalAdvance(line));
        }
    }
    const int m = l->margin();
    const QRect room = l->contentsRect().adjusted(m + std::max(0, l->indent()), m, -m, -m);
    d.room = room.width();
    // An eliding label never draws past its room, so its span is held to that; `need` keeps the
    // full width.
    const int width = l->property(ui::kElidesTextProperty).toBool() ? std::min(d.need, d.room) : d.need;
    // Turns the leading and trailing alignment of right-to-left layouts into the side on which the
    // text really stands.
    const Qt::Alignment a = QStyle::visualAlignment(l->layoutDirection(), l->alignment());
    // QRect::right() is the last pixel inside, hence the + 1. In a room of 0..99 a text of 30 px
    // set to the right runs from 70 to 100.
    if (a & Qt::AlignRight) d.left = room.right() + 1 - width;
    else if (a & Qt::AlignHCenter) d.left = room.left() + (room.width() - width) / 2;
    else d.left = room.left();
    d.right = d.left + width;
    return d;
}

// What holds `w` and cuts it across (the first whose edges it passes), and at which end; the view
// of a scroll area that scrolls sideways cuts nothing (what it hides is scrolled to).
struct Clip {
    // Null when nothing cuts the widget, in which case both flags below stay false.
    const QWidget *by = nullptr;
    bool left = false, right = false;
};

// Takes the drawn span in the widget's coordinates, moves it to the window's, and holds it against
// each ancestor up to the window. A text at 10..90 in a parent of 0..70 is cut at its right end,
// and the search goes on with 10..70.
Clip clipOf(const QWidget *w, int drawnLeft, int drawnRight) {
    const QWidget *top = w->window();
    Clip clip;
    const int origin = w->mapTo(top, QPoint()).x();
    int left = origin + drawnLeft, right = origin + drawnRight;
    // `by` keeps the first ancestor that cuts, while the flags for the two ends gather from all of
    // them, so "at both ends" can be the work of two different holders. One pixel is forgiven at
    // each end.
    const auto cutBy = [&](const QWidget *p, int from, int to) {
        if (left < from - 1 || right > to + 1) {
            if (!clip.by) clip.by = p;
            clip.left = clip.left || left < from - 1;
            clip.right = clip.right || right > to + 1;
        }
        // The span shrinks to what still shows, so an overflow is not counted again against the
        // next holder.
        left = std::max(left, from);
        right = std::min(right, to);
    };
    for (const QWidget *p = w->parentWidget(); p; p = p->parentWidget()) {
        const int x = p->isWindow() ? 0 : p->mapTo(top, QPoint()).x();
        // The view of a scroll area that scrolls sideways: what lies past its edges is scrolled
        // to; only what it shows is held against what holds it.
        if (auto *area = qobject_cast<const QAbstractScrollArea *>(p->parentWidget());
            area && area->viewport() == p && area->horizontalScrollBarPolicy() != Qt::ScrollBarAlwaysOff &&
            area->horizontalScrollBar()->maximum() > 0) {
            // The span is trimmed without setting a flag, so the part scrolled away can't be
            // blamed on an outer widget either.
            left = std::max(left, x);
            right = std::min(right, x + p->width());
            continue;
        }
        cutBy(p, x, x + p->width());
        if (p == top) break;
    }
    return clip;
}

// Meant for a clip whose `by` is set; at least one flag is then true, and what is neither both nor
// left must be right.
QString ends(const Clip &c) {
    return c.left && c.right ? QStringLiteral("at both ends") : c.left ? QStringLiteral("at its left end") : QStringLiteral("at its right end");
}

// The figures of an item view that do not stand whole and show no "…": the cells of a view
// that draws its texts whole whatever the room (no elision).
QStringList viewFigureFaults(QAbstractItemView *view) {
    // Three ways of drawing are told apart: a delegate that reports its painted lines, a report
    // table scrolled sideways, and a table that does not elide. Each stops at its first fault, so
    // a view with the same trouble in many rows does not flood the report.
    QStringList out;
    if (!view->model()) return out;
    // Lines a delegate paints itself (the terminal's tiles): a figure drawn wider than its line's
    // rectangle, or past the item's room.
    if (const auto *painter = dynamic_cast<const ui::PaintsLines *>(view->itemDelegate())) {
        QAbstractItemModel *model = view->model();
        const int rows = std::min(model->rowCount(view->rootIndex()), 300);
        for (int row = 0; row < rows && out.isEmpty(); ++row) {
            const QModelIndex index = model->index(row, 0, view->rootIndex());
            QStyleOptionViewItem option;
            option.initFrom(view);
            option.rect = view->visualRect(index);
            option.font = view->font();
            if (!option.rect.intersects(view->viewport()->rect())) continue;
            // Asks the delegate for the lines it would paint with this very rectangle and font, so
            // the option has to be filled in as for a real paint.
            const ui::PaintedItem item = painter->paintedLines(option, index);
            for (const ui::PaintedLine &line : item.lines) {
                if (!readsAsFigure(line.text)) continue;
                const qreal need = QFontMetricsF(line.font).horizontalAdvance(line.text);
                const bool cut = need > line.rect.width() + 1;
                // Drawn whole about its rectangle's centre or from an edge: where it stands.
                if (!cut && item.room.adjusted(-1, -1, 1, 1).contains(line.rect)) continue;
                // The width needed is rounded up, so the message does not give a number smaller
                // than what was measured.
                out << QStringLiteral("%1 row %2: the figure \"%3\" is %4 (%5 of %6 px)")
                           .arg(keyOf(view))
                           .arg(row)
                           .arg(line.text.left(40), cut ? QStringLiteral("cut without \"\u2026\"") : QStringLiteral("drawn past its item"))
                           .arg(line.rect.width())
                           .arg(std::ceil(need));
                break;
            }
        }
        // The delegate has accounted for its own drawing, so the tests on cell texts below do not
        // apply.
        return out;
    }
    // A report table scrolled sideways short of its end: a figure its body's right edge cuts is
    // marked there with "…" (ReportTableView::rowsCutAtTheEdge), never read as a smaller one.
    if (auto *report = qobject_cast<reports::ReportTableView *>(view);
        report && report->horizontalScrollBar()->value() < report->horizontalScrollBar()->maximum()) {
        const int edge = report->viewport()->width();
        const QList<int> marked = report->rowsCutAtTheEdge();
        for (const QModelIndex &index : cellsOf(report).shownCells) {
            const QRect cell = report->visualRect(index);
            // Only a cell that spans the right edge can be cut by it, and a row already marked
            // there tells the reader that something is missing.
            if (cell.left() >= edge || cell.right() < edge || marked.contains(index.row())) continue;
            const CellText shown = cellText(report, index);
            if (!readsAsFigure(shown.text)) continue;
            const int need = std::min(QFontMetrics(shown.font).horizontalAdvance(shown.text), shown.room);
            // The room lies centred in its cell, so half the difference is the inset on each side.
            // For a cell at 300..419 with a room of 100 it is 10, and a right-aligned figure of 40
            // px runs from 370 to 410: an edge at 380 cuts it, one at 415 meets just the padding.
            const int inset = (cell.width() - shown.room) / 2;
            const Qt::Alignment align = index.data(Qt::TextAlignmentRole).value<Qt::Alignment>();
            const int left = align & Qt::AlignRight     ? cell.right() + 1 - inset - need
                             : align & Qt::AlignHCenter ? cell.left() + (cell.width() - need) / 2
                                                        : cell.left() + inset;
            // A figure wholly past the edge, or wholly before it, can't be mistaken for a smaller
            // one.
            if (left >= edge || left + need <= edge) continue;
            out << QStringLiteral("%1 row %2: the figure \"%3\" is cut by the body's edge without \"\u2026\"")
                       .arg(keyOf(view))
                       .arg(index.row())
                       .arg(shown.text.left(40));
            break;
        }
    }
    // Any other mode ends a shortened text in "…", so a figure can't pass for a whole one there.
    if (view->textElideMode() != Qt::ElideNone) return out;
    auto *table = qobject_cast<QTableView *>(view);
    if (!table) return out;
    for (const QModelIndex &index : cellsOf(table).shownCells) {
        // Rich cells end their runs in "…" whatever the view asks.
        if (qobject_cast<const reports::RichCellDelegate *>(table->itemDelegateForIndex(index))) continue;
        const CellText shown = cellText(table, index);
        if (!readsAsFigure(shown.text) || QFontMetrics(shown.font).horizontalAdvance(shown.text) <= shown.room + 1) continue;
        out << QStringLiteral("%1 column %2: the figure \"%3\" is cut without \"\u2026\" (%4 of %5 px)")
                   .arg(keyOf(view))
                   .arg(index.column())
                   .arg(shown.text.left(40))
                   .arg(shown.room)
                   .arg(QFontMetrics(shown.font).horizontalAdvance(shown.text));
        break;
    }
    return out;
}

} // namespace

// Makes sure that a number on screen is either whole or visibly shortened, because one that has
// silently lost digits reads as a different amount. Item views go to viewFigureFaults(); labels
// are tested first for their own room and then for what holds them.
QStringList figureFaults(const QList<QWidget *> &surfaces) {
    QStringList faults;
    for (QWidget *surface : surfaces) {
        QSet<QString> noted; // one line for the labels of one key
        for (QWidget *w : shown(surface)) {
            if (auto *view = qobject_cast<QAbstractItemView *>(w)) {
                faults << viewFigureFaults(view);
                continue;
            }
            auto *l = qobject_cast<QLabel *>(w);
            // Rich text is left out, as its markup would be measured as if it were letters; an
            // automatic format counts as rich when Qt takes it for such.
            if (!l || !l->pixmap().isNull() || l->width() <= 0 || l->textFormat() == Qt::RichText ||
                (l->textFormat() == Qt::AutoText && Qt::mightBeRichText(l->text())) || !readsAsFigure(l->text()))
                continue;
            const QString key = keyOf(l);
            if (noted.contains(key)) continue;
            // Out of sight (a row scrolled away, a part folded to nothing): nothing to read.
            if (ui::shownPart(l, l->window()).isEmpty()) continue;
            const Drawn d = drawnText(l);
            const QString what = QStringLiteral("%1: the figure \"%2\"").arg(key, l->text().trimmed().left(40));
            // A label that is too narrow is reported here and not tested for clipping as well, so
            // it gets one line at most.
            if (!l->property(ui::kElidesTextProperty).toBool() && d.need > d.room + 1) {
                noted.insert(key);
                faults << QStringLiteral("%1 is cut without \"\u2026\" (%2 of %3 px)").arg(what).arg(d.room).arg(d.need);
                continue;
            }
            // A widget paints nothing outside itself, so the span is first held to the label's own
            // width; what is cut after that is the work of its ancestors.
            const Clip clip = clipOf(l, std::max(d.left, 0), std::min(d.right, l->width()));
            if (!clip.by) continue;
            noted.insert(key);
            faults << QStringLiteral("%1 is clipped %2 by %3").arg(what, ends(clip), keyOf(clip.by));
        }
    }
    return faults;
}

// ---- summary cards ----

QStringList cardFaults(const QList<QWidget *> &surfaces) {
    // Checks the marked labels inside summary cards. Unlike figureFaults() it does not accept a
    // visible "…": a part of a card has to show its whole text.
    QStringList faults;
    for (QWidget *surface : surfaces)
        for (QWidget *card : shown(surface)) {
            if (!card->property(reports::kSummaryCardProperty).toBool()) continue;
            for (QLabel *l : card->findChildren<QLabel *>()) {
                const QString part = l->property(reports::kSummaryPartProperty).toString();
                if (part.isEmpty() || !l->isVisible()) continue;
                // Where the label carries its full text in this property, text() may be a
                // shortened form; without the property, text() is taken as the whole.
                const QVariant full = l->property("fullText");
                const QString whole = full.isValid() ? full.toString() : l->text();
                if (whole.isEmpty()) continue;
                const QFontMetrics fm(l->font());
                const int m = l->margin();
                const int room = l->contentsRect().adjusted(m + std::max(0, l->indent()), m, -m, -m).width();
                int need = 0;
                // `need` is the widest line, or the longest single word when the label wraps,
                // since a wrapped text can break between words but not inside one.
                for (const QString &line : whole.split(QLatin1Char('\n'))) {
                    if (l->wordWrap())
                        for (const QString &word : line.split(QLatin1Char(' '), Qt::SkipEmptyParts))
                            need = std::max(need, fm.horizontalAdvance(word));
                    else
                        need = std::max(need, fm.horizontalAdvance(line));
                }
                // The first reason that applies is given. A shortened text is tested first, as the
                // measures taken from the whole text say little about the form on screen; then
                // come width, the height that wrapping needs, and last the label's place in its
                // card.
                QString how;
                if (l->text() != whole) how = QStringLiteral("shows \"%1\"").arg(l->text().left(40));
                else if (need > room + 1) how = QStringLiteral("is cut (%1 of %2 px)").arg(room).arg(need);
                else if (l->wordWrap() && l->heightForWidth(l->width()) > l->height() + 1)
                    how = QStringLiteral("wraps below its label (%1 of %2 px high)").arg(l->height()).arg(l->heightForWidth(l->width()));
                else if (const QRect in(l->mapTo(card, QPoint()), l->size()); !card->rect().contains(in))
                    how = QStringLiteral("is clipped by its card");
                if (how.isEmpty()) continue;
                faults << QStringLiteral("%1: the card's %2 \"%3\" %4").arg(keyOf(l), part, whole.left(40), how);
            }
        }
    return faults;
}

} // namespace gallery
