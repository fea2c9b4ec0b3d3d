#pragma once
// Writes whose outcome is not known, remembered outside the pages that sent them.
//
// A write that moves money or stock carries no id the server could know it by: when no answer
// came (or none that could be read) it may have been booked, and its page asks before the same
// write goes again (ui::ResendGuard). Every navigation rebuilds a page, and a restart rebuilds
// them all, so the memory of such writes is one for the process: kept per signed-in user and
// kind of write, written through to the local store, and forgotten only when the same write
// gets a clear answer (which is also how a resend the user allowed ends), or a day after it was
// last sent. A write on its way is noted before it goes: an answer never read (the page left,
// the program ended) leaves it unknown.
//
// Writes are compared as the server would book them (canonicalForm), never by their bytes.

#include <QByteArray>
#include <QCoroTask>
#include <QDateTime>
#include <QObject>
#include <QSet>
#include <QString>
#include <functional>
#include <memory>
#include <vector>

#include "core/json.h"

namespace writes {

// The write as the server would book it, as compact JSON text: members in the order of their
// names; every list as a set of its members (sorted, and a list of plain values without
// repeats); numbers as numbers, whether sent as 5000, 5000.0 or the text "5000" (a whole
// value as its digits); texts without the blanks around them, an empty one as none; a member
// that holds none as no member. Two bodies the server books alike give the same text.
QByteArray canonicalForm(const Json &body);

class UnknownWrites : public QObject {
    Q_OBJECT
public:
    // One write: who sent it, its kind, the SHA-256 of its canonical form (64 hex digits) and
    // when it was last sent (seconds since the epoch).
    struct Entry {
        QString user;
        QString kind;
        QByteArray fingerprint;
        qint64 notedAt = 0;
        bool operator==(const Entry &) const = default;
    };

    // Where the entries are kept between runs. put and remove are queued in order, after the
    // load that setStore starts.
    class Store {
    public:
        virtual ~Store() = default;
        virtual QCoro::Task<std::vector<Entry>> load() = 0;
        virtual void put(const Entry &entry) = 0;
        // The entry of that user, kind and fingerprint.
        virtual void remove(const Entry &entry) = 0;
    };

    // How long an unanswered write is remembered.
    static constexpr qint64 kKeepSeconds = 24 * 60 * 60;
    // At most this many of one kind for one user (the oldest goes first), and in all.
    static constexpr int kMostPerKind = 32;
    static constexpr int kMostInAll = 1024;
    // Longest user key kept (a longer id is cut, which can only make two users share).
    static constexpr int kMaxUserChars = 128;

    // The memory of the process.
    static UnknownWrites &shared();

    explicit UnknownWrites(QObject *parent = nullptr);

    // Now (UTC); the system clock unless set.
    void setClock(std::function<QDateTime()> clock);
    // The signed-in user's record (its `user_id`, else `id`, keys the entries); without a
    // source every write counts as one user's.
    void setUserSource(std::function<Json()> currentUser);
    // Reads the store's entries (ready() waits for them), then writes every change through.
    void setStore(std::shared_ptr<Store> store);
    // Back to an empty memory without store, user source or clock.
    void reset();

    // Done once the store's entries are in (at once without a store, or when the read failed).
    QCoro::Task<> ready();
    bool isLoaded() const { return m_loaded; }

    // Whether the signed-in user's last send of this write of `kind` had an unknown outcome,
    // less than a day ago.
    bool isPending(const QString &kind, const Json &body) const;
    // The send of `body` had an unknown outcome.
    void note(const QString &kind, const Json &body);
    // The send of `body` had a clear answer.
    void forget(const QString &kind, const Json &body);

    // The key of a user record: its `user_id`, else its `id`, as text.
    static QString userKey(const Json &user);

signals:
    void loaded();

private:
    qint64 now() const;
    QString currentUser() const;
    bool fresh(const Entry &entry, qint64 now) const;
    void drop(qsizetype index);
    void keepWithinBounds(const QString &user, const QString &kind);
    QCoro::Task<> load(std::shared_ptr<Store> store, quint64 generation);

    std::vector<Entry> m_entries;
    std::shared_ptr<Store> m_store;
    std::function<QDateTime()> m_clock;
    std::function<Json()> m_user;
    bool m_loaded = true;
    quint64 m_generation = 0;
    // Entries changed while the store's were being read: what was read of them is older.
    QSet<QByteArray> m_touched;
};

} // namespace writes
