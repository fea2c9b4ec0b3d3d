/*
 * Pins the texts in which money, quantities and dates are shown, and the window sizes at which the
 * layout changes. The figure tests run tables of inputs through the currency, compact and quantity
 * forms, which have to agree on what is unknown while each keeps its own rounding and grouping.
 * Received figures are handed over in several ways, as a record with a key, as a member pointer or
 * as the value itself, and must read the same in each. The layout tests give sizes directly first,
 * then let a widget's window supply them.
 */
#include "core/utils/formatters.h"
#include "core/utils/responsive.h"

#include <gtest/gtest.h>
#include <cmath>
#include <cstdint>
#include <string>
#include <limits>
#include <optional>

TEST(Formatters, Currency) {
    const struct { Json in; const char *out; } cases[] = {
        {Json(1500), "Rp 1.500"},
        {Json(1250000.5), "Rp 1.250.001"},
        {Json(-20000), "-Rp 20.000"},
        {Json(0), "Rp 0"},
        {Json(999.5), "Rp 1.000"},
        {Json(-1500), "-Rp 1.500"},
        {Json(-0.4), "Rp 0"},
        {Json(123456789012.0), "Rp 123.456.789.012"},
        {Json(-2.5), "-Rp 3"},
        {Json(999), "Rp 999"},
    };
    for (const auto &c : cases) EXPECT_EQ(Formatters::currency(c.in), QString::fromUtf8(c.out)) << c.in.dump();
}

// What a reply's money or quantity reads as. A member that is absent is a zero the server left
// out; one that stands but does not read whole as a number is unknown, never 0 nor a part of
// it ("5.000" read leniently is 5), in all three texts and by each way of handing it over.
TEST(Formatters, ReceivedFiguresAbsentReadOrUnknown) {
    const double inf = std::numeric_limits<double>::infinity();
    const QString unknown = Formatters::kUnknown;
    // The three texts differ for the same figure: 2.5 is "Rp 3" as money but stays "2.5" as a
    // quantity, and 2500 is "3rb" in the compact form, where 2.5 thousands round up.
    const struct {
        const char *name;
        std::optional<Json> value; // none: the member is absent
        QString money, compact, quantity;
    } cases[] = {
        {"absent", std::nullopt, "Rp 0", "Rp 0", "0"},
        {"null", Json(nullptr), unknown, unknown, unknown},
        {"letters", Json("abc"), unknown, unknown, unknown},
        {"thousands grouped", Json("5.000"), unknown, unknown, unknown},
        {"millions grouped", Json("1.500.000"), unknown, unknown, unknown},
        {"an empty text", Json(""), unknown, unknown, unknown},
        {"a number and letters", Json("15000 Rp"), unknown, unknown, unknown},
        {"an object", Json{{"value", 15000}}, unknown, unknown, unknown},
        {"a list", Json::array({15000}), unknown, unknown, unknown},
        {"a flag", Json(true), unknown, unknown, unknown},
        {"an infinity", Json(inf), unknown, unknown, unknown},
        {"a negative infinity", Json(-inf), unknown, unknown, unknown},
        {"NaN", Json(std::numeric_limits<double>::quiet_NaN()), unknown, unknown, unknown},
        {"the text NaN", Json("NaN"), unknown, unknown, unknown},
        {"the text Infinity", Json("Infinity"), unknown, unknown, unknown},
        {"a text beyond a real", Json("1e400"), unknown, unknown, unknown},
        {"a number", Json(15000), "Rp 15.000", "15rb", "15000"},
        {"a real", Json(2.5), "Rp 3", "Rp 3", "2.5"},
        {"a numeric text", Json("15000"), "Rp 15.000", "15rb", "15000"},
        {"a numeric text with decimals", Json("15000.5"), "Rp 15.001", "15rb", "15000.5"},
        {"a numeric text in blanks", Json(" 2500 "), "Rp 2.500", "3rb", "2500"},
        {"a decimal fraction, not a group", Json("0.500"), "Rp 1", "Rp 1", "0.5"},
        {"a negative text", Json("-1500"), "-Rp 1.500", "-Rp 1.500", "-1500"},
        {"a text with an exponent", Json("1.5e6"), "Rp 1.500.000", "1.5jt", "1500000"},
    };
    for (const auto &c : cases) {
        // An empty optional gives a record without the member, while Json(nullptr) gives a member
        // that is there and holds null; the first reads as zero, the second as unknown.
        const Json record = c.value ? Json{{"figure", *c.value}} : Json::object();
        EXPECT_EQ(Formatters::currency(record, "figure"), c.money) << c.name;
        EXPECT_EQ(Formatters::compactCurrency(record, "figure"), c.compact) << c.name;
        EXPECT_EQ(Formatters::quantity(record, "figure"), c.quantity) << c.name;
        // The pointer form must keep that same difference between a missing member and a null one.
        const Json *member = json::member(record, "figure");
        EXPECT_EQ(Formatters::currency(member), c.money) << c.name;
        EXPECT_EQ(Formatters::compactCurrency(member), c.compact) << c.name;
        EXPECT_EQ(Formatters::quantity(member), c.quantity) << c.name;
        // An absent member has no value to hand over directly, and reading the empty optional
        // would be undefined.
        if (!c.value) continue;
        EXPECT_EQ(Formatters::currency(*c.value), c.money) << c.name;
        EXPECT_EQ(Formatters::compactCurrency(*c.value), c.compact) << c.name;
        EXPECT_EQ(Formatters::quantity(*c.value), c.quantity) << c.name;
    }
}

// A figure that is not finite (a sum of server amounts that overflowed) is unknown, never 0,
// in every money and quantity text.
TEST(Formatters, NonFiniteFiguresAreUnknown) {
    const double inf = std::numeric_limits<double>::infinity();
    // These go in as plain doubles, the form a computed sum has, and not as Json values like the
    // table above.
    for (const double value : {inf, -inf, std::numeric_limits<double>::quiet_NaN()}) {
        EXPECT_EQ(Formatters::currency(value), Formatters::kUnknown) << value;
        EXPECT_EQ(Formatters::compactCurrency(value), Formatters::kUnknown) << value;
        EXPECT_EQ(Formatters::quantity(value), Formatters::kUnknown) << value;
    }
}

// A figure beyond any shop's (1e308, 2^64, a text of 309 digits) is unknown in every money and
// quantity text, either way from zero; up to the bound a figure shows whole, to its last digit.
TEST(Formatters, FiguresBeyondAShopsAreUnknown) {
    const QString unknown = Formatters::kUnknown;
    // Above 2^53 neighbouring doubles lie two apart. The table therefore steps to bound + 2, since
    // bound + 1 would round back to the bound and still be shown.
    const double bound = Formatters::kMaxFigure; // 2^53
    const struct {
        const char *name;
        Json value;
        QString money, compact, quantity;
    } cases[] = {
        {"an everyday figure", Json(1500), "Rp 1.500", "2rb", "1500"},
        {"a negative figure", Json(-20000), "-Rp 20.000", "-Rp 20.000", "-20000"},
        {"the bound", Json(bound), "Rp 9.007.199.254.740.992", "9007199254.7jt", "9007199254740992"},
        {"the bound below zero", Json(-bound), "-Rp 9.007.199.254.740.992", "-Rp 9.007.199.254.740.992",
         "-9007199254740992"},
        {"just beyond the bound", Json(bound + 2), unknown, unknown, unknown},
        {"just beyond the bound below zero", Json(-bound - 2), unknown, unknown, unknown},
        {"2^64", Json(18446744073709551616.0), unknown, unknown, unknown},
        {"2^64 as an integer", Json(std::numeric_limits<std::uint64_t>::max()), unknown, unknown, unknown},
        {"1e308", Json(1e308), unknown, unknown, unknown},
        {"-1e308", Json(-1e308), unknown, unknown, unknown},
        {"a text of 309 digits", Json("1" + std::string(308, '0')), unknown, unknown, unknown},
    };
    // The compact column follows the sign: the bound is divided by a million and cut to one
    // decimal (9007199254.7jt), while its negative is written out in full like ordinary money.
    for (const auto &c : cases) {
        EXPECT_EQ(Formatters::currency(c.value), c.money) << c.name;
        EXPECT_EQ(Formatters::compactCurrency(c.value), c.compact) << c.name;
        EXPECT_EQ(Formatters::quantity(c.value), c.quantity) << c.name;
    }
    EXPECT_TRUE(Formatters::isShopFigure(bound));
    // nextafter gives the very next double above the bound, with 1e300 serving only as the
    // direction; together with the line before, this makes the bound itself the last figure
    // accepted.
    EXPECT_FALSE(Formatters::isShopFigure(std::nextafter(bound, 1e300)));
}

// The unit is chosen before rounding, so 999999 stays in thousands and becomes "1000rb", not
// "1.0jt". Thousands have no decimals and millions have one: 1250000 is 1.25 million and shows as
// "1.3jt". Figures below 1000, negative ones included, are written as full currency.
TEST(Formatters, CompactCurrency) {
    const struct { double in; const char *out; } cases[] = {
        {999, "Rp 999"},       {1000, "1rb"},          {1500, "2rb"},         {999999, "1000rb"},
        {1000000, "1.0jt"},    {2450000, "2.5jt"},     {12345678, "12.3jt"},  {1250000, "1.3jt"},
        {850, "Rp 850"},       {-2000000, "-Rp 2.000.000"}, {0, "Rp 0"},
    };
    for (const auto &c : cases) EXPECT_EQ(Formatters::compactCurrency(c.in), QString::fromUtf8(c.out)) << c.in;
}

// Whole values lose their decimals whatever form they came in (3, 3.0 and "3.00" all give "3"),
// fractions lose only their trailing zeros, and thousands are not grouped.
TEST(Formatters, Quantity) {
    const struct { Json in; const char *out; } cases[] = {
        {Json(3), "3"},          {Json(3.0), "3"},     {Json("3.00"), "3"},  {Json(2.75), "2.75"},
        {Json(12.0), "12"},      {Json(2.50), "2.5"},  {Json(0.125), "0.125"},
        {Json(-1.5), "-1.5"},    {Json(1234567), "1234567"},
    };
    for (const auto &c : cases) EXPECT_EQ(Formatters::quantity(c.in), QString::fromUtf8(c.out)) << c.in.dump();
}

// The very first expectation already needs a month whose Indonesian name differs from the English
// one (Agu, not Aug), with no locale set up beforehand in the test.
TEST(Formatters, DateTimeUsesIndonesianMonthsFromTheFirstCall) {
    EXPECT_EQ(Formatters::dateTime(QDateTime(QDate(2025, 8, 1), QTime(9, 5))), QStringLiteral("01 Agu 2025 09:05"));
    EXPECT_EQ(Formatters::dateTime(QDateTime(QDate(2025, 8, 5), QTime(14, 3))), QStringLiteral("05 Agu 2025 14:03"));
    const char *months[] = {"Jan", "Feb", "Mar", "Apr", "Mei", "Jun", "Jul", "Agu", "Sep", "Okt", "Nov", "Des"};
    // Day 28 exists in every month, so each date is valid; months count from 1 and the array from
    // 0, hence m - 1.
    for (int m = 1; m <= 12; ++m)
        EXPECT_EQ(Formatters::dateTime(QDateTime(QDate(2024, m, 28), QTime(23, 59))),
                  QStringLiteral("28 %1 2024 23:59").arg(QString::fromLatin1(months[m - 1])));
}

// Each limit belongs to the larger layout: 720 is already wide, 900 gives three columns and 1200
// gives four. A spacer of 24 is halved at 650 and whole at 700.
TEST(Responsive, Breakpoints) {
    EXPECT_TRUE(Responsive::isWide(720.0));
    EXPECT_TRUE(Responsive::isNarrow(719.9));
    EXPECT_FALSE(Responsive::isWide(719.9));
    EXPECT_EQ(Responsive::gridColumns(1200.0), 4);
    EXPECT_EQ(Responsive::gridColumns(1199.0), 3);
    EXPECT_EQ(Responsive::gridColumns(900.0), 3);
    EXPECT_EQ(Responsive::gridColumns(899.0), 2);
    EXPECT_DOUBLE_EQ(Responsive::spacer(650.0, 24), 12);
    EXPECT_DOUBLE_EQ(Responsive::spacer(700.0, 24), 24);
    // Width sets the left and right margins and height the top and bottom ones, in QMargins order
    // of left, top, right, bottom: 950 gives 24 at the sides, 650 gives 16 above and below.
    EXPECT_EQ(Responsive::padding(950, 650), QMargins(24, 16, 24, 16));
    EXPECT_EQ(Responsive::padding(599, 900), QMargins(12, 24, 12, 24));
}

TEST(Responsive, ReadsTheWindowOfAWidget) {
    QWidget window;
    window.resize(700, 650);
    // The window owns the child and deletes it when the test ends.
    auto *child = new QWidget(&window);
    child->resize(100, 100);
    EXPECT_TRUE(Responsive::isNarrow(child));
    // The first function builds the narrow layout and the second the wide one; the result of the
    // chosen one is returned.
    EXPECT_EQ(Responsive::layout(child, [] { return 1; }, [] { return 2; }), 1);
    // The child is still 100 wide, so the wide layout and four columns can only come from the size
    // of its window. That size is read anew on each call, and the window need not be shown.
    window.resize(1300, 800);
    EXPECT_EQ(Responsive::layout(child, [] { return 1; }, [] { return 2; }), 2);
    EXPECT_EQ(Responsive::gridColumns(child), 4);
}
