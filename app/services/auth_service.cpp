#include "services/auth_service.h"

#include <exception>
#include <initializer_list>

#include "core/api_service.h"
#include "core/write_verdict.h"
#include "core/constants/api_constants.h"
#include "core/storage_service.h"
#include "core/utils/gate_words.h"
#include "services/sync/sync_service.h"

namespace {

const QString kUserData = QStringLiteral("user_data");
const QString kActiveShift = QStringLiteral("active_shift");

bool present(const Json &reply, const char *key) {
    const Json *v = json::member(reply, key);
    return v && !v->is_null();
}

Json signInRefused() {
    Json out = Json::object();
    out["status"] = "error";
    out["message"] = json::str(AuthService::kSignInIncomplete);
    return out;
}

// The user record of a successful reply when it is a map that names its user.
bool usableUser(const Json *user) { return user && user->is_object() && AuthService::userIdOf(*user); }

Json firstValue(const Json &user, std::initializer_list<const char *> keys, const Json &fallback) {
    const Json *v = json::firstPresent(user, keys);
    return v ? *v : fallback;
}

// A sign-in's own session id, kept once its reply is taken (the server client keeps none of
// a sign-in reply by itself).
QCoro::Task<> keepSessionOf(Json reply) {
    const Json *value = json::member(reply, "session_id");
    const std::optional<QString> session = value ? ApiService::sessionIdOf(*value) : std::nullopt;
    if (!session) co_return;
    try {
        co_await StorageService::sessionWrite(*session);
    } catch (...) {
        // Without a secure store the session id is kept nowhere.
    }
}

ApiService::RequestOptions withoutSession() {
    ApiService::RequestOptions options;
    options.keepSession = false;
    return options;
}

} // namespace

std::optional<QString> AuthService::usableToken(const QString &token) {
    if (token.isEmpty() || token.size() > kMaxTokenChars) return std::nullopt;
    for (const QChar c : token)
        if (c.unicode() < 0x21 || c.unicode() > 0x7E) return std::nullopt;
    return token;
}

std::optional<QString> AuthService::usableToken(const Json &token) {
    if (!token.is_string()) return std::nullopt;
    const std::string &text = token.get_ref<const std::string &>();
    if (text.size() > std::size_t(kMaxTokenChars)) return std::nullopt;
    return usableToken(json::qstr(text));
}

std::optional<QString> AuthService::userIdOf(const Json &user) {
    const Json *id = json::firstPresent(user, {"user_id", "id", "bump_user_id"});
    if (!id) return std::nullopt;
    if (const std::optional<qint64> key = json::positiveKey(*id)) return QString::number(*key);
    if (!id->is_string() || json::strictInt(*id)) return std::nullopt; // a number, or the text of one, below 1
    const QString text = json::text(*id).trimmed();
    if (text.isEmpty()) return std::nullopt;
    return text;
}

AuthService &AuthService::instance() {
    static AuthService service;
    return service;
}

Json AuthService::normalizeUser(const Json &user) {
    Json out = user.is_object() ? user : Json::object();
    const Json id = firstValue(user, {"id", "user_id", "bump_user_id"}, nullptr);
    const Json userId = firstValue(user, {"user_id"}, id);
    const Json bumpUserId = firstValue(user, {"bump_user_id"}, id);
    const Json empty = "";
    const Json name = firstValue(user, {"name", "full_name", "display_name"}, empty);
    const Json fullName = firstValue(user, {"full_name", "name", "display_name"}, empty);
    const Json displayName = firstValue(user, {"display_name", "full_name", "name"}, empty);
    out["id"] = id;
    out["user_id"] = userId;
    out["bump_user_id"] = bumpUserId;
    out["name"] = name;
    out["full_name"] = fullName;
    out["display_name"] = displayName;
    return out;
}

QCoro::Task<Json> AuthService::login(QString identifier, QString password) {
    Json body = Json::object();
    body["identifier"] = json::str(identifier);
    body["password"] = json::str(password);
    body["device_name"] = json::str(kDeviceName);
    const QString url = ApiConstants::login();
    // Its session id is stored below, once the reply is known to be taken.
    Json reply = co_await ApiService::instance().postStateless(url, std::move(body));

    std::optional<QString> token;
    if (ApiService::statusTest(reply)) {
        // A success whose other marker says failure (or a list) signs nobody in.
        if (!writes::verdictOf(reply).done()) co_return signInRefused();
        token = present(reply, "token") ? usableToken(reply["token"]) : std::nullopt;
        if (!token || !usableUser(json::member(reply, "user"))) co_return signInRefused();
    }

    // (Values are prepared before each co_await: temporaries inside the awaited
    // expression are not safe with every compiler.)
    co_await keepSessionOf(reply);

    if (token) {
        co_await StorageService::secureWrite(*token);
        const QString userText = json::dump(reply["user"]);
        co_await StorageService::write(kUserData, userText);
    }
    co_return reply;
}

QCoro::Task<Json> AuthService::loginRfid(QString deviceId, QString pin, QString rfid) {
    Json body = Json::object();
    body["device_id"] = json::str(deviceId);
    body["rfid"] = json::str(rfid);
    body["pin"] = json::str(pin);
    const QString url = ApiConstants::authLoginRfid();
    const ApiService::RequestOptions options = withoutSession(); // kept below, once taken
    Json reply = co_await ApiService::instance().postJson(url, std::move(body), options);

    if (json::member(reply, "offline_error") && reply["offline_error"] == true) co_return reply;

    // Anything in the reply, at any depth, that marks the device or the person out (or a
    // standing that says failed) signs nobody in and ends the device's offline credential; a
    // reply that is not a yes throughout signs in but renews no offline credential.
    const gates::DeviceStanding standing = gates::deviceStandingOf(reply);
    if (ApiService::flagTest(reply) && writes::verdictOf(reply).done() && standing != gates::DeviceStanding::Barred) {
        const Json *data = json::member(reply, "data");
        if (data && data->is_object()) {
            const Json *tokenValue = json::member(*data, "token");
            const std::optional<QString> token = tokenValue ? usableToken(*tokenValue) : std::nullopt;
            const Json *user = json::member(*data, "user");
            const Json normalized = user && user->is_object() ? normalizeUser(*user) : Json(nullptr);
            if (!token || !usableUser(&normalized)) {
                Json refused = signInRefused();
                refused["offline_error"] = false;
                co_return refused;
            }
            const QString userText = json::dump(normalized);
            co_await keepSessionOf(reply);
            co_await StorageService::secureWrite(*token);
            co_await StorageService::write(kUserData, userText);
            Json out = Json::object();
            out["status"] = "success";
            out["token"] = json::str(*token);
            out["user"] = normalized;
            const Json *expires = json::member(*data, "credential_expires_at");
            out["credential_expires_at"] = expires && standing == gates::DeviceStanding::Good ? *expires : Json(nullptr);
            const Json *message = json::member(reply, "message");
            out["message"] = message ? *message : Json(nullptr);
            co_return out;
        }
    }

    co_await keepSessionOf(reply);
    Json out = Json::object();
    out["status"] = "error";
    // The server's words, unless they read as a success (a refusal never says "Login berhasil").
    const QString message = json::textOf(reply, "message").trimmed();
    out["message"] = json::str(message.isEmpty() || gates::textSaysSuccess(message) ? kRfidLoginFailed : message);
    out["offline_error"] = false;
    if (standing == gates::DeviceStanding::Barred) {
        // The server marked the device or the card's owner out: no offline sign-in nor offline
        // shift takes this device's credential any longer.
        try {
            co_await SyncService::instance().deleteMeta(QStringLiteral("credential_expires_at"));
        } catch (...) {
            // The refusal stands all the same.
        }
    }
    co_return out;
}

QCoro::Task<> AuthService::storeOfflineSession(Json user) {
    Json copy = user.is_object() ? user : Json::object();
    copy["mode"] = "offline";
    const QString userText = json::dump(normalizeUser(copy));
    const QString marker = QStringLiteral("offline");
    co_await StorageService::secureWrite(marker);
    co_await StorageService::write(kUserData, userText);
}

QCoro::Task<Json> AuthService::sendMfaOtp(QString method) {
    Json body = Json::object();
    body["method"] = json::str(method);
    const QString url = ApiConstants::sendOtp();
    Json reply = co_await ApiService::instance().post(url, std::move(body));
    co_return reply;
}

QCoro::Task<Json> AuthService::verifyMfa(Json body, Json heldUser) {
    const QString url = ApiConstants::verifyMfa();
    const ApiService::RequestOptions options = withoutSession(); // kept below, once taken
    Json reply = co_await ApiService::instance().post(url, std::move(body), options);
    if (!ApiService::statusTest(reply)) {
        co_await keepSessionOf(reply);
        co_return reply;
    }
    if (!writes::verdictOf(reply).done()) co_return signInRefused();

    const std::optional<QString> token = present(reply, "token") ? usableToken(reply["token"]) : std::nullopt;
    // The user signed in: the pending record with what the reply says over it.
    Json user = heldUser.is_object() ? std::move(heldUser) : Json::object();
    const bool withUser = present(reply, "user");
    if (withUser) {
        const Json &incoming = reply["user"];
        if (!incoming.is_object()) co_return signInRefused();
        for (auto it = incoming.begin(); it != incoming.end(); ++it) user[it.key()] = it.value();
    }
    if (!token || !usableUser(&user)) co_return signInRefused();

    co_await keepSessionOf(reply);
    co_await StorageService::secureWrite(*token);
    if (withUser) {
        const QString userText = json::dump(reply["user"]);
        co_await StorageService::write(kUserData, userText);
    }
    co_return reply;
}

QCoro::Task<Json> AuthService::provisionDevice(qint64 branchId, QString deviceId, QString deviceLabel, Json staff) {
    try {
        Json body = Json::object();
        body["device_id"] = json::str(deviceId);
        body["branch_id"] = branchId;
        body["device_label"] = json::str(deviceLabel);
        body["staff"] = std::move(staff);
        const QString url = ApiConstants::authProvisionDevice();
        Json reply = co_await ApiService::instance().postJson(url, std::move(body));
        co_return reply;
    } catch (const std::exception &e) {
        Json out = Json::object();
        out["status"] = "error";
        out["message"] = ("Terjadi kesalahan: " + QString::fromUtf8(e.what())).toStdString();
        co_return out;
    }
}

QCoro::Task<Json> AuthService::checkPassword(QString identifier, QString password) {
    Json body = Json::object();
    body["identifier"] = json::str(identifier);
    body["password"] = json::str(password);
    body["device_name"] = json::str(kDeviceName);
    const QString url = ApiConstants::login();
    co_return co_await ApiService::instance().postStateless(url, std::move(body));
}

QCoro::Task<> AuthService::logout() {
    try {
        const QString url = ApiConstants::logout();
        Json empty = Json::object();
        (void)co_await ApiService::instance().post(url, std::move(empty));
    } catch (...) {
        // The server's answer does not matter: the local sign-in ends regardless.
    }
    co_await ApiService::instance().clearSession();
    co_await StorageService::secureDelete();
    co_await StorageService::remove(kUserData);
    co_await StorageService::remove(kActiveShift);
}
