#pragma once
// How the columns of a table share its width: every column first takes what its content needs;
// room to spare goes by weight; short of room, the columns that give way (free texts: a reason,
// a note, a name) do so first, down to their least width, with an ellipsis: the highest
// `givesWay` first, columns of one rank in proportion to what they have above their least.
// What is still missing the table either takes by scrolling sideways or shares out by cutting
// every column in proportion.

#include <QList>
#include <QtCore/qnamespace.h>
#include <functional>

class QBoxLayout;
class QScrollArea;
class QWidget;

namespace ui {

struct ColumnNeed {
    int need = 0;     // the width that shows the whole content
    int least = 0;    // the least width a column that gives way keeps (its heading's)
    int weight = 0;   // share of the room to spare; 0: none
    int givesWay = 0; // 0: never; else the highest gives way first
    bool fixed = false; // a width of its own: takes `need`, no share, never gives way
    // 0: never; else a column of less weight (an operator, a reference) that folds away (width 0)
    // once the columns that give way at this rank and above have, and the row is still short:
    // before a column of a lower rank (a code, a route) is cut. Of those folding at one rank, the
    // last column folds first.
    int folds = 0;
};

enum class Overflow {
    Scroll, // the widths add up to more than the room: the table scrolls sideways
    Cut,    // every other column gives way down to its least, then all are cut in proportion
};

// The widths of the columns in `room`. With `proportional` the widths follow the weights
// wherever the content lets them (3 : 1 : 2), not the content plus a share of what is left.
// The rounding rest of a share goes to the last column that takes shares.
QList<int> columnWidths(const QList<ColumnNeed> &columns, int room, Overflow overflow, bool proportional = false);

// Tables made of row widgets, a QHBoxLayout a row and a cell a column (the inventory's and the
// finance pages' lists). A row tells its columns: each one's share (0: a width of its own), rank
// of giving way and rank of folding away (ColumnNeed::folds; none when not given). A folded
// column's cells are hidden in every row (its heading's too) until the row has room again.
void setTableRowColumns(QWidget *row, const QList<int> &shares, const QList<int> &givesWay, const QList<int> &folds = {});
// The property that marks a cell hidden because its column folded away.
inline constexpr char kFoldedCellProperty[] = "tableFolded";
// A cell of a column of figures (an amount, a count) carries this property (true): the column,
// of a width of its own (share 0), is as wide as its widest figure, so that a figure stands whole
// while the texts beside it give way.
inline constexpr char kTableFigureProperty[] = "tableFigure";
// Puts a row's cell in `row` as its column says: `width` above 0 a width of its own,
// kFigureCellWidth its widest figure's (kTableFigureProperty), 0 a share (`share`) of what is
// left, the cell filling it; a label aligned as `align` says. fitTableColumns keeps the widths.
inline constexpr int kFigureCellWidth = -1;
void addTableCell(QBoxLayout *row, QWidget *cell, int width, int share, Qt::Alignment align);
// The property that marks such a row (its columns' shares).
inline constexpr char kTableRowSharesProperty[] = "tableShares";
// Marks such a row as the table's heading (standing among the rows or above the list): its texts
// keep their whole width as long as the table has room for them, and end in "…" only where the
// table is narrower than its headings.
void markTableHeading(QWidget *row);
inline constexpr char kTableHeadingProperty[] = "tableHeading";
// Keeps the shared columns of the rows inside `list` (and of the header row that `header`
// gives, standing above the list, when given) as wide as their widest cell needs, whenever
// rows come or the list's width changes; short of room they give way (Overflow::Cut): a label
// that shortens its text gives way, a plain one keeps its whole text as long as it can. A
// header is kept over the rows' columns as keepHeaderOverRows does.
void fitTableColumns(QScrollArea *list, std::function<QWidget *()> header = {});
// Keeps the header row that `header` gives (asked anew each time: a header may be replaced),
// standing above `list`, over the columns of the rows: the rows stop at the list's vertical
// scroll bar, so while the bar shows the header's right inset grows by the bar's width.
void keepHeaderOverRows(QScrollArea *list, std::function<QWidget *()> header);
// Puts the header of `list` over its rows now (after the header was replaced).
void alignHeaderOverRows(QScrollArea *list);

} // namespace ui
