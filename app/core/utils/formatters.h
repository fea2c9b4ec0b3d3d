#pragma once
// The money, quantity and date-time texts every screen shows.

#include <QDateTime>
#include <QString>

#include "core/json.h"

class Formatters {
public:
    // What a money or quantity text shows for a figure that is not finite (a sum that
    // overflowed, an infinite or NaN value): it is unknown, never 0.
    static inline const QString kUnknown = QStringLiteral("\u2014");
    // Shown in place of a price that could not be read as the server meant it (it is neither
    // sold nor returned at any figure).
    static inline const QString kInvalidPrice = QStringLiteral("Harga tidak valid");

    // "Rp 1.500", "-Rp 20.000", "Rp 0": whole rupiah, halves away from zero.
    // A Json value may be a number, a text (read as a real with "." as decimal point;
    // 0 when unreadable) or null/absent. A figure that is not finite gives kUnknown.
    static QString currency(const Json &value);
    static QString currency(double value);

    // Dashboard cards: "2.5jt" from one million, "2rb" from one thousand, else currency
    // (kUnknown for a figure that is not finite).
    static QString compactCurrency(const Json &value);
    static QString compactCurrency(double value);

    // Stock figures: "12" for whole values, "2.5" / "0.125" otherwise; "0" when absent,
    // kUnknown when not finite.
    static QString quantity(const Json &value);
    static QString quantity(double value);

    // "05 Agu 2025 14:03" (Indonesian month abbreviations, 24-hour clock).
    static QString dateTime(const QDateTime &dateTime);

    // Indonesian month abbreviation, 1 = "Jan" ... 12 = "Des".
    static QString monthShort(int month);

    // A real written with `digits` decimals where an exact half rounds away from zero
    // (2.25 -> "2.3" with one digit): the rounding of the amounts shown in the cards.
    static QString fixed(double value, int digits);
};
