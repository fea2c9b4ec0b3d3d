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

std::optional<Json> parse(const QByteArray &text) {
    noteParse(text.size());
    Json out = Json::parse(text.constBegin(), text.constEnd(), nullptr, false);
    if (out.is_discarded()) return std::nullopt;
    return out;
}

std::optional<Json> parse(const QString &text) { return parse(text.toUtf8()); }

QCoro::Task<std::optional<Json>> parseInBackground(QByteArray text) {
    // The value travels in a holder of its own: a future's result would be copied out.
    auto value = std::make_shared<std::optional<Json>>();
    auto promise = std::make_shared<QPromise<void>>();
    QFuture<void> done = promise->future();
    promise->start();
    QThreadPool::globalInstance()->start([promise, value, text = std::move(text)]() mutable {
        *value = parse(text);
        text = QByteArray();
        promise->finish();
    });
    co_await done;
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
