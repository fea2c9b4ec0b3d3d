#include "core/json.h"

#include <QCoreApplication>
#include <QCoroFuture>
#include <QPromise>
#include <QThreadPool>
#include <QRegularExpression>
#include <QThread>
#include <QTimeZone>
#include <atomic>
#include <cmath>
#include <cstring>
#include <limits>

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

namespace {

// The library's tree builder, refusing to open a level past the limit: the parse stops there,
// before anything deeper is read.
class BoundedBuilder {
public:
    BoundedBuilder(Json &root, int maxDepth) : m_builder(root, false), m_maxDepth(maxDepth) {}

    bool null() { return m_builder.null(); }
    bool boolean(bool value) { return m_builder.boolean(value); }
    bool number_integer(Json::number_integer_t value) { return m_builder.number_integer(value); }
    bool number_unsigned(Json::number_unsigned_t value) { return m_builder.number_unsigned(value); }
    bool number_float(Json::number_float_t value, const Json::string_t &text) { return m_builder.number_float(value, text); }
    bool string(Json::string_t &value) { return m_builder.string(value); }
    bool binary(Json::binary_t &value) { return m_builder.binary(value); }
    bool key(Json::string_t &value) { return m_builder.key(value); }
    bool start_object(std::size_t size) { return enter() && m_builder.start_object(size); }
    bool end_object() {
        --m_depth;
        return m_builder.end_object();
    }
    bool start_array(std::size_t size) { return enter() && m_builder.start_array(size); }
    bool end_array() {
        --m_depth;
        return m_builder.end_array();
    }
    bool parse_error(std::size_t position, const std::string &token, const nlohmann::detail::exception &e) {
        return m_builder.parse_error(position, token, e);
    }

    bool tooDeep() const { return m_tooDeep; }

private:
    bool enter() {
        if (++m_depth <= m_maxDepth) return true;
        m_tooDeep = true;
        return false;
    }

    nlohmann::detail::json_sax_dom_parser<Json> m_builder;
    int m_maxDepth;
    int m_depth = 0;
    bool m_tooDeep = false;
};

std::optional<Json> refuse(ParseError why, ParseError *error) {
    if (error) *error = why;
    return std::nullopt;
}

} // namespace

std::optional<Json> parse(const char *begin, const char *end, int maxDepth, ParseError *error) {
    if (error) *error = ParseError::None;
    // The library takes a NUL byte outside a string for the end of the text: "reply NUL
    // anything" would pass. Inside a string it is refused like any raw control character.
    if (begin != end && std::memchr(begin, 0, std::size_t(end - begin))) return refuse(ParseError::NulByte, error);
    Json out;
    BoundedBuilder builder(out, maxDepth);
    bool ok = false;
    try {
        ok = Json::sax_parse(begin, end, &builder);
    } catch (const std::exception &) {
        ok = false; // out of memory, say: the text is not taken
    }
    if (!ok) return refuse(builder.tooDeep() ? ParseError::TooDeep : ParseError::Syntax, error);
    return out;
}

std::optional<Json> parse(const QByteArray &text, ParseError *error) {
    noteParse(text.size());
    return parse(text.constData(), text.constData() + text.size(), kMaxDepth, error);
}

std::optional<Json> parse(const QString &text, ParseError *error) { return parse(text.toUtf8(), error); }

QCoro::Task<std::optional<Json>> parseInBackground(QByteArray text, ParseError *error) {
    // The value travels in a holder of its own: a future's result would be copied out.
    auto value = std::make_shared<std::optional<Json>>();
    auto why = std::make_shared<ParseError>(ParseError::None);
    auto promise = std::make_shared<QPromise<void>>();
    QFuture<void> done = promise->future();
    promise->start();
    QThreadPool::globalInstance()->start([promise, value, why, text = std::move(text)]() mutable {
        *value = parse(text, why.get());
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
    default: return qstr(value.dump());
    }
}

bool isSecretKey(const std::string &key) {
    const QString k = QString::fromStdString(key).toLower();
    return k == QLatin1String("session_id") || k == QLatin1String("token") || k.contains(QLatin1String("password"));
}

QString replyText(const Json &value) {
    switch (value.type()) {
    case Json::value_t::object: {
        QString out = QStringLiteral("{");
        bool first = true;
        for (auto it = value.begin(); it != value.end(); ++it) {
            if (!first) out += QStringLiteral(", ");
            first = false;
            out += qstr(it.key()) + QStringLiteral(": ");
            out += isSecretKey(it.key()) ? QStringLiteral("***") : replyText(it.value());
        }
        return out + QLatin1Char('}');
    }
    case Json::value_t::array: {
        QString out = QStringLiteral("[");
        bool first = true;
        for (const Json &e : value) {
            if (!first) out += QStringLiteral(", ");
            first = false;
            out += replyText(e);
        }
        return out + QLatin1Char(']');
    }
    case Json::value_t::null:
    case Json::value_t::discarded: return QStringLiteral("null");
    default: return text(value);
    }
}

QString text(const Json *value) { return value ? text(*value) : QString(); }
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
