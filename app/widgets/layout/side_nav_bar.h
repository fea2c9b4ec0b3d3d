#pragma once
// The menu of the signed-in area: the pages in nine groups, cut down to the pages the signed-in
// user holds a permission key for. A choice only calls onItemSelected with a page index; the
// shell does the navigation. Expanded (300 wide) it lists group titles and entries; collapsed
// (70 wide) it shows group icons and opens a group's entries in a pop-up; on a narrow window
// it is zero wide and empty.

#include <QFrame>
#include <QList>
#include <QPointer>
#include <QSet>
#include <QString>
#include <QStringList>
#include <functional>

class AuthProvider;
class QPropertyAnimation;
class QVBoxLayout;

struct MenuItem {
    int pageIndex;
    QString caption;  // the page title
    QString icon;     // icon font name
};

struct MenuGroup {
    QString title;
    QString icon;
    QList<MenuItem> menuItems;
};

class SideNavBar : public QFrame {
    Q_OBJECT
    Q_PROPERTY(int menuWidth READ menuWidth WRITE setMenuWidth)
public:
    static constexpr int kExpandedWidth = 300;
    static constexpr int kCollapsedWidth = 70;

    SideNavBar(AuthProvider *auth, int selectedIndex, std::function<void(int)> onItemSelected, bool isCollapsed,
               bool isMobile, std::function<void()> onToggle, QWidget *parent = nullptr);

    // The whole menu table, groups and entries in order.
    static const QList<MenuGroup> &menuGroups();
    // The groups a user with these permission keys sees: an empty list gives pages 0, 1, 2
    // and 17; otherwise every entry whose key is held, page 0 always; empty groups dropped.
    static QList<MenuGroup> _filterForRole(const QStringList &permissions);
    // The menu table cut down to these page indexes; groups left empty are dropped.
    static QList<MenuGroup> _filterByIndices(const QSet<int> &pages);

    // What the shell hands over on each redraw.
    void setSelectedIndex(int index);
    void setCollapsed(bool collapsed);
    void setMobile(bool mobile);
    void setOnToggle(std::function<void()> onToggle);
    // Filters the menu again (after a change of the sign-in state).
    void refresh();

    int selectedIndex() const { return m_selectedIndex; }
    bool isCollapsed() const { return m_isCollapsed; }
    bool isMobile() const { return m_isMobile; }
    // The width the menu is at or moving to: 0, 70 or 300 (or the drawer's panel).
    int targetWidth() const;
    // The open groups (at most one title).
    const QSet<QString> &expandedGroups() const { return _expandedGroups; }
    // Inside the drawer the menu fills the panel instead of holding a width of its own.
    void setFillsParent(bool fills);

    int menuWidth() const { return m_menuWidth; }
    void setMenuWidth(int width);

private:
    void rebuild();
    void animateToTarget();
    QWidget *buildHeader(QWidget *parent);
    QWidget *buildGroup(const MenuGroup &group, QWidget *parent);
    void onGroupTapped(const MenuGroup &group, QWidget *tile);
    void onEntryTapped(const MenuGroup &group, int pageIndex);
    void _showCollapsedGroupMenu(QWidget *tile, const MenuGroup &group);

    AuthProvider *m_auth;
    int m_selectedIndex;
    std::function<void(int)> m_onItemSelected;
    bool m_isCollapsed;
    bool m_isMobile;
    std::function<void()> m_onToggle;
    bool m_fillsParent = false;

    QSet<QString> _expandedGroups;
    QList<MenuGroup> m_shownGroups;

    int m_menuWidth = -1;
    QVBoxLayout *m_outer = nullptr;
    QPointer<QWidget> m_content;
    QPropertyAnimation *m_animation = nullptr;
};
