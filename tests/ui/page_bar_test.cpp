// The page bar in its two forms: what it shows and what a press asks for.
#include "core/ui/page_bar.h"

#include <QLabel>
#include <QPushButton>
#include <QSignalSpy>
#include <QTest>
#include <QToolButton>
#include <gtest/gtest.h>

namespace {

// The bar's texts in order: numbers, "..." marks, the current number in brackets.
QString shown(const ui::PageBar &bar) {
    // Goes by shownNumbers() and tests for the gap value before comparing with the current page,
    // so a gap is never printed as a number.
    QStringList out;
    for (int n : bar.shownNumbers()) {
        if (n == ui::kPageGap) out << QStringLiteral("...");
        else out << (n == bar.currentPage() ? QStringLiteral("[%1]").arg(n) : QString::number(n));
    }
    return out.join(QLatin1Char(' '));
}

// Finds a button by its "page" property, not by its text. A page hidden behind a gap gives null,
// so callers may use the result unchecked only for pages the form shows.
QPushButton *number(const ui::PageBar &bar, int page) {
    for (auto *b : bar.findChildren<QPushButton *>(QStringLiteral("pageBarNumber")))
        if (b->property("page").toInt() == page) return b;
    return nullptr;
}

} // namespace

TEST(PageBar, JournalFormShowsTheNumbersAroundTheCurrentPage) {
    QWidget host;
    auto *bar = new ui::PageBar(ui::PageBar::Form::Journal, &host);
    host.show();
    // The cases share one bar, so each also checks that setPages() replaces the numbers of the
    // case before.
    const struct { int current, last; const char *expected; } cases[] = {
        {1, 2, "[1] 2"},
        {1, 10, "[1] 2 3 ... 10"},
        {5, 10, "1 ... 3 4 [5] 6 7 ... 10"},
        {9, 10, "1 ... 7 8 [9] 10"},
        {4, 7, "1 2 3 [4] 5 6 7"},
        {3, 3, "1 2 [3]"},
    };
    for (const auto &c : cases) {
        bar->setPages(c.current, c.last);
        // Posted layout requests get their turn here, before the button's size is read.
        QCoreApplication::processEvents();
        EXPECT_EQ(shown(*bar), QString::fromLatin1(c.expected)) << c.current << "/" << c.last;
        EXPECT_EQ(bar->findChild<QToolButton *>("pageBarPrevious")->isEnabled(), c.current > 1);
        EXPECT_EQ(bar->findChild<QToolButton *>("pageBarNext")->isEnabled(), c.current < c.last);
        EXPECT_EQ(bar->findChildren<QLabel *>("pageBarGap").size(), shown(*bar).count(QStringLiteral("...")));
        EXPECT_EQ(number(*bar, c.current)->size(), QSize(36, 36));
        EXPECT_TRUE(number(*bar, c.current)->property("current").toBool());
    }
    // The host is shown, so a false isVisible() is the bar's own doing and not that of a hidden
    // parent.
    bar->setPages(1, 1);
    EXPECT_FALSE(bar->isVisible()); // one page: no bar
}

TEST(PageBar, PressesAskForAPageTheCurrentOneIncluded) {
    QWidget host;
    auto *bar = new ui::PageBar(ui::PageBar::Form::Journal, &host);
    bar->setPages(2, 5);
    host.show();
    // Attached after setPages(), the spy holds presses only.
    QSignalSpy asked(bar, &ui::PageBar::pageRequested);
    QTest::mouseClick(bar->findChild<QToolButton *>("pageBarNext"), Qt::LeftButton);
    QTest::mouseClick(bar->findChild<QToolButton *>("pageBarPrevious"), Qt::LeftButton);
    QTest::mouseClick(number(*bar, 5), Qt::LeftButton);
    QTest::mouseClick(number(*bar, 2), Qt::LeftButton);
    // The bar asks but does not move: nobody answers with setPages(), so the current page stays 2
    // and "previous" after "next" asks for 1, not 2.
    ASSERT_EQ(asked.size(), 4);
    EXPECT_EQ((QList<int>{asked[0][0].toInt(), asked[1][0].toInt(), asked[2][0].toInt(), asked[3][0].toInt()}),
              (QList<int>{3, 1, 5, 2}));

    bar->setPages(1, 5);
    asked.clear();
    QTest::mouseClick(bar->findChild<QToolButton *>("pageBarPrevious"), Qt::LeftButton);
    EXPECT_TRUE(asked.isEmpty()); // a disabled arrow asks for nothing
}

TEST(PageBar, InventoryFormHasASummaryAndNoArrows) {
    QWidget host;
    auto *bar = new ui::PageBar(ui::PageBar::Form::Inventory, &host);
    bar->setPages(2, 5);
    host.show();
    EXPECT_EQ(bar->findChild<QLabel *>("pageBarSummary")->text(), QStringLiteral("Halaman 2 dari 5"));
    // Null means the arrows are not built at all in this form, rather than disabled.
    EXPECT_EQ(bar->findChild<QToolButton *>("pageBarPrevious"), nullptr);
    EXPECT_EQ(bar->findChild<QToolButton *>("pageBarNext"), nullptr);
    EXPECT_EQ(number(*bar, 3)->size(), QSize(32, 32));
    EXPECT_TRUE(bar->isVisible());
}
