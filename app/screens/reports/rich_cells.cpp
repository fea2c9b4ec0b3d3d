/*
 * Measures and paints table cells described by a RichCell: lines of styled text runs, a badge or
 * an icon button. paint(), sizeHint() and helpEvent() each fetch the cell anew through cellAt(),
 * which asks the provider and shortens its texts; nothing is kept between calls, so a provider
 * runs often. The three share the helpers for fonts, widths and badge room: the size hint, the
 * drawing and the test for a cut text agree only while a change to one is carried to the others.
 */
#include "screens/reports/rich_cells.h"

#include <QAbstractItemView>
#include <QApplication>
#include <QFontMetrics>
#include <QFontMetricsF>
#include <QHelpEvent>
#include <QPainter>
#include <QPainterPath>
#include <QToolTip>
#include <cmath>

#include "core/ui/fira_code.h"
#include "core/ui/icons.h"
#include "core/ui/pill.h"
#include "core/ui/shown_text.h"
#include "screens/reports/report_table.h"

namespace reports {

namespace {

constexpr int kLineGap = 2;
constexpr int kBadgeHeight = 22;
constexpr int kBadgePadding = 10;
constexpr int kIconButton = 32;

// The cell's font as it is drawn: the model's attributes over the view's font (a painter
// resolves a font against its widget's, so a measure must too).
QFont cellFont(const QStyleOptionViewItem &option, const QModelIndex &index) {
    const QVariant own = index.data(Qt::FontRole);
    return own.canConvert<QFont>() ? own.value<QFont>().resolve(option.font) : option.font;
}

// A figure run gets its weight from figureFont(), so setBold() is left to the other runs. The
// pixel size comes last and applies to both kinds; 0 keeps the base size.
QFont runFont(const QFont &base, const CellRun &run) {
    QFont f = run.figure ? figureFont(base, run.bold ? QFont::Bold : QFont::Normal) : base;
    if (!run.figure) f.setBold(run.bold);
    if (run.pixelSize > 0) f.setPixelSize(run.pixelSize);
    return f;
}

// Capitals are made here for measuring, painting and plainText() alike. Upper case can be wider or
// even longer ("ß" becomes "SS"), so measuring run.text itself would give a wrong width.
QString runText(const CellRun &run) { return run.capitals ? run.text.toUpper() : run.text; }

// Starts from the base font's height, so a line without runs still takes up a line.
int lineHeight(const QFont &base, const CellLine &line) {
    int h = QFontMetrics(base).height();
    for (const CellRun &run : line) h = qMax(h, QFontMetrics(runFont(base, run)).height());
    return h;
}

int lineWidth(const QFont &base, const CellLine &line) {
    int w = 0;
    for (const CellRun &run : line) w += QFontMetrics(runFont(base, run)).horizontalAdvance(runText(run));
    return w;
}

QColor badgeTint(QColor c, qreal alpha) {
    c.setAlphaF(alpha);
    return c;
}

// A badge's label: bold 11-pixel text.
QFont badgeFont(const QFont &base) {
    QFont f = base;
    f.setBold(true);
    f.setPixelSize(11);
    return f;
}

// The room a badge in `area` gives its label: a badge's widest at most.
int badgeTextRoom(const QFontMetrics &m, const QRect &area, const QString &text) {
    // Takes off the padding of both sides and one pixel for the outline: an area of 60 leaves at
    // most 39 for the label. The result is negative in a very narrow cell; paintBadge() raises it
    // to 0.
    return qMin(area.width() - 2 * kBadgePadding - 1, qMin(m.horizontalAdvance(text), ui::chipWidest(m)));
}

void paintBadge(QPainter *p, const QRect &area, Qt::Alignment align, const QFont &base, const RichCell &cell) {
    const QFont f = badgeFont(base);
    const QFontMetrics m(f);
    const int w = qMax(0, badgeTextRoom(m, area, cell.text)) + 2 * kBadgePadding + 1;
    int x = area.left();
    // QRect::right() is the last pixel inside, hence the + 1 for right alignment: an area of 0..99
    // and a badge of 61 give x = 39, covering 39..99.
    if (align & Qt::AlignHCenter) x = area.left() + (area.width() - w) / 2;
    else if (align & Qt::AlignRight) x = area.right() - w + 1;
    // The half-pixel shift puts the 1-pixel outline on pixel centres, where it stays sharp. Being
    // one pixel smaller each way, box and outline together fill exactly w by kBadgeHeight.
    const QRectF box(x + 0.5, area.top() + (area.height() - kBadgeHeight) / 2.0 + 0.5, w - 1, kBadgeHeight - 1);
    p->setRenderHint(QPainter::Antialiasing, true);
    QPainterPath path;
    path.addRoundedRect(box, kBadgeHeight / 2.0, kBadgeHeight / 2.0);
    p->fillPath(path, badgeTint(cell.color, 0.10));
    p->setPen(QPen(badgeTint(cell.color, 0.30), 1));
    p->drawPath(path);
    p->setFont(f);
    p->setPen(cell.color);
    // w is the label's room plus 21, so this allows one pixel more than the room, and a label that
    // just fits is not elided.
    p->drawText(box, Qt::AlignCenter, m.elidedText(cell.text, Qt::ElideRight, w - 2 * kBadgePadding));
}

int linesWidth(const QFont &base, const QList<CellLine> &lines) {
    int w = 0;
    for (const CellLine &line : lines) w = qMax(w, lineWidth(base, line));
    return w;
}

// The cell with the lines it shows in `room` pixels: its own, or the first of its shorter forms
// that fits (the last where none does).
RichCell formThatFits(const RichCell &cell, const QFont &base, int room) {
    if (cell.maxTextWidth > 0) room = qMin(room, cell.maxTextWidth);
    if (cell.shorter.isEmpty() || linesWidth(base, cell.lines) <= room) return cell;
    RichCell shown = cell;
    // `shown` keeps the last form tried, which is the result when none fits; paintLines() then
    // elides it. Forms must run from wide to narrow: in a room of 60, a cell of 100 with forms of
    // 80 and 50 shows the one of 50.
    for (const QList<CellLine> &form : cell.shorter) {
        shown.lines = form;
        if (linesWidth(base, form) <= room) break;
    }
    return shown;
}

// Centres the lines as one block and aligns each line by itself. The runs of a line use up its
// width from the left: at a limit of 100, runs of 70 and 50 show the first whole and the second
// elided to 30, and a third is not drawn.
void paintLines(QPainter *p, const QRect &area, Qt::Alignment align, const QFont &base, const QPalette &palette,
                const RichCell &cell, Qt::TextElideMode elide) {
    int total = 0;
    QList<int> heights;
    for (const CellLine &line : cell.lines) {
        heights.append(lineHeight(base, line));
        total += heights.last();
    }
    total += kLineGap * qMax(0, int(cell.lines.size()) - 1);
    int y = area.top() + (area.height() - total) / 2;
    const int limit = cell.maxTextWidth > 0 ? qMin(cell.maxTextWidth, area.width()) : area.width();
    for (qsizetype i = 0; i < cell.lines.size(); ++i) {
        const CellLine &line = cell.lines[i];
        const int width = qMin(limit, lineWidth(base, line));
        int x = area.left();
        if (align & Qt::AlignHCenter) x = area.left() + (area.width() - width) / 2;
        else if (align & Qt::AlignRight) x = area.right() - width + 1;
        int room = width;
        for (const CellRun &run : line) {
            if (room <= 0) break;
            const QFont f = runFont(base, run);
            const QFontMetrics m(f);
            QString text = runText(run);
            int w = m.horizontalAdvance(text);
            if (w > room) {
                text = m.elidedText(text, run.elide.value_or(elide), room);
                w = room;
            }
            p->setFont(f);
            p->setPen(run.color.isValid() ? run.color : palette.color(QPalette::Text));
            // The extra pixel is slack for the text only; the next run still starts w further on.
            // TextSingleLine keeps a line break in the text from opening a second line.
            p->drawText(QRect(x, y, w + 1, heights[i]), Qt::AlignLeft | Qt::AlignVCenter | Qt::TextSingleLine, text);
            x += w;
            room -= w;
        }
        y += heights[i] + kLineGap;
    }
}

} // namespace

QFont figureFont(const QFont &base, QFont::Weight weight) {
    // Fira Code once the provider has it; the base typeface until then.
    return ui::FiraCode::instance().font(base, weight);
}

// Calls `refresh` when the font reports loaded, not now, so callers still do their first layout
// themselves. `owner` is the connection's context: once it is destroyed `refresh` is not called
// again and may safely refer to it.
void onFigureFontChange(QObject *owner, const std::function<void()> &refresh) {
    if (!owner || !refresh) return;
    QObject::connect(&ui::FiraCode::instance(), &ui::FiraCode::loaded, owner, [refresh] { refresh(); });
}

RichCell RichCell::plain(const QString &text, const QColor &color, bool bold) {
    RichCell c;
    CellRun run;
    run.text = text;
    run.color = color;
    run.bold = bold;
    c.lines = {CellLine{run}};
    return c;
}

RichCell RichCell::badge(const QString &text, const QColor &color) {
    RichCell c;
    c.kind = Kind::Badge;
    c.text = text;
    c.color = color;
    return c;
}

// `text` holds the icon's name here, not a label, which is why plainText() returns nothing for
// this kind and cellAt() does not shorten it.
RichCell RichCell::iconButton(const QString &iconName, const QColor &color) {
    RichCell c;
    c.kind = Kind::IconButton;
    c.text = iconName;
    c.color = color;
    return c;
}

QString RichCell::plainText() const {
    if (kind == Kind::Badge) return text;
    if (kind == Kind::IconButton) return {};
    QStringList out;
    for (const CellLine &line : lines) {
        QString l;
        for (const CellRun &run : line) l += runText(run);
        out << l;
    }
    return out.join(QLatin1Char('\n'));
}

// A negative inset counts as 0.
RichCellDelegate::RichCellDelegate(QObject *parent, Provider provider, int inset)
    : QStyledItemDelegate(parent), m_provider(std::move(provider)), m_inset(qMax(0, inset)) {}

// Without a provider the model's display text becomes a plain cell.
RichCell RichCellDelegate::cellAt(const QModelIndex &index) const {
    RichCell cell = m_provider ? m_provider(index) : RichCell::plain(index.data().toString());
    // Cells hold texts from the server: cut before they are measured, painted or shown whole.
    if (cell.kind == RichCell::Kind::Badge) cell.text = ui::shownText(cell.text);
    for (CellLine &line : cell.lines)
        for (CellRun &run : line) run.text = ui::shownText(run.text);
    for (QList<CellLine> &form : cell.shorter)
        for (CellLine &line : form)
            for (CellRun &run : line) run.text = ui::shownText(run.text);
    return cell;
}

// The button keeps its 32 pixels whatever the cell's size. A right-aligned one in a cell of 100 by
// 48 at the origin with an inset of 10 stands at x = 58, y = 8.
QRect RichCellDelegate::iconButtonRect(const QRect &cellRect, Qt::Alignment alignment, int inset) {
    const QRect area = cellRect.adjusted(inset, 0, -inset, 0);
    int x = area.left();
    if (alignment & Qt::AlignHCenter) x = area.left() + (area.width() - kIconButton) / 2;
    else if (alignment & Qt::AlignRight) x = area.right() - kIconButton + 1;
    return QRect(x, area.top() + (area.height() - kIconButton) / 2, kIconButton, kIconButton);
}

void RichCellDelegate::paint(QPainter *painter, const QStyleOptionViewItem &option, const QModelIndex &index) const {
    QStyleOptionViewItem opt(option);
    initStyleOption(&opt, index);
    // Text and icon are emptied so that the style draws only the item's background; otherwise the
    // model's own text would show beneath the cell painted below.
    opt.text.clear();
    opt.icon = QIcon();
    const QWidget *widget = opt.widget;
    QStyle *style = widget ? widget->style() : QApplication::style();
    style->drawControl(QStyle::CE_ItemViewItem, &opt, painter, widget); // background and lines

    const RichCell cell = cellAt(index);
    const Qt::Alignment align = Qt::Alignment(index.data(Qt::TextAlignmentRole).toInt());
    const QRect area = option.rect.adjusted(m_inset, 0, -m_inset, 0);
    const QFont base = cellFont(option, index);

    // The helpers change pen, brush, font and render hints, which must not carry over to the next
    // cell. The clip holds back a badge or button taller than its row.
    painter->save();
    painter->setClipRect(option.rect);
    switch (cell.kind) {
    case RichCell::Kind::Badge: paintBadge(painter, area, align, base, cell); break;
    case RichCell::Kind::IconButton: {
        const QRect r = iconButtonRect(option.rect, align, m_inset);
        // The state belongs to the item, so the disc shows even when the pointer is beside the
        // circle.
        if (option.state & QStyle::State_MouseOver) {
            painter->setRenderHint(QPainter::Antialiasing, true);
            painter->setPen(Qt::NoPen);
            painter->setBrush(badgeTint(cell.color, 0.10));
            painter->drawEllipse(r);
        }
        ui::paintIcon(*painter, r, cell.text, 20, cell.color);
        break;
    }
    case RichCell::Kind::Lines: {
        const QRect room = option.rect.adjusted(paddingOf(cell), 0, -paddingOf(cell), 0);
        // A report table's column says where its texts are cut (a code's in its middle).
        const auto *table = qobject_cast<const ReportTableModel *>(index.model());
        // An index from another model, a proxy included, fails the cast and is cut at the right. A
        // run's own elide mode overrides either in paintLines().
        const Qt::TextElideMode elide =
            table && index.column() < table->columns().size() ? table->columns()[index.column()].elide : Qt::ElideRight;
        paintLines(painter, room, align, base, option.palette, formThatFits(cell, base, room.width()), elide);
        break;
    }
    }
    painter->restore();
}

QSize RichCellDelegate::sizeHint(const QStyleOptionViewItem &option, const QModelIndex &index) const {
    const RichCell cell = cellAt(index);
    const QFont base = cellFont(option, index);
    switch (cell.kind) {
    case RichCell::Kind::Badge: {
        const QFont f = badgeFont(base);
        // The badge as painted (its text's advance rounded up, and its outline's pixel); a long
        // label ends in "…" at a badge's widest.
        const int text = qMin(int(std::ceil(QFontMetricsF(f).horizontalAdvance(cell.text))),
                              ui::chipWidest(QFontMetrics(f)));
        // A label of 40 with an inset of 10 asks for 40 + 20 + 2 + 20 = 82. paintBadge() then gets
        // an area of 62, which leaves 41 for the label, so it shows whole.
        return QSize(text + 2 * kBadgePadding + 2 + 2 * m_inset, kBadgeHeight);
    }
    case RichCell::Kind::IconButton: return QSize(kIconButton + 2 * m_inset, kIconButton);
    case RichCell::Kind::Lines: break;
    }
    // Measures the cell's own lines, not its shorter forms, so the hint asks for the full text's
    // width.
    int w = 0;
    int h = 0;
    for (const CellLine &line : cell.lines) {
        w = qMax(w, lineWidth(base, line));
        // Counts a gap after the last line too, which makes the hint one kLineGap taller than the
        // block paintLines() centres.
        h += lineHeight(base, line) + kLineGap;
    }
    if (cell.maxTextWidth > 0) w = qMin(w, cell.maxTextWidth);
    return QSize(w + 2 * paddingOf(cell), h);
}

// Shows a tooltip only for a cell whose text does not fit; the rest goes to the base class.
bool RichCellDelegate::helpEvent(QHelpEvent *event, QAbstractItemView *view, const QStyleOptionViewItem &option,
                                 const QModelIndex &index) {
    if (event && event->type() == QEvent::ToolTip && index.isValid()) {
        const RichCell cell = cellAt(index);
        if (cell.kind == RichCell::Kind::Badge) {
            // A label cut to its badge shows whole as the tooltip.
            const QFontMetrics m(badgeFont(cellFont(option, index)));
            if (m.horizontalAdvance(cell.text) > badgeTextRoom(m, option.rect.adjusted(m_inset, 0, -m_inset, 0), cell.text)) {
                // The rectangle is in the viewport's coordinates, and the tooltip disappears once
                // the pointer leaves it.
                QToolTip::showText(event->globalPos(), cell.text, view ? view->viewport() : nullptr, option.rect);
                return true;
            }
        }
        if (cell.kind == RichCell::Kind::Lines) {
            const QFont base = cellFont(option, index);
            // The same room that formThatFits() works with when painting. The cell's own lines are
            // tested against it, so a date shown in a shorter form offers its full text here.
            int room = option.rect.width() - 2 * paddingOf(cell);
            if (cell.maxTextWidth > 0) room = qMin(room, cell.maxTextWidth);
            // One line too wide is enough, and the tooltip then holds all the lines.
            for (const CellLine &line : cell.lines)
                if (lineWidth(base, line) > room) {
                    QToolTip::showText(event->globalPos(), cell.plainText(), view ? view->viewport() : nullptr, option.rect);
                    return true;
                }
        }
    }
    return QStyledItemDelegate::helpEvent(event, view, option, index);
}

} // namespace reports
