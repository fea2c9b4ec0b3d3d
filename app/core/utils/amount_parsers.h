#pragma once
// Amounts typed by users, read by one grammar each.
//
// Rupiah as people write it (the shift's cash fields): digits, optionally grouped in threes
// by "." ("1.500.000"), and an optional "," with decimal digits ("150,5"); blanks around it
// are ignored. Letters, signs, blanks only and figures too large for a real are refused.
//
// Decimal numbers as a computer writes them (the journal entry form): an optional sign,
// digits with "." as the decimal point (a number may begin with "."), an optional exponent
// ("e" or "E", an optional sign, digits), blanks around it ignored. No thousands separator:
// "50.000" is refused as grouping, since a reader would take it for fifty thousand.

#include <QString>
#include <optional>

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
// writes thousands: "5.000", "1.500.000"; "0.500" is a decimal fraction, not a group.
bool isThousandsGrouped(const QString &text);

} // namespace amounts
