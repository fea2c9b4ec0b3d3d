#pragma once
// The page numbers a page bar shows: 1, the last page and every page within two of the
// current one, ascending, each once; kGap stands where "..." goes (before a number that is
// more than 1 above the one before it). pageNumbers(5, 10) = {1, 0, 3, 4, 5, 6, 7, 0, 10}.

#include <QList>

namespace ui {

inline constexpr int kPageGap = 0;

// current is held to 1..last; a last page below 1 counts as 1.
QList<int> pageNumbers(int current, int last);

} // namespace ui
