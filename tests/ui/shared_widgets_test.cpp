#include "core/ui/page_numbers.h"

#include <gtest/gtest.h>

#include "core/ui/date_picker.h"
#include "core/ui/icons.h"
#include "core/ui/pill.h"

#include <QApplication>
#include <QHBoxLayout>
#include <QLabel>
#include <climits>

TEST(PageNumbers, OnePageTwoAroundTheCurrentAndGaps) {
    constexpr int gap = ui::kPageGap;
    const struct { int current, last; QList<int> expected; } cases[] = {
        {5, 10, {1, gap, 3, 4, 5, 6, 7, gap, 10}},
        {1, 10, {1, 2, 3, gap, 10}},
        {7, 12, {1, gap, 5, 6, 7, 8, 9, gap, 12}},
        {3, 5, {1, 2, 3, 4, 5}},
        {4, 7, {1, 2, 3, 4, 5, 6, 7}},      // 2 follows 1 directly: no gap
        {1, 1, {1}},
        {1, 0, {1}},                        // no last page: one page
        {9, 3, {1, 2, 3}},                  // a current page beyond the last is held to it
        {INT_MAX, INT_MAX, {1, gap, INT_MAX - 2, INT_MAX - 1, INT_MAX}}, // a server's largest page count
        {INT_MIN, INT_MIN, {1}},
    };
    for (const auto &c : cases) EXPECT_EQ(ui::pageNumbers(c.current, c.last), c.expected) << c.current << "/" << c.last;
}

TEST(IconFont, KnownNamesHaveGlyphsUnknownNamesNone) {
    EXPECT_TRUE(ui::loadIconFont());
    EXPECT_EQ(ui::iconGlyph(QStringLiteral("delete")), QString(QChar(0xe872)));
    EXPECT_TRUE(ui::iconGlyph(QStringLiteral("no_such_icon")).isEmpty());
    EXPECT_TRUE(ui::icon(QStringLiteral("no_such_icon")).isNull());
    EXPECT_FALSE(ui::icon(QStringLiteral("print")).isNull());
}

TEST(Pill, ShowsTextAndIconInItsColour) {
    ui::Pill pill(QStringLiteral("DRAFT"), ui::PillStyle{QColor(0xFFF97316)}, QStringLiteral("edit_note"));
    EXPECT_EQ(pill.text(), QStringLiteral("DRAFT"));
    ASSERT_NE(pill.iconLabel(), nullptr);
    EXPECT_EQ(pill.iconLabel()->text(), ui::iconGlyph(QStringLiteral("edit_note")));
    EXPECT_EQ(pill.color(), QColor(0xFFF97316));

    // Named as a screen names its badge, it keeps its tinted background.
    QWidget page;
    page.setStyleSheet(QStringLiteral("background: white;"));
    auto *badge = new ui::Pill(QStringLiteral("DIKIRIM"), ui::PillStyle{QColor(0xFF3B82F6)}, QString(), &page);
    badge->setObjectName(QStringLiteral("transferRowStatus"));
    badge->adjustSize();
    page.resize(200, 60);
    page.show();
    const QPoint leftOfText = badge->geometry().topLeft() + QPoint(4, badge->height() / 2);
    const QColor inside = page.grab().toImage().pixelColor(leftOfText);
    EXPECT_LT(inside.red(), 245) << inside.name().toStdString(); // white with a tenth of the blue
    EXPECT_GT(inside.blue(), inside.red());
}

// A badge keeps its size: a short label whole even where its row is short of room, a long one
// (a status or method from the server) no wider than a badge gets, ending in "…" with the
// whole text as tooltip; the widget beside it keeps its place.
TEST(Pill, KeepsItsSizeWhateverItsLabel) {
    const QString endless(500, QLatin1Char('W'));
    const QString real = QStringLiteral("Pembayaran Kartu Debit Bank Pembangunan Daerah Cabang Utama");
    QWidget row;
    auto *line = new QHBoxLayout(&row);
    auto *name = new ui::ElidedLabel(QStringLiteral("Nama produk yang panjang sekali"), &row);
    auto *pill = new ui::Pill(QStringLiteral("LUNAS"), ui::PillStyle{QColor(0xFF10B981)}, QString(), &row);
    auto *figure = new QLabel(QStringLiteral("Rp 1.250.000"), &row);
    line->addWidget(name, 1);
    line->addWidget(pill);
    line->addWidget(figure);
    row.resize(220, 40);
    row.show();
    QApplication::processEvents();
    const int shortWidth = pill->label()->width();
    EXPECT_GE(shortWidth, pill->label()->sizeHint().width()) << "a short badge squeezed";
    for (const QString &text : {real, endless}) {
        pill->setText(text);
        row.resize(600, 40);
        QApplication::processEvents();
        EXPECT_LE(pill->width(), 600 / 2) << text.size();
        EXPECT_GT(pill->label()->width(), shortWidth);
        EXPECT_EQ(pill->label()->toolTip(), text); // cut, whole as tooltip
        EXPECT_LE(figure->geometry().right(), row.width()) << "the figure pushed out";
        EXPECT_GE(figure->width(), figure->sizeHint().width());
    }
}

TEST(DatePicker, InitialDateHeldToItsBounds) {
    const QDate first(2024, 1, 1), last(2025, 3, 7);
    EXPECT_EQ(ui::DatePickerDialog::clampDate(QDate(2023, 12, 31), first, last), first);
    EXPECT_EQ(ui::DatePickerDialog::clampDate(QDate(2026, 1, 1), first, last), last);
    EXPECT_EQ(ui::DatePickerDialog::clampDate(QDate(2024, 6, 1), first, last), QDate(2024, 6, 1));
    ui::DatePickerDialog dialog(nullptr, {first, last, QDate(2030, 1, 1)});
    EXPECT_EQ(dialog.date(), last);
    dialog.chooseDate(QDate(2020, 5, 5));  // outside: ignored
    EXPECT_EQ(dialog.date(), last);
    dialog.chooseDate(QDate(2024, 2, 29));
    EXPECT_EQ(dialog.date(), QDate(2024, 2, 29));
}

TEST(IconLabel, KeepsTheIconFontUnderTheApplicationStyleSheet) {
    const QString before = qApp->styleSheet();
    qApp->setStyleSheet(QStringLiteral("QWidget { font-family: \"DejaVu Sans\"; }"));
    QWidget page;
    QLabel *plain = ui::iconLabel(QStringLiteral("receipt"), 20, &page);
    QLabel *coloured = ui::iconLabel(QStringLiteral("receipt"), 20, &page, QColor(Qt::red));
    page.show();
    for (QLabel *label : {plain, coloured}) {
        label->ensurePolished();
        EXPECT_EQ(QFontInfo(label->font()).family(), ui::iconFamily());
        EXPECT_EQ(label->font().pixelSize(), 20);
    }
    qApp->setStyleSheet(before);
}
