/*
 * Reads loosely typed reply members into numbers, ids and display texts, giving 0, nullopt, a dash
 * or the caller's own text where a member is absent or unfit. The screens build their labels from
 * these results without checking the JSON themselves.
 */
#include "screens/purchasing/purchasing_values.h"

#include "core/utils/formatters.h"
#include "screens/reports/report_utils.h"

namespace purchasing {

Json asList(const Json *value) { return reports::asEntries(value); }

double realOf(const Json *value) { return amounts::figureOf(value); }

qint64 wholeOf(const Json *value) {
    if (!value) return 0;
    return json::strictInt(*value).value_or(0);
}

std::optional<qint64> idOf(const Json &record, const char *key) {
    const Json *value = json::member(record, key);
    return value ? json::positiveKey(*value) : std::nullopt;
}

QString textOr(const Json &record, const char *key, const QString &whenAbsent) {
    const Json *value = json::member(record, key);
    return value && !value->is_null() ? json::text(*value) : whenAbsent;
}

// Only the first character changes: "eWallet" becomes "EWallet".
QString capitalised(const QString &text) {
    if (text.isEmpty()) return text;
    return text.left(1).toUpper() + text.mid(1);
}

// The comparisons are case-sensitive and the fallback keeps an unlisted method visible: "debit"
// shows as "Debit".
QString methodLabel(const Json *value) {
    const QString method = value && !value->is_null() ? json::text(*value) : QString();
    if (method.isEmpty()) return QStringLiteral("-");
    if (method == QLatin1String("cash")) return QStringLiteral("Tunai");
    if (method == QLatin1String("transfer")) return QStringLiteral("Transfer");
    if (method == QLatin1String("qris")) return QStringLiteral("QRIS");
    return capitalised(method);
}

QString settlementDay(const Json *value) {
    if (!value || value->is_null()) return QStringLiteral("-");
    // Checked before formatting, so that text which is no date ends as "-" and never reaches
    // reportDay.
    if (!reports::parseReportDateTime(json::text(*value)).isValid()) return QStringLiteral("-");
    return reports::reportDay(value);
}

QString quantityTimes(double qty, double unitAmount) {
    return Formatters::quantity(qty) + QStringLiteral(" x ") + Formatters::currency(unitAmount);
}

} // namespace purchasing
