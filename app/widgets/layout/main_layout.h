#pragma once
// The signed-in shell. The page index (0 to 33) is the only navigation key: every way of
// changing the page ends in _handleNavigate. A page is built on its first visit, stays alive
// while hidden, and is built afresh (with a fresh load) on every navigation to it, also to the
// page already shown. Wide windows (600 pixels and more) show the side menu, the top bar, the
// title row, the page and the footer; narrow ones a zero-wide menu, the top bar, the title row
// with a refresh button, the page and a bottom bar, with the full menu in a drawer. Crossing
// 600 pixels moves nothing out of the page stack, so no page is rebuilt by a resize.

#include <QCoroTask>
#include <QMap>
#include <QPointer>
#include <QSet>
#include <QWidget>
#include <array>
#include <optional>

class AuthProvider;
class CartProvider;
class DarkModeProvider;
class Footer;
class QLabel;
class QProgressBar;
class QShortcut;
class QStackedWidget;
class QTimer;
class QToolButton;
class QVBoxLayout;
class SideNavBar;
class TopNavbar;

class MainLayout : public QWidget {
    Q_OBJECT
public:
    static constexpr int kPageCount = 34;  // pages::kPageCount
    static constexpr int kNarrowBelow = 600;
    static constexpr int kExpandFrom = 1200;

    // Without a dark-mode state the shell keeps one of its own.
    MainLayout(AuthProvider *auth, CartProvider *cart, DarkModeProvider *darkMode = nullptr, QWidget *parent = nullptr);

    // Selects page `index`, marks it visited and builds it afresh; outside 0..33 nothing.
    void _handleNavigate(int index);
    // The navigation callback handed to pages and the top bar.
    void onNavigate(int index) { _handleNavigate(index); }
    // Opens the drawer (narrow windows).
    void _showDrawer();
    // Rebuilds the page shown, as the pull-to-refresh does; the indicator ends 600 ms later.
    void refreshCurrentPage();

    int currentIndex() const { return _selectedIndex; }
    QWidget *currentPage() const;
    // The live instance of a page; nullptr when it was never visited.
    QWidget *pageWidget(int index) const;
    int pageRebuildCount(int index) const;
    const QSet<int> &visitedPages() const { return _visitedPages; }
    bool isSidebarExpanded() const { return _isSidebarExpanded; }
    bool isNarrow() const { return m_narrow; }
    SideNavBar *sideNavBar() const { return m_side; }
    TopNavbar *topNavbar() const { return m_topBar; }
    Footer *footer() const { return m_footer; }
    bool isRefreshing() const;

    static QString pageTitle(int index);
    // The shell follows the window down to any width (the narrow layout takes over below 600).
    QSize minimumSizeHint() const override { return {0, 0}; }

    // Test hook: the wait before the launch update check (2000 ms).
    static void setUpdateCheckDelayForTesting(std::optional<int> ms);

protected:
    void keyPressEvent(QKeyEvent *event) override;
    void mousePressEvent(QMouseEvent *event) override;
    void resizeEvent(QResizeEvent *event) override;
    void showEvent(QShowEvent *event) override;

private:
    void redraw();
    void syncPages();
    void makeSideNavBar();
    void onSignInChanged();
    void toggleSidebar();
    void askToLeave();
    void updateShortcut();
    QWidget *buildBottomBar();
    QCoro::Task<> _checkUpdateOnLaunch();

    AuthProvider *m_auth;
    CartProvider *m_cart;
    DarkModeProvider *m_darkMode;

    // State, in this order.
    int _selectedIndex = 0;
    bool _isSidebarExpanded = true;
    std::array<int, kPageCount> _pageRebuildCounts{};
    QSet<int> _visitedPages{0};
    QMap<int, QString> _pageTitles;

    // The page stack: the live instance of each visited page and the counter it was built at.
    std::array<QPointer<QWidget>, kPageCount> m_pages{};
    std::array<int, kPageCount> m_builtAt{};

    bool m_narrow = false;
    bool m_firstFrameSeen = false;
    bool m_leaving = false;
    std::optional<QString> m_role;

    SideNavBar *m_side = nullptr;
    QWidget *m_column = nullptr;
    QVBoxLayout *m_columnLayout = nullptr;
    TopNavbar *m_topBar = nullptr;
    QWidget *m_titleRow = nullptr;
    QLabel *m_title = nullptr;
    QToolButton *m_refreshButton = nullptr;
    QProgressBar *m_refreshIndicator = nullptr;
    QTimer *m_refreshEnd = nullptr;
    QStackedWidget *m_stack = nullptr;
    Footer *m_footer = nullptr;
    QWidget *m_bottomBar = nullptr;
    QShortcut *m_f5 = nullptr;
};
