/*
 * Turns figures into the texts shown on screen. The Json overloads find the member and read it
 * through amounts::figureOf(), then pass the double to the overload that does the formatting, so
 * the rules for each style stand in one place. Prices take a stricter path through priceOf(),
 * which rejects what cannot be a price before currency() sees it.
 */
#include "core/utils/formatters.h"

#include <QLocale>
#include <cmath>
#include <cstdio>
#include <string>

namespace {

// Digits of a non-negative whole number with "." between groups of three.
QString grouped(const QString &digits) {
    QString out;
    const int n = digits.size();
    for (int i = 0; i < n; ++i) {
        // A dot goes in wherever the digits left are a multiple of three: "1500000" has 7, so dots
        // come before index 1 and 4, giving "1.500.000".
        if (i > 0 && (n - i) % 3 == 0) out += QLatin1Char('.');
        out += digits[i];
    }
    return out;
}

} // namespace

QString Formatters::currency(const Json &value) { return currency(&value); }
// A null pointer reads as 0, so an absent member is formatted as zero, while one that does not
// read arrives as NaN.
QString Formatters::currency(const Json *value) { return currency(amounts::figureOf(value)); }
QString Formatters::currency(const Json &record, const char *key) { return currency(json::member(record, key)); }

QString Formatters::currency(double value) {
    const double rounded = std::round(value);   // halves away from zero
    if (!isShopFigure(rounded)) return kUnknown;
    // Judged after rounding: -0.4 rounds to -0.0, which is not below 0 and gets no minus.
    const bool negative = rounded < 0;
    const QString digits = QString::number(qint64(std::fabs(rounded)));
    return (negative ? QStringLiteral("-Rp ") : QStringLiteral("Rp ")) + grouped(digits);
}

std::optional<double> Formatters::priceOf(std::optional<double> value) {
    if (!value || !std::isfinite(*value) || *value < 0 || *value > amounts::kMaxWhole) return std::nullopt;
    return value;
}

std::optional<double> Formatters::priceOf(const Json &record, const char *key) {
    const Json *value = json::member(record, key);
    // An absent member is a price of 0; one that is present but unreadable, null included, is no
    // price.
    return value ? priceOf(amounts::readAmount(*value)) : priceOf(0.0);
}

QString Formatters::price(std::optional<double> value) {
    const std::optional<double> shown = priceOf(value);
    return shown ? currency(*shown) : kInvalidPrice;
}

QString Formatters::price(const Json &record, const char *key) { return price(priceOf(record, key)); }

QString Formatters::priceWhy(std::optional<double> value) { return priceOf(value) ? QString() : kInvalidPriceWhy; }

// Rounds halves away from zero on the digits of the stored double. 0.125 to 2 digits gives "0.13",
// but 1.005 is stored slightly below that value and gives "1.00". `digits` must lie between 0 and
// 60, the decimals printed below.
QString Formatters::fixed(double value, int digits) {
    if (!std::isfinite(value)) return QStringLiteral("0");
    const bool negative = std::signbit(value) && value != 0.0;
    // The exact decimal expansion of the double, then rounding on the digits.
    char buf[512];
    // The largest double has 309 digits before the point, so with the point and 60 decimals the
    // text fits in the buffer.
    std::snprintf(buf, sizeof buf, "%.60f", std::fabs(value));
    std::string s(buf);
    const auto dot = s.find('.');
    std::string whole = s.substr(0, dot);
    std::string frac = s.substr(dot + 1);
    const bool roundUp = frac.size() > size_t(digits) && frac[size_t(digits)] >= '5';
    std::string kept = whole + frac.substr(0, size_t(digits));
    if (roundUp) {
        int i = int(kept.size()) - 1;
        for (; i >= 0; --i) {
            if (kept[size_t(i)] == '9') {
                kept[size_t(i)] = '0';
            } else {
                ++kept[size_t(i)];
                break;
            }
        }
        // The carry ran past the first digit: 999.96 to 1 digit keeps "9999", which turns to
        // "0000" and then "10000". Splitting from the end below still puts the point right, giving
        // "1000.0".
        if (i < 0) kept.insert(kept.begin(), '1');
    }
    std::string intPart = kept.substr(0, kept.size() - size_t(digits));
    std::string fracPart = kept.substr(kept.size() - size_t(digits));
    std::string out = intPart;
    if (digits > 0) out += "." + fracPart;
    bool allZero = true;
    for (char c : kept)
        if (c != '0') allZero = false;
    // No minus on a value that rounded to nothing: -0.04 to 1 digit is "0.0".
    if (negative && !allZero) out = "-" + out;
    return QString::fromStdString(out);
}

QString Formatters::compactCurrency(const Json &value) { return compactCurrency(&value); }
QString Formatters::compactCurrency(const Json *value) { return compactCurrency(amounts::figureOf(value)); }
QString Formatters::compactCurrency(const Json &record, const char *key) {
    return compactCurrency(json::member(record, key));
}

QString Formatters::compactCurrency(double value) {
    if (!isShopFigure(value)) return kUnknown;
    // 1250000 becomes "1.3jt" and 25400 becomes "25rb". Negative figures match neither test and
    // are written in full by currency().
    if (value >= 1000000.0) return fixed(value / 1000000.0, 1) + QStringLiteral("jt");
    if (value >= 1000.0) return fixed(value / 1000.0, 0) + QStringLiteral("rb");
    return currency(value);
}

QString Formatters::quantity(const Json &value) { return quantity(&value); }
QString Formatters::quantity(const Json *value) { return quantity(amounts::figureOf(value)); }
QString Formatters::quantity(const Json &record, const char *key) { return quantity(json::member(record, key)); }

QString Formatters::quantity(double value) {
    if (!isShopFigure(value)) return kUnknown;
    if (value == std::trunc(value)) return QString::number(qint64(value));
    QString t = QString::number(value, 'f', QLocale::FloatingPointShortest);
    // Zeros are cut only behind a point, so those of a whole number cannot be lost.
    if (t.contains(QLatin1Char('.'))) {
        while (t.endsWith(QLatin1Char('0'))) t.chop(1);
        if (t.endsWith(QLatin1Char('.'))) t.chop(1);
    }
    return t;
}

// Keeps the received spelling, so "12.50" stays as it is; the figure is read only to test its
// range. Text that is no plain decimal, such as "5.000" or a word, passes unchanged.
QString Formatters::asReceived(const Json &value) {
    if (value.is_number() && !isShopFigure(value.get<double>())) return kUnknown;
    if (value.is_string()) {
        const std::optional<double> figure = amounts::parseDecimal(json::text(value));
        if (figure && !isShopFigure(*figure)) return kUnknown;
    }
    return json::text(value);
}

QString Formatters::monthShort(int month) {
    static const char *const names[] = {"Jan", "Feb", "Mar", "Apr", "Mei", "Jun",
                                        "Jul", "Agu", "Sep", "Okt", "Nov", "Des"};
    // Tested before the table is indexed; an invalid month gives an empty text.
    if (month < 1 || month > 12) return {};
    return QString::fromLatin1(names[month - 1]);
}

// Uses the date and time in the zone the value carries, without converting. Day, hour and minute
// are padded to two digits, so 9:07 shows as "09:07".
QString Formatters::dateTime(const QDateTime &dateTime) {
    if (!dateTime.isValid()) return {};
    const QDate d = dateTime.date();
    const QTime t = dateTime.time();
    return QStringLiteral("%1 %2 %3 %4:%5")
        .arg(d.day(), 2, 10, QLatin1Char('0'))
        .arg(monthShort(d.month()))
        .arg(d.year(), 4, 10, QLatin1Char('0'))
        .arg(t.hour(), 2, 10, QLatin1Char('0'))
        .arg(t.minute(), 2, 10, QLatin1Char('0'));
}
