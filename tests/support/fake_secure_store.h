/*
 * Keeps secrets in a plain hash for the length of a test. Each operation notes itself in the
 * journal, then may throw as its flag says, and only then reads or changes the entries, so failed
 * attempts show in the journal and leave the entries as they were.
 */
#pragma once
// In-memory secure key store for tests.

#include <QHash>
#include <QString>
#include <functional>
#include <stdexcept>

#include <platform/secure_store.h>

class FakeSecureStore : public platform::SecureStore {
public:
    QHash<QString, QString> entries;
    bool failReads = false;  // read throws
    bool failWrites = false; // write/remove/removeAll throw
    // Told of every call in order ("secure.read auth_token", "secure.write auth_token",
    // "secure.remove auth_token", "secure.removeAll").
    std::function<void(const QString &)> journal;

    QCoro::Task<std::optional<QString>> read(const QString &key) override {
        note(QStringLiteral("read ") + key);
        if (failReads) throw std::runtime_error("secure store unavailable (test)");
        auto it = entries.constFind(key);
        // A missing key gives nullopt, which a caller can tell from a stored text that is empty.
        if (it == entries.constEnd()) co_return std::nullopt;
        co_return *it;
    }
    QCoro::Task<> write(const QString &key, const QString &value) override {
        note(QStringLiteral("write ") + key);
        check();
        entries.insert(key, value);
        co_return;
    }
    QCoro::Task<> remove(const QString &key) override {
        note(QStringLiteral("remove ") + key);
        check();
        entries.remove(key);
        co_return;
    }
    QCoro::Task<> removeAll() override {
        note(QStringLiteral("removeAll"));
        check();
        entries.clear();
        co_return;
    }

private:
    void note(const QString &call) const {
        if (journal) journal(QStringLiteral("secure.") + call);
    }
    void check() const {
        // One flag governs the three changing operations; reads have their own, so a test can fail
        // either side alone.
        if (failWrites) throw std::runtime_error("secure store unavailable (test)");
    }
};
