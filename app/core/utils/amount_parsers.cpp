#include "core/utils/amount_parsers.h"

#include <QLocale>
#include <QRegularExpression>
#include <cmath>
#include <limits>

namespace amounts {

namespace {

double toReal(const QString &cText, bool *ok) {
    // The C locale reads "." as the decimal point whatever the system's locale is.
    return QLocale::c().toDouble(cText, ok);
}

// Decimal numbers as a computer writes them, "." as the point, no grouping.
const QRegularExpression &decimalGrammar() {
    static const QRegularExpression grammar(QStringLiteral("^[+-]?(?:\\d+(?:\\.\\d*)?|\\.\\d+)(?:[eE][+-]?\\d+)?$"));
    return grammar;
}

// A trimmed text by the decimal grammar: none when it is not one or is not finite. Its callers
// refuse a text grouped in thousands first ("5.000" reads as 5 by the grammar).
std::optional<double> readDecimal(const QString &t) {
    if (!decimalGrammar().match(t).hasMatch()) return std::nullopt;
    bool ok = false;
    const double value = toReal(t, &ok);
    if (!ok || !std::isfinite(value)) return std::nullopt;
    return value;
}

} // namespace

std::optional<double> parseRupiah(const QString &text) {
    static const QRegularExpression grammar(
        QStringLiteral("^(?:(\\d{1,3}(?:\\.\\d{3})+)|(\\d+))(?:,(\\d+))?$"));
    const QString t = text.trimmed();
    const auto m = grammar.match(t);
    if (!m.hasMatch()) return std::nullopt;
    QString whole = m.captured(1).isEmpty() ? m.captured(2) : m.captured(1);
    whole.remove(QLatin1Char('.'));
    QString c = whole;
    if (!m.captured(3).isEmpty()) c += QLatin1Char('.') + m.captured(3);
    bool ok = false;
    const double value = toReal(c, &ok);
    if (!ok || !std::isfinite(value)) return std::nullopt;
    return value;
}

DecimalAmount parsePositiveDecimal(const QString &text) {
    const QString t = text.trimmed();
    if (isThousandsGrouped(t)) return {0.0, DecimalError::ThousandsGroup};
    const std::optional<double> value = readDecimal(t);
    if (!value || !(*value > 0)) return {0.0, DecimalError::NotANumber};
    return {*value, DecimalError::None};
}

bool isThousandsGrouped(const QString &text) {
    // A first group of one to three digits that does not start with 0, then groups of three; a
    // sign before it ("-5.000" is minus five thousand, not minus five).
    static const QRegularExpression grouping(QStringLiteral("^[+-]?[1-9]\\d{0,2}(?:\\.\\d{3})+$"));
    return grouping.match(text.trimmed()).hasMatch();
}

std::optional<double> parseDecimal(const QString &text) {
    const QString t = text.trimmed();
    if (isThousandsGrouped(t)) return std::nullopt;
    return readDecimal(t);
}

std::optional<double> readAmount(const Json &value) {
    if (value.is_number()) {
        const double d = value.get<double>();
        if (!std::isfinite(d)) return std::nullopt;
        return d;
    }
    if (!value.is_string()) return std::nullopt;
    // No amount is written in more characters than this; a longer text is not read at all.
    constexpr std::size_t kLongestAmountText = 64;
    const std::string &text = value.get_ref<const std::string &>();
    if (text.size() > kLongestAmountText) return std::nullopt;
    return parseDecimal(json::qstr(text));
}

double figureOf(const Json *value) {
    if (!value) return 0.0;
    return readAmount(*value).value_or(std::numeric_limits<double>::quiet_NaN());
}

std::optional<qint64> wholeOf(double figure) {
    // Compared as a double first: a cast of a figure past 64 bits is no number at all.
    if (!std::isfinite(figure) || std::fabs(figure) > kMaxWhole) return std::nullopt;
    return qint64(std::trunc(figure));
}

const Json *figureMember(const Json &record, std::initializer_list<const char *> keys) {
    if (const Json *value = json::firstPresent(record, keys)) return value;
    for (const char *key : keys)
        if (const Json *value = json::member(record, key)) return value;
    return nullptr;
}

double sumOf(const Json &rows, const char *key) {
    double sum = 0.0;
    if (!rows.is_array()) return sum;
    for (const Json &row : rows) sum += figureOf(json::member(row, key));
    return sum;
}

} // namespace amounts
