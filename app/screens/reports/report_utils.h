#pragma once
// Value functions of the report pages. Report replies are loosely typed: any number may come
// as a JSON number or as numeric text, and any member may be missing or of another kind.
// These functions read them without ever failing.
//
// Numeric text is plain decimal: optional sign, digits, optional fraction and exponent, blanks
// around it ignored ("12", " -3 ", "7.5", "1e3"). "NaN", "Infinity", hexadecimal and anything
// else read as 0.

#include <QDate>
#include <QDateTime>
#include <QString>

#include "core/json.h"

namespace reports {

// The reply's `data` when it is an object (a shallow copy); otherwise an empty object.
Json extractMap(const Json &reply);
// The objects of a list, in order (other elements dropped); anything but a list gives [].
Json asList(const Json &value);
Json asList(const Json *value);
// The entries of a list in order, an entry that is not an object read as an empty object
// (every key absent); anything but a list gives [].
Json asEntries(const Json *value);
// Members of an object of totals: the member when it is an object, else an empty object.
Json objectOf(const Json &map, const char *key);

// A number as it is; numeric text read as a real; anything else 0. For counts and what is drawn;
// a money figure shown is read by amounts::figureOf (unknown, not 0, when it cannot be read).
double parseNum(const Json &value);
double parseNum(const Json *value);
// An integer as it is; a real cut toward zero (12.9 -> 12); whole-number text read
// ("42" -> 42, "12.5" -> 0); anything else 0.
qint64 parseInt(const Json &value);
qint64 parseInt(const Json *value);

// "yyyy-MM-dd" of the calendar date.
QString reportDate(const QDateTime &date);
QString reportDate(QDate date);

// A date-time text as "dd MMM yyyy HH:mm" with English month abbreviations
// ("2024-08-05 14:30:00" -> "05 Aug 2024 14:30"); a date alone reads as 00:00, a text with a
// zone designator or offset is shown in UTC. Empty or missing -> "-"; a text that is no
// date is returned as it came.
QString formatDateTime(const Json &value);
// The same parse without formatting: an invalid QDateTime when the text is no date. A zone
// or offset gives a UTC time (`toUtc`) or is ignored (the clock time as written); without
// one the result is the local time as written.
QDateTime parseReportDateTime(const QString &text, bool toUtc = true);
// A day as "dd MMM yyyy" with English month abbreviations ("2024-08-05" and
// "2024-08-05 14:30:00" -> "05 Aug 2024"; a zone or offset is read as for formatDateTime).
// Missing or null -> `whenMissing`; a text that is no date is returned as it came.
QString reportDay(const Json *value, const QString &whenMissing = QString());
// A real cut toward zero to a whole number (12.7 -> 12, -3.5 -> -3); not finite -> 0.
qint64 wholeNumber(double value);
// English month abbreviation, 1 = "Jan" ... 12 = "Dec" (independent of any locale).
QString englishMonth(int month);

// The text of a value exactly as received: "12" for 12, "12.0" for 12.0, a text as it is,
// `fallback` when missing or null; Formatters::kUnknown for a number (or a text that reads as
// one) beyond any shop's figure (Formatters::isShopFigure).
QString asReceived(const Json &value, const QString &fallback = QStringLiteral("0"));
QString asReceived(const Json *value, const QString &fallback = QStringLiteral("0"));
// A count's digits (parseInt's), Formatters::kUnknown beyond any shop's figure (a count that
// parseInt clamped, 1e308 cut to its largest).
QString countText(qint64 count);

// A signed money amount: "+Rp 1.250.000" from 0 upwards, "−Rp 1.500" (U+2212) below 0;
// always exactly one sign; Formatters::kUnknown for a figure that is not finite.
QString signedCurrency(double amount);

// Share of `amount` in `total` in percent; 0 when the total is not above 0; NaN (unknown) when
// either is not finite. Not clamped.
double sharePercent(double amount, double total);
// A percentage with one decimal and a point: "62.5%", "-50.0%", "0.0%"; Formatters::kUnknown
// for a figure that is not finite.
QString percentText(double percent);

// A real written as a plain real number: decimal point, no grouping, at least one decimal
// ("1250000.0", "12.5", "-3.0").
QString plainReal(double value);

} // namespace reports
