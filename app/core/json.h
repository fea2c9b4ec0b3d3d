#pragma once
// The one string-keyed map of the application: server replies, request bodies,
// sale records and outbox payloads. Keys keep their insertion order and numbers
// keep their kind (15000 stays whole, 15000.0 stays real).

#include <QDateTime>
#include <QString>
#include <initializer_list>
#include <optional>
#include <nlohmann/json.hpp>

using Json = nlohmann::ordered_json;

namespace json {

// Parses text; gives nullopt instead of throwing when the text is not JSON.
std::optional<Json> parse(const QByteArray &text);
std::optional<Json> parse(const QString &text);

// Compact JSON text (reals keep their decimal point: 15000.0).
QString dump(const Json &value);
QByteArray dumpBytes(const Json &value);

// Member of an object, or nullptr when `value` is no object or has no such key.
const Json *member(const Json &value, const char *key);

// First member among `keys` that is present and not null.
const Json *firstPresent(const Json &value, std::initializer_list<const char *> keys);

// Text form of a value: a string as it is, a whole number as its digits,
// a real with a decimal point (15000.0), true/false as words, null/absent as "".
QString text(const Json &value);
QString text(const Json *value);
QString textOf(const Json &object, const char *key);

// A whole number from a number (reals are truncated) or from numeric text
// ("12", " 12 ", "12.7" -> 12); anything else gives the fallback.
qint64 toInt(const Json &value, qint64 fallback = 0);
qint64 toInt(const Json *value, qint64 fallback = 0);
qint64 intOf(const Json &object, const char *key, qint64 fallback = 0);

// A whole number only when the text form is one (optional sign, blanks ignored):
// "42" and 42 give 42; "12.5", 12.5 and "abc" give nullopt.
std::optional<qint64> strictInt(const Json &value);

// A real from a number or numeric text; anything else gives the fallback.
double toDouble(const Json &value, double fallback = 0.0);
double toDouble(const Json *value, double fallback = 0.0);
double doubleOf(const Json &object, const char *key, double fallback = 0.0);

// true for true, non-zero numbers, and the texts "1"/"true" (any case).
bool toBool(const Json &value, bool fallback = false);
bool boolOf(const Json &object, const char *key, bool fallback = false);

// Lenient ISO-8601 parse ("2026-12-14", "2026-12-14 08:30:00", "2026-12-14T08:30:00.123Z").
// Gives an invalid QDateTime when the text is not a date.
QDateTime parseDateTime(const QString &text);
QDateTime parseDateTime(const Json &value);

// The plain text form of a server reply for messages ("(JSON: ...)"): objects as
// {key: value, ...}, lists as [a, b], texts without quotes, null as "null". The values of
// `session_id`, `token` and of every key containing "password" (any case) show as "***".
QString replyText(const Json &value);
// True for the keys whose values replyText hides.
bool isSecretKey(const std::string &key);

// Conversions to and from Qt texts.
inline Json str(const QString &s) { return Json(s.toStdString()); }
inline QString qstr(const std::string &s) { return QString::fromStdString(s); }

} // namespace json
