// AuthProvider: construction, sign-ins, restore, logout and the derived values.
#include "providers/auth_provider.h"
#include "core/utils/trace.h"

#include <QCoroFuture>
#include <QtConcurrentRun>
#include <algorithm>
#include <exception>
#include <stdexcept>
#include <vector>

#include "core/api_service.h"
#include "core/storage_service.h"
#include "services/auth_service.h"
#include "services/offline_auth.h"
#include "services/sync/sync_service.h"

namespace {

// The member's value; null when absent.
Json valueOf(const Json &object, const char *key) {
    const Json *v = json::member(object, key);
    return v ? *v : Json(nullptr);
}

// updateUser writes the user record under this key and restoreSession reads it; with a different
// text, records already stored would not be found and the restore would stop.
const QString kUserDataKey = QStringLiteral("user_data");

// Null counts as absent, so completeMfa keeps the held user for a reply with "user": null instead
// of failing in requireUserMap.
bool hasMember(const Json &map, const char *key) {
    const Json *v = json::member(map, key);
    return v && !v->is_null();
}

// A missing or non-text status gives an empty text, which matches none of the statuses compared
// below, so such a reply signs nobody in.
QString statusOf(const Json &reply) {
    const Json *status = json::member(reply, "status");
    return status && status->is_string() ? json::qstr(status->get<std::string>()) : QString();
}

// The reply's `user` when it is a map; an error otherwise.
Json requireUserMap(const Json &reply) {
    const Json *user = json::member(reply, "user");
    // Thrown before the caller has assigned anything from the user. From login the error reaches
    // the caller; in loginRfid it is caught and leads to the offline sign-in.
    if (!user || !user->is_object()) throw std::runtime_error("Data pengguna dari server tidak valid.");
    return *user;
}

Json errorReply(const QString &message) {
    Json out = Json::object();
    out["status"] = "error";
    out["message"] = json::str(message);
    return out;
}

} // namespace

// The API service may not be initialised yet when this object is built; the pointer then stays
// null and api() fetches the instance on first use.
AuthProvider::AuthProvider(LogoutCallback onLogout, QObject *parent)
    : QObject(parent),
      m_authService(&AuthService::instance()),
      m_api(ApiService::isInitialized() ? &ApiService::instance() : nullptr),
      m_onLogout(std::move(onLogout)) {}

AuthProvider::AuthProvider(QObject *parent) : AuthProvider(LogoutCallback(), parent) {}

ApiService &AuthProvider::api() {
    if (!m_api) m_api = &ApiService::instance();
    return *m_api;
}

AuthService &AuthProvider::authService() { return *m_authService; }

// ---------------------------------------------------------------- derived values

std::optional<QString> AuthProvider::role() const {
    if (!m_currentUser.is_object()) return std::nullopt;
    const Json *chosen = json::firstPresent(m_currentUser, {"role", "portal"});
    if (!chosen) return std::nullopt;
    const QString text = json::text(*chosen).trimmed();
    // A blank text ends the search: once a key is chosen, the other is not tried. " Admin " gives
    // "admin".
    if (text.isEmpty()) return std::nullopt;
    return text.toLower();
}

namespace {

// The user's `permissions` as texts; none when it stands but reads as no list.
std::optional<QStringList> permissionsOf(const Json &user) {
    QStringList out;
    const Json *list = json::member(user, "permissions");
    // An absent or null list is a readable empty one, which callers must be able to tell from the
    // nullopt of an unreadable one.
    if (!list || list->is_null()) return out;
    if (list->is_array()) {
        for (const Json &item : *list) out << json::text(item);
        return out;
    }
    // A list with holes, as a PHP server sends it: an object whose keys are all whole numbers
    // and whose values are all texts ({"0": "bump.terminal", "2": "bump.shifts"}), in the
    // order of its keys. Any other object is no list.
    if (!list->is_object()) return std::nullopt;
    std::vector<std::pair<quint64, QString>> entries;
    for (const auto &[key, value] : list->items()) {
        // At most 18 digits are accepted, so std::stoull below can neither overflow nor meet a
        // character it does not take.
        bool whole = !key.empty() && key.size() <= 18;
        for (const char c : key) whole = whole && c >= '0' && c <= '9';
        // One bad key or value rejects the whole object rather than dropping that entry, so a
        // partial list is not taken for the full one.
        if (!whole || !value.is_string()) return std::nullopt;
        entries.emplace_back(std::stoull(key), json::text(value));
    }
    // Sorting by number matters because keys compared as texts put "10" before "2". Keys of equal
    // value, such as "1" and "01", keep the order they were met in.
    std::stable_sort(entries.begin(), entries.end(), [](const auto &a, const auto &b) { return a.first < b.first; });
    for (auto &entry : entries) out << std::move(entry.second);
    return out;
}

} // namespace

// An unreadable list counts as no permissions here, so hasPermission refuses every key;
// permissionsUnreadable tells that case from a user who has none.
QStringList AuthProvider::permissions() const { return permissionsOf(m_currentUser).value_or(QStringList()); }

bool AuthProvider::permissionsUnreadable() const { return !permissionsOf(m_currentUser).has_value(); }

bool AuthProvider::hasPermission(const QString &key) const { return permissions().contains(key); }

// ---------------------------------------------------------------- sign-ins

QCoro::Task<Json> AuthProvider::login(QString identifier, QString password) {
    Json reply = co_await authService().login(identifier, password);
    const QString status = statusOf(reply);
    if (status == QLatin1String("success")) {
        m_currentUser = requireUserMap(reply);
        m_isAuthenticated = true;
        trace::mark("sign-in: signed in");
        // logout raises m_session, so a difference after a wait means this sign-in has been ended
        // meanwhile. Each check below then skips the remaining steps; a new step that waits needs
        // its own check after it.
        const quint64 session = m_session;
        m_authToken = co_await StorageService::secureRead();
        if (session != m_session) co_return reply;
        co_await checkActiveShift();
        if (session != m_session) co_return reply;
        co_await syncOfflineContext();
    } else if (status == QLatin1String("mfa_required")) {
        const Json *user = json::member(reply, "user");
        // The user is held without setting m_isAuthenticated: completeMfa passes this record to
        // the verification and merges the final one into it.
        m_currentUser = user && user->is_object() ? *user : Json(nullptr);
    }
    co_return reply;
}

QCoro::Task<Json> AuthProvider::loginRfid(QString rfidToken, QString pin) {
    // A time-out, no connection or any error ends in the offline sign-in below.
    try {
        const QString deviceId = SyncService::instance().getOrCreateDeviceId();
        Json reply = co_await authService().loginRfid(deviceId, pin, rfidToken);
        const QString status = statusOf(reply);
        if (status == QLatin1String("success")) {
            m_currentUser = requireUserMap(reply);
            m_isAuthenticated = true;
            trace::mark("sign-in: signed in");
            const quint64 session = m_session;
            m_authToken = co_await StorageService::secureRead();
            if (session != m_session) co_return reply;
            const QString expires = json::textOf(reply, "credential_expires_at");
            if (!expires.isEmpty()) {
                const QString key = QStringLiteral("credential_expires_at");
                co_await SyncService::instance().setMeta(key, expires);
            }
            co_await checkActiveShift();
            if (session != m_session) co_return reply;
            co_await syncOfflineContext();
            if (session != m_session) co_return reply;
            // This inner try keeps a failed staff refresh from reaching the outer catch, which
            // would start an offline sign-in although the online one has succeeded.
            try {
                Json branch = valueOf(m_currentUser, "branch_id");
                (void)co_await SyncService::instance().syncStaff(std::move(branch));
            } catch (...) {
                // The staff copy is refreshed another time.
            }
            if (session != m_session) co_return reply;
            notifyListeners();
            co_return reply;
        }
        // A refusal by the server is returned as it stands. Only a reply whose `offline_error` is
        // the boolean true goes on to the offline sign-in, so a wrong PIN answered online is not
        // tried again locally.
        const Json *offline = json::member(reply, "offline_error");
        if (!offline || *offline != true) co_return reply;
    } catch (...) {
    }
    // Placed after the try because C++ does not allow co_await inside a catch handler; the empty
    // handler simply falls through to here.
    Json offline = co_await loginRfidOffline(rfidToken, pin);
    co_return offline;
}

QCoro::Task<Json> AuthProvider::loginRfidOffline(QString rfidToken, QString pin) {
    SyncService &sync = SyncService::instance();
    // Both conditions are checked before the slow hash work, and their order decides which message
    // is shown when neither holds.
    if (!sync.isCredentialValid()) co_return errorReply(kCredentialExpiredLogin);
    if (!sync.hasOnlineShiftToday()) co_return errorReply(kNoOnlineShiftToday);

    // bcrypt is slow by design: check on a worker so the window stays responsive.
    std::vector<Json> staff = sync.staffCache();
    // The worker owns its copies of the staff list, token and PIN, so it shares no data with the
    // sync service while this coroutine is suspended.
    QFuture<std::optional<Json>> check = QtConcurrent::run(
        [staff = std::move(staff), rfidToken, pin] { return verifyStaffOffline(staff, rfidToken, pin); });
    const std::optional<Json> entry = co_await check;
    if (!entry) co_return errorReply(kOfflineLoginRefused);

    const Json &e = *entry;
    auto value = [&e](const char *key) {
        const Json *v = json::member(e, key);
        return v ? *v : Json(nullptr);
    };
    Json branch = value("branch_id");
    // The stored branch wins over the one in the staff entry, but only when it is wholly a decimal
    // number: "12" replaces it, "12a" leaves the entry's value.
    if (const std::optional<QString> stored = sync.getMeta(QStringLiteral("branch_id"))) {
        bool ok = false;
        const qint64 parsed = stored->toLongLong(&ok, 10);
        if (ok) branch = parsed;
    }
    Json user = Json::object();
    // The same id and name are written under several keys, so that a reader of any of them finds
    // the value. A field missing from the entry becomes null.
    user["id"] = value("bump_user_id");
    user["user_id"] = value("bump_user_id");
    user["bump_user_id"] = value("bump_user_id");
    user["full_name"] = value("full_name");
    user["name"] = value("full_name");
    user["display_name"] = value("full_name");
    user["username"] = value("username");
    user["branch_id"] = branch;
    user["role"] = value("role");
    user["mode"] = "offline";
    // An entry that names no cashier signs nobody in.
    if (!AuthService::userIdOf(user)) co_return errorReply(kOfflineLoginRefused);

    // Stored before the members change: if storing throws, this method has not marked anyone as
    // signed in.
    co_await authService().storeOfflineSession(user);
    m_currentUser = user;
    m_isAuthenticated = true;
    trace::mark("sign-in: signed in");
    notifyListeners();

    Json out = Json::object();
    out["status"] = "success";
    out["user"] = user;
    out["offline"] = true;
    co_return out;
}

QCoro::Task<Json> AuthProvider::sendMfaOtp(QString method) {
    Json reply = co_await authService().sendMfaOtp(method);
    co_return reply;
}

QCoro::Task<Json> AuthProvider::completeMfa(Json payload) {
    // A copy is handed to the verification, since m_currentUser is still needed for the merge
    // below and, after a refusal, for another attempt.
    Json held = m_currentUser;
    Json reply = co_await authService().verifyMfa(std::move(payload), std::move(held));
    if (statusOf(reply) != QLatin1String("success")) co_return reply;

    if (hasMember(reply, "user")) {
        const Json incoming = requireUserMap(reply);
        Json merged = m_currentUser.is_object() ? m_currentUser : Json::object();
        // The reply's fields win and held fields it does not name stay: {"id": 5, "role": "a"}
        // merged with {"role": "b"} gives id 5 and role "b". Nested objects are replaced whole,
        // not merged.
        for (auto it = incoming.begin(); it != incoming.end(); ++it) merged[it.key()] = it.value();
        m_currentUser = std::move(merged);
    }
    m_isAuthenticated = true;
    trace::mark("sign-in: signed in");
    const quint64 session = m_session;
    m_authToken = co_await StorageService::secureRead();
    if (session != m_session) co_return reply;
    co_await checkActiveShift();
    if (session != m_session) co_return reply;
    co_await syncOfflineContext();
    co_return reply;
}

// ---------------------------------------------------------------- session

QCoro::Task<> AuthProvider::restoreSession() {
    // Taken before the first read, so that a logout during either storage read stops the restore.
    const quint64 session = m_session;
    // A stored sign-in is taken back only as a sign-in would be taken: with a usable token
    // ("offline" after an offline sign-in) and a user record that names its user.
    const std::optional<QString> token = co_await StorageService::secureRead();
    if (!token || !AuthService::usableToken(*token) || session != m_session) co_return;

    const std::optional<QString> saved = co_await StorageService::read(kUserDataKey);
    if (!saved || saved->isEmpty() || session != m_session) co_return;
    const std::optional<Json> user = json::parse(*saved);
    if (!user || !user->is_object() || !AuthService::userIdOf(*user)) co_return;
    // The members are set only after token, record and user id have all passed, so a refused
    // record leaves the provider as it was.
    m_authToken = *token;

    m_currentUser = *user;
    m_isAuthenticated = true;
    trace::mark("sign-in: stored sign-in restored");
    // Listeners are told before the shift and device requests, so the restored sign-in shows
    // without waiting for them.
    notifyListeners();
    co_await checkActiveShift();
    if (session != m_session) co_return;
    try {
        (void)co_await SyncService::instance().fetchDeviceStatus();
    } catch (...) {
        // The stored provisioning stays as it is.
    }
}

// Leaves m_session alone; logout raises it around this call. A new member holding data of the
// signed-in user must be reset here too, or the next user would see it.
void AuthProvider::resetState() {
    m_isAuthenticated = false;
    m_currentUser = nullptr;
    m_authToken.reset();
    m_activeShift = nullptr;
    m_hasActiveShift = false;
    m_shiftSummary = nullptr;
    m_shiftHistory = Json::array();
    m_shiftTrxCount = 0;
    m_recentSales = Json::array();
    m_lowStockItems = Json::array();
    m_adminDashboardData = nullptr;
    m_adminDashboardMessage.clear();
    // Refreshes and loads still running are abandoned (their results are dropped), so
    // nothing would clear these flags later.
    m_isShiftLoading = false;
    m_isDashboardLoading = false;
}

QCoro::Task<> AuthProvider::logout() {
    // Raised before the first wait, so that sign-ins and restores in progress stop at their next
    // session check instead of carrying on during the logout.
    ++m_session;
    try {
        co_await authService().logout();
        co_await SyncService::instance().clearSessionContext();
        co_await StorageService::clear();
    } catch (...) {
        // A store failed: the user stays signed in, but what was running has been dropped.
        m_isShiftLoading = false;
        m_isDashboardLoading = false;
        notifyListeners();
        // Passed on so that the caller learns the logout failed; resetState and the logout
        // callback are skipped.
        throw;
    }
    ++m_session; // also drops what started while the logout ran
    resetState();
    // Runs after the reset, so the callback sees a signed-out provider, and before the listeners
    // are told. It may be empty, as the shorter constructor leaves it.
    if (m_onLogout) m_onLogout();
    notifyListeners();
}

QCoro::Task<> AuthProvider::updateUser(Json user) {
    // The record is replaced whole, unlike the merge in completeMfa, so the caller must pass every
    // field that is to be kept. Listeners are told once the text is stored.
    m_currentUser = user;
    const QString userText = json::dump(user);
    co_await StorageService::write(kUserDataKey, userText);
    notifyListeners();
}
