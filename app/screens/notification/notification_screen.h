#pragma once
// The notification centre, opened over the shell from the top bar's bell. It merges the
// server's alerts for the user name (shown only) and the persistent notifications for the user
// id (marked read one at a time or all at once), narrowed by a severity tab. Nothing is kept on
// the device: every opening loads again.

#include <QCoroTask>
#include <QWidget>
#include <optional>

#include "core/json.h"

class AuthProvider;
class QLabel;
class QPushButton;
class QStackedWidget;
class QToolButton;
class QVBoxLayout;

class NotificationScreen : public QWidget {
    Q_OBJECT
public:
    explicit NotificationScreen(AuthProvider *auth, QWidget *parent = nullptr);

    // Cards shown at most, whatever the lists hold.
    static constexpr int kMaxCards = 200;

    // Filter keys: "all", "danger", "warning", "info".
    static QStringList filterKeys();
    // The elements whose `severity` text equals the key ("all": every element).
    static Json filtered(const Json &items, const QString &filter);
    // The tab number: alerts plus persistent notifications of that severity.
    static int _countBySeverity(const Json &alerts, const Json &persistent, const QString &filter);
    // The header line: "N pemberitahuan", plus " (U belum dibaca)" when U is above 0.
    static QString summaryText(int total, int unread);

    QCoro::Task<> _loadData();
    QCoro::Task<> _markAsRead(qint64 notificationId);
    QCoro::Task<> _markAllAsRead();
    void setFilter(const QString &filter);

    const Json &alertItems() const { return _alertItems; }
    const Json &persistentItems() const { return _persistentItems; }
    int unreadTotal() const { return _unreadTotal; }
    bool isLoading() const { return _isLoading; }
    const QString &activeFilter() const { return _activeFilter; }

    static inline const QString kMarkFailed = QStringLiteral("Gagal menandai notifikasi sebagai dibaca.");

private:
    std::optional<qint64> userId() const;
    void rebuild();
    void _buildHeader();
    void _buildFilterTabs();
    void _buildList();

    AuthProvider *m_auth;

    // State, in this order.
    Json _alertItems = Json::array();
    Json _persistentItems = Json::array();
    int _unreadTotal = 0;
    bool _isLoading = true;
    QString _activeFilter = QStringLiteral("all");

    QLabel *m_dot = nullptr;
    QLabel *m_summary = nullptr;
    QToolButton *m_markAll = nullptr;
    QWidget *m_tabs = nullptr;
    QStackedWidget *m_area = nullptr;
    QWidget *m_emptyPage = nullptr;
    QLabel *m_emptyText = nullptr;
    QWidget *m_listHost = nullptr;
    QVBoxLayout *m_listLayout = nullptr;
};
