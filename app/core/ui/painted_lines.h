#pragma once
// An item delegate that paints its own lines of text says where each one stands, from the same
// layout its painting uses, so that a check can hold them against each other and against the
// room they were given, as it does for labels.

#include <QFont>
#include <QList>
#include <QRectF>
#include <QString>

class QModelIndex;
class QStyleOptionViewItem;

namespace ui {

struct PaintedLine {
    QString text; // as drawn (an elided line with its ellipsis)
    QFont font;
    QRectF rect;  // where it is drawn
};

struct PaintedItem {
    QRectF room;  // where the lines must stay
    QList<PaintedLine> lines;
};

class PaintsLines {
public:
    virtual ~PaintsLines() = default;
    // What paint() draws for the item at option.rect, with option.font and option.palette.
    virtual PaintedItem paintedLines(const QStyleOptionViewItem &option, const QModelIndex &index) const = 0;
};

} // namespace ui
