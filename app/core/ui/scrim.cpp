/*
 * Follows its window's size through an event filter on that window and paints one translucent fill
 * over its whole area.
 */
#include "core/ui/scrim.h"

#include <QEvent>
#include <QPainter>

namespace ui {

Scrim::Scrim(QWidget *window, const QString &objectName, bool keepOnTop) : QWidget(window), m_keepOnTop(keepOnTop) {
    setObjectName(objectName);
    setFocusPolicy(Qt::NoFocus);
    setGeometry(window->rect());
    window->installEventFilter(this);
    raise();
}

bool Scrim::eventFilter(QObject *watched, QEvent *event) {
    if (watched == parentWidget() && event->type() == QEvent::Resize) {
        setGeometry(parentWidget()->rect());
        // Queued, so the raise runs after handlers of the current resize have had their turn at
        // raising siblings.
        if (m_keepOnTop) QMetaObject::invokeMethod(this, &QWidget::raise, Qt::QueuedConnection);
    }
    return false;
}

void Scrim::paintEvent(QPaintEvent *) {
    QPainter painter(this);
    painter.fillRect(rect(), QColor::fromRgba(kScrimColour));
}

} // namespace ui
