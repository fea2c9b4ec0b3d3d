// AuthProvider: the active shift, its opening and closing, the session context and the
// admin dashboard.
#include "providers/auth_provider.h"

#include <algorithm>
#include <climits>
#include <QPointer>

#include <exception>
#include <stdexcept>

#include <platform/connectivity.h>

#include "core/api_service.h"
#include "core/constants/api_constants.h"
#include "core/platform_access.h"
#include "core/utils/errors.h"
#include "core/write_verdict.h"
#include "services/sync/sync_service.h"

namespace {

// The member's value; null when absent.
Json memberOrNull(const Json &object, const char *key) {
    const Json *v = json::member(object, key);
    return v ? *v : Json(nullptr);
}

bool isTrue(const Json &reply, const char *key) {
    const Json *v = json::member(reply, key);
    return v && *v == true;
}

// `data` of a successful reply; none when absent. A `data` that is not a map is an error.
const Json *dataMap(const Json &reply) {
    const Json *data = json::member(reply, "data");
    if (!data || data->is_null()) return nullptr;
    if (!data->is_object()) throw std::runtime_error("Format data dari server tidak valid.");
    return data;
}

Json mapOrNull(const Json &object, const char *key) {
    const Json *v = json::member(object, key);
    return v && v->is_object() ? *v : Json(nullptr);
}

Json listOrEmpty(const Json &object, const char *key) {
    const Json *v = json::member(object, key);
    return v && v->is_array() ? *v : Json::array();
}

// An integer as it is, else its text read as a decimal integer, else 0 (7.0 gives 0).
int countOf(const Json &object, const char *key) {
    const Json *v = json::member(object, key);
    if (!v || v->is_null()) return 0;
    if (v->is_number_integer()) return int(std::clamp<qint64>(json::strictInt(*v).value_or(INT_MAX), INT_MIN, INT_MAX));
    if (v->is_number_float() || v->is_boolean()) return 0;
    return int(std::clamp<qint64>(json::strictInt(*v).value_or(0), INT_MIN, INT_MAX));
}

Json failure(const QString &message) {
    Json out = Json::object();
    out["success"] = false;
    out["message"] = json::str(message);
    return out;
}

QString shiftErrorText(const std::exception_ptr &error) {
    return errors::text(error, QStringLiteral("kesalahan tidak dikenal"));
}

// A shift id as the server gives it: a whole number from 1, as a number or as its digits.
std::optional<qint64> serverShiftId(const Json *value) { return value ? json::positiveKey(*value) : std::nullopt; }

// The shift a shift opening's reply names: `data.shift` when it is a map whose `shift_id` is
// the server's own; none for anything else (no `data`, a list or a text there, no shift).
std::optional<Json> openedShift(const Json &reply) {
    const Json *data = json::member(reply, "data");
    if (!data || !data->is_object()) return std::nullopt;
    const Json *shift = json::member(*data, "shift");
    if (!shift || !shift->is_object() || !serverShiftId(json::member(*shift, "shift_id"))) return std::nullopt;
    return *shift;
}

} // namespace

std::optional<Json> AuthProvider::usableShiftId(const Json &shift) {
    const Json *id = json::member(shift, "shift_id");
    if (serverShiftId(id)) return *id;
    // A shift opened without the server carries its own id, "offline-" and the date.
    const Json *offline = json::member(shift, "offline");
    if (id && id->is_string() && offline && *offline == true &&
        json::text(*id).startsWith(QLatin1String("offline-")) && json::text(*id).size() > 8)
        return *id;
    return std::nullopt;
}

QCoro::Task<> AuthProvider::checkActiveShift() {
    if (m_currentUser.is_null()) {
        m_hasActiveShift = false;
        notifyListeners();
        co_return;
    }
    const quint64 session = m_session;
    const QPointer<AuthProvider> self(this);  // a provider of a finished test may go first
    m_isShiftLoading = true;
    notifyListeners();

    bool ok = false;
    bool unreachable = false;
    try {
        Json query = Json::object();
        query["user_id"] = json::str(json::textOf(m_currentUser, "user_id"));
        const QString url = ApiConstants::shiftDashboard();
        const Json reply = co_await api().get(url, std::move(query));
        if (!self || session != m_session) co_return; // signed out meanwhile: the result is stale
        // A reply whose other marker says failure, there or inside `data`, confirms no shift.
        if (isTrue(reply, "success") && !writes::marksFailure(reply)) {
            if (const Json *data = dataMap(reply)) {
                const Json *active = json::member(*data, "active_shift");
                if (!active || active->is_null()) {
                    m_hasActiveShift = false;
                    m_activeShift = nullptr;
                    m_shiftSummary = nullptr;
                    m_shiftTrxCount = 0;
                    m_recentSales = Json::array();
                    m_lowStockItems = Json::array();
                } else {
                    m_hasActiveShift = true;
                    m_activeShift = active->is_object() ? *active : Json(nullptr);
                    m_shiftSummary = mapOrNull(*data, "shift_summary");
                    m_shiftTrxCount = countOf(*data, "shift_trx_count");
                    m_recentSales = listOrEmpty(*data, "recent_sales");
                    m_lowStockItems = listOrEmpty(*data, "low_stock_items");
                }
                m_shiftHistory = listOrEmpty(*data, "shift_history");
                ok = true;
            }
        } else {
            unreachable = isTrue(reply, "offline_error");
        }
    } catch (...) {
        ok = false;
        unreachable = false;
    }
    if (!self || session != m_session) co_return;
    if (!ok && !unreachable) {
        // The server answered without confirming the shift: nothing may be sold under it.
        // (A server that cannot be reached confirms nothing and denies nothing: the shift,
        // opened online or offline, its summary and history stay, so selling goes on offline.)
        m_hasActiveShift = false;
        m_activeShift = nullptr;
        m_shiftSummary = nullptr;
        m_shiftHistory = Json::array();
    }
    m_isShiftLoading = false;
    co_await syncOfflineContext();
    if (!self || session != m_session) co_return;
    notifyListeners();
}

QCoro::Task<> AuthProvider::syncOfflineContext() {
    const Json *branch = json::firstPresent(m_activeShift, {"branch_id"});
    if (!branch) branch = json::firstPresent(m_currentUser, {"branch_id"});
    const Json *operatorId = json::firstPresent(m_currentUser, {"user_id", "id"});
    Json branchValue = branch ? *branch : Json(nullptr);
    Json operatorValue = operatorId ? *operatorId : Json(nullptr);
    co_await SyncService::instance().setSessionContext(std::move(branchValue), std::move(operatorValue));
}

QCoro::Task<Json> AuthProvider::openShift(double openingAmount) {
    const quint64 session = m_session;
    std::exception_ptr error;
    // The server answered the opening: from then on the shift opened without the server is no
    // stand-in for it, whatever the answer held.
    bool answered = false;
    // The server's shift was taken into the state.
    bool taken = false;
    Json reply;
    try {
        const bool offlineUser = json::textOf(m_currentUser, "mode") == QLatin1String("offline");
        platform::Connectivity *connectivity = platform::services().connectivity;
        if (!connectivity) throw std::runtime_error("Status jaringan tidak tersedia.");
        const QStringList kinds = co_await connectivity->check();

        if (!offlineUser && !kinds.contains(QStringLiteral("none"))) {
            Json body = Json::object();
            body["user_id"] = json::str(json::textOf(m_currentUser, "user_id"));
            body["starting_balance"] = openingAmount;
            body["device_id"] = json::str(SyncService::instance().getOrCreateDeviceId());
            const QString url = ApiConstants::openShift();
            reply = co_await api().post(url, std::move(body));
            if (session != m_session) co_return reply; // signed out meanwhile: nothing is kept

            if (!isTrue(reply, "offline_error")) {
                answered = true;
                const writes::Verdict verdict = openVerdict(reply);
                const std::optional<Json> shift = isTrue(reply, "success") && verdict.done() ? openedShift(reply) : std::nullopt;
                if (!shift) {
                    // What is no yes is shown as the server (or the server client) wrote it.
                    // A yes that names no shift of the server's (no `data`, a `data` that is no
                    // map, a shift without a usable id, a success without `success` true) opens
                    // nothing: its cash would belong to no shift.
                    if (!verdict.done()) co_return reply;
                    co_return failure(kNoShiftId);
                }
                m_hasActiveShift = true;
                m_activeShift = *shift;
                taken = true;
                co_await syncOfflineContext();
                if (session != m_session) co_return reply;
                try {
                    Json branch = memberOrNull(m_currentUser, "branch_id");
                    (void)co_await SyncService::instance().pullMorningCache(std::move(branch));
                } catch (...) {
                    // The morning pull can be run again from the terminal.
                }
                if (session != m_session) co_return reply;
                notifyListeners();
                co_return reply;
            }
        }
    } catch (...) {
        error = std::current_exception();
    }

    if (!error) {
        Json offline = co_await openOffline(openingAmount, session);
        co_return offline;
    }
    if (answered) {
        // The server opened the shift and it is held: a failure of the local store after that
        // does not undo it.
        if (taken && session == m_session) {
            notifyListeners();
            co_return reply;
        }
        co_return failure(QStringLiteral("Gagal membuka shift: ") + shiftErrorText(error));
    }

    Json fallback;
    try {
        fallback = co_await openOffline(openingAmount, session);
    } catch (...) {
        fallback = nullptr;
    }
    if (isTrue(fallback, "success")) co_return fallback;
    co_return failure(QStringLiteral("Gagal membuka shift: ") + shiftErrorText(error));
}

QCoro::Task<Json> AuthProvider::openOffline(double openingAmount, quint64 session) {
    SyncService &sync = SyncService::instance();
    if (!sync.isCredentialValid()) co_return failure(kCredentialExpiredShift);
    if (!sync.hasOnlineShiftToday()) co_return failure(kNoOnlineShiftToday);
    if (!sync.hasProductCache() || !sync.hasCustomerCache() || !sync.hasStaffCache()) co_return failure(kSyncRequired);

    const QString today = sync.todayText();
    Json shift = Json::object();
    shift["shift_id"] = json::str(QStringLiteral("offline-") + today);
    shift["shift_code"] = json::str(QStringLiteral("OFFLINE-") + today);
    shift["opening_cash"] = openingAmount;
    shift["offline"] = true;

    const QString key = QStringLiteral("offline_shift");
    const QString record = json::dump(shift);
    co_await sync.setMeta(key, record);
    if (session != m_session) co_return failure(kNoActiveShift); // signed out meanwhile
    m_hasActiveShift = true;
    m_activeShift = shift;
    notifyListeners();

    Json out = Json::object();
    out["success"] = true;
    out["message"] = json::str(kOfflineShiftOpened);
    out["data"] = Json{{"shift", shift}};
    out["offline"] = true;
    co_return out;
}

QCoro::Task<Json> AuthProvider::closeShift(double closingAmount) {
    if (m_activeShift.is_null()) co_return failure(kNoActiveShift);
    const quint64 session = m_session;
    std::exception_ptr error;
    try {
        Json body = Json::object();
        body["shift_id"] = json::str(json::textOf(m_activeShift, "shift_id"));
        body["ending_balance"] = closingAmount;
        const QString url = ApiConstants::closeShift();
        Json reply = co_await api().post(url, std::move(body));
        if (session == m_session && closeVerdict(reply).done()) {
            m_hasActiveShift = false;
            m_activeShift = nullptr;
            m_shiftSummary = nullptr;
            notifyListeners();
            co_await checkActiveShift();
        }
        co_return reply;
    } catch (...) {
        error = std::current_exception();
    }
    co_return failure(QStringLiteral("Gagal menutup shift: ") + shiftErrorText(error));
}

writes::Verdict AuthProvider::openVerdict(const Json &reply) {
    // The shift an opening names keeps its own standing ("open"): only the envelope says yes.
    return writes::verdictOf(reply, writes::Silence::Unknown, nullptr, writes::Vocabulary::writes());
}

namespace {

// Whether a close's answer says the shift is still open: its shift (`data`, `data.shift`)
// standing open, or its message saying so.
bool saysStillOpen(const Json &reply) {
    static const std::vector<std::string> open = {"open", "opened", "berlangsung", "ongoing"};
    const Json *data = json::member(reply, "data");
    const Json *shift = data ? json::member(*data, "shift") : nullptr;
    for (const Json *record : {data, shift}) {
        if (!record || !record->is_object()) continue;
        const Json *status = json::member(*record, "status");
        if (status && status->is_string() && status->get_ref<const std::string &>().size() <= 64 &&
            std::find(open.begin(), open.end(), writes::wordOf(status->get_ref<const std::string &>())) != open.end())
            return true;
    }
    const QString message = json::textOf(reply, "message").toLower();
    return message.contains(QLatin1String("masih terbuka")) || message.contains(QLatin1String("masih aktif")) ||
           message.contains(QLatin1String("still open"));
}

} // namespace

writes::Verdict AuthProvider::closeVerdict(const Json &reply) {
    writes::Verdict verdict = writes::verdictOf(reply, writes::Silence::Unknown, &ApiService::flagTest);
    if (verdict.done() && saysStillOpen(reply)) verdict.outcome = writes::Outcome::Unknown;
    return verdict;
}

QString AuthProvider::closeUnknownMessage(const writes::Verdict &verdict) {
    return writes::unknownWarning(verdict,
                                  QStringLiteral("shift mungkin sudah ditutup. Periksa riwayat shift sebelum menutup lagi."));
}

QCoro::Task<> AuthProvider::loadAdminDashboard(QString startDate, QString endDate) {
    const quint64 session = m_session;
    const QPointer<AuthProvider> self(this);
    // Loads may overlap (two visits, two presses): only the latest one's reply is applied
    // and ends the loading, whatever order the replies arrive in.
    const quint64 load = ++m_dashboardLoad;
    m_isDashboardLoading = true;
    notifyListeners();

    Json data = nullptr;
    QString message;
    try {
        Json query = Json::object();
        query["start_date"] = json::str(startDate);
        query["end_date"] = json::str(endDate);
        const QString url = ApiConstants::reportsDashboard();
        const Json reply = co_await api().get(url, std::move(query));
        if (isTrue(reply, "success")) {
            const Json *d = json::member(reply, "data");
            if (d && d->is_object()) data = *d;
        }
        if (data.is_null()) message = json::textOf(reply, "message").trimmed();
    } catch (const std::exception &e) {
        data = nullptr;
        message = QString::fromUtf8(e.what());
    } catch (...) {
        data = nullptr;
    }
    if (!self || session != m_session) co_return; // signed out meanwhile: the figures are stale
    if (load != m_dashboardLoad) co_return; // a newer load decides
    m_adminDashboardData = std::move(data);
    m_adminDashboardMessage = message;
    m_isDashboardLoading = false;
    notifyListeners();
}
