/*
 * The button's click and an F5 caught by an event filter on the page both lead to refresh(), a
 * coroutine that awaits the page's reload callback. m_running admits one run at a time, while
 * m_available gates the key, the button and the coroutine alike. If the object is destroyed during
 * the wait, the closing refreshingChanged(false) is not sent.
 */
#include "core/ui/refresh.h"

#include <QBoxLayout>
#include <QColor>
#include <QEvent>
#include <QKeyEvent>
#include <QToolButton>
#include <QWidget>

#include "core/utils/diagnostics.h"
#include "core/ui/icons.h"

namespace ui {

namespace {
// The cast is unchecked, so callers test for a key event type first. The keypad modifier is masked
// out; Shift+F5 or Ctrl+F5 still gives false.
bool isPlainF5(const QEvent *event) {
    const auto *key = static_cast<const QKeyEvent *>(event);
    return key->key() == Qt::Key_F5 && (key->modifiers() & ~Qt::KeypadModifier) == Qt::NoModifier;
}
} // namespace

RefreshAction::RefreshAction(QWidget *page, Reload reload) : QObject(page), m_page(page), m_reload(std::move(reload)) {
    setObjectName(QStringLiteral("refreshAction"));
    m_button = new QToolButton(page);
    m_button->setObjectName(QStringLiteral("refreshButton"));
    setButtonIcon(m_button, QStringLiteral("refresh"), 22);
    m_button->setToolTip(QStringLiteral("Muat ulang (F5)"));
    m_button->setAccessibleName(m_button->toolTip());
    m_button->setAutoRaise(true);
    connect(m_button, &QToolButton::clicked, this, [this] { refresh(); });
    // Key events the focused widget leaves unhandled travel up to the page. Taking the
    // shortcut-override of F5 keeps window-wide F5 shortcuts from firing instead.
    page->installEventFilter(this);
}

void RefreshAction::setToolTip(const QString &text) {
    m_button->setToolTip(text);
    m_button->setAccessibleName(text);
}

void RefreshAction::placeInFilterBar(QBoxLayout *bar, const QColor &iconColor) {
    setButtonIcon(m_button, QStringLiteral("refresh"), 22, iconColor);
    m_button->setFixedSize(46, 46);
    bar->addWidget(m_button, 0, Qt::AlignTop);
}

void RefreshAction::setAvailable(bool available) {
    m_available = available;
    m_button->setVisible(available);
}

bool RefreshAction::eventFilter(QObject *watched, QEvent *event) {
    if (watched == m_page && m_available && m_page->isVisible()) {
        if (event->type() == QEvent::ShortcutOverride && isPlainF5(event)) {
            event->accept();
            return true;
        }
        if (event->type() == QEvent::KeyPress && isPlainF5(event)) {
            // Repeats from a held key are consumed without starting a reload, so holding F5 past
            // the end of a quick run does not begin another.
            if (!static_cast<QKeyEvent *>(event)->isAutoRepeat()) refresh();
            return true;
        }
    }
    return QObject::eventFilter(watched, event);
}

QCoro::Task<> RefreshAction::refresh() {
    if (m_running || !m_reload || !m_available) co_return;
    // The page owns this object and may be deleted during the wait; this pointer then reads null,
    // and no member is touched after it.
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
