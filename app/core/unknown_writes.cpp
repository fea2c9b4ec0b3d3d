/*
 * Reduces a request body to canonical JSON text, hashes it, and matches the hash, together with
 * user and kind, against a list held oldest first. note() adds or renews an entry and forget()
 * takes one out; both pass the change to the store when one is set, while isPending() only reads.
 * setStore() starts a load that may overlap with these calls, so m_touched records the keys
 * changed meanwhile and m_generation tells a load that it has been superseded. Await ready()
 * before relying on isPending(), which does not wait by itself.
 */
#include "core/unknown_writes.h"

#include <QCoroSignal>
#include <QCryptographicHash>
#include <QPointer>
#include <QRegularExpression>
#include <algorithm>
#include <cmath>
#include <limits>

namespace writes {

namespace {

// A real as the number it is: a whole value within 64 bits as an integer, else the real.
Json canonicalReal(double value) {
    // The bounds stay just inside the qint64 range (about 9.22e18), because casting a double
    // beyond it is undefined. 5000.0 becomes 5000 and -0.0 becomes 0, while 12.5 stays a real.
    if (std::isfinite(value) && std::trunc(value) == value && value >= -9.2e18 && value <= 9.2e18)
        return Json(qint64(value));
    return Json(value);
}

// A number written as text ("5000", " -12.50 "); nullopt for any other text.
std::optional<Json> numberInText(const QString &text) {
    static const QRegularExpression number(QStringLiteral("^[+-]?[0-9]+(\\.[0-9]+)?$"));
    if (text.size() > 40 || !number.match(text).hasMatch()) return std::nullopt;
    bool ok = false;
    if (!text.contains(QLatin1Char('.'))) {
        // Digits too large for qint64 fail here and go on as a double, the same way an unsigned
        // JSON number of that size goes in canonicalValue(), so both spellings still agree.
        const qint64 whole = text.toLongLong(&ok);
        if (ok) return Json(whole);
    }
    const double real = text.toDouble(&ok);
    if (!ok) return std::nullopt;
    return canonicalReal(real);
}

Json canonicalValue(const Json &value) {
    switch (value.type()) {
    case Json::value_t::object: {
        // Sorted here and inserted in that order, so the text does not depend on how Json orders
        // its keys. The pointers avoid copying the values and hold because `value` is not changed.
        std::vector<std::pair<std::string, const Json *>> members;
        for (auto it = value.begin(); it != value.end(); ++it) members.emplace_back(it.key(), &it.value());
        std::sort(members.begin(), members.end(), [](const auto &a, const auto &b) { return a.first < b.first; });
        Json out = Json::object();
        for (const auto &[key, member] : members) {
            Json canonical = canonicalValue(*member);
            // A member sent empty or as a bare key is no member.
            if (!canonical.is_null()) out[key] = std::move(canonical);
        }
        return out;
    }
    case Json::value_t::array: {
        std::vector<std::pair<std::string, Json>> items;
        bool plain = true;
        for (const Json &item : value) {
            Json canonical = canonicalValue(item);
            plain = plain && !canonical.is_structured();
            // The dumped text serves as both sort key and equality test: [10, 9, "10"] gives the
            // texts 10, 9, 10, which sort to 10, 10, 9 and end as [10,9]. The order is that of
            // text, not of size, which is enough for comparing.
            std::string text = canonical.dump();
            items.emplace_back(std::move(text), std::move(canonical));
        }
        std::sort(items.begin(), items.end(), [](const auto &a, const auto &b) { return a.first < b.first; });
        // A list of ids is a set; a list of lines keeps a line that is there twice.
        if (plain)
            items.erase(std::unique(items.begin(), items.end(), [](const auto &a, const auto &b) { return a.first == b.first; }),
                        items.end());
        Json out = Json::array();
        for (auto &item : items) out.push_back(std::move(item.second));
        return out;
    }
    case Json::value_t::string: {
        const QString text = QString::fromStdString(value.get<std::string>()).trimmed();
        // Null is the mark for "none": the object branch drops such a member, while a list keeps
        // it as a null item.
        if (text.isEmpty()) return nullptr;
        if (std::optional<Json> number = numberInText(text)) return *number;
        return Json(text.toStdString());
    }
    case Json::value_t::number_float:
        return canonicalReal(value.get<double>());
    case Json::value_t::number_unsigned:
        if (value.get<quint64>() <= quint64(std::numeric_limits<qint64>::max())) return Json(value.get<qint64>());
        return canonicalReal(value.get<double>());
    default:
        return value;
    }
}

QByteArray fingerprintOf(const Json &body) {
    return QCryptographicHash::hash(canonicalForm(body), QCryptographicHash::Sha256).toHex();
}

QByteArray touchKey(const QString &user, const QString &kind, const QByteArray &fingerprint) {
    return user.toUtf8() + '\n' + kind.toUtf8() + '\n' + fingerprint;
}

// Lower case only, as toHex() writes it; a row in upper case could never equal a computed
// fingerprint.
bool isFingerprint(const QByteArray &text) {
    if (text.size() != 64) return false;
    return std::all_of(text.begin(), text.end(), [](char c) { return (c >= '0' && c <= '9') || (c >= 'a' && c <= 'f'); });
}

} // namespace

QByteArray canonicalForm(const Json &body) { return json::dumpBytes(canonicalValue(body)); }

UnknownWrites &UnknownWrites::shared() {
    // Created on first use and never deleted, so it stays usable while other static objects are
    // destroyed.
    static UnknownWrites *memory = new UnknownWrites;
    return *memory;
}

UnknownWrites::UnknownWrites(QObject *parent) : QObject(parent) {}

void UnknownWrites::setClock(std::function<QDateTime()> clock) { m_clock = std::move(clock); }

void UnknownWrites::setUserSource(std::function<Json()> currentUser) { m_user = std::move(currentUser); }

void UnknownWrites::setStore(std::shared_ptr<Store> store) {
    // A load still running for the previous store sees the changed number and discards what it
    // read.
    ++m_generation;
    m_store = std::move(store);
    m_touched.clear();
    if (!m_store) {
        m_loaded = true;
        // The superseded load will not emit, so anyone waiting for it in ready() is released here.
        emit loaded();
        return;
    }
    // Must come before load(): the task runs at once up to its first suspension and may even
    // finish there, and clearing the flag afterwards would leave ready() waiting for a signal
    // already sent.
    m_loaded = false;
    load(m_store, m_generation); // not awaited: ready() waits for it
}

void UnknownWrites::reset() {
    ++m_generation;
    m_entries.clear();
    m_store.reset();
    m_clock = nullptr;
    m_user = nullptr;
    m_touched.clear();
    // Read before the flag is overwritten. Waiters exist only while a load is under way, and that
    // load now ends silently, so the signal must come from here, once all state is cleared.
    const bool waiting = !m_loaded;
    m_loaded = true;
    if (waiting) emit loaded();
}

// Merges the stored rows into what memory already holds, where memory wins. The store is taken by
// value so that it lives until the read ends, even if reset() lets go of it.
QCoro::Task<> UnknownWrites::load(std::shared_ptr<Store> store, quint64 generation) {
    QPointer<UnknownWrites> self(this);
    std::vector<Entry> read;
    try {
        read = co_await store->load();
    } catch (...) {
        // Nothing read: the memory goes on with what this run notes.
    }
    // The object may have been destroyed during the wait, so `self` is tested before any member is
    // touched.
    if (!self || generation != m_generation) co_return;
    const qint64 at = now();
    for (Entry &entry : read) {
        // Noted or forgotten during the read: a noted entry is already in memory with a newer
        // time, and a forgotten one must not come back.
        if (m_touched.contains(touchKey(entry.user, entry.kind, entry.fingerprint))) continue;
        // Catches entries noted before setStore(), which are not in m_touched, and repeated rows.
        const bool known = std::any_of(m_entries.begin(), m_entries.end(), [&](const Entry &e) {
            return e.user == entry.user && e.kind == entry.kind && e.fingerprint == entry.fingerprint;
        });
        if (known) continue;
        // A row that is out of date, or that this program would not have written, goes.
        if (!fresh(entry, at) || !isFingerprint(entry.fingerprint) || entry.user.size() > kMaxUserChars ||
            entry.kind.isEmpty() || entry.kind.size() > 64) {
            store->remove(entry);
            continue;
        }
        m_entries.push_back(std::move(entry));
    }
    // The rows were appended behind entries noted earlier; sorting restores oldest first, on which
    // drop(0) relies.
    std::sort(m_entries.begin(), m_entries.end(), [](const Entry &a, const Entry &b) { return a.notedAt < b.notedAt; });
    while (qsizetype(m_entries.size()) > kMostInAll) drop(0);
    m_touched.clear();
    m_loaded = true;
    emit loaded();
}

QCoro::Task<> UnknownWrites::ready() {
    // Tested first because the signal comes once per load; awaiting it after the load has ended
    // would wait for the next one.
    if (m_loaded) co_return;
    co_await qCoro(this, &UnknownWrites::loaded);
}

qint64 UnknownWrites::now() const {
    const QDateTime at = m_clock ? m_clock() : QDateTime::currentDateTimeUtc();
    return at.toSecsSinceEpoch();
}

QString UnknownWrites::userKey(const Json &user) {
    for (const char *key : {"user_id", "id"}) {
        const QString text = json::textOf(user, key).trimmed();
        // Cut to the same length that load() accepts, so a row written under this key is not
        // rejected when read back. A blank `user_id` falls through to `id`.
        if (!text.isEmpty()) return text.left(kMaxUserChars);
    }
    return {};
}

// Asked anew on each call, so a change of user takes effect without any notice to this class.
QString UnknownWrites::currentUser() const { return m_user ? userKey(m_user()) : QString(); }

// The limit itself is out: an entry 86399 seconds away from `at` is fresh, one 86400 away is not.
bool UnknownWrites::fresh(const Entry &entry, qint64 at) const {
    // A clock set back by more than a day says as little about the entry as one set forward.
    return std::abs(at - entry.notedAt) < kKeepSeconds;
}

// The store is told first, while the entry still exists. Later entries move down by one, so a loop
// calling this must run backwards or stay at the same index.
void UnknownWrites::drop(qsizetype index) {
    if (m_store) m_store->remove(m_entries[size_t(index)]);
    m_entries.erase(m_entries.begin() + index);
}

// Entries out of date are passed over but not removed; note() clears them.
bool UnknownWrites::isPending(const QString &kind, const Json &body) const {
    const QString user = currentUser();
    const QByteArray fingerprint = fingerprintOf(body);
    const qint64 at = now();
    return std::any_of(m_entries.begin(), m_entries.end(), [&](const Entry &e) {
        return e.user == user && e.kind == kind && e.fingerprint == fingerprint && fresh(e, at);
    });
}

void UnknownWrites::note(const QString &kind, const Json &body) {
    Entry entry{currentUser(), kind, fingerprintOf(body), now()};
    if (!m_loaded) m_touched.insert(touchKey(entry.user, entry.kind, entry.fingerprint));
    // Erased directly rather than through drop(), as put() below sends the same key to the store
    // again. Adding it anew at the end keeps the list in order of sending.
    std::erase_if(m_entries, [&](const Entry &e) {
        return e.user == entry.user && e.kind == entry.kind && e.fingerprint == entry.fingerprint;
    });
    // What a day has passed over goes first.
    for (qsizetype i = qsizetype(m_entries.size()) - 1; i >= 0; --i)
        if (!fresh(m_entries[size_t(i)], entry.notedAt)) drop(i);
    m_entries.push_back(entry);
    if (m_store) m_store->put(entry);
    // The new entry stands last, so the limits take older ones first: with 32 of this kind already
    // held, the 33rd pushes out the oldest.
    keepWithinBounds(entry.user, entry.kind);
}

void UnknownWrites::keepWithinBounds(const QString &user, const QString &kind) {
    // Entries are kept oldest first.
    qsizetype ofKind = std::count_if(m_entries.begin(), m_entries.end(),
                                     [&](const Entry &e) { return e.user == user && e.kind == kind; });
    // After a drop the next entry has moved into place i, so i advances only when nothing was
    // removed.
    for (qsizetype i = 0; i < qsizetype(m_entries.size()) && ofKind > kMostPerKind;) {
        if (m_entries[size_t(i)].user == user && m_entries[size_t(i)].kind == kind) {
            drop(i);
            --ofKind;
        } else {
            ++i;
        }
    }
    while (qsizetype(m_entries.size()) > kMostInAll) drop(0);
}

void UnknownWrites::forget(const QString &kind, const Json &body) {
    // The time is left at 0 because matching uses only user, kind and fingerprint.
    const Entry entry{currentUser(), kind, fingerprintOf(body), 0};
    bool known = false;
    for (qsizetype i = qsizetype(m_entries.size()) - 1; i >= 0; --i) {
        const Entry &e = m_entries[size_t(i)];
        if (e.user == entry.user && e.kind == entry.kind && e.fingerprint == entry.fingerprint) {
            m_entries.erase(m_entries.begin() + i);
            known = true;
        }
    }
    // While the store is still being read it may hold the entry: it goes there too.
    if (!m_loaded) m_touched.insert(touchKey(entry.user, entry.kind, entry.fingerprint));
    // Once loaded, memory mirrors the rows that were read, so an entry unknown here needs no
    // removal there.
    if (m_store && (known || !m_loaded)) m_store->remove(entry);
}

} // namespace writes
