#pragma once
// The money, quantity and date-time texts every screen shows.

#include <QDateTime>
#include <QString>

#include "core/json.h"
#include "core/utils/amount_parsers.h"

class Formatters {
public:
    // What a money or quantity text shows for a figure that is not finite (a sum that
    // overflowed, an infinite or NaN value): it is unknown, never 0.
    static inline const QString kUnknown = QStringLiteral("\u2014");
    // Shown in place of a price that could not be read as the server meant it (it is neither
    // sold nor returned at any figure).
    static inline const QString kInvalidPrice = QStringLiteral("Harga tidak valid");

    // Money and quantities received from outside are read by amounts::figureOf: a member that
    // is absent (nullptr, or a record without the key) counts as 0, since a server may leave out
    // a zero figure; one that stands (the Json overload: null too) is a number or a text that
    // reads whole as one ("15000", "15000.5"), else it is unknown and gives kUnknown ("abc", the
    // thousands-grouped "5.000", a flag, a list, an object, a figure that is not finite).

    // "Rp 1.500", "-Rp 20.000", "Rp 0": whole rupiah, halves away from zero; kUnknown for a
    // figure that is not finite.
    static QString currency(double value);
    static QString currency(const Json &value);
    static QString currency(const Json *value);
    static QString currency(const Json &record, const char *key);

    // Dashboard cards: "2.5jt" from one million, "2rb" from one thousand, else currency
    // (kUnknown for a figure that is not finite).
    static QString compactCurrency(double value);
    static QString compactCurrency(const Json &value);
    static QString compactCurrency(const Json *value);
    static QString compactCurrency(const Json &record, const char *key);

    // Stock figures: "12" for whole values, "2.5" / "0.125" otherwise; "0" when absent,
    // kUnknown when not finite.
    static QString quantity(double value);
    static QString quantity(const Json &value);
    static QString quantity(const Json *value);
    static QString quantity(const Json &record, const char *key);

    // "05 Agu 2025 14:03" (Indonesian month abbreviations, 24-hour clock).
    static QString dateTime(const QDateTime &dateTime);

    // Indonesian month abbreviation, 1 = "Jan" ... 12 = "Des".
    static QString monthShort(int month);

    // A real written with `digits` decimals where an exact half rounds away from zero
    // (2.25 -> "2.3" with one digit): the rounding of the amounts shown in the cards.
    static QString fixed(double value, int digits);
};
