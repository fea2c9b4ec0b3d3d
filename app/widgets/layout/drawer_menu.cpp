/*
 * Lays an overlay over the whole of its parent widget, with a fixed-width panel at the left that
 * holds a SideNavBar. The constructor builds, shows and focuses it, and dismiss ends it for good.
 * A chosen page goes from the menu through a lambda to the caller's callback, and then the overlay
 * closes. Escape, or a mouse press that reaches the overlay itself, closes it without that
 * callback.
 */
#include "widgets/layout/drawer_menu.h"

#include <QEvent>
#include <QFrame>
#include <QGraphicsDropShadowEffect>
#include <QKeyEvent>
#include <QMouseEvent>
#include <QPainter>
#include <QPointer>
#include <QVBoxLayout>

#include "core/ui/scrim.h"
#include "widgets/layout/side_nav_bar.h"

DrawerMenu::DrawerMenu(QWidget *window, AuthProvider *auth, int selectedIndex, const QString &role,
                       std::function<void(int)> onItemSelected)
    : QWidget(window), m_selectedIndex(selectedIndex), m_role(role), m_onItemSelected(std::move(onItemSelected)) {
    setObjectName(QStringLiteral("drawerMenu"));
    setFocusPolicy(Qt::StrongFocus);
    auto *panel = new QFrame(this);
    panel->setObjectName(QStringLiteral("drawerPanel"));
    panel->setAttribute(Qt::WA_StyledBackground, true);
    panel->setStyleSheet(QStringLiteral("QFrame#drawerPanel { background-color: palette(base); }"));
    auto *shadow = new QGraphicsDropShadowEffect(panel);
    shadow->setBlurRadius(32);  // elevation 16
    shadow->setOffset(0, 8);
    shadow->setColor(QColor(0, 0, 0, 90));
    panel->setGraphicsEffect(shadow);
    auto *column = new QVBoxLayout(panel);
    column->setContentsMargins(0, 0, 0, 0);
    QPointer<DrawerMenu> self(this);
    m_menu = new SideNavBar(auth, selectedIndex,
                            [self](int page) {
                                if (!self) return;
                                // Copied to a local because the callback may destroy the drawer,
                                // and m_onItemSelected with it, while it is still running. For the
                                // same reason `self` is tested again before dismiss.
                                auto choose = self->m_onItemSelected;
                                if (choose) choose(page);
                                if (self) self->dismiss();
                            },
                            false, false, nullptr, panel);
    m_menu->setObjectName(QStringLiteral("drawer_") + role);
    m_menu->setFillsParent(true);
    column->addWidget(m_menu);
    m_panel = panel;

    // The overlay is in no layout, so it learns of a new window size only through this filter.
    window->installEventFilter(this);
    setGeometry(window->rect());
    m_panel->setGeometry(0, 0, kPanelWidth, height());
    show();
    // Puts the overlay above siblings created earlier; the focus then brings Escape to
    // keyPressEvent.
    raise();
    setFocus();
}

void DrawerMenu::dismiss() {
    // The callback of a choice may have closed the drawer already; the second call then ends here.
    if (m_closing) return;
    m_closing = true;
    if (parentWidget()) parentWidget()->removeEventFilter(this);
    hide();
    // Deletion waits for the event loop, because dismiss is called from the drawer's own event
    // handlers and from the menu's callback.
    deleteLater();
}

bool DrawerMenu::eventFilter(QObject *watched, QEvent *event) {
    if (watched == parentWidget() && event->type() == QEvent::Resize) {
        setGeometry(parentWidget()->rect());
        m_panel->setGeometry(0, 0, kPanelWidth, height());
    }
    // The window still handles its own resize.
    return false;
}

void DrawerMenu::mousePressEvent(QMouseEvent *event) {
    // Whatever no control of the menu took: the scrim or an empty part of the panel.
    event->accept();
    dismiss();
}

void DrawerMenu::keyPressEvent(QKeyEvent *event) {
    if (event->key() == Qt::Key_Escape) {
        dismiss();
        return;
    }
    QWidget::keyPressEvent(event);
}

void DrawerMenu::paintEvent(QPaintEvent *) {
    QPainter p(this);
    p.fillRect(rect(), QColor::fromRgba(ui::kScrimColour));
}
