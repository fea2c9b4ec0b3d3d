// The value functions of the report pages against the loose replies the server sends:
// numbers as text, reals where integers are expected, missing members, zones in dates.

#include <gtest/gtest.h>

#include <QTimeZone>
#include <cstdint>
#include <limits>
#include <string>

#include "core/utils/formatters.h"
#include "screens/reports/report_utils.h"
#include "screens/reports/report_widgets.h"

using namespace reports;

namespace {

Json parsed(const char *text) { return Json::parse(text); }

} // namespace

TEST(ReportValues, NumbersFromAnyKindOfValue) {
    struct Case {
        const char *json; // the value as it arrives in a reply
        qint64 integer;
        double real;
    };
    const Case cases[] = {
        {"12.9", 12, 12.9},                 // a real is cut toward zero
        {"-12.9", -12, -12.9},
        {"7", 7, 7},
        {"\"12.5\"", 0, 12.5},              // a fraction in text is no integer
        {"\" 42 \"", 42, 42},               // blanks around are ignored
        {"\"-3\"", -3, -3},
        {"\"+8\"", 8, 8},
        {"\"1e3\"", 0, 1000},               // exponent: a real only
        {"\".5\"", 0, 0.5},
        {"\"abc\"", 0, 0},
        {"\"\"", 0, 0},
        {"null", 0, 0},
        {"true", 0, 0},
        {"{\"a\":1}", 0, 0},
        {"[1]", 0, 0},
        {"\"NaN\"", 0, 0},                  // no special values, no hexadecimal
        {"\"Infinity\"", 0, 0},
        {"\"0x1F\"", 0, 0},
        {"\"1e999\"", 0, 0},                // out of range
        {"\"12,5\"", 0, 0},                 // a comma is not a decimal point
        {"\"99999999999999999999\"", 0, 1e20}, // too big for 64 bits: not an integer
        {"1e30", std::numeric_limits<qint64>::max(), 1e30},
    };
    for (const Case &c : cases) {
        const Json v = parsed(c.json);
        EXPECT_EQ(parseInt(v), c.integer) << c.json;
        EXPECT_DOUBLE_EQ(parseNum(v), c.real) << c.json;
    }
    EXPECT_EQ(parseInt(static_cast<const Json *>(nullptr)), 0);
    EXPECT_EQ(parseNum(static_cast<const Json *>(nullptr)), 0.0);
}

TEST(ReportValues, DatesAndTimes) {
    EXPECT_EQ(reportDate(QDateTime(QDate(2024, 8, 5), QTime(23, 59, 59))), "2024-08-05");
    EXPECT_EQ(reportDate(QDateTime(QDate(2024, 8, 5), QTime(0, 0))), "2024-08-05");

    struct Case {
        const char *json;
        const char *shown;
    };
    const Case cases[] = {
        {"null", "-"},
        {"\"\"", "-"},
        {"\"2024-08-05\"", "05 Aug 2024 00:00"},           // a date alone reads as midnight
        {"\"2024-08-05 14:30:00\"", "05 Aug 2024 14:30"},
        {"\"2024-08-05T14:30\"", "05 Aug 2024 14:30"},
        {"\"2024-10-01 09:05:07.123456\"", "01 Oct 2024 09:05"},
        {"\"2024-08-05T14:30:00Z\"", "05 Aug 2024 14:30"},  // a zone: shown in UTC
        {"\"2024-08-05 14:30:00+07:00\"", "05 Aug 2024 07:30"},
        {"\"2024-08-05T01:30:00+0700\"", "04 Aug 2024 18:30"},
        {"\"2024-12-31T22:00:00-05:00\"", "01 Jan 2025 03:00"},
        {"\"kemarin\"", "kemarin"},                         // no date: as it came
        {"\"2024-02-30\"", "2024-02-30"},                   // no such day
        {"\"2024-08-05 25:00\"", "2024-08-05 25:00"},
        {"12", "12"},
        {"12.0", "12.0"},
    };
    for (const Case &c : cases) EXPECT_EQ(formatDateTime(parsed(c.json)), QString::fromUtf8(c.shown)) << c.json;

    // The months are English whatever the locale of the machine.
    const QLocale before;
    QLocale::setDefault(QLocale(QLocale::Indonesian, QLocale::Indonesia));
    EXPECT_EQ(formatDateTime(Json("2024-08-05 14:30:00")), "05 Aug 2024 14:30");
    EXPECT_EQ(formatDateTime(Json("2024-05-05")), "05 May 2024 00:00");
    QLocale::setDefault(before);
}

TEST(ReportValues, MapsAndLists) {
    const Json failed{{"status", "error"}, {"message", "Koneksi timeout. Periksa jaringan Anda."}};
    EXPECT_EQ(extractMap(failed), Json::object());
    EXPECT_EQ(extractMap(Json{{"success", true}, {"data", Json::array({1, 2})}}), Json::object());
    EXPECT_EQ(extractMap(Json{{"data", "text"}}), Json::object());
    const Json data{{"summary", Json{{"total_revenue", 5}}}};
    EXPECT_EQ(extractMap(Json{{"success", true}, {"data", data}}), data);

    const Json mixed = Json::array({Json{{"a", 1}}, 7, "x", Json{{"b", 2}}, nullptr});
    EXPECT_EQ(asList(mixed), Json::array({Json{{"a", 1}}, Json{{"b", 2}}}));
    EXPECT_EQ(asList(Json{{"a", 1}}), Json::array());
    EXPECT_EQ(asList(Json("list")), Json::array());
    // Entries kept in place, the odd ones read as having no keys.
    EXPECT_EQ(asEntries(&mixed).size(), 5u);
    EXPECT_EQ(asEntries(&mixed)[1], Json::object());

    EXPECT_EQ(objectOf(Json{{"summary", Json::array({1})}}, "summary"), Json::object());
    EXPECT_EQ(objectOf(Json::array(), "summary"), Json::object());
}

TEST(ReportValues, SharedTexts) {
    EXPECT_EQ(asReceived(Json(12.0)), "12.0");
    EXPECT_EQ(asReceived(Json(12)), "12");
    EXPECT_EQ(asReceived(Json("1.250")), "1.250");
    EXPECT_EQ(asReceived(Json(nullptr)), "0");
    EXPECT_EQ(asReceived(static_cast<const Json *>(nullptr)), "0");
    // A count beyond any shop's figure is no count: never 1e+308, nor 309 digits, nor the
    // largest 64-bit number it was clamped to.
    const QString unknown = Formatters::kUnknown;
    for (const Json &beyond : {Json(1e308), Json(-1e308), Json(18446744073709551616.0), Json("1" + std::string(308, '0')),
                               Json("1e308")}) {
        EXPECT_EQ(asReceived(beyond), unknown) << beyond.dump();
        if (beyond.is_number()) EXPECT_EQ(countText(parseInt(beyond)), unknown) << beyond.dump();
    }
    EXPECT_EQ(asReceived(Json(std::int64_t(9007199254740992))), "9007199254740992");
    EXPECT_EQ(countText(9007199254740992), "9007199254740992");
    EXPECT_EQ(countText(-12), "-12");

    EXPECT_EQ(signedCurrency(0), "+Rp 0");
    EXPECT_EQ(signedCurrency(1250000), "+Rp 1.250.000");
    EXPECT_EQ(signedCurrency(-1500), QString::fromUtf8("\u2212Rp 1.500"));
    EXPECT_EQ(signedCurrency(-1250000).count(QLatin1Char('-')), 0); // one sign only, U+2212
    EXPECT_EQ(signedCurrency(-0.0), "+Rp 0");

    EXPECT_EQ(percentText(sharePercent(250, 400)), "62.5%");
    EXPECT_EQ(percentText(sharePercent(200000, 300000)), "66.7%");
    EXPECT_EQ(percentText(sharePercent(5, 0)), "0.0%");
    EXPECT_EQ(percentText(sharePercent(-50, 100)), "-50.0%");

    EXPECT_EQ(plainReal(1250000), "1250000.0");
    EXPECT_EQ(plainReal(12.5), "12.5");
    EXPECT_EQ(plainReal(-3), "-3.0");
}

// A profit, a margin or a share that is not finite (a sum that overflowed) judges nothing: its
// colour is neither the gain's nor the loss's, and its texts show it as unknown.
TEST(ReportValues, OnlyFiniteFiguresAreJudged) {
    const double inf = std::numeric_limits<double>::infinity();
    struct Case {
        double amount;
        QRgb tone;
        QString money;
        QString percent;
    };
    const Case cases[] = {
        {1250000, kGreen, "+Rp 1.250.000", "1250000.0%"},
        {0, kGreen, "+Rp 0", "0.0%"},
        {-1500, kRed, QString::fromUtf8("\u2212Rp 1.500"), "-1500.0%"},
        {inf, kGrey, Formatters::kUnknown, Formatters::kUnknown},
        {-inf, kGrey, Formatters::kUnknown, Formatters::kUnknown},
        {std::numeric_limits<double>::quiet_NaN(), kGrey, Formatters::kUnknown, Formatters::kUnknown},
    };
    for (const Case &c : cases) {
        EXPECT_EQ(signTone(c.amount, kGreen, kRed), QColor::fromRgba(c.tone)) << c.amount;
        EXPECT_EQ(signedCurrency(c.amount), c.money) << c.amount;
        EXPECT_EQ(percentText(c.amount), c.percent) << c.amount;
    }
}
