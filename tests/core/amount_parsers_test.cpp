// The two amount grammars: rupiah as a cashier types it, decimals of the journal form; and
// amounts received in a reply, alone and summed.
#include "core/utils/amount_parsers.h"

#include <gtest/gtest.h>

#include <optional>
#include <string>

using amounts::DecimalError;

TEST(AmountParsers, RupiahGroupsThousandsWithDotsAndDecimalsWithAComma) {
    const std::string huge(400, '9'); // beyond a real
    const struct { const char *text; std::optional<double> value; } cases[] = {
        {"1.500.000", 1500000.0},
        {"150,5", 150.5},
        {"1500000", 1500000.0},
        {" 75.000 ", 75000.0},
        {"1.500.000,25", 1500000.25},
        {"0", 0.0},
        {"", std::nullopt},
        {" ", std::nullopt},
        {"-50", std::nullopt},
        {"abc", std::nullopt},
        {"12a", std::nullopt},
        {"1.5", std::nullopt},        // dots group whole thousands only
        {"1.50.000", std::nullopt},
        {"1,500,000", std::nullopt},
        {"150,", std::nullopt},
        {"Infinity", std::nullopt},
        {"NaN", std::nullopt},
        {huge.c_str(), std::nullopt},
    };
    for (const auto &c : cases) EXPECT_EQ(amounts::parseRupiah(QString::fromLatin1(c.text)), c.value) << c.text;
}

TEST(AmountParsers, JournalDecimalsRefuseGroupingAndNonPositiveValues) {
    const struct { const char *text; double value; DecimalError error; } cases[] = {
        {"75000", 75000, DecimalError::None},
        {" 75000 ", 75000, DecimalError::None},
        {"750.00", 750, DecimalError::None},
        {"1.5e3", 1500, DecimalError::None},
        {".5", 0.5, DecimalError::None},
        {"0.5", 0.5, DecimalError::None},
        {"0.500", 0.5, DecimalError::None},   // a fraction, not a group
        {"+12", 12, DecimalError::None},
        {"50.000", 0, DecimalError::ThousandsGroup},
        {"1.500.000", 0, DecimalError::ThousandsGroup},
        {"-5.000", 0, DecimalError::ThousandsGroup},
        {"", 0, DecimalError::NotANumber},
        {"0", 0, DecimalError::NotANumber},
        {"-5", 0, DecimalError::NotANumber},
        {"50,000", 0, DecimalError::NotANumber},
        {"NaN", 0, DecimalError::NotANumber},
        {"Infinity", 0, DecimalError::NotANumber},
        {"1e400", 0, DecimalError::NotANumber},
        {"1e", 0, DecimalError::NotANumber},
        {"Rp 5000", 0, DecimalError::NotANumber},
    };
    for (const auto &c : cases) {
        const amounts::DecimalAmount a = amounts::parsePositiveDecimal(QString::fromLatin1(c.text));
        EXPECT_EQ(a.error, c.error) << c.text;
        EXPECT_DOUBLE_EQ(a.value, c.value) << c.text;
    }
}

// A sum over a reply's rows is unknown as soon as one row's amount stands unread, never the
// smaller sum of the rest; rows without the member add nothing.
TEST(AmountParsers, ReceivedSumsAreUnknownWithAnUnreadMember) {
    const struct { const char *name; const char *rows; std::optional<double> sum; } cases[] = {
        {"numbers and numeric texts", R"([{"amount":10000},{"amount":"2500"},{"amount":0.5}])", 12500.5},
        {"rows without the member", R"([{"amount":10000},{},{"other":5}])", 10000.0},
        {"only rows without it", R"([{},{}])", 0.0},
        {"no rows", "[]", 0.0},
        {"no list", R"({"amount":5})", 0.0},
        {"entries that are no record", R"([{"amount":10000},7,null])", 10000.0},
        {"a null amount", R"([{"amount":10000},{"amount":null}])", std::nullopt},
        {"letters", R"([{"amount":10000},{"amount":"x"}])", std::nullopt},
        {"thousands grouped", R"([{"amount":10000},{"amount":"5.000"}])", std::nullopt},
        {"thousands grouped below zero", R"([{"amount":10000},{"amount":"-5.000"}])", std::nullopt},
        {"a flag", R"([{"amount":true},{"amount":10000}])", std::nullopt},
        {"an object", R"([{"amount":{"value":1}}])", std::nullopt},
        {"a sum that overflows", R"([{"amount":1e308},{"amount":1e308}])", std::nullopt},
    };
    for (const auto &c : cases) {
        const double sum = amounts::sumOf(Json::parse(c.rows), "amount");
        if (c.sum) EXPECT_DOUBLE_EQ(sum, *c.sum) << c.name;
        else EXPECT_FALSE(amounts::known(sum)) << c.name << ": " << sum;
    }
}

// A figure carried under one of two keys: the first that holds a value; a null only when
// neither does (unknown); absent when neither stands (0).
TEST(AmountParsers, AFigureUnderOneOfTwoKeys) {
    const struct { const char *record; std::optional<double> figure; } cases[] = {
        {R"({"stock":3,"current_stock":9})", 3.0},
        {R"({"stock":null,"current_stock":9})", 9.0},
        {R"({"current_stock":"9"})", 9.0},
        {R"({"stock":"abc","current_stock":9})", std::nullopt},
        {R"({"stock":null})", std::nullopt},
        {R"({"stock":null,"current_stock":null})", std::nullopt},
        {R"({})", 0.0},
    };
    for (const auto &c : cases) {
        const double figure = amounts::figureOf(Json::parse(c.record), {"stock", "current_stock"});
        if (c.figure) EXPECT_DOUBLE_EQ(figure, *c.figure) << c.record;
        else EXPECT_FALSE(amounts::known(figure)) << c.record << ": " << figure;
    }
}

// A received count as a whole number: cut toward zero, 0 when absent, unknown when it does not
// read or lies past 2^53 (no cast of a figure beyond 64 bits is ever made).
TEST(AmountParsers, WholeCountsOfReceivedFigures) {
    const struct { const char *record; std::optional<qint64> count; } cases[] = {
        {R"({})", 0},
        {R"({"n":7})", 7},
        {R"({"n":7.9})", 7},
        {R"({"n":-7.9})", -7},
        {R"({"n":"12"})", 12},
        {R"({"n":" 12.5 "})", 12},
        {R"({"n":9007199254740992})", 9007199254740992},
        {R"({"n":-9007199254740992})", -9007199254740992},
        {R"({"n":9007199254740994})", std::nullopt},
        {R"({"n":18446744073709551616})", std::nullopt},
        {R"({"n":1e308})", std::nullopt},
        {R"({"n":-1e308})", std::nullopt},
        {R"({"n":"5.000"})", std::nullopt},
        {R"({"n":"-5.000"})", std::nullopt},
        {R"({"n":"abc"})", std::nullopt},
        {R"({"n":null})", std::nullopt},
        {R"({"n":true})", std::nullopt},
    };
    for (const auto &c : cases) {
        const Json record = Json::parse(c.record);
        EXPECT_EQ(amounts::wholeFigureOf(json::member(record, "n")), c.count) << c.record;
    }
}
