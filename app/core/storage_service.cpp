/*
 * Routes ordinary keys to the preferences store and the token and session id to the platform's
 * secure store. The stores are looked up again on each call, so a replaced store takes effect at
 * the next one. Session reads and writes first run migrateSessionPreference(), which empties the
 * plain-text place before the secure one is used.
 */
#include "core/storage_service.h"

#include <exception>
#include <stdexcept>

#include <platform/secure_store.h>

#include "core/platform_access.h"
#include "core/preferences.h"

namespace {

// Turns an unregistered secure store into an exception, so callers can use the reference without a
// null check.
platform::SecureStore &secureStore() {
    platform::SecureStore *store = platform::services().secureStore;
    if (!store) throw std::runtime_error("Penyimpanan kunci aman belum tersedia.");
    return *store;
}

} // namespace

QCoro::Task<> StorageService::init() { co_await preferences::openStore(); }

QCoro::Task<std::optional<QString>> StorageService::read(const QString &key) {
    Preferences *store = co_await preferences::openStore();
    co_return co_await store->getString(key);
}

QCoro::Task<> StorageService::write(const QString &key, const QString &value) {
    Preferences *store = co_await preferences::openStore();
    co_await store->setString(key, value);
}

QCoro::Task<> StorageService::remove(const QString &key) {
    Preferences *store = co_await preferences::openStore();
    co_await store->remove(key);
}

QCoro::Task<> StorageService::clear() {
    Preferences *store = co_await preferences::openStore();
    co_await store->clear();
    // Preferences go first: when the secure store is absent this line throws, with the preferences
    // already cleared.
    co_await secureStore().removeAll();
}

QCoro::Task<std::optional<QString>> StorageService::secureRead() { co_return co_await secureStore().read(kTokenKey); }

QCoro::Task<> StorageService::secureWrite(const QString &token) { co_await secureStore().write(kTokenKey, token); }

QCoro::Task<> StorageService::secureDelete() { co_await secureStore().remove(kTokenKey); }

namespace {

// An id stored as a preference by an older version moves into the secure store once; the
// plain copy goes away even when the secure store cannot take it.
QCoro::Task<> migrateSessionPreference() {
    Preferences *store = co_await preferences::openStore();
    const std::optional<QString> old = co_await store->getString(StorageService::kSessionKey);
    if (!old) co_return;
    std::exception_ptr failure;
    try {
        const std::optional<QString> current = co_await secureStore().read(StorageService::kSessionKey);
        // An id already in the secure store wins over the old preference, which is then just
        // dropped.
        if (!current) co_await secureStore().write(StorageService::kSessionKey, *old);
    } catch (...) {
        // The exception is kept for later because co_await is not allowed inside a catch block,
        // and the plain copy must be removed before the failure reaches the caller.
        failure = std::current_exception();
    }
    co_await store->remove(StorageService::kSessionKey);
    if (failure) std::rethrow_exception(failure);
}

} // namespace

QCoro::Task<std::optional<QString>> StorageService::sessionRead() {
    co_await migrateSessionPreference();
    co_return co_await secureStore().read(kSessionKey);
}

QCoro::Task<> StorageService::sessionWrite(const QString &sessionId) {
    // A failed migration throws here, before the new id is written.
    co_await migrateSessionPreference();
    co_await secureStore().write(kSessionKey, sessionId);
}

QCoro::Task<> StorageService::sessionDelete() {
    Preferences *store = co_await preferences::openStore();
    // The preference is removed directly, without migrating it. Left in place, it would be moved
    // into the secure store by the next sessionRead() and the deleted session would return.
    co_await store->remove(kSessionKey);
    co_await secureStore().remove(kSessionKey);
}
