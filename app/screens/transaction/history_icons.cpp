/*
 * Maps each Shape to a named glyph: icon returns it as a QIcon, and pixmap paints that icon onto a
 * transparent image with enough pixels for the screen's ratio.
 */
#include "screens/transaction/history_icons.h"

#include <QPainter>

#include "core/ui/icons.h"

namespace history_icons {

QIcon icon(Shape shape, const QColor &color, int size) {
    switch (shape) {
    case Shape::Calendar: return ui::icon(QStringLiteral("calendar_today"), color, size);
    case Shape::ChevronDown: return ui::icon(QStringLiteral("expand_more"), color, size);
    case Shape::ChevronRight: return ui::icon(QStringLiteral("chevron_right"), color, size);
    case Shape::Receipt: return ui::icon(QStringLiteral("receipt_long"), color, size);
    case Shape::Package: return ui::icon(QStringLiteral("inventory_2"), color, size);
    case Shape::Search: return ui::icon(QStringLiteral("search"), color, size);
    case Shape::Error: return ui::icon(QStringLiteral("error_outline"), color, size);
    case Shape::Back: return ui::icon(QStringLiteral("arrow_back"), color, size);
    }
    return {};
}

QPixmap pixmap(Shape shape, const QColor &color, int size, qreal dpr) {
    // size counts logical pixels: 20 at a ratio of 2 gives a 40 by 40 image. With the ratio set
    // before painting, the painter still works from 0 to 20.
    QPixmap pm(QSize(size, size) * dpr);
    pm.setDevicePixelRatio(dpr);
    pm.fill(Qt::transparent);
    QPainter p(&pm);
    icon(shape, color, size).paint(&p, QRect(0, 0, size, size));
    return pm;
}

} // namespace history_icons
