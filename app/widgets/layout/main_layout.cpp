#include "widgets/layout/main_layout.h"

#include <QCoroTask>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QListWidget>
#include <QPushButton>
#include <QStackedWidget>
#include <QVBoxLayout>

#include "core/json.h"
#include "core/ui/dialogs.h"
#include "core/ui/navigator.h"
#include "core/ui/snack_bar.h"
#include "providers/auth_provider.h"
#include "providers/cart_provider.h"
#include "services/update_service.h"
#include "widgets/common/update_dialog.h"
#include "widgets/layout/page_table.h"
#include <QTimer>

namespace {

// Pages a user without a permission list sees.
bool inEmptyListSet(int index) { return index == 0 || index == 1 || index == 2 || index == 17; }

} // namespace

MainLayout::MainLayout(AuthProvider *auth, CartProvider *cart, QWidget *parent)
    : QWidget(parent), m_auth(auth), m_cart(cart) {
    setObjectName(QStringLiteral("mainLayout"));
    setFocusPolicy(Qt::StrongFocus);
    auto *row = new QHBoxLayout(this);
    row->setContentsMargins(0, 0, 0, 0);
    row->setSpacing(0);

    auto *side = new QWidget(this);
    side->setObjectName(QStringLiteral("sideNavBar"));
    side->setFixedWidth(240);
    auto *sideColumn = new QVBoxLayout(side);
    m_user = new QLabel(side);
    m_user->setObjectName(QStringLiteral("shellUserName"));
    m_user->setWordWrap(true);
    m_menu = new QListWidget(side);
    m_menu->setObjectName(QStringLiteral("sideMenu"));
    auto *logoutButton = new QPushButton(QStringLiteral("Keluar"), side);
    logoutButton->setObjectName(QStringLiteral("logoutButton"));
    sideColumn->addWidget(m_user);
    sideColumn->addWidget(m_menu, 1);
    sideColumn->addWidget(logoutButton);
    row->addWidget(side);

    auto *content = new QWidget(this);
    auto *column = new QVBoxLayout(content);
    column->setContentsMargins(0, 0, 0, 0);
    m_title = new QLabel(content);
    m_title->setObjectName(QStringLiteral("pageTitle"));
    QFont titleFont = m_title->font();
    titleFont.setBold(true);
    titleFont.setPointSizeF(titleFont.pointSizeF() * 1.3);
    m_title->setFont(titleFont);
    m_title->setContentsMargins(16, 12, 16, 12);
    m_pages = new QStackedWidget(content);
    m_pages->setObjectName(QStringLiteral("shellPages"));
    column->addWidget(m_title);
    column->addWidget(m_pages, 1);
    row->addWidget(content, 1);

    connect(m_menu, &QListWidget::itemClicked, this,
            [this](QListWidgetItem *item) { onNavigate(item->data(Qt::UserRole).toInt()); });
    connect(logoutButton, &QPushButton::clicked, this, &MainLayout::logout);
    connect(m_auth, &AuthProvider::changed, this, &MainLayout::refreshMenu);
    refreshMenu();
    onNavigate(0);
    // Two seconds after the shell first shows, the update check runs once; failures are ignored.
    QTimer::singleShot(2000, this, [this] { checkForUpdate(); });
}

QCoro::Task<> MainLayout::checkForUpdate() {
    QPointer<MainLayout> self(this);
    std::optional<UpdateInfo> info;
    try {
        info = co_await UpdateService::instance().checkForUpdate();
    } catch (...) {
        co_return;
    }
    if (!self || !info || !info->isUpdateAvailable) co_return;
    co_await AppUpdateDialog::show(self, *info);
}

QString MainLayout::pageTitle(int index) { return pages::title(index); }

QList<int> MainLayout::menuPages(const QStringList &permissions) {
    QList<int> out;
    for (const PageEntry &entry : pages::table()) {
        if (entry.index == 16) continue;  // the profile is reached from the account menu
        const bool allowed = permissions.isEmpty()
                                 ? inEmptyListSet(entry.index)
                                 : (!entry.permission || permissions.contains(QString::fromUtf8(entry.permission)));
        if (allowed) out << entry.index;
    }
    return out;
}

QWidget *MainLayout::currentPage() const { return m_pages->currentWidget(); }

void MainLayout::refreshMenu() {
    const QString name = json::text(json::firstPresent(m_auth->currentUser(), {"full_name", "name", "username"}));
    m_user->setText(name);
    m_menu->clear();
    for (int index : menuPages(m_auth->permissions())) {
        auto *item = new QListWidgetItem(pageTitle(index), m_menu);
        item->setData(Qt::UserRole, index);
        if (index == m_current) m_menu->setCurrentItem(item);
    }
}

QWidget *MainLayout::buildPage(int index) {
    PageContext context;
    context.auth = m_auth;
    context.cart = m_cart;
    context.onNavigate = [this](int page) { onNavigate(page); };
    return pages::build(index, context);
}

void MainLayout::onNavigate(int index) {
    if (index < 0 || index >= kPageCount) return;
    // Every navigation builds the page afresh.
    if (auto it = m_built.find(index); it != m_built.end() && it->second) {
        m_pages->removeWidget(it->second);
        it->second->deleteLater();
    }
    QWidget *page = buildPage(index);
    m_built[index] = page;
    m_pages->addWidget(page);
    m_pages->setCurrentWidget(page);
    m_current = index;
    m_title->setText(pageTitle(index));
    for (int row = 0; row < m_menu->count(); ++row)
        if (m_menu->item(row)->data(Qt::UserRole).toInt() == index) m_menu->setCurrentRow(row);
}

void MainLayout::keyPressEvent(QKeyEvent *event) {
    // The shell's own route refuses a back action and asks instead.
    if (event->key() == Qt::Key_Escape || (event->key() == Qt::Key_Left && event->modifiers() == Qt::AltModifier)) {
        askToLeave();
        return;
    }
    QWidget::keyPressEvent(event);
}

void MainLayout::askToLeave() {
    QPointer<MainLayout> self(this);
    [](QPointer<MainLayout> self) -> QCoro::Task<> {
        const bool leave = co_await ui::confirm(self, QStringLiteral("Keluar Aplikasi?"),
                                                QStringLiteral("Apakah Anda ingin menutup aplikasi?"),
                                                QStringLiteral("Keluar"));
        if (leave && self) self->window()->close();
    }(self);
}

void MainLayout::logout() {
    QPointer<MainLayout> self(this);
    [](QPointer<MainLayout> self, AuthProvider *auth) -> QCoro::Task<> {
        try {
            co_await auth->logout();
        } catch (const std::exception &e) {
            if (self) ui::showSnackBar(self, QStringLiteral("Terjadi kesalahan: ") + QString::fromUtf8(e.what()),
                                       ui::SnackKind::Error);
            co_return;
        }
        if (!self) co_return;
        if (auto *nav = ui::Navigator::of(self)) nav->pushAndRemoveAll(QStringLiteral("/login"));
    }(self, m_auth);
}
