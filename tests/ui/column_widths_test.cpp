// How a table's columns share its width: content first, the rest by weight; short of room the
// free texts give way (the highest first), then the table scrolls or every column is cut. A
// table of row widgets keeps its header over its rows' columns as the list changes.

#include <QApplication>
#include <QHBoxLayout>
#include <QLabel>
#include <QScrollArea>
#include <QScrollBar>
#include <QTest>
#include <QVBoxLayout>
#include <gtest/gtest.h>

#include "core/ui/column_widths.h"
#include "core/ui/widgets.h"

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
        {"one rank gives from the longest, alike", {{100, 0, 1}, {300, 100, 1, 1}, {200, 100, 1, 1}}, 400, Overflow::Scroll,
         false, {100, 150, 150}},
        {"a shorter text keeps its width while a long one gives way", {{2000, 60, 3, 1}, {120, 60, 2, 1}, {80, 0, 1}}, 600,
         Overflow::Scroll, false, {400, 120, 80}},
        {"long texts of one rank give way by weight", {{2000, 60, 3, 1}, {900, 60, 1, 1}}, 400, Overflow::Scroll, false,
         {300, 100}},
        {"still short: the table scrolls", {{100, 0, 1}, {300, 0, 1}}, 300, Overflow::Scroll, false, {100, 300}},
        {"no scrolling: the others give way down to their least", {{80, 0, 0, 0, true}, {200, 150, 2}, {200, 50, 1}}, 330,
         Overflow::Cut, false, {80, 167, 83}},
        {"still short: every shared column is cut", {{80, 0, 0, 0, true}, {200, 200, 2}, {200, 200, 1}}, 280, Overflow::Cut,
         false, {80, 100, 100}},
        {"widths of their own beyond the room: the others none, never below", {{140, 0, 0, 0, true}, {200, 50, 3}, {80, 0, 0, 0, true}},
         100, Overflow::Cut, false, {140, 0, 80}},
        {"the rounding rest to the last that shares", {{10, 0, 1}, {10, 0, 1}, {10, 0, 0}}, 101, Overflow::Scroll, false,
         {45, 46, 10}},
        {"no weights: the rest to the last column", {{10}, {20}}, 100, Overflow::Scroll, false, {10, 90}},
        // A code, a reference and an operator that fold away (the operator first, after giving
        // way as a free text), before the code is cut.
        {"room enough: none folds", {{150, 80, 1, 1}, {120, 60, 1, 1, false, 2}, {100, 40, 1, 3, false, 2}}, 400,
         Overflow::Scroll, false, {160, 130, 110}},
        {"short: the operator folds, its room to the others", {{150, 80, 1, 1}, {120, 60, 1, 1, false, 2}, {100, 40, 1, 3, false, 2}},
         300, Overflow::Scroll, false, {165, 135, 0}},
        {"shorter: the reference folds too", {{150, 80, 1, 1}, {120, 60, 1, 1, false, 2}, {100, 40, 1, 3, false, 2}}, 200,
         Overflow::Scroll, false, {200, 0, 0}},
        {"only then the code gives way", {{150, 80, 1, 1}, {120, 60, 1, 1, false, 2}, {100, 40, 1, 3, false, 2}}, 100,
         Overflow::Scroll, false, {100, 0, 0}},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.what);
        EXPECT_EQ(ui::columnWidths(c.columns, c.room, c.overflow, c.proportional), c.widths);
    }
}

namespace {

// A header row over a list of rows, both of three columns, as the inventory's lists build them:
// `fitted`, the columns share the width (the middle one gives way); else they have widths of
// their own but the last, and the header only keeps clear of the list's scroll bar (the stock
// count sheet's).
struct RowTable {
    QWidget top; // the window; the table a child of it, resized at once
    QWidget *table = new QWidget(&top);
    QWidget *header = nullptr;
    QScrollArea *list = nullptr;
    QVBoxLayout *rows = nullptr;
    bool fitted;

    explicit RowTable(bool fitted) : fitted(fitted) {
        auto *column = new QVBoxLayout(table);
        column->setContentsMargins(0, 0, 0, 0);
        column->setSpacing(0);
        header = row({QStringLiteral("Kode"), QStringLiteral("Rute"), QStringLiteral("Tanggal")});
        column->addWidget(header);
        list = new QScrollArea(table);
        list->setFrameShape(QFrame::NoFrame);
        list->setWidgetResizable(true);
        list->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
        auto *content = new QWidget;
        rows = new QVBoxLayout(content);
        rows->setContentsMargins(0, 0, 0, 0);
        rows->setSpacing(0);
        list->setWidget(content);
        column->addWidget(list, 1);
        if (fitted) ui::fitTableColumns(list, [this] { return header; });
        else ui::keepHeaderOverRows(list, [this] { return header; });
    }

    QWidget *row(const QStringList &texts) const {
        auto *r = new QWidget;
        auto *line = new QHBoxLayout(r);
        line->setContentsMargins(16, 0, 16, 0);
        line->setSpacing(12);
        for (const QString &text : texts) {
            auto *cell = new QLabel(text, r);
            if (!fitted && line->count() < 2) cell->setFixedWidth(180);
            line->addWidget(cell, fitted || line->count() < 2 ? 0 : 1);
        }
        if (fitted) ui::setTableRowColumns(r, {1, 2, 1}, {0, 1, 0});
        return r;
    }

    void addRows(int count) {
        for (int i = 0; i < count; ++i) {
            QWidget *r = row({QStringLiteral("TRF-%1").arg(i), QStringLiteral("Gudang Pusat \u2192 Kantin Putra"),
                              QStringLiteral("12 Mar 2025")});
            rows->addWidget(r);
            r->show();
        }
    }

    bool barShows() const { return list->verticalScrollBar()->isVisibleTo(list); }

    // Where the header's columns stand apart from the first row's (empty when over them).
    QString apart() const {
        QWidget *first = rows->itemAt(0)->widget();
        QStringList out;
        for (int i = 0; i < 3; ++i) {
            const QWidget *head = header->layout()->itemAt(i)->widget();
            const QWidget *cell = first->layout()->itemAt(i)->widget();
            const int left = head->mapToGlobal(QPoint()).x() - cell->mapToGlobal(QPoint()).x();
            const int right = left + head->width() - cell->width();
            if (left != 0 || right != 0)
                out << QStringLiteral("column %1 stands %2 px (left) and %3 px (right) from the rows'").arg(i).arg(left).arg(right);
        }
        return out.join(QStringLiteral("; "));
    }
};

} // namespace

// The header is laid out before the list in a pass of the layouts: when the list's width then
// changes (the window, the side menu, the scroll bar coming or going), the header takes its new
// inset and its columns' widths in the same pass as the rows, not a turn of the event loop later
// (a picture painted in between shows the header beside its columns).
TEST(TableOfRows, TheHeaderStaysOverTheRowsInEveryPassThatMovesThem) {
    struct Case {
        const char *what;
        bool fitted;
        int rows;
        QSize from, to;
        bool barBefore, barAfter;
    };
    const QList<Case> cases = {
        {"the list narrows beside its scroll bar", true, 40, {900, 400}, {700, 400}, true, true},
        {"the list widens", true, 40, {700, 400}, {900, 400}, true, true},
        {"the table gets shorter: the scroll bar comes", true, 12, {800, 600}, {800, 120}, false, true},
        {"the table gets taller: the scroll bar goes", true, 12, {800, 120}, {800, 600}, true, false},
        {"a header that keeps clear of the bar alone: the bar comes", false, 12, {800, 600}, {800, 120}, false, true},
        {"a header that keeps clear of the bar alone: the bar goes", false, 12, {800, 120}, {800, 600}, true, false},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.what);
        RowTable table(c.fitted);
        table.addRows(c.rows);
        table.top.resize(1000, 700);
        table.table->resize(c.from);
        table.top.show();
        ASSERT_TRUE(QTest::qWaitForWindowExposed(&table.top));
        for (int round = 0; round < 10; ++round) QCoreApplication::processEvents();
        ASSERT_EQ(table.barShows(), c.barBefore) << "the fixture's scroll bar before the change";
        ASSERT_EQ(table.apart(), QString()) << "before the change";

        table.table->resize(c.to);
        // Pass by pass, as the events the change posted run. (The turn in which the scroll area
        // has given its rows the list's whole width but not yet hidden its bar has the rows under
        // the bar: that turn is the scroll area's, not the header's.)
        for (int round = 0; round < 6; ++round) {
            SCOPED_TRACE(QStringLiteral("after %1 rounds of events").arg(round).toStdString());
            const bool barLeaving = table.barShows() && table.list->widget()->width() == table.list->width();
            if (!barLeaving) EXPECT_EQ(table.apart(), QString());
            QCoreApplication::sendPostedEvents();
        }
        EXPECT_EQ(table.barShows(), c.barAfter);
    }
}

// A list of table rows, without a sideways scroll bar, whose columns the column rule fits.
static QScrollArea *fittedList(QWidget *top, QVBoxLayout **rows) {
    auto *list = new QScrollArea(top);
    list->setWidgetResizable(true);
    list->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    auto *content = new QWidget;
    *rows = new QVBoxLayout(content);
    (*rows)->setContentsMargins(0, 0, 0, 0);
    list->setWidget(content);
    ui::fitTableColumns(list);
    return list;
}

// A table of rows as the finance pages build theirs, in the page of a window 1024 and 1600 wide:
// a number of a width of its own, a description of 100 characters and a short operator (both
// give way), a reference chip that stops at its widest and an amount (a figure that shares the
// width and never gives way). The description gives way only as much as the row needs: the
// chip's column holds its chip and no more, the operator and the amount stay whole, and the
// description takes the rest, cut with "…" after as much of its text as fits (never "…" alone),
// its tooltip the whole text; with room, it shows whole.
TEST(TableOfRows, ATextGivesWayOnlyAsMuchAsTheRowNeeds) {
    const QString description = QStringLiteral("Setoran kas kantin putra untuk pembelian bahan makanan pekan kedua bulan Agustus"
                                               " dan biaya angkutnya");
    ASSERT_EQ(description.size(), 100);
    const QString reference = QStringLiteral("INC-20250805-0001 INC-20250805-0001 INC-20250805-0001 INC-20250805-0001");
    constexpr int kChipWidest = 220;
    constexpr int kPageMargins = 2 * 24;

    QWidget top;
    QVBoxLayout *rows = nullptr;
    QScrollArea *list = fittedList(&top, &rows);
    QLabel *text = nullptr, *who = nullptr, *chip = nullptr, *amount = nullptr;
    QWidget *chipCell = nullptr;
    QHBoxLayout *chipLine = nullptr;
    {
        auto *row = new QWidget;
        auto *line = new QHBoxLayout(row);
        line->setContentsMargins(16, 10, 16, 10);
        line->setSpacing(12);
        const auto shared = [&](QWidget *cell, int stretch) {
            cell->setMinimumWidth(0);
            cell->setSizePolicy(QSizePolicy::Ignored, QSizePolicy::Preferred);
            line->addWidget(cell, stretch);
        };
        auto *number = new QLabel(QStringLiteral("1"));
        number->setFixedWidth(48);
        line->addWidget(number);
        text = ui::sizedLabel(description, nullptr, 13, true, true);
        shared(text, 4);
        who = ui::sizedLabel(QStringLiteral("Admin Kantin"), nullptr, 13, false, true);
        shared(who, 2);
        chipCell = new QWidget;
        chipLine = new QHBoxLayout(chipCell);
        chipLine->setContentsMargins(0, 0, 0, 0);
        chip = ui::sizedLabel(reference, chipCell, 11, true, true);
        chip->setMaximumWidth(kChipWidest);
        chipLine->addWidget(chip);
        chipLine->addStretch(1);
        shared(chipCell, 2);
        amount = ui::sizedLabel(QStringLiteral("+ Rp 1.250.000"), nullptr, 13, true);
        amount->setAlignment(Qt::AlignRight | Qt::AlignVCenter);
        shared(amount, 1);
        ui::setTableRowColumns(row, {0, 4, 2, 2, 1}, {0, 1, 1, 0, 0});
        rows->addWidget(row);
    }
    rows->addStretch(1);
    top.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&top));

    const auto whole = [](const QLabel *l) { return l->width() >= l->fontMetrics().horizontalAdvance(l->text()); };
    for (const int width : {1024, 1600}) {
        SCOPED_TRACE(width);
        top.resize(width, 300);
        list->setGeometry(kPageMargins / 2, 0, width - kPageMargins, 300);
        for (int round = 0; round < 6; ++round) QCoreApplication::processEvents();
        if (width == 1024)
            EXPECT_LE(chipCell->width(), kChipWidest + chipLine->spacing() + 1) << "the chip's column holds its chip and no more";
        EXPECT_EQ(chip->width(), kChipWidest);
        EXPECT_TRUE(whole(who)) << "a short operator stays whole beside a long description";
        EXPECT_TRUE(whole(amount)) << "the amount stays whole";
        const int rest = list->viewport()->width() - 2 * 16 - 4 * 12 - 48 - who->width() - chipCell->width() - amount->width();
        EXPECT_GE(text->width(), rest - 1) << "the description takes the rest of the row";
        // What the label paints: as much of the text as fits, then "…".
        const QString shown = text->fontMetrics().elidedText(description, Qt::ElideRight, text->width());
        if (width == 1024) {
            // Short of room, the others keep no more than they need.
            EXPECT_LE(amount->width(), amount->fontMetrics().horizontalAdvance(amount->text()) + 2);
            EXPECT_LE(who->width(), who->fontMetrics().horizontalAdvance(who->text()) + 2);
            EXPECT_TRUE(shown.endsWith(QStringLiteral("\u2026"))) << shown.toStdString();
            EXPECT_TRUE(description.startsWith(shown.chopped(1))) << shown.toStdString();
            EXPECT_GE(shown.size(), 30) << "cut only as much as needed, not to \"…\" alone: " << shown.toStdString();
        } else {
            EXPECT_EQ(shown.toStdString(), description.toStdString()) << "with room, the whole description";
        }
        EXPECT_EQ(text->toolTip(), whole(text) ? QString() : description);
    }
}

// A column of figures (share 0, its cells marked) is as wide as its widest figure in every row,
// whatever the window: the free text beside it gives way, never the figure; a figure that grows
// widens the column at the next fit.
TEST(TableOfRows, AColumnOfFiguresIsAsWideAsItsWidestFigure) {
    QWidget top;
    QVBoxLayout *rows = nullptr;
    QScrollArea *list = fittedList(&top, &rows);
    const QStringList figures{QStringLiteral("Rp 1.500"), QStringLiteral("Rp 9.007.199.254.740.992"), QStringLiteral("\u2014")};
    QList<QLabel *> texts, amounts;
    for (const QString &figure : figures) {
        auto *row = new QWidget;
        auto *line = new QHBoxLayout(row);
        line->setContentsMargins(16, 10, 16, 10);
        line->setSpacing(12);
        QLabel *text = ui::sizedLabel(QString(300, QLatin1Char('W')), nullptr, 13, false, true);
        text->setMinimumWidth(0);
        text->setSizePolicy(QSizePolicy::Ignored, QSizePolicy::Preferred);
        line->addWidget(text, 1);
        QLabel *amount = ui::sizedLabel(figure, nullptr, 13, true, true);
        amount->setProperty(ui::kTableFigureProperty, true);
        line->addWidget(amount);
        ui::setTableRowColumns(row, {1, 0}, {1, 0});
        rows->addWidget(row);
        texts << text;
        amounts << amount;
    }
    rows->addStretch(1);
    top.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&top));
    const int widest = amounts[1]->fontMetrics().horizontalAdvance(figures[1]);
    for (const int width : {1600, 1024, 500}) {
        SCOPED_TRACE(width);
        top.resize(width, 300);
        list->setGeometry(0, 0, width, 300);
        for (int round = 0; round < 6; ++round) QCoreApplication::processEvents();
        for (QLabel *amount : amounts) {
            EXPECT_GE(amount->width(), widest) << amount->text().toStdString();
            EXPECT_EQ(amount->x(), amounts[0]->x()) << "one column in every row";
        }
        EXPECT_LT(texts[0]->width(), texts[0]->fontMetrics().horizontalAdvance(texts[0]->text())) << "the text gives way";
    }
    // A longer figure widens the column.
    static_cast<ui::ElidedLabel *>(amounts[0])->setText(QStringLiteral("-Rp 9.007.199.254.740.992"));
    for (int round = 0; round < 6; ++round) QCoreApplication::processEvents();
    EXPECT_GE(amounts[1]->width(), amounts[0]->fontMetrics().horizontalAdvance(amounts[0]->text()));
}

// A table of rows whose operator folds away short of room: its cells (its heading's among them)
// are hidden while the code and the route stay whole, and shown again once the row has room.
TEST(TableOfRows, AColumnOfLessWeightFoldsAwayBeforeACodeIsCut) {
    // Placed by hand, as the page's layout places them (a layout of the test's own would hold
    // the window at the widths the cells were given).
    QWidget top;
    auto *list = new QScrollArea(&top);
    list->setWidgetResizable(true);
    list->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    auto *content = new QWidget;
    auto *rows = new QVBoxLayout(content);
    rows->setContentsMargins(0, 0, 0, 0);
    list->setWidget(content);
    const auto row = [](const QStringList &texts) {
        auto *r = new QWidget;
        auto *line = new QHBoxLayout(r);
        line->setContentsMargins(0, 0, 0, 0);
        line->setSpacing(12);
        for (const QString &text : texts) {
            auto *cell = ui::sizedLabel(text, nullptr, 13, false, true);
            cell->setMinimumWidth(0);
            cell->setSizePolicy(QSizePolicy::Ignored, QSizePolicy::Preferred);
            line->addWidget(cell, 1);
        }
        ui::setTableRowColumns(r, {1, 1, 1}, {1, 1, 3}, {0, 0, 2});
        return r;
    };
    QWidget *header = row({QStringLiteral("KODE"), QStringLiteral("RUTE"), QStringLiteral("OLEH")});
    ui::markTableHeading(header);
    header->setParent(&top);
    QWidget *first = row({QStringLiteral("TRF-20250805-0001"), QStringLiteral("Kantin Putra"), QStringLiteral("Administrator Gudang")});
    rows->addWidget(first);
    rows->addStretch(1);
    ui::fitTableColumns(list, [header] { return header; });
    top.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&top));

    const auto cell = [](QWidget *r, int i) { return static_cast<QLabel *>(r->layout()->itemAt(i)->widget()); };
    const auto whole = [](const QLabel *l) { return l->width() >= l->fontMetrics().horizontalAdvance(l->text()); };
    const int codeAndRoute = cell(first, 0)->fontMetrics().horizontalAdvance(cell(first, 0)->text()) +
                             cell(first, 1)->fontMetrics().horizontalAdvance(cell(first, 1)->text()) + 24;
    for (const int width : {900, codeAndRoute, 900}) {
        SCOPED_TRACE(width);
        top.resize(width, 200);
        header->setGeometry(0, 0, width, 30);
        list->setGeometry(0, 30, width, 170);
        for (int round = 0; round < 6; ++round) QCoreApplication::processEvents();
        const bool folded = width < 900;
        for (QWidget *r : {header, first}) {
            EXPECT_EQ(cell(r, 2)->isVisible(), !folded);
            EXPECT_EQ(cell(r, 2)->property(ui::kFoldedCellProperty).toBool(), folded);
        }
        EXPECT_TRUE(whole(cell(first, 0))) << "the code stays whole";
        EXPECT_TRUE(whole(cell(first, 1))) << "the route stays whole";
        if (!folded) EXPECT_TRUE(whole(cell(first, 2)));
    }
}
