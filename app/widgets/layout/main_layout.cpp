/*
 * Holds the frame around the application's pages and moves between them. A navigation from a menu,
 * a bar, the drawer or a page raises that page's rebuild counter and calls redraw, which brings
 * the widgets in line with the fields and lets syncPages replace an instance whose counter has
 * moved on. Resizes, sidebar toggles and sign-in changes end in redraw too but leave the counters
 * alone, so the pages survive them. The first show schedules the sidebar's starting state and,
 * after a wait, the update check.
 */
#include "widgets/layout/main_layout.h"

#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QMouseEvent>
#include <QProgressBar>
#include <QShortcut>
#include <QStackedWidget>
#include <QTimer>
#include <QToolButton>
#include <QVBoxLayout>

#include "core/app_theme.h"
#include "core/ui/dialogs.h"
#include "core/ui/icons.h"
#include "core/ui/screen_guard.h"
#include "providers/auth_provider.h"
#include "providers/dark_mode_provider.h"
#include "services/desktop_manager.h"
#include "services/update_service.h"
#include "widgets/common/update_dialog.h"
#include "widgets/layout/drawer_menu.h"
#include "widgets/layout/footer.h"
#include "widgets/layout/page_table.h"
#include "widgets/layout/side_nav_bar.h"
#include "widgets/layout/top_navbar.h"

namespace {

// Shared by all shells; while it is empty, kUpdateDelayMs applies.
std::optional<int> updateDelayOverride;
constexpr int kUpdateDelayMs = 2000;
constexpr int kRefreshIndicatorMs = 600;

// The bottom bar's items: label, icon and page.
struct BottomItem {
    const char *label;
    const char *icon;
    int page;
};
// The first three entries stand at the position equal to their page number, which lets
// bottomItemFor return the page itself; page 16 stands at position 3.
constexpr BottomItem kBottomItems[] = {
    {"Dashboard", "dashboard", 0}, {"Kasir", "point_of_sale", 1}, {"Shift", "schedule", 2}, {"Profil", "person", 16}};

// The bottom bar item marked for a page: "Profil" on 16, pages 0-2 as such, else "Dashboard".
int bottomItemFor(int page) {
    // Page 2 gives 2, page 16 gives 3, and page 7, which has no item of its own, gives 0.
    if (page == 16) return 3;
    return page >= 0 && page <= 2 ? page : 0;
}

} // namespace

// The value is read in the callback after the first show, so it has to be set before that runs; an
// empty value brings back the normal wait.
void MainLayout::setUpdateCheckDelayForTesting(std::optional<int> ms) { updateDelayOverride = ms; }

// A null `auth` leaves the role empty and skips the sign-in connection. The order matters at the
// end: redraw uses the menu, the bars, the title row, the stack and the shortcut, so all of them
// must exist by then.
MainLayout::MainLayout(AuthProvider *auth, CartProvider *cart, DarkModeProvider *darkMode, QWidget *parent)
    : QWidget(parent), m_auth(auth), m_cart(cart), m_darkMode(darkMode) {
    setObjectName(QStringLiteral("mainLayout"));
    setFocusPolicy(Qt::StrongFocus);
    if (!m_darkMode) m_darkMode = new DarkModeProvider(this);
    for (const PageEntry &e : pages::table()) _pageTitles.insert(e.index, QString::fromUtf8(e.title));
    // Counters start at 0, so -1 cannot be taken for a page that is already built.
    m_builtAt.fill(-1);
    // Kept so that onSignInChanged can tell a new role from other changes of the sign-in state.
    m_role = m_auth ? m_auth->role() : std::nullopt;

    auto *row = new QHBoxLayout(this);
    row->setContentsMargins(0, 0, 0, 0);
    row->setSpacing(0);
    // m_narrow is still false here, so the menu starts in its wide form; the redraw at the end
    // puts that right.
    makeSideNavBar();

    m_column = new QWidget(this);
    m_column->setObjectName(QStringLiteral("shellColumn"));
    m_columnLayout = new QVBoxLayout(m_column);
    m_columnLayout->setContentsMargins(0, 0, 0, 0);
    m_columnLayout->setSpacing(0);
    row->addWidget(m_column, 1);

    m_topBar = new TopNavbar(
        m_auth, m_darkMode,
        [this] {
            // The mode is read at the click, so the same button serves both layouts.
            if (m_narrow) _showDrawer();
            else toggleSidebar();
        },
        [this](int page) { _handleNavigate(page); }, m_column);
    m_columnLayout->addWidget(m_topBar);

    m_titleRow = new QWidget(m_column);
    m_titleRow->setObjectName(QStringLiteral("titleRow"));
    auto *titleLayout = new QHBoxLayout(m_titleRow);
    titleLayout->setSpacing(8);
    m_title = new QLabel(m_titleRow);
    m_title->setObjectName(QStringLiteral("pageTitle"));
    m_title->setTextFormat(Qt::PlainText);
    QFont titleFont = m_title->font();
    titleFont.setPixelSize(20);
    titleFont.setBold(true);
    m_title->setFont(titleFont);
    titleLayout->addWidget(m_title, 1);
    m_refreshButton = new QToolButton(m_titleRow);
    m_refreshButton->setObjectName(QStringLiteral("shellRefreshButton"));
    m_refreshButton->setToolTip(QStringLiteral("Muat ulang (F5)"));
    m_refreshButton->setAccessibleName(QStringLiteral("Muat ulang"));
    m_refreshButton->setAutoRaise(true);
    ui::setButtonIcon(m_refreshButton, QStringLiteral("refresh"), 22);
    connect(m_refreshButton, &QToolButton::clicked, this, &MainLayout::refreshCurrentPage);
    titleLayout->addWidget(m_refreshButton, 0, Qt::AlignRight);
    m_columnLayout->addWidget(m_titleRow);

    m_refreshIndicator = new QProgressBar(m_column);
    m_refreshIndicator->setObjectName(QStringLiteral("shellRefreshIndicator"));
    // Equal limits of 0 put the bar in its busy mode, which shows movement without a percentage.
    m_refreshIndicator->setRange(0, 0);
    m_refreshIndicator->setTextVisible(false);
    m_refreshIndicator->setFixedHeight(3);
    m_refreshIndicator->setStyleSheet(QStringLiteral("QProgressBar { border: none; background: transparent; }"
                                                     "QProgressBar::chunk { background-color: %1; }")
                                          .arg(QColor::fromRgba(AppTheme::accent).name()));
    m_refreshIndicator->hide();
    m_columnLayout->addWidget(m_refreshIndicator);
    m_refreshEnd = new QTimer(this);
    m_refreshEnd->setObjectName(QStringLiteral("shellRefreshEnd"));
    m_refreshEnd->setSingleShot(true);
    m_refreshEnd->setInterval(kRefreshIndicatorMs);
    connect(m_refreshEnd, &QTimer::timeout, m_refreshIndicator, &QWidget::hide);

    m_stack = new QStackedWidget(m_column);
    m_stack->setObjectName(QStringLiteral("shellPages"));
    m_columnLayout->addWidget(m_stack, 1);

    m_bottomBar = buildBottomBar();
    m_columnLayout->addWidget(m_bottomBar);

    // F5 re-enters the page on narrow windows, unless the page has a refresh of its own.
    m_f5 = new QShortcut(QKeySequence(Qt::Key_F5), this);
    // F5 works while the focus is in the shell or one of its children, not elsewhere in the
    // window.
    m_f5->setContext(Qt::WidgetWithChildrenShortcut);
    connect(m_f5, &QShortcut::activated, this, &MainLayout::refreshCurrentPage);

    if (m_auth) connect(m_auth, &AuthProvider::changed, this, &MainLayout::onSignInChanged);
    // Taken from the width directly, as resizeEvent reacts only to a change of mode.
    m_narrow = width() < kNarrowBelow;
    redraw();
}

QString MainLayout::pageTitle(int index) { return pages::title(index); }

QWidget *MainLayout::currentPage() const { return pageWidget(_selectedIndex); }

QWidget *MainLayout::pageWidget(int index) const {
    // The range is tested while the index is still signed, since a negative one would become huge
    // as size_t. The QPointer gives null once its page has been deleted.
    return index >= 0 && index < kPageCount ? m_pages[size_t(index)].data() : nullptr;
}

int MainLayout::pageRebuildCount(int index) const {
    return index >= 0 && index < kPageCount ? _pageRebuildCounts[size_t(index)] : 0;
}

// A widget inside a hidden parent counts as not visible, so the timer is asked as well.
bool MainLayout::isRefreshing() const { return m_refreshIndicator->isVisible() || m_refreshEnd->isActive(); }

// Used for the first menu and for each replacement after a change of role. The cast relies on the
// constructor having installed the horizontal layout before the first call. In narrow mode the
// toggle callback is empty, because there the drawer takes the place of expanding.
void MainLayout::makeSideNavBar() {
    auto *row = static_cast<QHBoxLayout *>(layout());
    SideNavBar *old = m_side;
    m_side = new SideNavBar(
        m_auth, _selectedIndex, [this](int page) { _handleNavigate(page); }, !m_narrow && !_isSidebarExpanded, m_narrow,
        m_narrow ? std::function<void()>() : std::function<void()>([this] { toggleSidebar(); }), this);
    if (old) {
        delete row->replaceWidget(old, m_side); // the old widget's layout item is handed back
        old->hide();
        // Deferred, so that code of the old menu that may still be running can finish.
        old->deleteLater();
    } else {
        row->insertWidget(0, m_side);
    }
}

void MainLayout::onSignInChanged() {
    const std::optional<QString> role = m_auth->role();
    // The comparison is between optionals, so having no role and having an empty role count as
    // different.
    if (role != m_role) {
        // A change of role makes a fresh menu (its open groups start again).
        m_role = role;
        makeSideNavBar();
    } else {
        m_side->refresh();
    }
    redraw();
}

void MainLayout::toggleSidebar() {
    // The flag keeps its value on narrow windows and applies again when the window grows.
    if (m_narrow) return;
    _isSidebarExpanded = !_isSidebarExpanded;
    redraw();
}

void MainLayout::_handleNavigate(int index) {
    if (index < 0 || index >= kPageCount) return;
    _selectedIndex = index;
    _visitedPages.insert(index);
    // The counter, not the change of index, is what forces a fresh page. Opening page 3 for the
    // first time raises its counter to 1 and it is built at 1; choosing it again raises the
    // counter to 2, and syncPages finds the difference and rebuilds it.
    ++_pageRebuildCounts[size_t(index)];
    redraw();
}

void MainLayout::refreshCurrentPage() {
    // The index needs no test here: only _handleNavigate changes it, after its own range check.
    ++_pageRebuildCounts[size_t(_selectedIndex)];
    m_refreshIndicator->show();
    // Starting a running timer begins the wait anew. It starts before the rebuild, which happens
    // in this same call, so a slow build uses up part of the 600 ms.
    m_refreshEnd->start();
    redraw();
}

// Brings the stack in line with the counters. Pages never visited are skipped, so a screen costs
// nothing until it is opened; a visited page is kept as long as its instance lives and its counter
// equals the one it was built at.
void MainLayout::syncPages() {
    PageContext context;
    context.auth = m_auth;
    context.cart = m_cart;
    context.darkMode = m_darkMode;
    context.onNavigate = [this](int page) { _handleNavigate(page); };
    for (int i = 0; i < kPageCount; ++i) {
        if (!_visitedPages.contains(i)) continue;
        const size_t at = size_t(i);
        if (m_pages[at] && m_builtAt[at] == _pageRebuildCounts[at]) continue;
        // A new counter is a new identity: the old instance goes, a fresh one is built.
        if (QWidget *old = m_pages[at]) {
            // Asked before removeWidget, which makes the stack choose another current widget.
            const bool wasShown = old == m_stack->currentWidget();
            // A page that goes by deleteLater lives on for a while, so the mark is set for code
            // that still holds it.
            old->setProperty(ui::kDisposedProperty, true);
            m_stack->removeWidget(old);
            old->hide();
            // A hidden instance goes before its successor is built, so that the successor
            // reuses its memory: built beside it, a large page (the transaction history holds
            // tens of MiB) left as much free but resident at every rebuild. The page shown may
            // be the one whose code asked for the navigation: it goes when that code is done.
            if (wasShown) old->deleteLater();
            else delete old;
        }
        QWidget *page = pages::build(i, context);
        // The third rebuild of page 5 gives "page_5_3", so each instance can be told from the one
        // before it.
        page->setProperty("pageKey", QStringLiteral("page_%1_%2").arg(i).arg(_pageRebuildCounts[at]));
        page->setProperty(ui::kScreenProperty, true);
        m_pages[at] = page;
        m_builtAt[at] = _pageRebuildCounts[at];
        // The page was built without a parent; the stack becomes its parent here and deletes it
        // with itself.
        m_stack->addWidget(page);
    }
    if (QWidget *shown = m_pages[size_t(_selectedIndex)]) m_stack->setCurrentWidget(shown);
}

// Sets everything from the fields and not from what changed, so callers only update their field
// and call this. With unchanged counters and mode it creates no page and no footer.
void MainLayout::redraw() {
    m_side->setSelectedIndex(_selectedIndex);
    m_side->setMobile(m_narrow);
    m_side->setCollapsed(!m_narrow && !_isSidebarExpanded);
    m_side->setOnToggle(m_narrow ? std::function<void()>() : std::function<void()>([this] { toggleSidebar(); }));
    m_topBar->setNarrow(m_narrow);

    // Pages 7 and 16 show no title from the shell. On narrow windows their row stays all the same,
    // because it carries the refresh button.
    const bool titled = _selectedIndex != 7 && _selectedIndex != 16;
    m_title->setText(_pageTitles.value(_selectedIndex));
    m_title->setVisible(titled);
    m_refreshButton->setVisible(m_narrow);
    m_titleRow->setVisible(titled || m_narrow);
    const int inset = m_narrow ? 16 : 24;
    // Page 3 on a wide window gets 24, 16, 24, 12; page 7 on a narrow one gets 16, 4, 16, 4.
    m_titleRow->layout()->setContentsMargins(inset, titled ? 16 : 4, inset, titled ? 12 : 4);

    syncPages();

    // The footer exists only in wide mode. Deleting it, instead of hiding it, also ends its timer
    // and its connectivity listener.
    if (!m_narrow && !m_footer) {
        m_footer = new Footer(m_column);
        m_columnLayout->insertWidget(m_columnLayout->indexOf(m_stack) + 1, m_footer);
    } else if (m_narrow && m_footer) {
        m_footer->hide();
        m_footer->deleteLater();
        // Cleared at once although the deletion comes later, so that the next widening builds a
        // new footer.
        m_footer = nullptr;
    }
    m_bottomBar->setVisible(m_narrow);
    const int marked = bottomItemFor(_selectedIndex);
    const QColor accent = QColor::fromRgba(AppTheme::accent);
    const QColor grey(0xFF9E9E9E);
    const auto buttons = m_bottomBar->findChildren<QToolButton *>();
    for (QToolButton *b : buttons) {
        // The index stored by buildBottomBar ties a button to its entry, so the order in which
        // findChildren returns them does not matter.
        const int item = b->property("bottomItem").toInt();
        const bool current = item == marked;
        b->setProperty("current", current);
        ui::setButtonIcon(b, QString::fromLatin1(kBottomItems[item].icon), 22, current ? accent : grey);
        b->setStyleSheet(QStringLiteral("QToolButton { color: %1; border: none; font-size: 11px; %2 }")
                             .arg((current ? accent : grey).name(), current ? QStringLiteral("font-weight: bold;") : QString()));
    }
    updateShortcut();
}

// A page whose own reload is available takes F5 first while the focus is in it (ui::RefreshAction).
void MainLayout::updateShortcut() { m_f5->setEnabled(m_narrow); }

// Makes the buttons without icons or colours; redraw adds those, since they depend on the selected
// page.
QWidget *MainLayout::buildBottomBar() {
    auto *bar = new QWidget(m_column);
    bar->setObjectName(QStringLiteral("bottomBar"));
    bar->setAttribute(Qt::WA_StyledBackground, true);
    bar->setStyleSheet(QStringLiteral("QWidget#bottomBar { background-color: palette(base); border-top: 1px solid palette(mid); }"));
    auto *row = new QHBoxLayout(bar);
    row->setContentsMargins(0, 4, 0, 4);
    row->setSpacing(0);
    for (int i = 0; i < 4; ++i) {
        const BottomItem &item = kBottomItems[i];
        auto *button = new QToolButton(bar);
        button->setObjectName(QStringLiteral("bottomNav_%1").arg(item.page));
        button->setText(QString::fromLatin1(item.label));
        button->setToolButtonStyle(Qt::ToolButtonTextUnderIcon);
        // Expanding lets the buttons share the full width of the bar.
        button->setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Preferred);
        button->setProperty("bottomItem", i);
        button->setCursor(Qt::PointingHandCursor);
        const int page = item.page;
        connect(button, &QToolButton::clicked, this, [this, page] { _handleNavigate(page); });
        row->addWidget(button);
    }
    return bar;
}

void MainLayout::_showDrawer() {
    // The top-level window and not the shell, so that the scrim also covers what lies around the
    // shell.
    QWidget *host = window();
    const QString role = m_auth ? m_auth->role().value_or(QString()) : QString();
    QPointer<MainLayout> self(this);
    // No pointer is kept, because the drawer belongs to `host` and deletes itself. The host may
    // outlive the shell, so the callback tests `self` first.
    new DrawerMenu(host, m_auth, _selectedIndex, role, [self](int page) {
        if (self) self->_handleNavigate(page);
    });
}

void MainLayout::resizeEvent(QResizeEvent *event) {
    QWidget::resizeEvent(event);
    const bool narrow = width() < kNarrowBelow;
    // Only crossing the limit redraws: 700 to 650 does nothing, 610 to 590 switches to narrow, and
    // 600 itself is still wide.
    if (narrow != m_narrow) {
        m_narrow = narrow;
        redraw();
    }
}

void MainLayout::showEvent(QShowEvent *event) {
    QWidget::showEvent(event);
    // A window can be hidden and shown many times; the start-up steps belong to the first time
    // only.
    if (m_firstFrameSeen) return;
    m_firstFrameSeen = true;
    QPointer<MainLayout> self(this);
    // Right after the first frame: the menu stays expanded only on wide windows (once), then
    // the update check starts.
    QTimer::singleShot(0, this, [this] {
        // Measured here because the shell has its real width only once it is shown; 1200 keeps the
        // menu expanded, 1199 collapses it.
        _isSidebarExpanded = width() >= kExpandFrom;
        redraw();
        // The wait belongs to the shell: a shell closed before it ends starts nothing, and no
        // coroutine is left sleeping when the program ends.
        QTimer::singleShot(updateDelayOverride.value_or(kUpdateDelayMs), this, [this] { _checkUpdateOnLaunch(); });
    });
}

QCoro::Task<> MainLayout::_checkUpdateOnLaunch() {
    ui::ScreenGuard self(this);
    if (!self) co_return;
    try {
        const std::optional<UpdateInfo> info = co_await UpdateService::instance().checkForUpdate();
        // The shell may have closed during the check, so `self` is tested before `this` is used
        // for the dialog.
        if (!self || !info || !info->isUpdateAvailable) co_return;
        co_await AppUpdateDialog::show(this, *info);
    } catch (...) {
        // A failed check shows nothing.
    }
}

void MainLayout::keyPressEvent(QKeyEvent *event) {
    // Back actions do not leave the shell: they ask whether to close the application.
    if (event->key() == Qt::Key_Escape || (event->key() == Qt::Key_Left && event->modifiers() == Qt::AltModifier) ||
        event->key() == Qt::Key_Back) {
        askToLeave();
        return;
    }
    QWidget::keyPressEvent(event);
}

void MainLayout::mousePressEvent(QMouseEvent *event) {
    if (event->button() == Qt::BackButton) {
        askToLeave();
        return;
    }
    QWidget::mousePressEvent(event);
}

void MainLayout::askToLeave() {
    // A second Escape while the question is open must not open another one.
    if (m_leaving) return;
    m_leaving = true;
    // The pointer is a parameter and not a capture: parameters are copied into the coroutine's
    // frame, while captures would live in the temporary lambda, which is gone after the first
    // suspension.
    [](QPointer<MainLayout> self) -> QCoro::Task<> {
        const bool leave = co_await ui::confirm(self, QStringLiteral("Keluar Aplikasi?"),
                                                QStringLiteral("Apakah Anda ingin menutup aplikasi?"),
                                                QStringLiteral("Keluar"));
        // Cleared for either answer, so that the question can come again after a refusal.
        if (self) self->m_leaving = false;
        if (leave && self) co_await DesktopManager::instance().exitApp();
    }(QPointer<MainLayout>(this));
}
