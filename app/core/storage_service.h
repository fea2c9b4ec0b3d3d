#pragma once
// Static facade over the preferences store and the secure key store.
//
// Preferences: "user_data", "dark_mode", "active_shift", "server_base_url".
// Secure store: "auth_token" (the bearer token, or "offline") and "ci_session" (the server's
// session id). A session id left in the preferences by an older version is moved into the
// secure store the first time it is read, and the preference is deleted either way.
// Errors of the stores are not caught: they reach the caller as exceptions
// (std::runtime_error), e.g. a secure write without a Secret Service.

#include <QCoroTask>
#include <QString>
#include <optional>

class StorageService {
public:
    static inline const QString kTokenKey = QStringLiteral("auth_token");
    static inline const QString kSessionKey = QStringLiteral("ci_session");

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

    // The server's session id, kept in the secure store. Without a secure store the id is
    // written nowhere: a write or read throws, and callers go on without a session.
    static QCoro::Task<std::optional<QString>> sessionRead();
    static QCoro::Task<> sessionWrite(const QString &sessionId);
    static QCoro::Task<> sessionDelete();
};
