#include "services/print/receipt_data.h"

#include <QLocale>
#include <cmath>

QString receiptMoney(double amount) {
    static const QLocale indonesian(QLocale::Indonesian, QLocale::Indonesia);
    const qint64 whole = std::isfinite(amount) ? std::llround(amount) : 0;
    const QString digits = indonesian.toString(whole < 0 ? -whole : whole);
    return (whole < 0 ? QStringLiteral("-Rp ") : QStringLiteral("Rp ")) + digits;
}
