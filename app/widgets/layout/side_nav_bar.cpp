/*
 * Draws the side menu from a fixed table of groups, cut down by the signed-in user's permissions,
 * and reports a chosen page through a callback. A change of selection, collapse, narrow-window or
 * drawer state ends in rebuild(), which filters the table again, drops the old content widget and
 * makes a new one. A click goes to onGroupTapped or onEntryTapped, or through the pop-up of a
 * collapsed group; where a page was chosen, the callback runs first and the open group is updated
 * after it. The width is kept apart from the content: animateToTarget() slides it through the
 * menuWidth property, and setMenuWidth() hides the content when it gets too narrow.
 */
#include "widgets/layout/side_nav_bar.h"

#include <QAction>
#include <QHBoxLayout>
#include <QLabel>
#include <QMenu>
#include <QPainter>
#include <QPainterPath>
#include <QPixmap>
#include <QPropertyAnimation>
#include <QPushButton>
#include <QScrollArea>
#include <QToolButton>
#include <QVBoxLayout>

#include "core/app_theme.h"
#include "core/ui/assets.h"
#include "core/ui/icons.h"
#include "providers/auth_provider.h"
#include "widgets/layout/page_table.h"

namespace {

// The caption is taken from the page table, so a title changed there changes here too. A page
// index outside 0..33 would give an entry with an empty caption.
MenuItem item(int page, const char *icon) { return {page, pages::title(page), QString::fromLatin1(icon)}; }

// The given alpha replaces the one inside rgb, which is dropped. With alpha 0.10 and a colour of
// red 10, green 20, blue 30 the result is "rgba(10,20,30,0.1)".
QString rgba(QRgb rgb, double alpha) {
    const QColor c = QColor::fromRgba(rgb);
    return QStringLiteral("rgba(%1,%2,%3,%4)").arg(c.red()).arg(c.green()).arg(c.blue()).arg(alpha);
}

// QColor::name() gives the #rrggbb form, without alpha, which style sheets read directly.
QString accentCss() { return QColor::fromRgba(AppTheme::accent).name(); }

// The logo, 38 by 38 with rounded corners.
QLabel *logoLabel(QWidget *parent) {
    // The size is fixed before the image is loaded, so a logo that cannot be read leaves an empty
    // 38 by 38 space and the header keeps its layout.
    auto *label = new QLabel(parent);
    label->setObjectName(QStringLiteral("sideNavLogo"));
    label->setFixedSize(38, 38);
    const QPixmap source(ui::assetPath(QStringLiteral("assets/img/logo.png")));
    if (!source.isNull()) {
        const qreal dpr = label->devicePixelRatioF();
        // The pixmap is made in device pixels and then told its ratio, so the painting below can
        // use logical sizes: at a ratio of 2 it is 76 by 76 pixels, still drawn as 38 by 38.
        // Without this the logo would be blurred on dense screens.
        QPixmap rounded(QSize(38, 38) * dpr);
        rounded.setDevicePixelRatio(dpr);
        rounded.fill(Qt::transparent);
        QPainter p(&rounded);
        p.setRenderHint(QPainter::Antialiasing);
        p.setRenderHint(QPainter::SmoothPixmapTransform);
        QPainterPath clip;
        clip.addRoundedRect(QRectF(0, 0, 38, 38), 8, 8);
        p.setClipPath(clip);
        p.drawPixmap(QRect(0, 0, 38, 38), source);
        // Painting has to end before the pixmap is handed over, since the painter still holds it
        // until then.
        p.end();
        label->setPixmap(rounded);
    }
    return label;
}

// A flat, full-width button whose face is laid out by the caller.
QPushButton *tileButton(const QString &objectName, QWidget *parent, bool marked, int height) {
    auto *button = new QPushButton(parent);
    button->setObjectName(objectName);
    button->setCursor(Qt::PointingHandCursor);
    button->setFlat(true);
    button->setFixedHeight(height);
    button->setProperty("marked", marked);
    // No id selector: a group's name may hold a space ("Master Data"), which no selector reads.
    button->setStyleSheet(QStringLiteral("QPushButton { background-color: %1; border: none; border-radius: 10px;"
                                         " padding: 0px; text-align: left; }"
                                         "QPushButton:hover { background-color: %2; }")
                              .arg(marked ? rgba(AppTheme::accent, 0.10) : QStringLiteral("transparent"),
                                   rgba(AppTheme::accent, marked ? 0.16 : 0.06)));
    return button;
}

} // namespace

// Built once, on the first call, and shared from then on. The entries cover pages 0 to 33 once
// each, except 16, which has no entry. A group title is also the key in _expandedGroups and part
// of the widgets' object names, so two groups must not share one.
const QList<MenuGroup> &SideNavBar::menuGroups() {
    static const QList<MenuGroup> groups = {
        {QStringLiteral("Dashboard"), QStringLiteral("dashboard"), {item(0, "dashboard")}},
        {QStringLiteral("Master Data"), QStringLiteral("inventory_2"),
         {item(18, "category"), item(7, "inventory"), item(19, "store")}},
        {QStringLiteral("Operasional"), QStringLiteral("point_of_sale"),
         {item(1, "point_of_sale"), item(2, "schedule"), item(20, "assignment_return"), item(11, "local_offer")}},
        {QStringLiteral("Pembelian"), QStringLiteral("shopping_cart"), {item(13, "receipt_long"), item(14, "local_shipping")}},
        {QStringLiteral("Inventori"), QStringLiteral("warehouse"),
         {item(8, "tune"), item(10, "fact_check"), item(9, "history"), item(21, "swap_horiz"),
          item(31, "store_mall_directory")}},
        {QStringLiteral("Keuangan"), QStringLiteral("account_balance_wallet"),
         {item(4, "menu_book"), item(6, "trending_up"), item(5, "trending_down"), item(22, "credit_card")}},
        {QStringLiteral("Konsinyasi"), QStringLiteral("handshake"), {item(15, "handshake"), item(23, "assessment")}},
        {QStringLiteral("Laporan"), QStringLiteral("bar_chart"),
         {item(32, "summarize"), item(24, "show_chart"), item(3, "receipt"), item(25, "leaderboard"),
          item(26, "fact_check"), item(27, "people"), item(28, "inventory"), item(29, "insights"),
          item(30, "local_shipping"), item(33, "money_off")}},
        {QStringLiteral("Pengaturan"), QStringLiteral("settings"), {item(12, "badge"), item(17, "settings_applications")}},
    };
    return groups;
}

// Groups and entries keep the order of the menu table, whatever the order of the set. For pages
// {17, 0} the result is Dashboard with page 0, then Pengaturan with page 17; the other groups end
// up empty and are left out. An index without a menu entry, such as 16, has no effect.
QList<MenuGroup> SideNavBar::_filterByIndices(const QSet<int> &pagesShown) {
    QList<MenuGroup> out;
    for (const MenuGroup &group : menuGroups()) {
        MenuGroup kept{group.title, group.icon, {}};
        for (const MenuItem &entry : group.menuItems)
            if (pagesShown.contains(entry.pageIndex)) kept.menuItems << entry;
        if (!kept.menuItems.isEmpty()) out << kept;
    }
    return out;
}

// Turns permission keys into page indexes by walking the page table, then lets _filterByIndices
// cut the menu. Several pages may carry the same key, and holding it admits them all. A list that
// is not empty but matches no key gives page 0 alone, which is less than the four pages of an
// empty list.
QList<MenuGroup> SideNavBar::_filterForRole(const QStringList &permissions) {
    if (permissions.isEmpty()) return _filterByIndices({0, 1, 2, 17});
    QSet<int> allowed;
    for (const PageEntry &entry : pages::table()) {
        // A page without a key is skipped here unless it is page 0. Adding a page to the menu
        // table is therefore not enough to show it to a user with permissions: it also needs a key
        // in the page table.
        if (!entry.permission) {
            if (entry.index == 0) allowed << 0;  // the profile (16) has no entry at all
            continue;
        }
        if (permissions.contains(QString::fromUtf8(entry.permission))) allowed << entry.index;
    }
    return _filterByIndices(allowed);
}

SideNavBar::SideNavBar(AuthProvider *auth, int selectedIndex, std::function<void(int)> onItemSelected,
                       bool isCollapsed, bool isMobile, std::function<void()> onToggle, QWidget *parent)
    : QFrame(parent),
      m_auth(auth),
      m_selectedIndex(selectedIndex),
      m_onItemSelected(std::move(onItemSelected)),
      m_isCollapsed(isCollapsed),
      m_isMobile(isMobile),
      m_onToggle(std::move(onToggle)) {
    setObjectName(QStringLiteral("sideNavBar"));
    setAttribute(Qt::WA_StyledBackground, true);
    m_outer = new QVBoxLayout(this);
    m_outer->setContentsMargins(0, 0, 0, 0);
    m_outer->setSpacing(0);
    // The group of the page shown starts open.
    for (const MenuGroup &group : menuGroups())
        for (const MenuItem &entry : group.menuItems)
            if (entry.pageIndex == m_selectedIndex) _expandedGroups.insert(group.title);
    // The animation finds its target by the property name "menuWidth", so each step calls
    // setMenuWidth(). Renaming the property without changing this string would stop the slide.
    m_animation = new QPropertyAnimation(this, "menuWidth", this);
    m_animation->setDuration(250);
    m_animation->setEasingCurve(QEasingCurve::InOutCubic);
    // The width must be set before rebuild(), which reads it to decide whether the content is
    // visible. It starts at -1, so even a target of 0 passes the equality test in setMenuWidth()
    // and is applied.
    setMenuWidth(targetWidth());
    rebuild();
}

// The narrow window wins over the collapsed state: a menu that is both is 0 wide, not 70.
int SideNavBar::targetWidth() const {
    if (m_isMobile) return 0;
    return m_isCollapsed ? kCollapsedWidth : kExpandedWidth;
}

void SideNavBar::setFillsParent(bool fills) {
    m_fillsParent = fills;
    if (fills) {
        // A slide still running would go on changing m_menuWidth after the drawer has taken over,
        // so it is stopped first. The minimum and maximum are then released, because
        // setFixedWidth() had pinned both. The stored width becomes 300 without going through
        // setMenuWidth().
        m_animation->stop();
        setMinimumWidth(0);
        setMaximumWidth(QWIDGETSIZE_MAX);
        m_menuWidth = kExpandedWidth;
    } else {
        setMenuWidth(targetWidth());
    }
    rebuild();
}

// Called directly and by the animation at each step. Visibility is touched only when the width
// crosses 50: a slide from 300 to 70 leaves the content alone, while one from 70 to 0 hides it on
// the way. In the drawer the value is stored but no fixed width is applied.
void SideNavBar::setMenuWidth(int width) {
    if (width == m_menuWidth) return;
    const bool wasRoomy = m_menuWidth >= 50;
    m_menuWidth = width;
    if (!m_fillsParent) setFixedWidth(width);
    // Nothing is shown while less than 50 pixels are available.
    if ((width >= 50) != wasRoomy && m_content) m_content->setVisible(width >= 50 && !m_isMobile);
}

void SideNavBar::animateToTarget() {
    if (m_fillsParent) return;
    const int target = targetWidth();
    // Stopping first and starting from the current width lets a slide that is reversed halfway,
    // say at 180, turn round from there instead of jumping to an end.
    m_animation->stop();
    // A hidden menu has nothing to animate, so it takes the target width at once.
    if (!isVisible()) {
        setMenuWidth(target);
        return;
    }
    m_animation->setStartValue(m_menuWidth);
    m_animation->setEndValue(target);
    m_animation->start();
}

// Leaves the open groups as they are; the group of the new page is opened by the constructor or by
// a click, not here.
void SideNavBar::setSelectedIndex(int index) {
    if (index == m_selectedIndex) return;
    m_selectedIndex = index;
    rebuild();
}

void SideNavBar::setCollapsed(bool collapsed) {
    if (collapsed == m_isCollapsed) return;
    m_isCollapsed = collapsed;
    // The slide is started before the rebuild. The new face is thus laid out for the new state at
    // once, while the width may still be on its way; if the menu is hidden, the width is already
    // final when rebuild() reads it.
    animateToTarget();
    rebuild();
}

void SideNavBar::setMobile(bool mobile) {
    if (mobile == m_isMobile) return;
    m_isMobile = mobile;
    animateToTarget();
    // On leaving the narrow state the width may still be 0 here, so rebuild() makes the content
    // but keeps it hidden. setMenuWidth() shows it once the slide reaches 50.
    rebuild();
}

void SideNavBar::setOnToggle(std::function<void()> onToggle) {
    const bool had = bool(m_onToggle);
    m_onToggle = std::move(onToggle);
    // Only the presence of the callback changes the header, which has a close button when one is
    // set. Swapping one callback for another needs no rebuild, as the button reads m_onToggle at
    // the time of the click.
    if (had != bool(m_onToggle)) rebuild();
}

void SideNavBar::refresh() { rebuild(); }

void SideNavBar::rebuild() {
    // The old face may hold the button whose click runs this: it goes once the click is over.
    if (m_content) {
        // Until it is deleted the old content is still in the outer layout. Hidden, it takes no
        // room there, so it does not share the space with its replacement.
        m_content->hide();
        m_content->deleteLater();
    }
    // A permission list that cannot be read shows the first page only: it is no list at all,
    // whose pages are the cashier's.
    m_shownGroups = m_auth && m_auth->permissionsUnreadable() ? _filterByIndices({0})
                                                              : _filterForRole(m_auth ? m_auth->permissions() : QStringList());
    setStyleSheet(QStringLiteral("QFrame#sideNavBar { background-color: palette(base); %1 }")
                      .arg(m_isMobile || m_fillsParent ? QString() : QStringLiteral("border-right: 1px solid palette(mid);")));

    auto *content = new QWidget(this);
    content->setObjectName(QStringLiteral("sideNavContent"));
    m_content = content;
    auto *column = new QVBoxLayout(content);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(0);
    m_outer->addWidget(content);
    // A narrow window still gets a content widget, but an empty and hidden one. The filtering
    // above has already run, so m_shownGroups is current in this state as well.
    if (m_isMobile) {
        content->hide();
        return;
    }
    column->addWidget(buildHeader(content));
    auto *divider = new QFrame(content);
    divider->setProperty("role", QStringLiteral("divider"));
    column->addWidget(divider);

    auto *scroll = new QScrollArea(content);
    scroll->setObjectName(QStringLiteral("sideNavScroll"));
    scroll->setWidgetResizable(true);
    scroll->setFrameShape(QFrame::NoFrame);
    scroll->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    auto *list = new QWidget(scroll);
    list->setObjectName(QStringLiteral("sideNavList"));
    list->setAutoFillBackground(false);
    auto *groups = new QVBoxLayout(list);
    const int inset = m_isCollapsed ? 8 : 12;
    groups->setContentsMargins(inset, 8, inset, 8);
    groups->setSpacing(2);
    for (const MenuGroup &group : m_shownGroups) groups->addWidget(buildGroup(group, list));
    // The scroll area stretches the list to its own height; this takes up the rest, so a short
    // menu stays at the top instead of being spread out.
    groups->addStretch(1);
    scroll->setWidget(list);
    scroll->setStyleSheet(QStringLiteral("QScrollArea#sideNavScroll, QWidget#sideNavList { background: transparent; }"));
    scroll->viewport()->setAutoFillBackground(false);
    column->addWidget(scroll, 1);
    // In the drawer the width test is skipped, since the panel sets the size there. Otherwise the
    // same limit of 50 applies as in setMenuWidth().
    content->setVisible(m_fillsParent || m_menuWidth >= 50);
}

QWidget *SideNavBar::buildHeader(QWidget *parent) {
    auto *header = new QWidget(parent);
    header->setObjectName(QStringLiteral("sideNavHeader"));
    auto *row = new QHBoxLayout(header);
    row->setContentsMargins(m_isCollapsed ? 0 : 16, 16, m_isCollapsed ? 0 : 8, 16);
    row->setSpacing(10);
    // Collapsed, the header is the logo alone, centred between two stretches. The names and the
    // close button would not fit in 70 pixels.
    if (m_isCollapsed) {
        row->addStretch(1);
        row->addWidget(logoLabel(header));
        row->addStretch(1);
        return header;
    }
    row->addWidget(logoLabel(header));
    auto *names = new QVBoxLayout;
    names->setSpacing(0);
    auto *product = new QLabel(QStringLiteral("BREVOLAN"), header);
    product->setObjectName(QStringLiteral("sideNavProduct"));
    QFont productFont = product->font();
    productFont.setPixelSize(18);
    productFont.setBold(true);
    productFont.setLetterSpacing(QFont::AbsoluteSpacing, 2.5);
    product->setFont(productFont);
    product->setStyleSheet(QStringLiteral("color: %1;").arg(accentCss()));
    auto *institution = new QLabel(QStringLiteral("Pondok Modern Tirvanesa"), header);
    institution->setObjectName(QStringLiteral("sideNavInstitution"));
    institution->setWordWrap(true);
    institution->setMaximumHeight(26);
    QFont small = institution->font();
    small.setPixelSize(9);
    small.setBold(true);
    institution->setFont(small);
    institution->setProperty("textStyle", QStringLiteral("secondary"));
    names->addWidget(product);
    names->addWidget(institution);
    row->addLayout(names, 1);
    if (m_onToggle) {
        auto *close = new QToolButton(header);
        close->setObjectName(QStringLiteral("sideNavClose"));
        close->setToolTip(QStringLiteral("Tutup"));
        close->setAccessibleName(close->toolTip());
        close->setAutoRaise(true);
        ui::setButtonIcon(close, QStringLiteral("menu_open"), 20);
        connect(close, &QToolButton::clicked, this, [this] {
            if (m_onToggle) m_onToggle();
        });
        row->addWidget(close);
    }
    return header;
}

// Makes the tile of a group and, below it, its entries when the menu is expanded, the group is
// open and it holds more than one entry. The counts are those after filtering: a user whose keys
// leave only page 7 in Master Data gets a tile without chevron or rows that leads straight to page
// 7.
QWidget *SideNavBar::buildGroup(const MenuGroup &group, QWidget *parent) {
    auto *block = new QWidget(parent);
    block->setObjectName(QStringLiteral("menuBlock_") + group.title);
    auto *column = new QVBoxLayout(block);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(2);

    // The tile is marked if the current page is in the group, open or not, so the place of the
    // page can still be seen with the group closed or the menu collapsed.
    bool active = false;
    for (const MenuItem &entry : group.menuItems) active = active || entry.pageIndex == m_selectedIndex;
    const bool open = _expandedGroups.contains(group.title);
    const QColor muted = palette().color(QPalette::PlaceholderText);
    const QColor accent = QColor::fromRgba(AppTheme::accent);

    QPushButton *tile = tileButton(QStringLiteral("menuGroup_") + group.title, block, active, 44);
    tile->setToolTip(m_isCollapsed ? group.title : QString());
    tile->setAccessibleName(group.title);
    auto *face = new QHBoxLayout(tile);
    face->setContentsMargins(m_isCollapsed ? 0 : 12, 0, 8, 0);
    face->setSpacing(12);
    QLabel *icon = ui::iconLabel(group.icon, 20, tile, active ? accent : muted);
    // The icon and labels lie on top of the button and would otherwise take part in its mouse
    // handling; passing events through makes the whole tile one click target.
    icon->setAttribute(Qt::WA_TransparentForMouseEvents);
    if (m_isCollapsed) {
        face->addStretch(1);
        face->addWidget(icon);
        face->addStretch(1);
    } else {
        face->addWidget(icon);
        auto *title = new QLabel(group.title, tile);
        title->setObjectName(QStringLiteral("menuGroupTitle"));
        title->setTextFormat(Qt::PlainText);
        title->setAttribute(Qt::WA_TransparentForMouseEvents);
        title->setStyleSheet(active ? QStringLiteral("color: %1; font-weight: bold; font-size: 14px;").arg(accent.name())
                                    : QStringLiteral("color: %1; font-weight: 600; font-size: 14px;").arg(muted.name()));
        face->addWidget(title, 1);
        if (group.menuItems.size() > 1) {
            QLabel *chevron = ui::iconLabel(open ? QStringLiteral("expand_less") : QStringLiteral("expand_more"), 18,
                                            tile, muted);
            chevron->setObjectName(QStringLiteral("menuGroupChevron"));
            chevron->setAttribute(Qt::WA_TransparentForMouseEvents);
            face->addWidget(chevron);
        }
    }
    // The click handlers keep their own copy, because the group passed in belongs to
    // m_shownGroups, which the next rebuild() replaces.
    const MenuGroup copy = group;
    connect(tile, &QPushButton::clicked, this, [this, copy, tile] { onGroupTapped(copy, tile); });
    column->addWidget(tile);

    if (m_isCollapsed || !open || group.menuItems.size() <= 1) return block;
    for (const MenuItem &entry : group.menuItems) {
        const bool marked = entry.pageIndex == m_selectedIndex;
        QPushButton *button = tileButton(QStringLiteral("menuItem_%1").arg(entry.pageIndex), block, marked, 40);
        button->setAccessibleName(entry.caption);
        auto *row = new QHBoxLayout(button);
        row->setContentsMargins(28, 0, 12, 0);
        row->setSpacing(10);
        QLabel *entryIcon = ui::iconLabel(entry.icon, 18, button, marked ? accent : muted);
        entryIcon->setAttribute(Qt::WA_TransparentForMouseEvents);
        auto *caption = new QLabel(entry.caption, button);
        caption->setObjectName(QStringLiteral("menuItemCaption"));
        caption->setTextFormat(Qt::PlainText);
        caption->setAttribute(Qt::WA_TransparentForMouseEvents);
        caption->setStyleSheet(marked ? QStringLiteral("color: %1; font-weight: bold; font-size: 13px;").arg(accent.name())
                                      : QStringLiteral("font-size: 13px;"));
        row->addWidget(entryIcon);
        row->addWidget(caption, 1);
        if (marked) {
            auto *dot = new QLabel(button);
            dot->setObjectName(QStringLiteral("menuItemDot"));
            dot->setFixedSize(6, 6);
            dot->setStyleSheet(QStringLiteral("background-color: %1; border-radius: 3px;").arg(accent.name()));
            row->addWidget(dot);
        }
        const int page = entry.pageIndex;
        connect(button, &QPushButton::clicked, this, [this, copy, page] { onEntryTapped(copy, page); });
        column->addWidget(button);
    }
    return block;
}

// The order of the tests matters. A collapsed group with several entries opens the pop-up and
// changes no state; a group with one entry goes to its page in either width; what remains is an
// expanded group to open or close. Filtering drops empty groups, so first() has an entry to
// return.
void SideNavBar::onGroupTapped(const MenuGroup &group, QWidget *tile) {
    if (m_isCollapsed && group.menuItems.size() > 1) {
        _showCollapsedGroupMenu(tile, group);
        return;
    }
    if (group.menuItems.size() == 1) {
        // The callback may navigate away and destroy this menu. The guard is tested before any
        // member is touched again.
        QPointer<SideNavBar> self(this);
        if (m_onItemSelected) m_onItemSelected(group.menuItems.first().pageIndex);
        if (!self) return;
        _expandedGroups.clear();
        rebuild();
        return;
    }
    // Opening a group closes the one that was open. With Laporan open, a tap on Keuangan leaves
    // only Keuangan; a second tap on it leaves none.
    if (_expandedGroups.contains(group.title)) {
        _expandedGroups.remove(group.title);
    } else {
        _expandedGroups.clear();
        _expandedGroups.insert(group.title);
    }
    rebuild();
}

// The callback comes first, so the rebuild afterwards can draw the new selection if the shell has
// set it by then. The menu may be gone after the callback, hence the guard.
void SideNavBar::onEntryTapped(const MenuGroup &group, int pageIndex) {
    QPointer<SideNavBar> self(this);
    if (m_onItemSelected) m_onItemSelected(pageIndex);
    if (!self) return;
    _expandedGroups = {group.title};
    rebuild();
}

void SideNavBar::_showCollapsedGroupMenu(QWidget *tile, const MenuGroup &group) {
    auto *menu = new QMenu(this);
    menu->setObjectName(QStringLiteral("collapsedGroupMenu"));
    menu->setAttribute(Qt::WA_DeleteOnClose);
    const QColor accent = QColor::fromRgba(AppTheme::accent);
    const QColor grey(0xFF424242);
    for (const MenuItem &entry : group.menuItems) {
        const bool marked = entry.pageIndex == m_selectedIndex;
        QString caption = entry.caption;
        // In a menu action a single ampersand marks a shortcut letter and is not drawn. "A & B" is
        // passed as "A && B" to appear as written; the labels of the expanded menu need no such
        // step.
        caption.replace(QLatin1Char('&'), QStringLiteral("&&"));
        QAction *action = menu->addAction(ui::icon(entry.icon, marked ? accent : grey, 20), caption);
        action->setObjectName(QStringLiteral("collapsedItem_%1").arg(entry.pageIndex));
        // The page index travels with the action, and the handler below reads it back, so one
        // connection serves the whole pop-up.
        action->setData(entry.pageIndex);
        if (marked) {
            QFont f = action->font();
            f.setBold(true);
            action->setFont(f);
        }
    }
    menu->setStyleSheet(QStringLiteral("QMenu::item { min-height: 48px; padding: 0px 16px 0px 8px; }"));
    // The pop-up stays open after this method returns, and a rebuild may delete the tile and its
    // copy of the group meanwhile. The handler therefore captures the title by value.
    const QString title = group.title;
    QPointer<SideNavBar> self(this);
    connect(menu, &QMenu::triggered, this, [this, self, title](QAction *action) {
        const int page = action->data().toInt();
        if (m_onItemSelected) m_onItemSelected(page);
        if (!self) return;
        _expandedGroups = {title};
        rebuild();
    });
    // At the right edge of the collapsed menu, level with the top of the tile.
    const QPoint at = mapToGlobal(QPoint(width(), tile->mapTo(this, QPoint(0, 0)).y()));
    // popup() returns at once instead of waiting for a choice; the menu deletes itself when it
    // closes.
    menu->popup(at);
}
