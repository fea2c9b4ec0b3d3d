#pragma once
// The key-value preferences store (text and true/false values). Errors are thrown as
// std::runtime_error and reach the caller.

#include <QCoroTask>
#include <QString>
#include <optional>

class Preferences {
public:
    virtual ~Preferences() = default;

    // Opens the store; a second call does nothing.
    virtual QCoro::Task<> open() = 0;
    virtual QCoro::Task<std::optional<QString>> getString(const QString &key) = 0;
    // nullopt when absent or not a true/false value.
    virtual QCoro::Task<std::optional<bool>> getBool(const QString &key) = 0;
    // Completes when the store has taken the value.
    virtual QCoro::Task<> setString(const QString &key, const QString &value) = 0;
    virtual QCoro::Task<> setBool(const QString &key, bool value) = 0;
    // Removing an absent key is no error.
    virtual QCoro::Task<> remove(const QString &key) = 0;
    virtual QCoro::Task<> clear() = 0;
};

namespace preferences {

// The process-wide store, opened: the QSettings store of the user (or the test double).
QCoro::Task<Preferences *> openStore();

// Test hook: serve this store instead of the user's file (nullptr returns to the real one).
void setStoreForTesting(Preferences *store);

} // namespace preferences
