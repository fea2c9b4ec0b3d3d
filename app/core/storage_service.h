#pragma once
// Static facade over the preferences store and the secure key store.
//
// Preferences: "user_data", "ci_session", "dark_mode", "active_shift", "server_base_url".
// Secure store: one entry, "auth_token" (the bearer token, or "offline").
// Errors of the stores are not caught: they reach the caller as exceptions
// (std::runtime_error), e.g. a secure write without a Secret Service.

#include <QCoroTask>
#include <QString>
#include <optional>

class StorageService {
public:
    static inline const QString kTokenKey = QStringLiteral("auth_token");

    // Opens the preferences store when it is not open yet.
    static QCoro::Task<> init();

    static QCoro::Task<std::optional<QString>> read(const QString &key);
    static QCoro::Task<> write(const QString &key, const QString &value);
    // "delete" is a C++ keyword.
    static QCoro::Task<> remove(const QString &key);
    // Removes every preference ("dark_mode" included), then every secure entry.
    static QCoro::Task<> clear();

    static QCoro::Task<std::optional<QString>> secureRead();
    static QCoro::Task<> secureWrite(const QString &token);
    static QCoro::Task<> secureDelete();
};
