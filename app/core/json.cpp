#include "core/json.h"

#include <QChar>
#include <QCoreApplication>
#include <QCoroFuture>
#include <QPromise>
#include <QThreadPool>
#include <QRegularExpression>
#include <QThread>
#include <QTimeZone>
#include <algorithm>
#include <atomic>
#include <cmath>
#include <cstring>
#include <limits>
#include <vector>

namespace json {

namespace {
std::atomic<qint64> bytesParsedOnEventLoop{0};

// Counts what is parsed on the application's event-loop thread.
void noteParse(qsizetype size) {
    const QCoreApplication *app = QCoreApplication::instance();
    if (app && QThread::currentThread() == app->thread()) bytesParsedOnEventLoop.fetch_add(size, std::memory_order_relaxed);
}
} // namespace

qint64 bytesParsedOnEventLoopForTesting() { return bytesParsedOnEventLoop.load(std::memory_order_relaxed); }

// ---------------------------------------------------------------- texts from outside

namespace {

// The character (code point) that starts at `at` and its length in bytes. The parser gives
// valid UTF-8; any other byte counts as a character of its own.
char32_t characterAt(const std::string &text, std::size_t at, std::size_t *length) {
    const auto byte = [&](std::size_t i) { return static_cast<unsigned char>(text[i]); };
    const unsigned char lead = byte(at);
    std::size_t n = lead < 0x80 ? 1 : (lead >> 5) == 0x6 ? 2 : (lead >> 4) == 0xE ? 3 : (lead >> 3) == 0x1E ? 4 : 1;
    if (at + n > text.size()) n = 1;
    for (std::size_t i = 1; i < n; ++i)
        if ((byte(at + i) & 0xC0) != 0x80) n = 1;
    *length = n;
    switch (n) {
    case 2: return char32_t(lead & 0x1F) << 6 | (byte(at + 1) & 0x3F);
    case 3: return char32_t(lead & 0x0F) << 12 | char32_t(byte(at + 1) & 0x3F) << 6 | (byte(at + 2) & 0x3F);
    case 4:
        return char32_t(lead & 0x07) << 18 | char32_t(byte(at + 1) & 0x3F) << 12 | char32_t(byte(at + 2) & 0x3F) << 6 |
               (byte(at + 3) & 0x3F);
    default: return lead;
    }
}

// "…" in UTF-8.
constexpr char kEllipsis[] = "\xE2\x80\xA6";

} // namespace

bool isCombiningMark(char32_t c) {
    switch (QChar::category(c)) {
    case QChar::Mark_NonSpacing:
    case QChar::Mark_SpacingCombining:
    case QChar::Mark_Enclosing: return true;
    default: return false;
    }
}

bool isBounded(const std::string &text, std::size_t maxChars) {
    // Short and plain, as nearly every text is: nothing to look at more closely.
    if (text.size() <= maxChars &&
        std::all_of(text.begin(), text.end(), [](char c) { return static_cast<unsigned char>(c) < 0x80; }))
        return true;
    std::size_t characters = 0;
    int run = 0;
    for (std::size_t at = 0, length = 0; at < text.size(); at += length) {
        const char32_t c = characterAt(text, at, &length);
        // (Plain characters are never marks: the common case skips the lookup.)
        run = c >= 0x300 && isCombiningMark(c) ? run + 1 : 0;
        if (run > kMaxMarksInARow || ++characters > maxChars) return false;
    }
    return true;
}

bool boundText(std::string &text, std::size_t maxChars) {
    maxChars = std::max<std::size_t>(maxChars, 1);
    if (isBounded(text, maxChars)) return false;
    std::string out;
    out.reserve(std::min(text.size(), 4 * maxChars + sizeof kEllipsis));
    std::size_t characters = 0;
    std::size_t lastStart = 0; // where the last character kept starts in `out`
    int run = 0;
    for (std::size_t at = 0, length = 0; at < text.size(); at += length) {
        const char32_t c = characterAt(text, at, &length);
        run = c >= 0x300 && isCombiningMark(c) ? run + 1 : 0;
        if (run > kMaxMarksInARow) continue;
        if (characters == maxChars) {
            // One more to keep: the text is longer than allowed, and its last place goes to "…".
            out.resize(lastStart);
            out += kEllipsis;
            break;
        }
        lastStart = out.size();
        out.append(text, at, length);
        ++characters;
    }
    text = std::move(out);
    return true;
}

bool isKeyMember(std::string_view name) {
    static constexpr std::string_view kNames[] = {"id",    "code",     "token", "uuid", "sku",      "barcode",  "signature",
                                                  "key",   "nis",      "rfid",  "url",  "username", "file_name", "role",
                                                  "permissions", "session_id"};
    static constexpr std::string_view kEndings[] = {"_id",  "_ids",      "_code",      "_token", "_uuid",    "_key",
                                                    "_number", "_no",    "_verifier",  "_url",   "_hash",    "_signature",
                                                    "_sku", "_barcode",  "_nis",       "_rfid",  "_permissions"};
    if (name.size() > 64) return false; // no field of a record is named so long
    char lowered[64];
    for (std::size_t i = 0; i < name.size(); ++i) {
        const char c = name[i];
        lowered[i] = c >= 'A' && c <= 'Z' ? char(c - 'A' + 'a') : c;
    }
    const std::string_view n(lowered, name.size());
    if (n.starts_with("rfid")) return true;
    for (std::string_view k : kNames)
        if (n == k) return true;
    for (std::string_view e : kEndings)
        if (n.ends_with(e)) return true;
    return false;
}

namespace {

// The library's tree builder, refusing to open a level past the limit: the parse stops there,
// before anything deeper is read. Texts from outside are bounded on their way into the tree.
class BoundedBuilder {
public:
    BoundedBuilder(Json &root, int maxDepth, Texts texts, bool rootHoldsKeys)
        : m_builder(root, false), m_maxDepth(maxDepth), m_texts(texts), m_rootHoldsKeys(rootHoldsKeys) {}

    bool null() { return m_builder.null(); }
    bool boolean(bool value) { return m_builder.boolean(value); }
    bool number_integer(Json::number_integer_t value) { return m_builder.number_integer(value); }
    bool number_unsigned(Json::number_unsigned_t value) { return m_builder.number_unsigned(value); }
    bool number_float(Json::number_float_t value, const Json::string_t &text) { return m_builder.number_float(value, text); }
    bool string(Json::string_t &value) {
        if (m_texts == Texts::Bounded && !isBounded(value)) {
            if (holdsKeys()) return m_builder.null();
            boundText(value);
        }
        return m_builder.string(value);
    }
    bool binary(Json::binary_t &value) { return m_builder.binary(value); }
    bool key(Json::string_t &value) {
        if (m_texts == Texts::Bounded) {
            boundText(value); // a name that long is no field the program reads
            m_lastKey = value;
        }
        return m_builder.key(value);
    }
    bool start_object(std::size_t size) { return enter(kObject) && m_builder.start_object(size); }
    bool end_object() {
        leave();
        return m_builder.end_object();
    }
    bool start_array(std::size_t size) { return enter(holdsKeys() ? kListOfKeys : kList) && m_builder.start_array(size); }
    bool end_array() {
        leave();
        return m_builder.end_array();
    }
    bool parse_error(std::size_t position, const std::string &token, const nlohmann::detail::exception &e) {
        return m_builder.parse_error(position, token, e);
    }

    bool tooDeep() const { return m_tooDeep; }

private:
    enum Level : char { kObject, kList, kListOfKeys };

    // Whether a value met now is (or, for a list, holds) a key: a member of a key's name, or an
    // element of a list that is.
    bool holdsKeys() const {
        if (m_texts != Texts::Bounded) return false;
        if (m_levels.empty()) return m_rootHoldsKeys;
        if (m_levels.back() == kObject) return isKeyMember(m_lastKey);
        return m_levels.back() == kListOfKeys;
    }
    bool enter(Level level) {
        if (int(m_levels.size()) >= m_maxDepth) {
            m_tooDeep = true;
            return false;
        }
        m_levels.push_back(level);
        return true;
    }
    void leave() {
        if (!m_levels.empty()) m_levels.pop_back();
    }

    nlohmann::detail::json_sax_dom_parser<Json> m_builder;
    int m_maxDepth;
    Texts m_texts;
    bool m_rootHoldsKeys;
    std::vector<Level> m_levels; // the objects and lists open now, outermost first
    std::string m_lastKey;       // the member name met last (Texts::Bounded)
    bool m_tooDeep = false;
};

std::optional<Json> refuse(ParseError why, ParseError *error) {
    if (error) *error = why;
    return std::nullopt;
}

} // namespace

namespace {

std::optional<Json> parseWith(const char *begin, const char *end, int maxDepth, ParseError *error, Texts texts,
                              bool rootHoldsKeys) {
    if (error) *error = ParseError::None;
    // The library takes a NUL byte outside a string for the end of the text: "reply NUL
    // anything" would pass. Inside a string it is refused like any raw control character.
    if (begin != end && std::memchr(begin, 0, std::size_t(end - begin))) return refuse(ParseError::NulByte, error);
    Json out;
    BoundedBuilder builder(out, maxDepth, texts, rootHoldsKeys);
    bool ok = false;
    try {
        ok = Json::sax_parse(begin, end, &builder);
    } catch (const std::exception &) {
        ok = false; // out of memory, say: the text is not taken
    }
    if (!ok) return refuse(builder.tooDeep() ? ParseError::TooDeep : ParseError::Syntax, error);
    return out;
}

} // namespace

std::optional<Json> parse(const char *begin, const char *end, int maxDepth, ParseError *error, Texts texts) {
    return parseWith(begin, end, maxDepth, error, texts, false);
}

std::optional<Json> parseListElement(const char *begin, const char *end, int maxDepth, ParseError *error, Texts texts,
                                     std::string_view listMember) {
    return parseWith(begin, end, maxDepth, error, texts, texts == Texts::Bounded && isKeyMember(listMember));
}

std::optional<Json> parse(const QByteArray &text, ParseError *error, Texts texts) {
    noteParse(text.size());
    return parse(text.constData(), text.constData() + text.size(), kMaxDepth, error, texts);
}

std::optional<Json> parse(const QString &text, ParseError *error, Texts texts) { return parse(text.toUtf8(), error, texts); }

QCoro::Task<std::optional<Json>> parseInBackground(QByteArray text, ParseError *error, Texts texts) {
    // The value travels in a holder of its own: a future's result would be copied out.
    auto value = std::make_shared<std::optional<Json>>();
    auto why = std::make_shared<ParseError>(ParseError::None);
    auto promise = std::make_shared<QPromise<void>>();
    QFuture<void> done = promise->future();
    promise->start();
    QThreadPool::globalInstance()->start([promise, value, why, texts, text = std::move(text)]() mutable {
        *value = parse(text, why.get(), texts);
        text = QByteArray();
        promise->finish();
    });
    co_await done;
    if (error) *error = *why;
    std::optional<Json> out = std::move(*value);
    co_return out;
}

QString dump(const Json &value) { return QString::fromStdString(value.dump(-1, ' ', false, Json::error_handler_t::replace)); }

QByteArray dumpBytes(const Json &value) {
    const std::string s = value.dump(-1, ' ', false, Json::error_handler_t::replace);
    return QByteArray(s.data(), qsizetype(s.size()));
}

const Json *member(const Json &value, const char *key) {
    if (!value.is_object()) return nullptr;
    auto it = value.find(key);
    return it == value.end() ? nullptr : &*it;
}

const Json *firstPresent(const Json &value, std::initializer_list<const char *> keys) {
    for (const char *k : keys) {
        const Json *m = member(value, k);
        if (m && !m->is_null()) return m;
    }
    return nullptr;
}

QString text(const Json &value) {
    switch (value.type()) {
    case Json::value_t::string: return qstr(value.get_ref<const std::string &>());
    case Json::value_t::null:
    case Json::value_t::discarded: return {};
    // A list or an object where a text is wanted is written out, and no longer than a reply's
    // texts may be: its members were each bounded, the written-out whole was not.
    case Json::value_t::array:
    case Json::value_t::object: return boundedText(value);
    default: return qstr(value.dump());
    }
}

bool isSecretKey(const std::string &key) {
    const QString k = QString::fromStdString(key).toLower();
    return k == QLatin1String("session_id") || k == QLatin1String("token") || k.contains(QLatin1String("password"));
}

namespace {

// Appends the plain form of `value` to `out` while it stays within `limit` characters; false
// once the limit is reached (`out` then holds more than `limit` and the walk stops).
bool appendReplyText(const Json &value, QString &out, qsizetype limit) {
    const auto put = [&](const QString &piece) {
        out += piece;
        return out.size() <= limit;
    };
    switch (value.type()) {
    case Json::value_t::object: {
        if (!put(QStringLiteral("{"))) return false;
        bool first = true;
        for (auto it = value.begin(); it != value.end(); ++it) {
            if (!first && !put(QStringLiteral(", "))) return false;
            first = false;
            if (!put(qstr(it.key()) + QStringLiteral(": "))) return false;
            if (isSecretKey(it.key()) ? !put(QStringLiteral("***")) : !appendReplyText(it.value(), out, limit)) return false;
        }
        return put(QStringLiteral("}"));
    }
    case Json::value_t::array: {
        if (!put(QStringLiteral("["))) return false;
        bool first = true;
        for (const Json &e : value) {
            if (!first && !put(QStringLiteral(", "))) return false;
            first = false;
            if (!appendReplyText(e, out, limit)) return false;
        }
        return put(QStringLiteral("]"));
    }
    case Json::value_t::null:
    case Json::value_t::discarded: return put(QStringLiteral("null"));
    default: return put(text(value));
    }
}

} // namespace

QString replyText(const Json &value) {
    const qsizetype limit = qsizetype(kMaxTextChars);
    QString out;
    if (appendReplyText(value, out, limit)) return out;
    // Cut between characters, the last place taken by "…".
    qsizetype keep = limit - 1;
    if (keep > 0 && out.at(keep - 1).isHighSurrogate()) --keep;
    out.truncate(keep);
    return out + QChar(0x2026);
}

QString text(const Json *value) { return value ? text(*value) : QString(); }

QString boundedText(const Json &value) {
    if (value.is_string() && isBounded(value.get_ref<const std::string &>())) return text(value);
    std::string out = value.is_string() ? value.get<std::string>() : value.is_null() ? std::string() : value.dump(-1, ' ', false, Json::error_handler_t::replace);
    boundText(out);
    return qstr(out);
}
QString textOf(const Json &object, const char *key) { return text(member(object, key)); }

static std::optional<double> numberFromText(const QString &raw) {
    const QString t = raw.trimmed();
    if (t.isEmpty()) return std::nullopt;
    bool ok = false;
    const double d = t.toDouble(&ok);
    if (!ok || !std::isfinite(d)) return std::nullopt;
    return d;
}

std::optional<qint64> truncated(double d) {
    // 2^63 is exact in a double; every double below it (and at or above -2^63) fits.
    constexpr double limit = 9223372036854775808.0;
    if (!std::isfinite(d) || d >= limit || d < -limit) return std::nullopt;
    return qint64(d);
}

// A whole number held by the JSON number kinds that fits in 64 signed bits.
// (is_number_integer() holds for the unsigned kind too, so that one is asked first.)
static std::optional<qint64> integerOf(const Json &value) {
    if (value.is_number_unsigned()) {
        const quint64 u = value.get<quint64>();
        if (u > quint64(std::numeric_limits<qint64>::max())) return std::nullopt;
        return qint64(u);
    }
    if (value.is_number_integer()) return value.get<qint64>();
    return std::nullopt;
}

qint64 toInt(const Json &value, qint64 fallback) {
    if (value.is_number_integer()) return integerOf(value).value_or(fallback);
    if (value.is_number_float()) return truncated(value.get<double>()).value_or(fallback);
    if (value.is_string()) {
        const QString t = text(value).trimmed();
        bool ok = false;
        const qint64 i = t.toLongLong(&ok);
        if (ok) return i;
        if (auto d = numberFromText(t)) return truncated(*d).value_or(fallback);
    }
    return fallback;
}

qint64 toInt(const Json *value, qint64 fallback) { return value ? toInt(*value, fallback) : fallback; }
qint64 intOf(const Json &object, const char *key, qint64 fallback) { return toInt(member(object, key), fallback); }

std::optional<qint64> strictInt(const Json &value) {
    if (value.is_number_integer()) return integerOf(value);
    if (!value.is_string()) return std::nullopt;
    static const QRegularExpression re(QStringLiteral("^[+-]?[0-9]+$"));
    const QString t = text(value).trimmed();
    if (!re.match(t).hasMatch()) return std::nullopt;
    bool ok = false;
    const qint64 i = t.toLongLong(&ok);
    return ok ? std::optional<qint64>(i) : std::nullopt;
}

std::optional<qint64> positiveKey(const Json &value) {
    const std::optional<qint64> key = strictInt(value);
    if (!key || *key <= 0) return std::nullopt;
    return key;
}

double toDouble(const Json &value, double fallback) {
    if (value.is_number()) return value.get<double>();
    if (value.is_string()) {
        if (auto d = numberFromText(text(value))) return *d;
    }
    return fallback;
}

double toDouble(const Json *value, double fallback) { return value ? toDouble(*value, fallback) : fallback; }
double doubleOf(const Json &object, const char *key, double fallback) { return toDouble(member(object, key), fallback); }

bool toBool(const Json &value, bool fallback) {
    if (value.is_boolean()) return value.get<bool>();
    if (value.is_number()) return value.get<double>() != 0.0;
    if (value.is_string()) {
        const QString t = text(value).trimmed().toLower();
        if (t == QLatin1String("1") || t == QLatin1String("true")) return true;
        if (t == QLatin1String("0") || t == QLatin1String("false")) return false;
    }
    return fallback;
}

bool boolOf(const Json &object, const char *key, bool fallback) {
    const Json *m = member(object, key);
    return m ? toBool(*m, fallback) : fallback;
}

QDateTime parseDateTime(const QString &raw) {
    QString t = raw.trimmed();
    if (t.isEmpty()) return {};
    // Accept a blank between date and time, as servers often send.
    static const QRegularExpression blank(QStringLiteral("^(\\d{4}-\\d{2}-\\d{2}) (\\d)"));
    t.replace(blank, QStringLiteral("\\1T\\2"));
    QDateTime dt = QDateTime::fromString(t, Qt::ISODateWithMs);
    if (!dt.isValid()) dt = QDateTime::fromString(t, Qt::ISODate);
    if (!dt.isValid()) {
        const QDate d = QDate::fromString(t.left(10), QStringLiteral("yyyy-MM-dd"));
        if (d.isValid() && t.size() == 10) dt = QDateTime(d, QTime(0, 0));
    }
    return dt;
}

QDateTime parseDateTime(const Json &value) { return value.is_string() ? parseDateTime(text(value)) : QDateTime(); }

} // namespace json
