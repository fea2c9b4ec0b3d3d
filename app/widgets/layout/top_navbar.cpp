/*
 * Builds the bar at the top of the signed-in area: a menu button, a notification bell with a
 * badge, a dark-mode switch and the account button with its menu. The constructor makes the
 * widgets once, and redraw() then brings their look in line with the user, the dark mode, the
 * narrow state and the last known notification count. The count is fetched by a coroutine at the
 * start, on a timer, when the application becomes active and after the notifications route
 * returns. The coroutines may outlive the bar, so they check that it still exists before they
 * touch it after a wait.
 */
#include "widgets/layout/top_navbar.h"

#include "core/ui/widgets.h"
#include "core/ui/shown_text.h"

#include <QApplication>
#include <QGuiApplication>
#include <QHBoxLayout>
#include <QLabel>
#include <QPushButton>
#include <QTimer>
#include <QToolButton>
#include <QVBoxLayout>

#include "core/app_theme.h"
#include "core/ui/dialogs.h"
#include "core/ui/icons.h"
#include "core/ui/navigator.h"
#include "core/ui/screen_guard.h"
#include "core/ui/snack_bar.h"
#include "providers/auth_provider.h"
#include "providers/dark_mode_provider.h"
#include "services/transaction_service.h"
#include "widgets/common/user_avatar.h"

namespace {

// In milliseconds: 300 * 1000 is 300000, five minutes.
constexpr int kBellRefreshMs = 300 * 1000;
const QColor kRed(0xFFEF4444);

// The whole-number value of a count field; nullopt when it is not a whole number.
std::optional<qint64> countValue(const Json *value) {
    // A missing or null field counts as 0, which is different from nullopt: the first lets the sum
    // go on, the second makes the caller give up the refresh. The text "5" gives nullopt, the
    // number 5 gives 5.
    if (!value || value->is_null()) return 0;
    if (value->is_number_integer() || value->is_number_unsigned()) return value->get<qint64>();
    return std::nullopt;
}

// The buttons show an icon without text, so the tooltip doubles as the accessible name. The
// dark-mode button passes an empty one and gets both from redraw().
QToolButton *barButton(const QString &objectName, const QString &toolTip, QWidget *parent) {
    auto *button = new QToolButton(parent);
    button->setObjectName(objectName);
    button->setToolTip(toolTip);
    button->setAccessibleName(toolTip);
    button->setAutoRaise(true);
    button->setCursor(Qt::PointingHandCursor);
    return button;
}

// A widget rather than layout spacing, so that redraw() can later set the width of a single gap to
// 0.
QWidget *gap(int width, QWidget *parent) {
    auto *w = new QWidget(parent);
    w->setFixedWidth(width);
    return w;
}

} // namespace

TopNavbar::TopNavbar(AuthProvider *auth, DarkModeProvider *darkMode, std::function<void()> onMenuPressed,
                     std::function<void(int)> onNavigate, QWidget *parent)
    : QFrame(parent),
      m_auth(auth),
      m_darkMode(darkMode),
      m_onMenuPressed(std::move(onMenuPressed)),
      m_onNavigate(std::move(onNavigate)) {
    setObjectName(QStringLiteral("topNavbar"));
    setAttribute(Qt::WA_StyledBackground, true);
    setFixedHeight(56);
    setStyleSheet(QStringLiteral("QFrame#topNavbar { background-color: palette(base); border-bottom: 1px solid palette(midlight); }"));
    auto *row = new QHBoxLayout(this);
    row->setContentsMargins(20, 0, 20, 0);
    row->setSpacing(0);

    auto *menu = barButton(QStringLiteral("menuButton"), QStringLiteral("Menu"), this);
    ui::setButtonIcon(menu, QStringLiteral("menu"), 24);
    connect(menu, &QToolButton::clicked, this, [this] {
        if (m_onMenuPressed) m_onMenuPressed();
    });
    row->addWidget(menu);
    row->addWidget(gap(12, this));
    // Takes the free width, which keeps the menu button at the left and pushes the rest to the
    // right.
    row->addStretch(1);

    m_bell = barButton(QStringLiteral("notificationButton"), QStringLiteral("Notifikasi"), this);
    m_bell->setFixedSize(44, 44);
    // The badge is a child of the bell but in no layout; redraw() sizes and places it by hand over
    // the icon.
    m_badge = new QLabel(m_bell);
    m_badge->setObjectName(QStringLiteral("notificationBadge"));
    m_badge->setAlignment(Qt::AlignCenter);
    m_badge->setTextFormat(Qt::PlainText);
    // A click on the badge has to reach the bell beneath it.
    m_badge->setAttribute(Qt::WA_TransparentForMouseEvents);
    m_badge->setStyleSheet(QStringLiteral("background-color: %1; color: white; font-weight: bold; font-size: 9px;"
                                          " border-radius: 8px; padding: 0px 3px;")
                               .arg(kRed.name()));
    m_badge->setMinimumSize(16, 16);
    m_badge->hide();
    connect(m_bell, &QToolButton::clicked, this, [this] { _openNotifications(); });
    row->addWidget(m_bell);
    m_gapBell = gap(8, this);
    row->addWidget(m_gapBell);

    m_darkButton = barButton(QStringLiteral("darkModeButton"), QString(), this);
    connect(m_darkButton, &QToolButton::clicked, this, [this] {
        if (m_darkMode) m_darkMode->toggle();
    });
    row->addWidget(m_darkButton);
    m_gapDark = gap(8, this);
    row->addWidget(m_gapDark);

    m_account = barButton(QStringLiteral("accountButton"), QStringLiteral("Akun"), this);
    // An empty layout on the button itself, into which redraw() puts the avatar.
    auto *accountFace = new QHBoxLayout(m_account);
    accountFace->setContentsMargins(2, 2, 2, 2);
    m_account->setMinimumSize(40, 40);
    connect(m_account, &QToolButton::clicked, this, [this] { showAccountMenu(); });
    row->addWidget(m_account);

    if (m_auth) connect(m_auth, &AuthProvider::changed, this, &TopNavbar::redraw);
    if (m_darkMode) connect(m_darkMode, &DarkModeProvider::changed, this, &TopNavbar::redraw);
    // The timer alone could leave the count up to five minutes old when the user comes back to the
    // window, so activation fetches it as well. With this as context, the connection to the
    // application ends when the bar is destroyed.
    connect(qApp, &QGuiApplication::applicationStateChanged, this, [this](Qt::ApplicationState state) {
        if (state == Qt::ApplicationActive) _fetchNotificationCount();
    });
    // redraw() touches the bell, the badge, both changeable gaps and the buttons, so it can run
    // only once they exist.
    redraw();

    // The timer first fires after a full interval, so the first count is asked for here.
    _fetchNotificationCount();
    _refreshTimer = new QTimer(this);
    _refreshTimer->setInterval(kBellRefreshMs);
    connect(_refreshTimer, &QTimer::timeout, this, [this] { _fetchNotificationCount(); });
    _refreshTimer->start();
}

// 0 and below give an empty text, 99 gives "99" and 100 gives "99+", which keeps the badge small.
QString TopNavbar::badgeText(int count) {
    if (count < 1) return {};
    return count > 99 ? QStringLiteral("99+") : QString::number(count);
}

QString TopNavbar::displayName(const Json &user) {
    const Json *name = json::firstPresent(user, {"full_name", "username"});
    return name ? json::text(*name) : QStringLiteral("User");
}

void TopNavbar::setNarrow(bool narrow) {
    if (narrow == m_narrow) return;
    m_narrow = narrow;
    redraw();
}

// Safe to repeat at any time: it works everything out from the current state and replaces the
// avatar only when it has changed. Both providers' signals, setNarrow() and a finished fetch end
// here.
void TopNavbar::redraw() {
    const QColor muted = palette().color(QPalette::PlaceholderText);
    const QColor accent = QColor::fromRgba(AppTheme::accent);

    // The bell and its badge.
    const bool unread = _notificationCount >= 1;
    ui::setButtonIcon(m_bell, unread ? QStringLiteral("notifications_active") : QStringLiteral("notifications_none"), 24,
                      unread ? accent : muted);
    m_badge->setText(badgeText(_notificationCount));
    m_badge->setVisible(unread);
    if (unread) {
        m_badge->adjustSize();
        // At least as wide as high, so one digit sits in a round badge; longer text widens it to
        // the left, because the right edge is fixed. In the bell's 44 pixels a badge of 16 starts
        // at 44 - 8 - 16 = 20, one of 26 at 10.
        const int w = std::max(16, m_badge->sizeHint().width());
        m_badge->resize(w, 16);
        m_badge->move(m_bell->width() - 8 - w, 8);  // 8 from the top and from the right
    }

    // The dark-mode switch.
    const bool dark = m_darkMode && m_darkMode->isDarkMode();
    // The tooltip and icon stand for the mode a click leads to, not the present one. Without a
    // provider the bar acts as in light mode.
    m_darkButton->setToolTip(dark ? QStringLiteral("Mode Terang") : QStringLiteral("Mode Gelap"));
    m_darkButton->setAccessibleName(m_darkButton->toolTip());
    ui::setButtonIcon(m_darkButton, dark ? QStringLiteral("light_mode") : QStringLiteral("dark_mode"), m_narrow ? 18 : 20,
                      muted);
    m_darkButton->setMinimumSize(m_narrow ? 32 : 40, m_narrow ? 32 : 40);
    m_gapBell->setFixedWidth(m_narrow ? 0 : 8);
    m_gapDark->setFixedWidth(m_narrow ? 0 : 8);

    // The account button's avatar, made anew when the name or the photo changes.
    const Json user = m_auth ? m_auth->currentUser() : Json(nullptr);
    const QString name = displayName(user);
    const std::optional<QString> token = m_auth ? m_auth->authToken() : std::nullopt;
    const std::optional<QString> url = UserAvatar::photoUrl(user, token);
    // Redraws also come from each finished count fetch. Comparing the name and photo address first
    // avoids making the avatar, and its picture, anew when neither has changed.
    if (!m_avatar || name != m_avatarName || url != m_avatarUrl) {
        delete m_avatar;
        m_avatar = new UserAvatar(name, url, UserAvatar::photoHeaders(token), 18, 10, 14, m_account);
        m_avatar->setObjectName(QStringLiteral("accountAvatar"));
        m_avatar->setAttribute(Qt::WA_TransparentForMouseEvents);
        m_account->layout()->addWidget(m_avatar);
        m_avatarName = name;
        m_avatarUrl = url;
    }
}

// Adds up two counts: unread notifications by user id and notifications by username, each asked
// for only if the user has that value. Replies of 3 and 2 make 5. The early exits leave the count
// and badge as they were.
QCoro::Task<> TopNavbar::_fetchNotificationCount() {
    if (!m_auth) co_return;
    const Json user = m_auth->currentUser();
    const QString username = json::textOf(user, "username");
    std::optional<qint64> userId;
    if (const Json *id = json::member(user, "bump_user_id"); id && !id->is_null()) {
        // Not an integer, or past 64 bits: unchanged.
        userId = id->is_number_integer() ? json::strictInt(*id) : std::nullopt;
        if (!userId) co_return;
    }
    if (username.isEmpty() && !userId) co_return;

    // The bar may be destroyed during either wait. Up to the check near the end the coroutine
    // works on locals alone, so one test before the members are used is enough.
    QPointer<TopNavbar> self(this);
    qint64 total = 0;
    if (userId) {
        const qint64 id = *userId;
        const Json reply = co_await TransactionService::instance().getPersistentNotifications(id);
        if (const Json *data = json::member(reply, "data"); data && data->is_object()) {
            const std::optional<qint64> unread = countValue(json::member(*data, "unread_count"));
            if (!unread) co_return;
            total += *unread;
        }
    }
    if (!username.isEmpty()) {
        const Json reply = co_await TransactionService::instance().getNotifications(username);
        const std::optional<qint64> count = countValue(json::member(reply, "count"));
        // If either count cannot be read the whole refresh is dropped, so the badge keeps the old
        // total instead of showing half of the new one.
        if (!count) co_return;
        total += *count;
    }
    if (!self) co_return;
    // The sum is 64 bits wide; clamping before the cast keeps it within int and turns a negative
    // total into 0.
    _notificationCount = int(std::clamp<qint64>(total, 0, 1000000));
    redraw();
}

QCoro::Task<> TopNavbar::_openNotifications() {
    ui::Navigator *nav = ui::Navigator::of(this);
    if (!nav) co_return;
    QPointer<TopNavbar> self(this);
    const QString route = QStringLiteral("/notifications");
    (void)co_await nav->push(route);
    if (!self) co_return;
    // The count may have changed while the notifications were open. The fetch is started and not
    // waited for.
    _fetchNotificationCount();
}

// While m_accountMenu is set, a further call does nothing. The user is read on each opening, so
// the menu shows the name and role of that moment. As a Qt::Popup it closes by itself on a click
// outside.
void TopNavbar::showAccountMenu() {
    if (m_accountMenu) return;
    auto *popup = new QFrame(this, Qt::Popup);
    popup->setObjectName(QStringLiteral("accountMenu"));
    popup->setAttribute(Qt::WA_DeleteOnClose);
    popup->setAttribute(Qt::WA_StyledBackground, true);
    popup->setStyleSheet(QStringLiteral("QFrame#accountMenu { background-color: palette(base); border: 1px solid palette(mid);"
                                        " border-radius: 16px; }"
                                        "QPushButton { background: transparent; border: none; border-radius: 8px;"
                                        " text-align: left; padding: 0px 12px; font-size: 14px; font-weight: normal;"
                                        " color: palette(window-text); }"
                                        "QPushButton:hover { background-color: palette(alternate-base); }"));
    popup->setMinimumWidth(240);
    popup->setMaximumWidth(320); // a long name or role ends in "…" rather than widening the menu
    auto *column = new QVBoxLayout(popup);
    column->setContentsMargins(8, 8, 8, 8);
    column->setSpacing(2);

    const Json user = m_auth ? m_auth->currentUser() : Json(nullptr);
    const QString name = displayName(user);
    const std::optional<QString> token = m_auth ? m_auth->authToken() : std::nullopt;
    auto *header = new QWidget(popup);
    header->setObjectName(QStringLiteral("accountHeader"));
    header->setFixedHeight(48);
    auto *headerRow = new QHBoxLayout(header);
    headerRow->setContentsMargins(8, 0, 8, 0);
    headerRow->setSpacing(10);
    headerRow->addWidget(new UserAvatar(name, UserAvatar::photoUrl(user, token), UserAvatar::photoHeaders(token), 20, 10, 16, header));
    auto *names = new QVBoxLayout;
    names->setSpacing(0);
    auto *nameLabel = new ui::ElidedLabel(name, header);
    nameLabel->setObjectName(QStringLiteral("accountName"));
    nameLabel->setStyleSheet(QStringLiteral("font-weight: bold; font-size: 14px;"));
    names->addWidget(nameLabel);
    // The second line is the role, or the email if there is no role. With neither, the label is
    // left out and the name stands alone.
    QString detail = json::textOf(user, "role");
    if (detail.isEmpty()) detail = json::textOf(user, "email");
    if (!detail.isEmpty()) {
        auto *detailLabel = new ui::ElidedLabel(detail, header);
        detailLabel->setObjectName(QStringLiteral("accountDetail"));
        detailLabel->setProperty("textStyle", QStringLiteral("secondary"));
        detailLabel->setStyleSheet(QStringLiteral("font-size: 12px;"));
        names->addWidget(detailLabel);
    }
    headerRow->addLayout(names, 1);
    column->addWidget(header);
    auto *divider = new QFrame(popup);
    divider->setProperty("role", QStringLiteral("divider"));
    column->addWidget(divider);

    auto *profile = new QPushButton(QStringLiteral("Profil"), popup);
    profile->setObjectName(QStringLiteral("accountProfile"));
    profile->setFixedHeight(40);
    ui::setButtonIcon(profile, QStringLiteral("person"), 20);
    column->addWidget(profile);
    auto *logout = new QPushButton(QStringLiteral("Keluar"), popup);
    logout->setObjectName(QStringLiteral("accountLogout"));
    logout->setFixedHeight(40);
    logout->setStyleSheet(QStringLiteral("QPushButton#accountLogout { color: %1; font-weight: bold; }").arg(kRed.name()));
    ui::setButtonIcon(logout, QStringLiteral("logout"), 20, kRed);
    column->addWidget(logout);

    connect(profile, &QPushButton::clicked, this, [this, popup] {
        // Closing comes first, so the popup is not left over the new page. Deletion on close is
        // deferred, so this handler can still finish. Page 16 is the profile, which the side menu
        // does not list.
        popup->close();
        if (m_onNavigate) m_onNavigate(16);
    });
    connect(logout, &QPushButton::clicked, this, [this, popup] {
        // The popup holds the mouse and keyboard while open, so it is closed before the question
        // is shown.
        popup->close();
        confirmLogout();
    });
    m_accountMenu = popup;
    // The size has to be settled before the position, which is worked out from the popup's width:
    // with the button's right edge at 1000 and a width of 240, the left edge goes to 760.
    popup->adjustSize();
    // 48 pixels below the button, its right edge on the button's.
    const QPoint anchor = m_account->mapToGlobal(QPoint(m_account->width(), 48));
    popup->move(anchor.x() - popup->width(), anchor.y());
    popup->show();
}

// Asks, signs out and then goes to the login route, each step depending on the one before.
// Answering no ends it without any change.
QCoro::Task<> TopNavbar::confirmLogout() {
    ui::ScreenGuard self(this);
    const ui::ConfirmStyle style{kRed, QStringLiteral("logout")};
    const bool yes = co_await ui::confirm(this, QStringLiteral("Konfirmasi"),
                                          QStringLiteral("Apakah Anda yakin ingin keluar dari sistem?"),
                                          QStringLiteral("Keluar"), style);
    // The guard is tested before m_auth, because m_auth is a member and cannot be read once the
    // bar is gone.
    if (!yes || !self || !m_auth) co_return;
    try {
        co_await m_auth->logout();
    } catch (const std::exception &e) {
        // A failed sign-out is reported and the user stays on the current page; the bar is checked
        // first, as it may have gone during the wait.
        if (self) ui::showSnackBar(this, QStringLiteral("Terjadi kesalahan: ") + QString::fromUtf8(e.what()), ui::SnackKind::Error);
        co_return;
    }
    // Signing out is another wait, so the bar is tested once more before its navigator is looked
    // up.
    if (!self) co_return;
    if (ui::Navigator *nav = ui::Navigator::of(this)) nav->pushAndRemoveAll(QStringLiteral("/login"));
}
