#include "screens/transaction/history_icons.h"

#include <QPainter>
#include <QPainterPath>

namespace history_icons {

QPixmap pixmap(Shape shape, const QColor &color, int size, qreal dpr) {
    QPixmap pm(QSize(size, size) * dpr);
    pm.setDevicePixelRatio(dpr);
    pm.fill(Qt::transparent);
    QPainter p(&pm);
    p.setRenderHint(QPainter::Antialiasing);
    const qreal s = size;
    p.setPen(QPen(color, qMax(1.5, s / 12.0), Qt::SolidLine, Qt::RoundCap, Qt::RoundJoin));
    p.setBrush(Qt::NoBrush);
    switch (shape) {
    case Shape::Calendar:
        p.drawRoundedRect(QRectF(s * 0.15, s * 0.22, s * 0.7, s * 0.63), s * 0.08, s * 0.08);
        p.drawLine(QPointF(s * 0.15, s * 0.4), QPointF(s * 0.85, s * 0.4));
        p.drawLine(QPointF(s * 0.35, s * 0.12), QPointF(s * 0.35, s * 0.28));
        p.drawLine(QPointF(s * 0.65, s * 0.12), QPointF(s * 0.65, s * 0.28));
        break;
    case Shape::ChevronDown: {
        QPainterPath path;
        path.moveTo(s * 0.28, s * 0.4);
        path.lineTo(s * 0.5, s * 0.62);
        path.lineTo(s * 0.72, s * 0.4);
        p.drawPath(path);
        break;
    }
    case Shape::ChevronRight: {
        QPainterPath path;
        path.moveTo(s * 0.4, s * 0.28);
        path.lineTo(s * 0.62, s * 0.5);
        path.lineTo(s * 0.4, s * 0.72);
        p.drawPath(path);
        break;
    }
    case Shape::Receipt: {
        QPainterPath path;
        path.moveTo(s * 0.25, s * 0.12);
        path.lineTo(s * 0.75, s * 0.12);
        path.lineTo(s * 0.75, s * 0.88);
        path.lineTo(s * 0.66, s * 0.82);
        path.lineTo(s * 0.58, s * 0.88);
        path.lineTo(s * 0.5, s * 0.82);
        path.lineTo(s * 0.42, s * 0.88);
        path.lineTo(s * 0.34, s * 0.82);
        path.lineTo(s * 0.25, s * 0.88);
        path.closeSubpath();
        p.drawPath(path);
        p.drawLine(QPointF(s * 0.36, s * 0.34), QPointF(s * 0.64, s * 0.34));
        p.drawLine(QPointF(s * 0.36, s * 0.5), QPointF(s * 0.64, s * 0.5));
        p.drawLine(QPointF(s * 0.36, s * 0.66), QPointF(s * 0.54, s * 0.66));
        break;
    }
    case Shape::Package: {
        QPainterPath box;
        box.moveTo(s * 0.5, s * 0.12);
        box.lineTo(s * 0.85, s * 0.3);
        box.lineTo(s * 0.85, s * 0.7);
        box.lineTo(s * 0.5, s * 0.88);
        box.lineTo(s * 0.15, s * 0.7);
        box.lineTo(s * 0.15, s * 0.3);
        box.closeSubpath();
        p.drawPath(box);
        p.drawLine(QPointF(s * 0.15, s * 0.3), QPointF(s * 0.5, s * 0.48));
        p.drawLine(QPointF(s * 0.85, s * 0.3), QPointF(s * 0.5, s * 0.48));
        p.drawLine(QPointF(s * 0.5, s * 0.48), QPointF(s * 0.5, s * 0.88));
        break;
    }
    case Shape::Search:
        p.drawEllipse(QRectF(s * 0.18, s * 0.18, s * 0.46, s * 0.46));
        p.drawLine(QPointF(s * 0.56, s * 0.56), QPointF(s * 0.82, s * 0.82));
        break;
    case Shape::Error:
        p.drawEllipse(QRectF(s * 0.12, s * 0.12, s * 0.76, s * 0.76));
        p.drawLine(QPointF(s * 0.5, s * 0.3), QPointF(s * 0.5, s * 0.55));
        p.drawPoint(QPointF(s * 0.5, s * 0.68));
        break;
    case Shape::Back: {
        QPainterPath path;
        path.moveTo(s * 0.45, s * 0.25);
        path.lineTo(s * 0.2, s * 0.5);
        path.lineTo(s * 0.45, s * 0.75);
        p.drawPath(path);
        p.drawLine(QPointF(s * 0.2, s * 0.5), QPointF(s * 0.8, s * 0.5));
        break;
    }
    }
    return pm;
}

QIcon icon(Shape shape, const QColor &color, int size) { return QIcon(pixmap(shape, color, size)); }

} // namespace history_icons
