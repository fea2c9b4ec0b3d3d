#include "core/json.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>

TEST(Json, TextFormKeepsNumberKinds) {
    const struct { Json in; const char *out; } cases[] = {
        {Json("abc"), "abc"}, {Json(1), "1"}, {Json(15000.0), "15000.0"}, {Json(12.5), "12.5"},
        {Json(true), "true"}, {Json(nullptr), ""},
    };
    for (const auto &c : cases) EXPECT_EQ(json::text(c.in), QString::fromUtf8(c.out)) << c.in.dump();
}

TEST(Json, LenientNumbers) {
    EXPECT_EQ(json::toInt(Json(" 12 ")), 12);
    EXPECT_EQ(json::toInt(Json("12.7")), 12);
    EXPECT_EQ(json::toInt(Json("x"), -1), -1);
    EXPECT_EQ(json::toInt(Json(3.9)), 3);
    EXPECT_DOUBLE_EQ(json::toDouble(Json("15000.5")), 15000.5);
    EXPECT_DOUBLE_EQ(json::toDouble(Json(nullptr), 7.0), 7.0);
    EXPECT_EQ(json::strictInt(Json(" 42 ")), 42);
    EXPECT_EQ(json::strictInt(Json(42)), 42);
    EXPECT_FALSE(json::strictInt(Json("12.5")));
    EXPECT_FALSE(json::strictInt(Json(12.5)));
}

TEST(Json, ConversionsToWholeNumbersStayWithinRange) {
    struct Case {
        const char *json;
        std::optional<qint64> toInt; // nullopt: the fallback
        std::optional<qint64> strict;
        std::optional<qint64> key;
    };
    const Case cases[] = {
        {"7", 7, 7, 7},
        {"\"7\"", 7, 7, 7},
        {"0", 0, 0, std::nullopt},
        {"\"0\"", 0, 0, std::nullopt},
        {"-5", -5, -5, std::nullopt},
        {"9223372036854775807", INT64_MAX, INT64_MAX, INT64_MAX},
        {"9223372036854775808", std::nullopt, std::nullopt, std::nullopt},
        {"18446744073709551615", std::nullopt, std::nullopt, std::nullopt},
        {"\"18446744073709551615\"", std::nullopt, std::nullopt, std::nullopt},
        {"-9223372036854775808", INT64_MIN, INT64_MIN, std::nullopt},
        {"1e308", std::nullopt, std::nullopt, std::nullopt},
        {"-1e308", std::nullopt, std::nullopt, std::nullopt},
        {"\"1e308\"", std::nullopt, std::nullopt, std::nullopt},
        {"9.3e18", std::nullopt, std::nullopt, std::nullopt},
        {"-9.2e18", -9200000000000000000LL, std::nullopt, std::nullopt},
        {"12.9", 12, std::nullopt, std::nullopt},
    };
    for (const Case &c : cases) {
        const Json value = Json::parse(c.json);
        EXPECT_EQ(json::toInt(value, -1), c.toInt.value_or(-1)) << c.json;
        EXPECT_EQ(json::strictInt(value), c.strict) << c.json;
        EXPECT_EQ(json::positiveKey(value), c.key) << c.json;
    }
    EXPECT_EQ(json::toInt(Json(std::nan("")), -1), -1);
    EXPECT_EQ(json::toInt(Json(std::numeric_limits<double>::infinity()), -1), -1);
    EXPECT_EQ(json::truncated(-9223372036854775808.0), INT64_MIN);
    EXPECT_EQ(json::truncated(9223372036854775808.0), std::nullopt);
}

TEST(Json, OrderAndRealsSurviveRoundTrip) {
    Json sale = Json::object();
    sale["items"] = Json::array({Json{{"product_id", 5}, {"price", 15000.0}}});
    sale["payment_method"] = "cash";
    const QString text = json::dump(sale);
    EXPECT_EQ(text, QStringLiteral(R"({"items":[{"product_id":5,"price":15000.0}],"payment_method":"cash"})"));
    auto back = json::parse(text);
    ASSERT_TRUE(back);
    EXPECT_TRUE((*back)["items"][0]["price"].is_number_float());
    EXPECT_FALSE(json::parse(QByteArray("{oops")));
}

TEST(Json, FirstPresentSkipsNull) {
    Json j = {{"a", nullptr}, {"b", 2}};
    ASSERT_NE(json::firstPresent(j, {"a", "b"}), nullptr);
    EXPECT_EQ(*json::firstPresent(j, {"a", "b"}), 2);
    EXPECT_EQ(json::firstPresent(j, {"c"}), nullptr);
}

TEST(Json, DateTimes) {
    EXPECT_EQ(json::parseDateTime(QStringLiteral("2026-12-14 08:30:00")),
              QDateTime(QDate(2026, 12, 14), QTime(8, 30)));
    EXPECT_EQ(json::parseDateTime(QStringLiteral("2026-12-14")).date(), QDate(2026, 12, 14));
    EXPECT_FALSE(json::parseDateTime(QStringLiteral("nope")).isValid());
}
