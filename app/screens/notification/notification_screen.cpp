/*
 * Shows the notification centre: it loads two lists from the server, holds them in memory and
 * draws them as cards under a header and a row of severity tabs. The constructor builds the fixed
 * widgets once and starts the first load. Loading, marking and changing the tab write the shared
 * state first and then call rebuild(), which redraws header, tabs and list from that state. The
 * server calls are coroutines: after a wait they check that the screen still exists before they
 * touch a member. Marking changes the loaded entries only after the server has accepted it.
 */
#include "screens/notification/notification_screen.h"

#include <algorithm>
#include <climits>
#include <QHBoxLayout>
#include <QLabel>
#include <QPushButton>
#include <QScrollArea>
#include <QStackedWidget>
#include <QToolButton>
#include <QVBoxLayout>
#include <stdexcept>

#include "core/app_theme.h"
#include "core/ui/icons.h"
#include "core/ui/navigator.h"
#include "core/ui/screen_guard.h"
#include "core/ui/snack_bar.h"
#include "core/ui/widgets.h"
#include "providers/auth_provider.h"
#include "screens/notification/notification_cards.h"
#include "services/transaction_service.h"

using namespace notification_cards;

namespace {

// The key is compared with the severity text and also ends the object names of a tab's widgets;
// the colour fills the tab while it is selected.
struct Tab {
    const char *key;
    const char *label;
    QRgb color;
};
constexpr Tab kTabs[] = {{"all", "Semua", AppTheme::accent},
                         {"danger", "Kritis", 0xFFEF4444},
                         {"warning", "Peringatan", 0xFFF97316},
                         {"info", "Informasi", 0xFF3B82F6}};

// Copies of the maps of a list; anything of another form ends the load.
Json copiesOfMaps(const Json *list) {
    // A missing or null list counts as empty, which clears the old entries; a value of another
    // kind throws, and the caller's old list then stays.
    if (!list || list->is_null()) return Json::array();
    if (!list->is_array()) throw std::runtime_error("not a list");
    Json out = Json::array();
    for (const Json &element : *list) {
        if (!element.is_object()) throw std::runtime_error("not a map");
        out.push_back(element);
    }
    return out;
}

QToolButton *headerButton(const QString &objectName, const QString &iconName, const QString &toolTip, QWidget *parent) {
    auto *button = new QToolButton(parent);
    button->setObjectName(objectName);
    button->setToolTip(toolTip);
    button->setAccessibleName(toolTip);
    button->setAutoRaise(true);
    button->setCursor(Qt::PointingHandCursor);
    ui::setButtonIcon(button, iconName, 22);
    return button;
}

} // namespace

QStringList NotificationScreen::filterKeys() {
    QStringList keys;
    for (const Tab &t : kTabs) keys << QString::fromLatin1(t.key);
    return keys;
}

Json NotificationScreen::filtered(const Json &items, const QString &filter) {
    // Returns entries of unknown severity too. For "danger", "info" and "critical" the "all" tab
    // counts 3, while the three severity tabs together count 2.
    if (filter == QLatin1String("all")) return items;
    Json out = Json::array();
    for (const Json &item : items)
        if (json::textOf(item, "severity") == filter) out.push_back(item);
    return out;
}

int NotificationScreen::_countBySeverity(const Json &alerts, const Json &persistent, const QString &filter) {
    return int(filtered(alerts, filter).size() + filtered(persistent, filter).size());
}

// summaryText(5, 2) gives "5 pemberitahuan (2 belum dibaca)"; summaryText(5, 0) stops after
// "pemberitahuan".
QString NotificationScreen::summaryText(int total, int unread) {
    QString text = QString::number(total) + QStringLiteral(" pemberitahuan");
    if (unread > 0) text += QStringLiteral(" (") + QString::number(unread) + QStringLiteral(" belum dibaca)");
    return text;
}

// The provider is kept as a bare pointer and not owned. It may be null, and the screen then sends
// no requests; otherwise it must outlive the screen, since loads and markings read the current
// user from it again.
NotificationScreen::NotificationScreen(AuthProvider *auth, QWidget *parent) : QWidget(parent), m_auth(auth) {
    setObjectName(QStringLiteral("notificationScreen"));
    setAutoFillBackground(true);
    auto *column = new QVBoxLayout(this);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(0);

    // Header: back, title and summary on the left; mark-all and refresh on the right.
    auto *header = new QWidget(this);
    header->setObjectName(QStringLiteral("notificationHeader"));
    auto *headerRow = new QHBoxLayout(header);
    headerRow->setContentsMargins(12, 12, 16, 8);
    headerRow->setSpacing(8);
    auto *back = headerButton(QStringLiteral("backButton"), QStringLiteral("arrow_back"), QStringLiteral("Kembali"), header);
    connect(back, &QToolButton::clicked, this, [this] {
        if (auto *nav = ui::Navigator::of(this)) nav->pop();
    });
    headerRow->addWidget(back);
    auto *titles = new QVBoxLayout;
    titles->setSpacing(2);
    auto *title = new QLabel(QStringLiteral("Notifikasi"), header);
    title->setObjectName(QStringLiteral("notificationTitle"));
    title->setStyleSheet(QStringLiteral("font-size: 20px; font-weight: bold;"));
    titles->addWidget(title);
    auto *summaryRow = new QHBoxLayout;
    summaryRow->setSpacing(6);
    m_dot = new QLabel(header);
    m_dot->setObjectName(QStringLiteral("notificationDot"));
    m_dot->setFixedSize(8, 8);
    summaryRow->addWidget(m_dot);
    m_summary = new QLabel(header);
    m_summary->setObjectName(QStringLiteral("notificationSummary"));
    m_summary->setTextFormat(Qt::PlainText);
    m_summary->setProperty("textStyle", QStringLiteral("secondary"));
    summaryRow->addWidget(m_summary, 1);
    titles->addLayout(summaryRow);
    headerRow->addLayout(titles, 1);
    m_markAll = headerButton(QStringLiteral("markAllReadButton"), QStringLiteral("done_all"),
                             QStringLiteral("Tandai semua sudah dibaca"), header);
    // The returned task is dropped: a QCoro task runs on without its owner, and the guard inside
    // covers a screen closed meanwhile.
    connect(m_markAll, &QToolButton::clicked, this, [this] { _markAllAsRead(); });
    headerRow->addWidget(m_markAll);
    auto *refresh = headerButton(QStringLiteral("refreshNotificationsButton"), QStringLiteral("refresh"),
                                 QStringLiteral("Segarkan"), header);
    connect(refresh, &QToolButton::clicked, this, [this] { _loadData(); });
    headerRow->addWidget(refresh);
    column->addWidget(header);

    // Filter tabs in a row that scrolls sideways.
    auto *tabScroll = new QScrollArea(this);
    tabScroll->setObjectName(QStringLiteral("filterTabsScroll"));
    tabScroll->setFrameShape(QFrame::NoFrame);
    tabScroll->setWidgetResizable(true);
    tabScroll->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    tabScroll->setFixedHeight(56);
    m_tabs = new QWidget(tabScroll);
    auto *tabRow = new QHBoxLayout(m_tabs);
    tabRow->setContentsMargins(16, 8, 16, 8);
    tabRow->setSpacing(8);
    for (const Tab &t : kTabs) {
        const QString key = QString::fromLatin1(t.key);
        auto *tab = new QPushButton(m_tabs);
        // _buildFilterTabs finds the tab and its two labels by these names at every rebuild, so
        // both places must build them the same way.
        tab->setObjectName(QStringLiteral("filterTab_") + key);
        tab->setAccessibleName(QString::fromUtf8(t.label));
        tab->setCursor(Qt::PointingHandCursor);
        tab->setMinimumHeight(36);
        auto *face = new QHBoxLayout(tab);
        face->setContentsMargins(14, 0, 10, 0);
        face->setSpacing(6);
        auto *label = new QLabel(QString::fromUtf8(t.label), tab);
        label->setObjectName(QStringLiteral("filterLabel_") + key);
        // Lets a click on the text reach the button below it.
        label->setAttribute(Qt::WA_TransparentForMouseEvents);
        auto *count = new QLabel(tab);
        count->setObjectName(QStringLiteral("filterCount_") + key);
        count->setAttribute(Qt::WA_TransparentForMouseEvents);
        count->setAlignment(Qt::AlignCenter);
        face->addWidget(label);
        face->addWidget(count);
        connect(tab, &QPushButton::clicked, this, [this, key] { setFilter(key); });
        tabRow->addWidget(tab);
    }
    tabRow->addStretch(1);
    tabScroll->setWidget(m_tabs);
    column->addWidget(tabScroll);

    // The list area: progress, empty state or the cards.
    m_area = new QStackedWidget(this);
    m_area->setObjectName(QStringLiteral("notificationArea"));
    // The order of adding sets the page numbers: 0 progress, 1 empty state, 2 card list.
    // _buildList switches by 0 and 2, so a page put in between breaks it.
    m_area->addWidget(ui::loadingPage(QStringLiteral("notificationsLoading"), m_area));
    m_emptyPage = new QWidget(m_area);
    m_emptyPage->setObjectName(QStringLiteral("notificationsEmpty"));
    auto *emptyColumn = new QVBoxLayout(m_emptyPage);
    emptyColumn->addStretch(1);
    auto *circle = ui::iconLabel(QStringLiteral("notifications_off"), 40, m_emptyPage, QColor(0xFF94A3B8));
    circle->setAlignment(Qt::AlignCenter);
    circle->setFixedSize(88, 88);
    circle->setStyleSheet(circle->styleSheet() + QStringLiteral(" background-color: rgba(148,163,184,0.15); border-radius: 44px;"));
    emptyColumn->addWidget(circle, 0, Qt::AlignHCenter);
    auto *emptyTitle = new QLabel(QStringLiteral("Tidak Ada Notifikasi"), m_emptyPage);
    emptyTitle->setObjectName(QStringLiteral("notificationsEmptyTitle"));
    emptyTitle->setAlignment(Qt::AlignCenter);
    emptyTitle->setStyleSheet(QStringLiteral("font-size: 16px; font-weight: bold;"));
    emptyColumn->addWidget(emptyTitle);
    m_emptyText = new QLabel(m_emptyPage);
    m_emptyText->setObjectName(QStringLiteral("notificationsEmptyText"));
    m_emptyText->setAlignment(Qt::AlignCenter);
    m_emptyText->setProperty("textStyle", QStringLiteral("secondary"));
    emptyColumn->addWidget(m_emptyText);
    emptyColumn->addStretch(1);
    m_area->addWidget(m_emptyPage);
    auto *scroll = new QScrollArea(m_area);
    scroll->setObjectName(QStringLiteral("notificationList"));
    scroll->setFrameShape(QFrame::NoFrame);
    scroll->setWidgetResizable(true);
    m_listHost = new QWidget(scroll);
    m_listLayout = new QVBoxLayout(m_listHost);
    m_listLayout->setContentsMargins(16, 8, 16, 16);
    m_listLayout->setSpacing(10);
    scroll->setWidget(m_listHost);
    m_area->addWidget(scroll);
    column->addWidget(m_area, 1);

    rebuild();
    _loadData();
}

// Empty without a provider or when the id is missing or not an integer. Callers then skip the
// request that needs it, so nothing is loaded or marked by id.
std::optional<qint64> NotificationScreen::userId() const {
    if (!m_auth) return std::nullopt;
    const Json *id = json::member(m_auth->currentUser(), "bump_user_id");
    if (!id || !id->is_number_integer()) return std::nullopt;
    return json::strictInt(*id); // none past 64 bits, rather than a wrapped id
}

void NotificationScreen::setFilter(const QString &filter) {
    // An unknown key changes nothing, since no tab would match it. A known one needs no request:
    // the loaded lists are filtered again.
    if (!filterKeys().contains(filter)) return;
    _activeFilter = filter;
    rebuild();
}

// Reads the user, starts the requests, waits for the replies and then stores them in a fixed
// order, notifications before alerts. The id and the name select the requests separately: a user
// with a name but no usable id still gets alerts, and the persistent list stays as it was.
QCoro::Task<> NotificationScreen::_loadData() {
    ui::ScreenGuard self(this);
    const std::optional<qint64> id = userId();
    const QString username = m_auth ? json::textOf(m_auth->currentUser(), "username") : QString();
    _isLoading = true;
    // Shows the progress page; the old lists stay in place, so the header and tab counts do not
    // drop to zero meanwhile.
    rebuild();

    // Both requests run at once.
    std::optional<QCoro::Task<Json>> persistentRequest;
    std::optional<QCoro::Task<Json>> alertRequest;
    // Creating the task starts it. An await on this line would hold the second request back until
    // the first had finished.
    if (id) persistentRequest.emplace(TransactionService::instance().getPersistentNotifications(*id));
    if (!username.isEmpty()) alertRequest.emplace(TransactionService::instance().getNotifications(username));
    Json persistentReply;
    Json alertReply;
    if (persistentRequest) persistentReply = co_await *persistentRequest;
    if (alertRequest) alertReply = co_await *alertRequest;
    // The screen may have been closed during the waits. Since the first wait only locals were
    // used, and members must not be touched before this test.
    if (!self) co_return;

    try {
        if (persistentRequest) {
            if (const Json *data = json::member(persistentReply, "data"); data && data->is_object()) {
                _persistentItems = copiesOfMaps(json::member(*data, "notifications"));
                const Json *unread = json::member(*data, "unread_count");
                if (unread && !unread->is_null() && !unread->is_number_integer() && !unread->is_number_unsigned())
                    throw std::runtime_error("unread_count is not an integer");
                // A missing or null count is 0, and one past 64 bits becomes INT_MAX. The clamp
                // keeps the cast to int in range: 3000000000 ends as 2147483647.
                const qint64 total = unread && !unread->is_null() ? json::strictInt(*unread).value_or(INT_MAX) : 0;
                _unreadTotal = int(std::clamp<qint64>(total, INT_MIN, INT_MAX));
            }
        }
        if (alertRequest) _alertItems = copiesOfMaps(json::member(alertReply, "alerts"));
    } catch (const std::exception &) {
        // A reply of another form ends the load here; what was read stays.
    }
    // Reached after a caught error too, so the progress page gives way to the cards or the empty
    // page.
    _isLoading = false;
    rebuild();
}

QCoro::Task<> NotificationScreen::_markAsRead(qint64 notificationId) {
    const std::optional<qint64> id = userId();
    if (!id) co_return;
    ui::ScreenGuard self(this);
    const bool ok = co_await TransactionService::instance().markNotificationRead(*id, notificationId);
    if (!self) co_return;
    if (!ok) {
        // A marking the server refused marks nothing.
        ui::showSnackBar(this, kMarkFailed, ui::SnackKind::Error);
        co_return;
    }
    // A load may have replaced the list during the wait, so the entry is looked up by id and not
    // by a kept position.
    const Json wanted(notificationId);
    int unread = 0;
    for (Json &item : _persistentItems) {
        if (const Json *nid = json::member(item, "notification_id"); nid && *nid == wanted) item["is_read"] = 1;
        // Counted anew instead of lowered by one, so a repeated marking does not count twice.
        // Flags 0, 0, 1 with the first one marked leave 1 unread.
        if (const Json *flag = json::member(item, "is_read"); flag && flag->is_number() && *flag == Json(0)) ++unread;
    }
    _unreadTotal = unread;
    rebuild();
}

QCoro::Task<> NotificationScreen::_markAllAsRead() {
    const std::optional<qint64> id = userId();
    if (!id) co_return;
    ui::ScreenGuard self(this);
    const bool ok = co_await TransactionService::instance().markAllNotificationsRead(*id);
    if (!self) co_return;
    if (!ok) {
        ui::showSnackBar(this, kMarkFailed, ui::SnackKind::Error);
        co_return;
    }
    // copiesOfMaps lets only objects in, so setting a member by key works on every element, and
    // adds it where it was missing.
    for (Json &item : _persistentItems) item["is_read"] = 1;
    _unreadTotal = 0;
    rebuild();
}

// Must follow a change of the lists, the unread count, the loading flag or the filter, because the
// widgets do not watch that state themselves.
void NotificationScreen::rebuild() {
    _buildHeader();
    _buildFilterTabs();
    _buildList();
}

void NotificationScreen::_buildHeader() {
    const int total = int(_alertItems.size() + _persistentItems.size());
    m_dot->setStyleSheet(QStringLiteral("background-color: %1; border-radius: 4px;")
                             .arg(total == 0 ? QStringLiteral("#9E9E9E") : QColor::fromRgba(AppTheme::accent).name()));
    m_summary->setText(summaryText(total, _unreadTotal));
    m_markAll->setVisible(_unreadTotal > 0);
}

void NotificationScreen::_buildFilterTabs() {
    for (const Tab &t : kTabs) {
        const QString key = QString::fromLatin1(t.key);
        auto *tab = m_tabs->findChild<QPushButton *>(QStringLiteral("filterTab_") + key);
        auto *label = tab->findChild<QLabel *>(QStringLiteral("filterLabel_") + key);
        auto *count = tab->findChild<QLabel *>(QStringLiteral("filterCount_") + key);
        const bool selected = _activeFilter == key;
        const QColor color = QColor::fromRgba(t.color);
        tab->setProperty("selected", selected);
        tab->setStyleSheet(selected ? QStringLiteral("QPushButton { background-color: %1; border: 1px solid %1; border-radius: 18px;"
                                                     " padding: 0px; }")
                                          .arg(color.name())
                                    : QStringLiteral("QPushButton { background-color: palette(base); border: 1px solid palette(mid);"
                                                     " border-radius: 18px; padding: 0px; }"));
        label->setStyleSheet(selected ? QStringLiteral("color: white; font-weight: bold;")
                                      : QStringLiteral("color: palette(text); font-weight: 600;"));
        // Taken from the whole lists, so the numbers do not change with the active tab. The text
        // is set before the width below, which depends on its digits.
        count->setText(QString::number(_countBySeverity(_alertItems, _persistentItems, key)));
        // A button does not size itself by the labels laid over it.
        tab->setFixedWidth(tab->layout()->sizeHint().width() + 4);
        count->setStyleSheet(selected ? QStringLiteral("background-color: rgba(255,255,255,0.25); color: white; border-radius: 8px;"
                                                       " padding: 1px 7px; font-size: 11px; font-weight: bold;")
                                      : QStringLiteral("background-color: palette(midlight); color: palette(text); border-radius: 8px;"
                                                       " padding: 1px 7px; font-size: 11px; font-weight: bold;"));
    }
}

void NotificationScreen::_buildList() {
    if (_isLoading) {
        // The old cards are left under the progress page and replaced once the load is done.
        m_area->setCurrentIndex(0);
        return;
    }
    const Json persistent = filtered(_persistentItems, _activeFilter);
    const Json alerts = filtered(_alertItems, _activeFilter);
    if (persistent.empty() && alerts.empty()) {
        m_emptyText->setText(_activeFilter == QLatin1String("all") ? QStringLiteral("Semua aman! Tidak ada notifikasi saat ini.")
                                                                   : QStringLiteral("Tidak ada notifikasi untuk filter ini."));
        m_area->setCurrentWidget(m_emptyPage);
        return;
    }
    // The cards are made anew; the one tapped may be running its handler, so old ones go later.
    while (QLayoutItem *item = m_listLayout->takeAt(0)) {
        if (QWidget *w = item->widget()) {
            // deleteLater acts when control is back in the event loop; without hiding, the old
            // card would stay visible among the new ones until then.
            w->hide();
            w->deleteLater();
        }
        // takeAt hands the item over, and deleting it does not delete its widget. The stretch at
        // the end is an item without a widget.
        delete item;
    }
    // A card is a handful of widgets: however long the lists a server sends, no more than
    // kMaxCards are made (the counts above still count every entry).
    int cards = 0;
    // One counter runs through both loops, so notifications come first and alerts get what is
    // left: 150 notifications and 100 alerts give 150 and 50 cards.
    for (const Json &n : persistent) {
        if (++cards > kMaxCards) break;
        const Json *nid = json::member(n, "notification_id");
        std::function<void()> onTap;
        // The tap handler holds a copy of the id, since the filtered list is gone when the tap
        // comes. Without an integer id that fits 64 bits, the handler stays empty.
        if (const std::optional<qint64> idValue = nid && nid->is_number_integer() ? json::strictInt(*nid) : std::nullopt)
            onTap = [this, id = *idValue] { _markAsRead(id); };
        QFrame *card = _buildPersistentCard(n, m_listHost, std::move(onTap));
        m_listLayout->addWidget(card);
        card->show();
    }
    for (const Json &a : alerts) {
        if (++cards > kMaxCards) break;
        QFrame *card = _buildAlertCard(a, m_listHost);
        m_listLayout->addWidget(card);
        card->show();
    }
    // Keeps a few cards at the top instead of spread over the height; the loop above removes it at
    // the next rebuild.
    m_listLayout->addStretch(1);
    m_area->setCurrentIndex(2);
}
