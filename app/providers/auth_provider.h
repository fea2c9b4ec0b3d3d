#pragma once
// The sign-in state of the application: who is signed in, the active shift with its
// summary and history, and the admin dashboard's figures. One object for the whole
// process; screens read it and listen to changed(). Only its own operations change it.
//
// Records are Json maps as the server sends them; a record that is "none" is Json null.
//
// Sign-ins, restore, logout and permissions: auth_provider.cpp.
// Shift and dashboard operations and the session context: auth_provider_shift.cpp.

#include <QCoroTask>
#include <QObject>
#include <QString>
#include <QStringList>
#include <functional>
#include <optional>

#include "core/json.h"
#include "core/write_verdict.h"

class AuthService;
class ApiService;

class AuthProvider : public QObject {
    Q_OBJECT
public:
    using LogoutCallback = std::function<void()>;

    // `onLogout` runs once at the end of every logout (the cart's clear).
    explicit AuthProvider(LogoutCallback onLogout, QObject *parent = nullptr);
    // Without a logout callback (screens and tests that need no cart).
    explicit AuthProvider(QObject *parent = nullptr);

    // ---- fields -------------------------------------------------------------
    bool isAuthenticated() const { return m_isAuthenticated; }
    bool hasActiveShift() const { return m_hasActiveShift; }
    bool isShiftLoading() const { return m_isShiftLoading; }
    // The signed-in user; null when none.
    const Json &currentUser() const { return m_currentUser; }
    const std::optional<QString> &authToken() const { return m_authToken; }
    // Active shift record; null when none.
    const Json &activeShift() const { return m_activeShift; }
    // Shift summary record; null when none.
    const Json &shiftSummary() const { return m_shiftSummary; }
    // Lists (always JSON arrays).
    const Json &shiftHistory() const { return m_shiftHistory; }
    int shiftTrxCount() const { return m_shiftTrxCount; }
    const Json &recentSales() const { return m_recentSales; }
    const Json &lowStockItems() const { return m_lowStockItems; }
    // The `data` map of the last dashboard load; null when none.
    const Json &adminDashboardData() const { return m_adminDashboardData; }
    bool isDashboardLoading() const { return m_isDashboardLoading; }
    // The server's `message` of the last dashboard load that brought no data (empty otherwise).
    const QString &adminDashboardMessage() const { return m_adminDashboardMessage; }

    // ---- derived --------------------------------------------------------------
    // The user's `role`, else `portal`, in lower case without the blanks around it; none when
    // there is no user, neither key holds a value, or the chosen text is empty.
    std::optional<QString> role() const;
    // The user's `permissions` as texts; an object whose keys are all whole numbers and whose
    // values are all texts (a list with holes, as a PHP server sends one) is that list in the
    // order of its keys; empty for anything else.
    QStringList permissions() const;
    // Whether the user's `permissions` stands (not null) but reads as no list (a text, a number,
    // an object of other keys or values): such a user holds no permission, and is not taken for
    // a user without a list (as after an offline sign-in), whose pages are the cashier's.
    bool permissionsUnreadable() const;
    bool hasPermission(const QString &key) const;

    // ---- sign-ins ---------------------------------------------------------------
    // Password sign-in; returns the server's reply ("success", "mfa_required" or an error).
    // A success without a usable token or user id is a failed sign-in (AuthService).
    QCoro::Task<Json> login(QString identifier, QString password);
    // Card and PIN against the server; falls back to loginRfidOffline when the server cannot
    // be reached or anything goes wrong.
    QCoro::Task<Json> loginRfid(QString rfidToken, QString pin);
    // Card and PIN against the local staff copy.
    QCoro::Task<Json> loginRfidOffline(QString rfidToken, QString pin);
    // The two steps of the second factor.
    QCoro::Task<Json> sendMfaOtp(QString method);
    // A success without a usable token, or whose user (the pending one with the reply's
    // `user` over it) has no id, is a failed sign-in (AuthService).
    QCoro::Task<Json> completeMfa(Json payload);

    // ---- session ------------------------------------------------------------------
    // Restores the saved sign-in ("auth_token" and "user_data"), then refreshes the shift and
    // asks for the device status. A token that is no usable token, or a record without a user
    // id, leaves the user signed out.
    QCoro::Task<> restoreSession();
    // Ends the sign-in: server logout, stores cleared, state reset, onLogout, notify.
    // Results of shift refreshes, openings and dashboard loads still running are dropped.
    // A failure of the stores is thrown (the user then stays signed in).
    QCoro::Task<> logout();
    QCoro::Task<> updateUser(Json user);

    // ---- shift and dashboard --------------------------------------------------------
    QCoro::Task<> checkActiveShift();
    // {success, message[, data, offline]}.
    QCoro::Task<Json> openShift(double openingAmount);
    QCoro::Task<Json> closeShift(double closingAmount);
    // What a closing's reply says: taken on `success` true alone; a reply that also says no,
    // or that says yes another way (`status` "success"), leaves it unknown, as no answer does.
    // The shift stays until it is taken: a closing names its shift, so it may go again.
    static writes::Verdict closeVerdict(const Json &reply);
    // What an opening's reply says (the shift is taken only from a yes with `success` true
    // that names the server's shift; a yes without one opens nothing).
    static writes::Verdict openVerdict(const Json &reply);
    // The message of a closing whose outcome is unknown.
    static QString closeUnknownMessage(const writes::Verdict &verdict);
    // Loads may overlap: only the reply of the latest call is applied and clears the flag.
    QCoro::Task<> loadAdminDashboard(QString startDate, QString endDate);

    // Fixed texts.
    static inline const QString kCredentialExpiredLogin =
        QStringLiteral("Kredensial offline kedaluwarsa. Hubungkan internet dan login online.");
    static inline const QString kCredentialExpiredShift =
        QStringLiteral("Kredensial offline kedaluwarsa. Hubungkan internet dan buka shift online.");
    static inline const QString kNoOnlineShiftToday =
        QStringLiteral("Shift pagi online wajib hari ini. Hubungkan internet, login, lalu buka shift.");
    static inline const QString kOfflineLoginRefused =
        QStringLiteral("RFID atau PIN salah, atau kasir belum di-enroll.");
    static inline const QString kSyncRequired =
        QStringLiteral("Sync diperlukan. Hubungkan internet dan buka shift online untuk refresh cache.");
    static inline const QString kOfflineShiftOpened = QStringLiteral("Shift offline aktif (cache pagi sudah ada)");
    static inline const QString kNoActiveShift = QStringLiteral("Tidak ada shift aktif.");
    static inline const QString kNoShiftId =
        QStringLiteral("Server tidak mengirim ID shift yang valid. Shift belum dapat dipakai untuk berjualan.");
    static inline const QString kShiftWithoutId =
        QStringLiteral("Shift aktif tidak memiliki ID yang valid. Buka ulang shift sebelum berjualan.");
    // The id a sale of `shift` goes under: a whole number from 1 (the server's), or the id of
    // a shift opened without the server; none for anything else (absent, 0, a fraction, a map).
    static std::optional<Json> usableShiftId(const Json &shift);

signals:
    // Any change of the state (the listeners rebuild).
    void changed();

private:
    void notifyListeners() { emit changed(); }
    ApiService &api();
    AuthService &authService();

    // The opening without the server; `session` is the one the opening started under.
    QCoro::Task<Json> openOffline(double openingAmount, quint64 session);
    // Hands the branch and the operator to the synchronisation service.
    QCoro::Task<> syncOfflineContext();
    void resetState();

    // Fields, in this order.
    AuthService *m_authService = nullptr;
    ApiService *m_api = nullptr;
    LogoutCallback m_onLogout;
    bool m_isAuthenticated = false;
    bool m_hasActiveShift = false;
    bool m_isShiftLoading = false;
    Json m_currentUser = nullptr;
    std::optional<QString> m_authToken;
    Json m_activeShift = nullptr;
    Json m_shiftSummary = nullptr;
    Json m_shiftHistory = Json::array();
    int m_shiftTrxCount = 0;
    Json m_recentSales = Json::array();
    Json m_lowStockItems = Json::array();
    Json m_adminDashboardData = nullptr;
    bool m_isDashboardLoading = false;
    QString m_adminDashboardMessage;
    quint64 m_dashboardLoad = 0;

    // Changes at every logout; an operation that started under another value writes nothing.
    quint64 m_session = 0;
};
