#pragma once
// The bar across the top of the shell's page column: the menu button, the notification bell
// with the unread count, the dark-mode switch and the account menu (profile, logout). The
// count is fetched at set-up, every 300 seconds, whenever the application comes back to the
// foreground and after the notification centre closes.

#include <QCoroTask>
#include <QFrame>
#include <QPointer>
#include <functional>
#include <optional>

#include "core/json.h"

class AuthProvider;
class DarkModeProvider;
class QLabel;
class QTimer;
class QToolButton;
class UserAvatar;

class TopNavbar : public QFrame {
    Q_OBJECT
public:
    TopNavbar(AuthProvider *auth, DarkModeProvider *darkMode, std::function<void()> onMenuPressed,
              std::function<void(int)> onNavigate, QWidget *parent = nullptr);

    int notificationCount() const { return _notificationCount; }
    // The badge text for a count: empty below 1, the number up to 99, "99+" from 100.
    static QString badgeText(int count);
    // The display name: `full_name`, else `username`, else "User".
    static QString displayName(const Json &user);

    // Refreshes the unread count; never fails outward.
    QCoro::Task<> _fetchNotificationCount();
    // Opens the notification centre and fetches the count again when it closes.
    QCoro::Task<> _openNotifications();
    // Narrow windows draw the bar more compactly.
    void setNarrow(bool narrow);

    // The account pop-up (nullptr while closed).
    QWidget *accountMenu() const { return m_accountMenu; }

private:
    void redraw();
    void showAccountMenu();
    QCoro::Task<> confirmLogout();

    AuthProvider *m_auth;
    DarkModeProvider *m_darkMode;
    std::function<void()> m_onMenuPressed;
    std::function<void(int)> m_onNavigate;

    int _notificationCount = 0;
    QTimer *_refreshTimer = nullptr;

    bool m_narrow = false;
    QToolButton *m_bell = nullptr;
    QLabel *m_badge = nullptr;
    QToolButton *m_darkButton = nullptr;
    QToolButton *m_account = nullptr;
    UserAvatar *m_avatar = nullptr;
    QString m_avatarName;
    std::optional<QString> m_avatarUrl;
    QPointer<QWidget> m_accountMenu;
    QWidget *m_gapBell = nullptr;
    QWidget *m_gapDark = nullptr;
};
