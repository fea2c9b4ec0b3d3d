#include "core/utils/amount_parsers.h"

#include <QLocale>
#include <QRegularExpression>
#include <cmath>

namespace amounts {

namespace {

double toReal(const QString &cText, bool *ok) {
    // The C locale reads "." as the decimal point whatever the system's locale is.
    return QLocale::c().toDouble(cText, ok);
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
    static const QRegularExpression grammar(
        QStringLiteral("^[+-]?(?:\\d+(?:\\.\\d*)?|\\.\\d+)(?:[eE][+-]?\\d+)?$"));
    const QString t = text.trimmed();
    if (isThousandsGrouped(t)) return {0.0, DecimalError::ThousandsGroup};
    if (!grammar.match(t).hasMatch()) return {0.0, DecimalError::NotANumber};
    bool ok = false;
    const double value = toReal(t, &ok);
    if (!ok || !std::isfinite(value) || !(value > 0)) return {0.0, DecimalError::NotANumber};
    return {value, DecimalError::None};
}

bool isThousandsGrouped(const QString &text) {
    // A first group of one to three digits that does not start with 0, then groups of three.
    static const QRegularExpression grouping(QStringLiteral("^\\+?[1-9]\\d{0,2}(?:\\.\\d{3})+$"));
    return grouping.match(text.trimmed()).hasMatch();
}

} // namespace amounts
