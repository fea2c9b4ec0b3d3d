#pragma once
// Dashboard (page 0): the first page every signed-in user sees.
//
// A user who holds "bump_report.view" sees the admin view: the figures of a period from
// GET "reports/dashboard", loaded through AuthProvider::loadAdminDashboard after the first
// frame and on every preset or picked range. Every other user (an offline sign-in too, which
// has no permission list) sees the cashier view: the own shift as the sign-in state holds it;
// it sends no request. The page is built again on every change the sign-in state announces.
//
// Admin view states: loading (only "dashboardLoading"), without data (the period bar, then
// "Tidak dapat memuat data dashboard" and the server's message as a muted line, so a preset or
// a pick retries), with data (admin view sections, dashboard_admin_view.cpp).
//
// Objects: "dashboardScreen", "dashboardAdminView", "dashboardCashierView",
// "dashboardFailure", "dashboardFailureMessage", "dashboardLoading", "periodFilter",
// "shiftBanner" ("shiftBannerTitle", "shiftBannerStatus", "shiftBannerButton").

#include <QCoroTask>
#include <QDate>
#include <QDateTime>
#include <QPointer>
#include <QString>
#include <QWidget>
#include <functional>
#include <utility>

#include "core/json.h"

class AuthProvider;
class PeriodFilter;
class QVBoxLayout;

class DashboardScreen : public QWidget {
    Q_OBJECT
public:
    using Navigate = std::function<void(int pageIndex)>;

    // `onNavigate` is the shell's page selection (1 "Terminal Kasir", 2 "Shift",
    // 9 "Riwayat Mutasi Stok"); `clock` decides "today" (tests fix it).
    DashboardScreen(AuthProvider *auth, Navigate onNavigate, QWidget *parent = nullptr,
                    std::function<QDateTime()> clock = {});

    // The admin view's layout switches below this window width (not the 720 of Responsive).
    static constexpr double kAdminNarrowBelow = 600;

    // (start, end) of a preset for `today`; any key but "today" and "week" gives the month.
    static std::pair<QDate, QDate> rangeForPreset(const QString &key, QDate today);
    // "today", "week" or "month" whose range has these days (in that order), else "custom".
    static QString detectRange(QDate start, QDate end, QDate today);
    // "yyyy-MM-dd".
    static QString formatDate(QDate date);
    // The clock time "HH:mm" of a date-time text as written (a zone changes nothing); the
    // text unchanged when it is no date.
    static QString formatTime(const QString &text);

    bool showsAdminView() const;
    // The admin period: "today", "week", "month" or "custom".
    QString preset() const;
    QDate startDate() const;
    QDate endDate() const;
    PeriodFilter *periodFilter() const { return m_filter; }

    void applyPreset(const QString &key);
    QCoro::Task<> pickDateRange();

protected:
    void resizeEvent(QResizeEvent *event) override;
    void showEvent(QShowEvent *event) override;

private:
    void rebuild();
    void loadDashboard();
    QWidget *buildAdminView();
    QWidget *buildCashierView();
    QWidget *buildShiftBanner(const QString &title, const QString &buttonText, QWidget *parent);
    // Sections of the admin view with data (dashboard_admin_view.cpp).
    void addAdminSections(QVBoxLayout *column, const Json &data, bool narrow, QWidget *host);
    // Sections of the cashier view (dashboard_cashier_view.cpp).
    void addCashierSections(QVBoxLayout *column, QWidget *host);
    double spacer(double size) const;
    int layoutKey() const;

    QPointer<AuthProvider> m_auth;
    Navigate m_onNavigate;
    std::function<QDateTime()> m_clock;
    PeriodFilter *m_filter = nullptr;
    QVBoxLayout *m_body = nullptr;
    QWidget *m_view = nullptr;
    int m_builtKey = -1;
    bool m_stale = false;
};
