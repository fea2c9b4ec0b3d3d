#pragma once
// The server requests of authentication, and what a successful sign-in stores: the bearer
// token in the secure entry "auth_token", the user record in the preference "user_data" and
// the server's session id in the secure entry "ci_session".
//
// Replies are passed on as the server client gives them (it never throws). Errors of the
// stores, and a token that is not text, reach the caller as exceptions.

#include <QCoroTask>
#include <QString>

#include "core/json.h"

class AuthService {
public:
    // The one instance, created on first use (after ApiService::init).
    static AuthService &instance();

    // The fixed `device_name` of the password sign-in: the client kind and the platform.
    static inline const QString kDeviceName = QStringLiteral("Brevolan POS Desktop (Linux)");
    static inline const QString kRfidLoginFailed = QStringLiteral("Login RFID gagal");

    // POST form "auth/login" {identifier, password, device_name}. Stores the reply's
    // session_id; on `status` "success" with a token, the token and the reply's `user`.
    QCoro::Task<Json> login(QString identifier, QString password);

    // The same request as login, to prove a password: the reply comes back unchanged and
    // nothing is stored (token, session id and user record stay as they are).
    QCoro::Task<Json> checkPassword(QString identifier, QString password);

    // POST JSON "auth/login-rfid" {device_id, rfid, pin}. An offline failure comes back
    // unchanged; a success with a token and a user map stores both and gives
    // {status "success", token, user (normalised), credential_expires_at, message};
    // anything else gives {status "error", message (the server's or "Login RFID gagal"),
    // offline_error false}.
    QCoro::Task<Json> loginRfid(QString deviceId, QString pin, QString rfid);

    // Records a sign-in made against the local staff copy: token "offline" and the user
    // (normalised, with mode "offline") as "user_data".
    QCoro::Task<> storeOfflineSession(Json user);

    // A copy of the user record in which id, user_id, bump_user_id, name, full_name and
    // display_name are filled from one another (keys already present keep their place).
    static Json normalizeUser(const Json &user);

    // POST form "auth/send-otp" {method}; nothing is stored.
    QCoro::Task<Json> sendMfaOtp(QString method);
    // POST form "auth/verify-mfa" with the body as given; on `status` "success" with a
    // token, stores the token and (when present) the reply's `user`.
    QCoro::Task<Json> verifyMfa(Json body);

    // POST JSON "auth/provision-device" {device_id, branch_id, device_label, staff}.
    // Never throws: an unexpected error gives {status "error", message "Terjadi kesalahan: ..."}.
    QCoro::Task<Json> provisionDevice(qint64 branchId, QString deviceId, QString deviceLabel, Json staff);

    // POST "auth/logout" (reply and failure ignored), then deletes "ci_session", the secure
    // token, "user_data" and "active_shift", each waited for in that order.
    QCoro::Task<> logout();

private:
    AuthService() = default;
};
