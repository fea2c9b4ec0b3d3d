#pragma once
// Readings of the purchasing and consignment replies. The server may send any number as a
// JSON number or as numeric text, and any member may be missing or of another kind; these
// readers never fail.

#include <QColor>
#include <QDate>
#include <QString>
#include <optional>

#include "core/json.h"

namespace purchasing {

// Colours that carry meaning on these screens.
inline const QColor kGreen{0x16, 0xA3, 0x4A};   // active, success
inline const QColor kRed{0xDC, 0x26, 0x26};     // void, owed amounts, failures
inline const QColor kBlue{0x3B, 0x82, 0xF6};    // regular supplier or purchase
inline const QColor kOrange{0xF9, 0x73, 0x16};  // consignor, consignment, shift cash
inline const QColor kSlate{0x94, 0xA3, 0xB8};   // any other status
inline const QColor kMuted{0x64, 0x74, 0x8B};   // secondary texts

// A list of records: each element that is not a record reads as an empty record; anything
// that is not a list reads as an empty list.
Json asList(const Json *value);
// An amount or quantity received (amounts::figureOf): a number or numeric text; 0 when
// absent; NaN, unknown, when it stands but does not read.
double realOf(const Json *value);
inline double realOf(const Json &record, const char *key) { return realOf(json::member(record, key)); }
// A whole number from an integer or the text of one; 0 when absent or unreadable
// ("12" -> 12; 12.5, "12.5", "abc" -> 0).
qint64 wholeOf(const Json *value);
inline qint64 wholeOf(const Json &record, const char *key) { return wholeOf(json::member(record, key)); }
// An id that may go into a request path or a selection: a whole number from 1 up (or the
// text of one); nullopt otherwise.
std::optional<qint64> idOf(const Json &record, const char *key);

// The text form of a member; `whenAbsent` when the key is absent or null.
QString textOr(const Json &record, const char *key, const QString &whenAbsent);

// The first letter in capitals ("debit" -> "Debit"); an empty text stays empty.
QString capitalised(const QString &text);
// The label of a payment method: "Tunai", "Transfer", "QRIS", any other text capitalised,
// "-" when absent or empty.
QString methodLabel(const Json *value);

// A settlement day as "dd MMM yyyy" with English month abbreviations ("01 May 2024");
// "-" when the value is absent or no date.
QString settlementDay(const Json *value);

// "yyyy-MM-dd" of a day, as requests carry it.
inline QString dayText(QDate day) { return day.toString(QStringLiteral("yyyy-MM-dd")); }

// "2.5 x Rp 300": a quantity as it is (fractions kept) and a unit amount as money.
QString quantityTimes(double qty, double unitAmount);

} // namespace purchasing
