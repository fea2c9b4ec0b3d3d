#include "services/print/receipt_data.h"

#include <QLocale>
#include <algorithm>
#include <cmath>

QString receiptText(QString text, qsizetype maxChars) {
    if (text.size() <= maxChars) return text;
    qsizetype cut = std::max<qsizetype>(0, maxChars);
    if (cut > 0 && text.at(cut - 1).isHighSurrogate()) --cut;
    text.truncate(cut);
    text.squeeze();
    return text;
}

QString receiptMoney(double amount) {
    // Whole rupiah, halves away from zero; written from the digits of the real, so an amount
    // beyond the range of a 64-bit integer is never cast to one.
    const double rounded = std::isfinite(amount) ? std::round(amount) : 0.0;
    const QString digits = QString::number(std::fabs(rounded), 'f', 0);
    QString grouped;
    for (qsizetype i = 0; i < digits.size(); ++i) {
        if (i > 0 && (digits.size() - i) % 3 == 0) grouped += QLatin1Char('.');
        grouped += digits[i];
    }
    return (rounded < 0 ? QStringLiteral("-Rp ") : QStringLiteral("Rp ")) + grouped;
}
