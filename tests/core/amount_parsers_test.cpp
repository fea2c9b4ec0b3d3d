// The two amount grammars: rupiah as a cashier types it, decimals of the journal form.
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
