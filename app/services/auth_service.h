#pragma once
// The server requests of authentication, and what a successful sign-in stores: the bearer
// token in the secure entry "auth_token", the user record in the preference "user_data" and
// the server's session id in the secure entry "ci_session".
//
// Replies are passed on as the server client gives them (it never throws). Errors of the
// stores reach the caller as exceptions.

#include <QCoroTask>
#include <QString>
#include <optional>

#include "core/json.h"

class AuthService {
public:
    // The one instance, created on first use (after ApiService::init).
    static AuthService &instance();

    // The fixed `device_name` of the password sign-in: the client kind and the platform.
    static inline const QString kDeviceName = QStringLiteral("Brevolan POS Desktop (Linux)");
    static inline const QString kRfidLoginFailed = QStringLiteral("Login RFID gagal");

    // A sign-in that the server calls a success is taken only with a usable token and a user
    // record that names its user; otherwise it is this failed sign-in and nothing is stored.
    static inline const QString kSignInIncomplete =
        QStringLiteral("Login gagal: balasan server tidak memuat token atau ID pengguna yang valid.");
    // Tokens longer than this are no token a real server hands out.
    static constexpr qsizetype kMaxTokenChars = 8192;

    // The token of a sign-in reply when it can be used as it is: a text of visible ASCII
    // characters (what a bearer header carries), not empty, at most kMaxTokenChars long.
    static std::optional<QString> usableToken(const Json &token);
    static std::optional<QString> usableToken(const QString &token);
    // The id of a user record: its `user_id`, else `id`, else `bump_user_id` (the first present
    // and not null), when that is a whole number from 1 up (or the text of one) or another
    // text that is not blank; none for anything else (0, a real, a boolean, a map).
    static std::optional<QString> userIdOf(const Json &user);

    // POST form "auth/login" {identifier, password, device_name}. On `status` "success" the
    // token and the reply's `user` are stored, and the reply's session_id; a success without a
    // usable token or user id becomes {status "error", message kSignInIncomplete} and stores
    // nothing. Any other reply stores only its session_id.
    QCoro::Task<Json> login(QString identifier, QString password);

    // The same request as login, to prove a password: the reply comes back unchanged and
    // nothing is stored (token, session id and user record stay as they are).
    QCoro::Task<Json> checkPassword(QString identifier, QString password);

    // POST JSON "auth/login-rfid" {device_id, rfid, pin}. An offline failure comes back
    // unchanged; a success with a usable token and a user map with an id stores both and gives
    // {status "success", token, user (normalised), credential_expires_at, message}; a success
    // without them gives {status "error", message kSignInIncomplete, offline_error false};
    // anything else gives {status "error", message (the server's, unless it reads as a success,
    // else "Login RFID gagal"), offline_error false}. A reply that marks the device or the person
    // out anywhere (gates::deviceStandingOf barred) signs nobody in and ends the device's offline
    // credential (meta "credential_expires_at" deleted). A success hands on its
    // `credential_expires_at` (which renews the offline credential) only when the whole reply
    // says yes; otherwise null.
    QCoro::Task<Json> loginRfid(QString deviceId, QString pin, QString rfid);

    // Records a sign-in made against the local staff copy: token "offline" and the user
    // (normalised, with mode "offline") as "user_data".
    QCoro::Task<> storeOfflineSession(Json user);

    // A copy of the user record in which id, user_id, bump_user_id, name, full_name and
    // display_name are filled from one another (keys already present keep their place).
    static Json normalizeUser(const Json &user);

    // POST form "auth/send-otp" {method}; nothing is stored.
    QCoro::Task<Json> sendMfaOtp(QString method);
    // POST form "auth/verify-mfa" with the body as given; on `status` "success" with a usable
    // token, and an id in the user record (`heldUser`, the record of the pending sign-in,
    // with the reply's `user` over it), stores the token and (when present) the reply's
    // `user`. A success without them becomes {status "error", message kSignInIncomplete}
    // and stores nothing.
    QCoro::Task<Json> verifyMfa(Json body, Json heldUser = nullptr);

    // POST JSON "auth/provision-device" {device_id, branch_id, device_label, staff}.
    // Never throws: an unexpected error gives {status "error", message "Terjadi kesalahan: ..."}.
    QCoro::Task<Json> provisionDevice(qint64 branchId, QString deviceId, QString deviceLabel, Json staff);

    // POST "auth/logout" (reply and failure ignored), then deletes "ci_session", the secure
    // token, "user_data" and "active_shift", each waited for in that order.
    QCoro::Task<> logout();

private:
    AuthService() = default;
};
