#pragma once
// The one string-keyed map of the application: server replies, request bodies,
// sale records and outbox payloads. Keys keep their insertion order and numbers
// keep their kind (15000 stays whole, 15000.0 stays real).

#include <QCoroTask>
#include <QDateTime>
#include <QString>
#include <initializer_list>
#include <optional>
#include <string>
#include <string_view>
#include <nlohmann/json.hpp>

using Json = nlohmann::ordered_json;

namespace json {

// Nesting of objects and lists deeper than this is refused wherever JSON from outside is
// read (replies, stored payloads and rows): no value nested deeper ever exists, so the
// recursive copies, walks and writers of values stay far within any thread's stack. Real
// replies nest a handful of levels.
inline constexpr int kMaxDepth = 256;

// Texts from outside are bounded where they are read (Texts::Bounded): no name, code or
// message of a real reply comes near this many characters, and a text that does (a hostile or
// broken reply) costs no more than this in every copy a record, a list or a widget makes of it.
inline constexpr std::size_t kMaxTextChars = 4096;
// Combining marks kept in a row on one character; text in any script stacks a few at most. A
// longer run costs every layout of the text for each mark.
inline constexpr int kMaxMarksInARow = 8;

// How a parse takes the texts it reads.
enum class Texts {
    Whole,   // as they are: what the program wrote itself (stored rows, payloads, settings)
    Bounded, // from outside (replies): every text and member name as boundText() leaves it;
             // the text of a key member (isKeyMember) that it would change reads as null
             // instead (refused whole, never cut: a cut id, code or token names something else)
};

// Cuts `text` (UTF-8) to what a reader from outside keeps: runs of more than kMaxMarksInARow
// combining marks lose the marks past that, then a text of more than `maxChars` characters
// keeps its first maxChars - 1 and ends in "…". Cuts only between characters (code points), so
// no character, and no surrogate pair of its UTF-16 form, is split. Gives whether the text
// changed; a text it left or cut is left as it is the next time.
bool boundText(std::string &text, std::size_t maxChars = kMaxTextChars);
// Whether `c` is a combining mark (placed on the character before it).
bool isCombiningMark(char32_t c);
// Whether boundText() would leave `text` as it is.
bool isBounded(const std::string &text, std::size_t maxChars = kMaxTextChars);

// Whether the members of this name hold keys: ids, codes, numbers, tokens, signatures, URLs,
// permission keys ("product_id", "sale_code", "token", "download_url", "permissions", ...). A
// key is acted on by what it names, so it is taken whole or not at all.
bool isKeyMember(std::string_view name);

// Why a text was refused.
enum class ParseError {
    None,
    Syntax,  // not JSON (the library's own verdict)
    TooDeep, // objects and lists nested deeper than allowed
    NulByte, // a NUL byte, which no JSON text holds (the library would stop reading there)
    TooLarge, // a piece of a streamed text larger than its reader allows (json::ListStream)
};

// Parses text; gives nullopt instead of throwing when the text is not JSON, holds a NUL byte
// or nests deeper than `maxDepth` (the root object or list is level 1), and then says why in
// `error` when given. `texts`: how its texts are taken (the same texts are refused either way).
std::optional<Json> parse(const QByteArray &text, ParseError *error = nullptr, Texts texts = Texts::Whole);
std::optional<Json> parse(const QString &text, ParseError *error = nullptr, Texts texts = Texts::Whole);
std::optional<Json> parse(const char *begin, const char *end, int maxDepth = kMaxDepth, ParseError *error = nullptr,
                          Texts texts = Texts::Whole);
// The same for a piece of a larger text whose enclosing value is a list under the member
// `listMember` (json::ListStream's elements): the texts of the piece are taken as they would
// be within the whole text.
std::optional<Json> parseListElement(const char *begin, const char *end, int maxDepth, ParseError *error, Texts texts,
                                     std::string_view listMember);
// Parses text on a thread of the global pool, so that a large reply does not hold up
// the event loop; completes on the event loop with what parse() gives (moved, never
// copied), and why it was refused in `error` when given. The text's bytes are released on
// the pool thread too.
QCoro::Task<std::optional<Json>> parseInBackground(QByteArray text, ParseError *error = nullptr, Texts texts = Texts::Whole);
// Texts from this size on are worth parsing in the background.
inline constexpr qsizetype kBackgroundParseBytes = 64 * 1024;
// Bytes that parse() has read on the event-loop thread so far (tests check that large
// replies are parsed elsewhere).
qint64 bytesParsedOnEventLoopForTesting();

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
// The text form, bounded as a text from outside (boundText): a message sent as a list or an
// object is written out and cut like a text.
QString boundedText(const Json &value);

// A whole number from a number (reals are truncated) or from numeric text
// ("12", " 12 ", "12.7" -> 12); anything else, and a value outside the 64-bit
// range (1e308, 18446744073709551615, NaN), gives the fallback.
qint64 toInt(const Json &value, qint64 fallback = 0);
qint64 toInt(const Json *value, qint64 fallback = 0);
qint64 intOf(const Json &object, const char *key, qint64 fallback = 0);

// A whole number only when the text form is one (optional sign, blanks ignored):
// "42" and 42 give 42; "12.5", 12.5, "abc" and values outside the 64-bit range give nullopt.
std::optional<qint64> strictInt(const Json &value);

// A record key: a whole number (or text of one) from 1 to 2^63-1; 0, negative
// numbers, reals and anything out of range give nullopt.
std::optional<qint64> positiveKey(const Json &value);

// A double truncated toward zero when the result fits in 64 bits; nullopt for
// NaN, infinities and values out of range (the conversion is otherwise undefined).
std::optional<qint64> truncated(double value);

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
// `session_id`, `token` and of every key containing "password" (any case) show as "***". At
// most kMaxTextChars characters: a longer form ends in "…", and the reply is read no further.
QString replyText(const Json &value);
// True for the keys whose values replyText hides.
bool isSecretKey(const std::string &key);

// Conversions to and from Qt texts.
inline Json str(const QString &s) { return Json(s.toStdString()); }
inline QString qstr(const std::string &s) { return QString::fromStdString(s); }

} // namespace json
