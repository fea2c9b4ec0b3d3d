#pragma once
// Amounts typed by users, read by one grammar each, and amounts received from outside.
//
// Rupiah as people write it (the shift's cash fields): digits, optionally grouped in threes
// by "." ("1.500.000"), and an optional "," with decimal digits ("150,5"); blanks around it
// are ignored. Letters, signs, blanks only and figures too large for a real are refused.
//
// Decimal numbers as a computer writes them (the journal entry form): an optional sign,
// digits with "." as the decimal point (a number may begin with "."), an optional exponent
// ("e" or "E", an optional sign, digits), blanks around it ignored. No thousands separator:
// "50.000" is refused as grouping, since a reader would take it for fifty thousand.
//
// Amounts received (a reply's or a stored record's money and figures) follow the decimal
// grammar too. A member that is absent counts as 0, since a server may leave out a zero figure;
// one that stands but does not read (null, another kind, a text that is not wholly a number or is
// grouped in thousands, a figure that is not finite) is unknown, held as NaN: a sum with an
// unknown member stays unknown, and the money texts show it as Formatters::kUnknown.

#include <QString>
#include <cmath>
#include <initializer_list>
#include <optional>

#include "core/json.h"

namespace amounts {

// The amount of a rupiah text; nullopt when the text does not follow the grammar above or the
// value is not finite. An empty text is refused too (callers decide what an empty field means).
std::optional<double> parseRupiah(const QString &text);

enum class DecimalError {
    None,
    NotANumber,      // not the grammar, not finite, or not above 0 where that is required
    ThousandsGroup,  // digits grouped by "." in threes, such as "50.000" or "1.500.000"
};

struct DecimalAmount {
    double value = 0.0;
    DecimalError error = DecimalError::None;
    bool ok() const { return error == DecimalError::None; }
};

// The amount of a decimal text that must be greater than 0.
DecimalAmount parsePositiveDecimal(const QString &text);

// Whether a text (blanks around it ignored) is digits grouped by "." in threes, as a person
// writes thousands, with or without a sign: "5.000", "-1.500.000"; "0.500" is a decimal
// fraction, not a group.
bool isThousandsGrouped(const QString &text);

// A decimal number as a computer writes it ("." as the point, no grouping), blanks around it
// ignored: none when it is no such number, is grouped in thousands ("5.000") or is not finite.
std::optional<double> parseDecimal(const QString &text);

// A received amount that stands: a finite number, or a text that reads whole by the decimal
// grammar; none for anything else.
std::optional<double> readAmount(const Json &value);

// A received figure: 0 for an absent member (nullptr), the amount when it reads, NaN (unknown)
// when it stands but does not.
double figureOf(const Json *value);
inline double figureOf(const Json &record, const char *key) { return figureOf(json::member(record, key)); }
// The member a figure is read from when a record may carry it under one of several keys: the
// first that is present and not null; else the first that is present (a null, unknown); else
// nullptr (absent, 0).
const Json *figureMember(const Json &record, std::initializer_list<const char *> keys);
inline double figureOf(const Json &record, std::initializer_list<const char *> keys) {
    return figureOf(figureMember(record, keys));
}
// The sum of a member over the entries of a list: unknown (NaN) when one entry's member stands
// unread; entries that are no object, and anything but a list, add nothing.
double sumOf(const Json &rows, const char *key);
// A figure that can be shown and judged: neither unknown nor a sum that overflowed.
inline bool known(double figure) { return std::isfinite(figure); }

// The largest count carried as a whole number (a stock, a quantity): up to it every whole
// number is exact in a double.
constexpr double kMaxWhole = 9007199254740992.0; // 2^53
// A figure cut toward zero to a whole number; none when it is unknown, or beyond kMaxWhole
// either way (no count the program could act on).
std::optional<qint64> wholeOf(double figure);
// A received count (figureOf) as a whole number: 0 for an absent member, none for one that
// does not read or lies beyond kMaxWhole.
inline std::optional<qint64> wholeFigureOf(const Json *value) { return wholeOf(figureOf(value)); }

} // namespace amounts
