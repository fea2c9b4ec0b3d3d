#include "services/print/receipt_data.h"

#include <QLocale>
#include <cmath>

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
