#pragma once
// What a user can reach on a scene, and what stands where no one can: for the check that texts
// of any length leave every page inside its window with its buttons where they were.
// - A widget's right edge is where it ends in its window, cut by the views of the scroll areas
//   it lies in (what a view cuts off is scrolled to, or lost: a content wider than a view that
//   does not scroll sideways is a fault of its own, as is a sideways scroll bar showing).
// - A button is reachable when it is shown, enabled and whole across (left and right edges)
//   inside its window and inside the view of every scroll area it lies in; one below the fold
//   of a list that scrolls down is reached by scrolling.

#include <QList>
#include <QSet>
#include <QString>
#include <QStringList>

class QAbstractButton;
class QWidget;

namespace gallery {

// A button by where it stands: the object names of its parents and its own, and its class.
// Rows of a list share a key.
QString buttonKey(const QAbstractButton *button);

// The keys of the reachable buttons on `surfaces` (the window first, then its dialogs and
// pop-ups).
QSet<QString> reachableButtons(const QList<QWidget *> &surfaces);

// The scroll areas showing a sideways scroll bar, by the key of their widget.
QSet<QString> sidewaysScrolling(const QList<QWidget *> &surfaces);

// What stands where no one can reach it, one line each: widgets whose right edge is past their
// window's, contents wider than a view that does not scroll sideways, sideways scroll bars
// (those in `scrolledBefore` excepted), and every key of `buttons` with no reachable button.
QStringList reachFaults(const QList<QWidget *> &surfaces, const QSet<QString> &buttons,
                        const QSet<QString> &scrolledBefore);

// Where a snack bar stands: one line for each shown, enabled button a shown snack bar covers
// ("snackBar (QFrame): covers <key>"), unless something drawn over the bar hides it.
QStringList snackBarFaults(const QList<QWidget *> &surfaces);

// A snack bar as a long product name added to the cart makes it, shown over the topmost window
// of `surfaces` (the window, or the dialog over it; pop-ups passed over) and looked at where it
// settles (snackBarFaults); it is gone again afterwards.
QStringList probeSnackBar(const QList<QWidget *> &surfaces);

} // namespace gallery

namespace gallery {

// How the tables on `surfaces` share their rows, one line a fault: a column that shows only "…"
// (its text room narrower than its first letter and "…") while the other columns of its row have
// room they do not use; in a table of row widgets, a text cut while the other columns that share
// the width leave room unused, a text of a row (its heading among them) cut without "…", and what
// a cell holds clipped at the cell's edge; in an item view, a badge cut by its column.
// Tables are the item views and the tables of row widgets (ui::setTableRowColumns), a table's
// rows those whose cells stand alike.
QStringList tableFaults(const QList<QWidget *> &surfaces);

// The code columns (a heading that starts with "Kode" or "Ref") of the report tables and of the
// tables of row widgets on `surfaces` whose cells are cut, one line each.
QStringList cutCodes(const QList<QWidget *> &surfaces);

// The columns of texts (a code, a name, a date) of the tables on `surfaces` in which two rows
// read alike as drawn while their whole texts differ: a cut that took what tells them apart.
// A shorter form a cell draws by design (a date without its time) counts as whole; a note
// clamped to a few lines (ui::ClampedLabel) tells no row apart and is left out. One line a column.
QStringList rowsReadAlike(const QList<QWidget *> &surfaces);

// The lists on `surfaces` (item views, and scroll areas of rows or cards) that scroll down yet
// show fewer than `rows` rows whole (fewer than they have, when they have fewer), while their
// view takes less than two fifths of the window's height: the page scrolls as a whole instead.
// A scroll area that holds other lists (a page that scrolls whole) is no list. One line each.
QStringList squeezedLists(const QList<QWidget *> &surfaces, int rows = 5);

} // namespace gallery

namespace gallery {

// Whether a text reads as a figure: an amount, a count or a share, after a short caption
// ("Stok: 12") or before a short unit ("12 pcs", "15%") perhaps; "1e+308" among them.
bool readsAsFigure(const QString &text);

// The figures on `surfaces` (labels, and the cells of item views, whose text reads as a figure)
// that do not stand whole and show no "…": cut by their own room, or clipped at either end by
// what holds them (a cell, a card, a tile, a view that does not scroll sideways). One line each.
QStringList figureFaults(const QList<QWidget *> &surfaces);

} // namespace gallery

namespace gallery {

// The summary cards on `surfaces` (reports::kSummaryCardProperty) whose heading or figure does
// not stand whole: cut by its label's room, with "…" or without, wrapped below its label's
// height, or clipped by its card. Their rows wrap instead (reports::CardRow). One line each.
QStringList cardFaults(const QList<QWidget *> &surfaces);

} // namespace gallery
