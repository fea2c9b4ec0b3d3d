#pragma once
// The icons of the sales history, the period filter and the product screens, by their role,
// from the bundled icon font (core/ui/icons.h), drawn in one colour.

#include <QColor>
#include <QIcon>
#include <QPixmap>

namespace history_icons {

enum class Shape { Calendar, ChevronDown, ChevronRight, Receipt, Package, Search, Error, Back };

QPixmap pixmap(Shape shape, const QColor &color, int size, qreal devicePixelRatio = 2.0);
QIcon icon(Shape shape, const QColor &color, int size = 20);

} // namespace history_icons
