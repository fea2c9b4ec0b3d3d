// How a table's columns share its width: content first, the rest by weight; short of room the
// free texts give way (the highest first), then the table scrolls or every column is cut.

#include <gtest/gtest.h>

#include "core/ui/column_widths.h"

using ui::ColumnNeed;
using ui::Overflow;

TEST(ColumnWidths, ContentFirstThenWeightsThenGivingWay) {
    struct Case {
        const char *what;
        QList<ColumnNeed> columns;
        int room;
        Overflow overflow;
        bool proportional;
        QList<int> widths;
    };
    const QList<Case> cases = {
        {"spare room by weight", {{50, 0, 1}, {100, 0, 3}}, 250, Overflow::Scroll, false, {75, 175}},
        {"weights where the content lets them", {{200, 0, 1}, {50, 0, 1}, {50, 0, 1}}, 600, Overflow::Scroll, true, {200, 200, 200}},
        {"a column keeps its content against its weight", {{200, 0, 1}, {50, 0, 1}, {50, 0, 1}}, 450, Overflow::Scroll, true,
         {200, 125, 125}},
        {"the highest gives way first, down to its least", {{100, 0, 1}, {300, 60, 1, 1}, {200, 80, 1, 2}}, 400,
         Overflow::Scroll, false, {100, 220, 80}},
        {"one rank gives in proportion", {{100, 0, 1}, {300, 100, 1, 1}, {200, 100, 1, 1}}, 400, Overflow::Scroll, false,
         {100, 167, 133}},
        {"still short: the table scrolls", {{100, 0, 1}, {300, 0, 1}}, 300, Overflow::Scroll, false, {100, 300}},
        {"no scrolling: the others give way down to their least", {{80, 0, 0, 0, true}, {200, 150, 2}, {200, 50, 1}}, 330,
         Overflow::Cut, false, {80, 163, 87}},
        {"still short: every shared column is cut", {{80, 0, 0, 0, true}, {200, 200, 2}, {200, 200, 1}}, 280, Overflow::Cut,
         false, {80, 100, 100}},
        {"the rounding rest to the last that shares", {{10, 0, 1}, {10, 0, 1}, {10, 0, 0}}, 101, Overflow::Scroll, false,
         {45, 46, 10}},
        {"no weights: the rest to the last column", {{10}, {20}}, 100, Overflow::Scroll, false, {10, 90}},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.what);
        EXPECT_EQ(ui::columnWidths(c.columns, c.room, c.overflow, c.proportional), c.widths);
    }
}
