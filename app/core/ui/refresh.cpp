#include "core/ui/refresh.h"

#include <QShortcut>
#include <QToolButton>
#include <QWidget>

#include "core/utils/diagnostics.h"
#include "core/ui/icons.h"

namespace ui {

RefreshAction::RefreshAction(QWidget *page, Reload reload) : QObject(page), m_page(page), m_reload(std::move(reload)) {
    setObjectName(QStringLiteral("refreshAction"));
    m_button = new QToolButton(page);
    m_button->setObjectName(QStringLiteral("refreshButton"));
    setButtonIcon(m_button, QStringLiteral("refresh"), 22);
    m_button->setToolTip(QStringLiteral("Muat ulang (F5)"));
    m_button->setAutoRaise(true);
    connect(m_button, &QToolButton::clicked, this, [this] { refresh(); });
    m_shortcut = new QShortcut(QKeySequence(Qt::Key_F5), page);
    m_shortcut->setContext(Qt::WidgetWithChildrenShortcut);
    connect(m_shortcut, &QShortcut::activated, this, [this] { refresh(); });
}

QCoro::Task<> RefreshAction::refresh() {
    if (m_running || !m_reload) co_return;
    QPointer<RefreshAction> self(this);
    m_running = true;
    m_button->setEnabled(false);
    emit refreshingChanged(true);
    try {
        co_await m_reload();
    } catch (const std::exception &e) {
        diagnostics::line(QStringLiteral("Refresh failed: ") + QString::fromUtf8(e.what()));
    }
    if (!self) co_return;
    m_running = false;
    m_button->setEnabled(true);
    emit refreshingChanged(false);
}

} // namespace ui
