/*
 * Keeps preferences in a hash and answers from it at once. Every operation is told to the journal
 * first; the changing ones then pass check(), which may throw, and only after that touch the hash.
 * Nothing requires open() to come first: it is merely counted.
 */
#pragma once
// In-memory preferences store for tests.

#include <QHash>
#include <QString>
#include <QVariant>
#include <functional>
#include <stdexcept>

#include "core/preferences.h"

class FakePreferences : public Preferences {
public:
    QHash<QString, QVariant> values; // QString or bool
    bool failWrites = false;         // every write/remove/clear throws
    int openCount = 0;
    int writeCount = 0;
    // Told of every call in order ("preferences.open", "preferences.get user_data",
    // "preferences.set dark_mode", "preferences.remove ci_session", "preferences.clear"), for
    // tests that check the order of steps across several doubles.
    std::function<void(const QString &)> journal;

    QCoro::Task<> open() override {
        ++openCount;
        note(QStringLiteral("open"));
        co_return;
    }
    QCoro::Task<std::optional<QString>> getString(const QString &key) override {
        note(QStringLiteral("get ") + key);
        auto it = values.constFind(key);
        // A value of the other type counts as missing and is not converted: after setBool() on a
        // key, getString() for it gives nullopt.
        if (it == values.constEnd() || it->typeId() != QMetaType::QString) co_return std::nullopt;
        co_return it->toString();
    }
    QCoro::Task<std::optional<bool>> getBool(const QString &key) override {
        note(QStringLiteral("get ") + key);
        auto it = values.constFind(key);
        if (it == values.constEnd() || it->typeId() != QMetaType::Bool) co_return std::nullopt;
        co_return it->toBool();
    }
    QCoro::Task<> setString(const QString &key, const QString &value) override {
        note(QStringLiteral("set ") + key);
        // Comes after the journal note and before the insert, so a refused write is still seen in
        // the journal but changes neither `values` nor `writeCount`.
        check();
        values.insert(key, value);
        ++writeCount;
        co_return;
    }
    QCoro::Task<> setBool(const QString &key, bool value) override {
        note(QStringLiteral("set ") + key);
        check();
        values.insert(key, value);
        ++writeCount;
        co_return;
    }
    QCoro::Task<> remove(const QString &key) override {
        note(QStringLiteral("remove ") + key);
        check();
        // Leaves `writeCount` alone, as clear() does: it counts successful sets only.
        values.remove(key);
        co_return;
    }
    QCoro::Task<> clear() override {
        note(QStringLiteral("clear"));
        check();
        values.clear();
        co_return;
    }

private:
    void note(const QString &call) const {
        if (journal) journal(QStringLiteral("preferences.") + call);
    }
    void check() const {
        if (failWrites) throw std::runtime_error("preferences store unavailable (test)");
    }
};
