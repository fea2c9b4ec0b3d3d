#pragma once
// Table cells richer than one text: several lines made of runs with their own colour, weight
// and typeface, a badge, or an icon button. A RichCellDelegate paints them for any table whose
// model keeps the plain text of each cell (for measuring, reading and tests); the cells
// themselves come from a provider the page hands in, so the report table model stays as it is.
//
//     auto cells = std::make_shared<QList<QList<RichCell>>>(...);      // [row][column]
//     view->setItemDelegate(new RichCellDelegate(view, [cells](const QModelIndex &i) {
//         return cells->value(i.row()).value(i.column());
//     }));
//
// figureFont() is where the audit pages ask for the typeface of codes, times and amounts: Fira
// Code from its provider (core/ui/fira_code.h) once loaded, the base typeface until then.

#include <QColor>
#include <QFont>
#include <QList>
#include <QString>
#include <QStyledItemDelegate>
#include <functional>
#include <optional>

class QWidget;

namespace reports {

// The typeface of figures (codes, times, amounts) at `weight`, on the size of `base`.
QFont figureFont(const QFont &base, QFont::Weight weight = QFont::Normal);
// Calls `refresh` on `owner` whenever the figure typeface changes (it may arrive later).
void onFigureFontChange(QObject *owner, const std::function<void()> &refresh);

struct CellRun {
    QString text;
    QColor color;              // invalid: the palette's text colour
    bool bold = false;
    bool figure = false;       // in figureFont()
    int pixelSize = 0;         // 0: the view's font size
    bool capitals = false;
    // Where the run is cut when its line is too long (a code in its middle: it keeps its end);
    // none: where its column cuts its texts.
    std::optional<Qt::TextElideMode> elide;
};

using CellLine = QList<CellRun>;

struct RichCell {
    enum class Kind { Lines, Badge, IconButton };
    Kind kind = Kind::Lines;
    QList<CellLine> lines;     // Lines
    QString text;              // Badge: its label; IconButton: its Material icon name
    QColor color;              // Badge and IconButton colour
    int maxTextWidth = 0;      // Lines: cut each line with an ellipsis at this width (0: the cell's)
    // Lines: shorter forms of the lines (a date without its time), the longest first. Where the
    // lines do not fit, the first form that does is drawn (else the last, cut); the tooltip
    // still shows the lines whole.
    QList<QList<CellLine>> shorter;
    int padding = -1;          // Lines: room kept free at the cell's left and right; -1: the delegate's inset

    static RichCell plain(const QString &text, const QColor &color = QColor(), bool bold = false);
    // A badge's label is bold 11-pixel text with kBadgeRoom more around it: a report column of
    // badges takes that font and that extraWidth so the table measures it right.
    static RichCell badge(const QString &text, const QColor &color);
    static constexpr int kBadgeRoom = 22;
    static RichCell iconButton(const QString &iconName, const QColor &color);
    // The plain text: lines joined by "\n" (a badge's label; empty for an icon button).
    QString plainText() const;
};

class RichCellDelegate : public QStyledItemDelegate {
    Q_OBJECT
public:
    using Provider = std::function<RichCell(const QModelIndex &index)>;
    // `inset`: how far in from a cell's edges its lines (unless the cell has a padding of its
    // own), badge and icon button stand; a table's headings stand as far in, over them.
    RichCellDelegate(QObject *parent, Provider provider, int inset = kTextInset);
    int inset() const { return m_inset; }

    void paint(QPainter *painter, const QStyleOptionViewItem &option, const QModelIndex &index) const override;
    QSize sizeHint(const QStyleOptionViewItem &option, const QModelIndex &index) const override;
    // A cell whose lines are cut (by the cell or by its own width) shows its whole text as tooltip.
    bool helpEvent(QHelpEvent *event, QAbstractItemView *view, const QStyleOptionViewItem &option,
                   const QModelIndex &index) override;

    // Where an icon button of a cell is drawn, inside `cellRect` (clicks are tested on it).
    static QRect iconButtonRect(const QRect &cellRect, Qt::Alignment alignment, int inset = kTextInset);
    static constexpr int kTextInset = 12;

    // The cell at `index` as it is shown: the provider's, its texts cut as ui::shownText cuts them.
    RichCell cellAt(const QModelIndex &index) const;

private:
    int paddingOf(const RichCell &cell) const { return cell.padding >= 0 ? cell.padding : m_inset; }

    Provider m_provider;
    int m_inset;
};

} // namespace reports
