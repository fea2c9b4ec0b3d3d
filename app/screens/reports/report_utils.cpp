/*
 * Reads loosely typed JSON into numbers, dates, lists and display texts, and answers with a
 * fallback instead of an error when a value has the wrong kind. Numeric and date texts must first
 * match an anchored pattern; only then does Qt convert them, and the converted result is checked
 * once more. The pointer overloads take null as a missing member and otherwise hand over to the
 * reference versions. Both date formatters build on parseReportDateTime, so they accept the same
 * texts. Nothing is kept between calls except the compiled patterns.
 */
#include "screens/reports/report_utils.h"

#include <QRegularExpression>
#include <QTimeZone>
#include <cmath>
#include <limits>

#include "core/utils/formatters.h"

namespace reports {

namespace {

// Plain decimal text: sign, digits, fraction, exponent. Nothing else.
const QRegularExpression &decimalPattern() {
    static const QRegularExpression re(QStringLiteral("^[+-]?(?:\\d+(?:\\.\\d*)?|\\.\\d+)(?:[eE][+-]?\\d+)?$"));
    return re;
}

const QRegularExpression &integerPattern() {
    // Stricter than the decimal pattern: "12.5" and "1e3" do not match, so parseInt reads them as
    // 0 when they come as text.
    static const QRegularExpression re(QStringLiteral("^[+-]?\\d+$"));
    return re;
}

// ISO-8601 date or date-time after the first blank became "T": date with or without dashes,
// optional time with optional seconds and fraction, optional "Z" or offset.
const QRegularExpression &isoPattern() {
    // Groups: 1 year, 2 month, 3 day, 4 hour, 5 minute, 6 second, 7 fraction, 8 the whole zone, 9
    // offset sign, 10 offset hours, 11 offset minutes. parseReportDateTime reads them by number,
    // so a new group shifts them. In "20240805" the year backs off from six digits to four until
    // month and day fit.
    static const QRegularExpression re(QStringLiteral(
        "^([+-]?\\d{4,6})-?(\\d\\d)-?(\\d\\d)"
        "(?:[Tt](\\d\\d)(?::?(\\d\\d)(?::?(\\d\\d)(?:[.,](\\d+))?)?)?"
        "( ?[zZ]| ?([-+])(\\d\\d)(?::?(\\d\\d))?)?)?$"));
    return re;
}

// Null becomes an empty text, which neither number pattern matches, so it ends up as 0.
QString valueText(const Json &value) {
    if (value.is_null()) return QString();
    return json::text(value);
}

} // namespace

Json extractMap(const Json &reply) {
    const Json *data = json::member(reply, "data");
    if (data && data->is_object()) return *data;
    return Json::object();
}

Json asList(const Json &value) {
    Json out = Json::array();
    if (!value.is_array()) return out;
    for (const Json &element : value)
        if (element.is_object()) out.push_back(element);
    return out;
}

Json asList(const Json *value) { return value ? asList(*value) : Json::array(); }

// Unlike asList, this keeps positions: [1, {…}] gives two entries here and one there, so an index
// still points at the same element of the reply.
Json asEntries(const Json *value) {
    Json out = Json::array();
    if (!value || !value->is_array()) return out;
    for (const Json &element : *value) out.push_back(element.is_object() ? element : Json::object());
    return out;
}

Json objectOf(const Json &map, const char *key) {
    const Json *m = json::member(map, key);
    if (m && m->is_object()) return *m;
    return Json::object();
}

double parseNum(const Json &value) {
    if (value.is_number()) return value.get<double>();
    const QString text = valueText(value).trimmed();
    if (!decimalPattern().match(text).hasMatch()) return 0.0;
    bool ok = false;
    const double v = text.toDouble(&ok);
    // A text such as "1e999" passes the pattern but overflows, and reads as 0.
    return ok && std::isfinite(v) ? v : 0.0;
}

double parseNum(const Json *value) { return value ? parseNum(*value) : 0.0; }

qint64 parseInt(const Json &value) {
    // is_number_integer is also true for unsigned values, so those are told apart inside; above
    // the signed range they are clamped, not wrapped to a negative.
    if (value.is_number_integer()) {
        if (value.is_number_unsigned()) {
            const auto u = value.get<quint64>();
            return u > quint64(std::numeric_limits<qint64>::max()) ? std::numeric_limits<qint64>::max() : qint64(u);
        }
        return value.get<qint64>();
    }
    if (value.is_number_float()) {
        const double d = std::trunc(value.get<double>());
        if (!std::isfinite(d)) return 0;
        // The bound is 2^63 as a double. The largest qint64 has no exact double, and casting a
        // double outside the range is undefined, so the limits are returned before the cast.
        if (d >= 9.2233720368547758e18) return std::numeric_limits<qint64>::max();
        if (d <= -9.2233720368547758e18) return std::numeric_limits<qint64>::min();
        return qint64(d);
    }
    const QString text = valueText(value).trimmed();
    if (!integerPattern().match(text).hasMatch()) return 0;
    bool ok = false;
    const qint64 v = text.toLongLong(&ok);
    // Digits too long for 64 bits fail the conversion and give 0; only JSON numbers are clamped.
    return ok ? v : 0;
}

qint64 parseInt(const Json *value) { return value ? parseInt(*value) : 0; }

QString reportDate(const QDateTime &date) { return reportDate(date.date()); }
QString reportDate(QDate date) { return date.toString(QStringLiteral("yyyy-MM-dd")); }

QString englishMonth(int month) {
    static const char *const names[] = {"Jan", "Feb", "Mar", "Apr", "May", "Jun",
                                        "Jul", "Aug", "Sep", "Oct", "Nov", "Dec"};
    return month >= 1 && month <= 12 ? QString::fromLatin1(names[month - 1]) : QString();
}

QDateTime parseReportDateTime(const QString &raw, bool toUtc) {
    QString text = raw;
    const int blank = text.indexOf(QLatin1Char(' '));
    // Only the first blank is replaced; one before the zone, as in "2024-08-05 14:30:00 +07:00",
    // stays and is allowed by the pattern.
    if (blank >= 0) text[blank] = QLatin1Char('T');
    const QRegularExpressionMatch m = isoPattern().match(text);
    if (!m.hasMatch()) return {};
    const QDate date(m.captured(1).toInt(), m.captured(2).toInt(), m.captured(3).toInt());
    // The pattern checks digits only; a day such as 30 February is turned away here.
    if (!date.isValid()) return {};
    int ms = 0;
    // The fraction is cut or padded to milliseconds: ".5" gives 500, ".123456" gives 123.
    if (m.hasCaptured(7)) ms = m.captured(7).left(3).leftJustified(3, QLatin1Char('0')).toInt();
    const QTime time(m.hasCaptured(4) ? m.captured(4).toInt() : 0, m.hasCaptured(5) ? m.captured(5).toInt() : 0,
                     m.hasCaptured(6) ? m.captured(6).toInt() : 0, ms);
    if (!time.isValid()) return {};
    if (!m.hasCaptured(8) || !toUtc) return QDateTime(date, time); // as written, local
    int offsetSeconds = 0;
    if (m.hasCaptured(9)) {
        const int hours = m.captured(10).toInt();
        const int minutes = m.hasCaptured(11) ? m.captured(11).toInt() : 0;
        offsetSeconds = (hours * 60 + minutes) * 60;
        if (m.captured(9) == QLatin1String("-")) offsetSeconds = -offsetSeconds;
    }
    // The offset is taken off to reach UTC: 14:30 at +07:00 is 25200 seconds ahead and becomes
    // 07:30.
    return QDateTime(date, time, QTimeZone::utc()).addSecs(-offsetSeconds);
}

QString formatDateTime(const Json &value) {
    const QString text = valueText(value);
    if (text.isEmpty()) return QStringLiteral("-");
    const QDateTime at = parseReportDateTime(text);
    if (!at.isValid()) return text;
    const QDate d = at.date();
    return QStringLiteral("%1 %2 %3 %4")
        .arg(d.day(), 2, 10, QLatin1Char('0'))
        .arg(englishMonth(d.month()))
        .arg(d.year(), 4, 10, QLatin1Char('0'))
        .arg(at.time().toString(QStringLiteral("HH:mm")));
}

QString reportDay(const Json *value, const QString &whenMissing) {
    if (!value || value->is_null()) return whenMissing;
    const QString text = valueText(*value);
    const QDateTime at = parseReportDateTime(text);
    // An empty text is not a missing value: it is no date, so it comes back as it is and not as
    // `whenMissing`.
    if (!at.isValid()) return text;
    const QDate d = at.date();
    return QStringLiteral("%1 %2 %3")
        .arg(d.day(), 2, 10, QLatin1Char('0'))
        .arg(englishMonth(d.month()))
        .arg(d.year(), 4, 10, QLatin1Char('0'));
}

// Clamps at the same bounds as parseInt, for the same reason.
qint64 wholeNumber(double value) {
    const double d = std::trunc(value);
    if (!std::isfinite(d)) return 0;
    if (d >= 9.2233720368547758e18) return std::numeric_limits<qint64>::max();
    if (d <= -9.2233720368547758e18) return std::numeric_limits<qint64>::min();
    return qint64(d);
}

QString asReceived(const Json &value, const QString &fallback) {
    if (value.is_null()) return fallback;
    return Formatters::asReceived(value);
}

QString countText(qint64 count) {
    return Formatters::isShopFigure(double(count)) ? QString::number(count) : Formatters::kUnknown;
}

QString asReceived(const Json *value, const QString &fallback) { return value ? asReceived(*value, fallback) : fallback; }

QString signedCurrency(double amount) {
    if (!std::isfinite(amount)) return Formatters::kUnknown;
    // The amount is negated before formatting, so the sign added here is the only one.
    if (amount < 0) return QStringLiteral("\u2212") + Formatters::currency(-amount);
    return QStringLiteral("+") + Formatters::currency(amount);
}

double sharePercent(double amount, double total) {
    if (!std::isfinite(amount) || !std::isfinite(total)) return std::numeric_limits<double>::quiet_NaN();
    // 5 of 8 gives 62.5; a total of 0 gives 0 and so avoids the division.
    return total > 0 ? amount / total * 100.0 : 0.0;
}

QString percentText(double percent) {
    if (!std::isfinite(percent)) return Formatters::kUnknown;
    return Formatters::fixed(percent, 1) + QStringLiteral("%");
}

QString plainReal(double value) {
    if (!std::isfinite(value)) return QStringLiteral("0.0");
    // The shortest digits that read back as the same double, without an exponent; 12.0 comes out
    // as "12" and gets its ".0" on the next line.
    QString s = QString::number(value, 'f', QLocale::FloatingPointShortest);
    if (!s.contains(QLatin1Char('.'))) s += QStringLiteral(".0");
    return s;
}

} // namespace reports
