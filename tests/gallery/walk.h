#pragma once
// The checks over what a scene shows, widget by widget on every surface (the window and the
// dialogs and pop-ups over it):
// - a label or button whose text holds a glyph of the icon font (the private-use range) is
//   drawn in the icon font (its font after the style sheets);
// - a label's, button's or drop-down's text fits the rectangle it is drawn in (a label that
//   wraps is left alone; an elided text fits by construction); an empty field shows at least
//   the first word of its hint; the lines an item delegate paints itself (ui::PaintsLines)
//   fit, stay in their room and clear of each other; a list that cannot scroll sideways shows
//   all of its width;
// - a text is drawn in a colour that stands out from what is behind it;
// - every enabled button, input and list row has an accessible name, read through
//   QAccessible: a row's is what it shows, an icon-only button's its tooltip;
// - a check box's box, ticked or not, stands out from what is behind it; a disabled button
//   does not look as it does enabled;
// - a cell or label cut short keeps its whole text as tooltip; a table column cuts its cells
//   only when the other columns have no room to give; a column of right-aligned figures has
//   its heading at the right;
// - a table's columns stay clear of its body's vertical scroll bar (they do not scroll sideways
//   for a few pixels, nor run past a body that cannot scroll sideways); a header row above a
//   list of rows keeps its cells over the rows' cells; a page bar spans the table it pages;
// - a widget floating over the page (ui::kFloatsProperty: a snack bar, a floating button)
//   covers no enabled control, no shown row of a list and no figure (a label with a digit);
// - a dialog's frame stands inside the screen's available geometry (ui::availableGeometry,
//   with ui::frameAllowance for the frame), a sheet inside its window, and their buttons (those
//   not in a body that scrolls) and default buttons show whole, inside that area;
// - a modal dialog dims the window it stands over, as a sheet dims its page.

#include <QList>
#include <QStringList>

class QWidget;

namespace gallery {

class Stage;

// What is wrong, one line per fault: "<objectName> (<class>): <what>".
QStringList walk(const QList<QWidget *> &surfaces);
// The same over what the stage shows.
QStringList walk(const Stage &stage);

} // namespace gallery
