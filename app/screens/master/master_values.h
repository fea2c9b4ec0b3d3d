#pragma once
// Readings of master records shared by the master-data screens.

#include <QColor>
#include <QString>
#include <optional>

#include "core/json.h"

namespace master {

// Colours that carry meaning on these screens.
inline const QColor kGreen{0x16, 0xA3, 0x4A};   // active
inline const QColor kRed{0xDC, 0x26, 0x26};     // inactive, delete
inline const QColor kBlue{0x3B, 0x82, 0xF6};    // edit
inline const QColor kOrange{0xF9, 0x73, 0x16};  // new password, manager
inline const QColor kGrey{0x94, 0xA3, 0xB8};

// An id: an integer as it is; anything else by its text read as a whole number; none when
// absent or unreadable ("12" -> 12, 12.5 / "abc" / null -> none).
std::optional<qint64> parseId(const Json *value);
inline std::optional<qint64> idOf(const Json &record, const char *key) { return parseId(json::member(record, key)); }

// The active flag: the number 1 or the text "1"; anything else (0, "0", true, absent) is inactive.
bool isActive(const Json *value);
inline bool activeOf(const Json &record) { return isActive(json::member(record, "is_active")); }

// The first character of `name` in capitals; `whenEmpty` for an empty name.
QString initialOf(const QString &name, const QString &whenEmpty);

// The text form of a member, or `whenAbsent` when the key is absent or null.
QString textOr(const Json &record, const char *key, const QString &whenAbsent);

// Whether `text` in lower case contains `query` in lower case (an empty query matches).
bool containsFolded(const QString &text, const QString &query);

} // namespace master
