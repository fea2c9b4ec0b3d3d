#include "screens/reports/report_table.h"

#include "core/ui/shown_text.h"

#include <QApplication>
#include <QEvent>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QHelpEvent>
#include <QResizeEvent>
#include <QPainter>
#include <QScrollBar>
#include <QStyledItemDelegate>
#include <QToolButton>
#include <QToolTip>
#include <QVBoxLayout>
#include <algorithm>
#include <cmath>

#include "core/app_theme.h"
#include "core/ui/pill.h"
#include "core/ui/column_widths.h"
#include "core/ui/refresh.h"
#include "screens/reports/report_widgets.h"
#include "screens/reports/rich_cells.h"

namespace reports {

namespace {

constexpr int kTableRowHeight = 44;
constexpr int kCellPadding = 12;
constexpr int kSampledRows = 200;

Qt::Alignment columnAlignment(const ReportColumn &c) {
    if (c.align) return *c.align | Qt::AlignVCenter;
    return (c.numeric ? Qt::AlignRight : Qt::AlignLeft) | Qt::AlignVCenter;
}

bool columnBold(const ReportColumn &c) { return c.bold.value_or(c.numeric); }

// A column's rank of giving way: its own, else a column of text gives way; one of figures (its
// cells at the right) keeps its width, and so does one of badges or chips, which keep their
// size.
int givesWayOf(const ReportColumn &c) {
    if (c.givesWay) return std::max(0, *c.givesWay);
    if (c.chip || c.extraWidth > 0) return 0;
    return columnAlignment(c) & Qt::AlignRight ? 0 : 1;
}

// Draws the chip and bar columns; every other cell as the style draws it.
class ReportCellDelegate : public QStyledItemDelegate {
public:
    ReportCellDelegate(ReportTableModel *model, QObject *parent) : QStyledItemDelegate(parent), m_model(model) {}

    void paint(QPainter *painter, const QStyleOptionViewItem &option, const QModelIndex &index) const override {
        const ReportColumn &col = m_model->columns()[index.column()];
        if (!col.chip && col.barHeight <= 0) {
            QStyleOptionViewItem opt(option);
            opt.textElideMode = col.elide;
            QStyledItemDelegate::paint(painter, opt, index);
            return;
        }
        QStyleOptionViewItem opt(option);
        initStyleOption(&opt, index);
        const QString text = opt.text;
        opt.text.clear(); // the style draws the cell's background and line, the text is ours
        QStyle *style = opt.widget ? opt.widget->style() : QApplication::style();
        style->drawControl(QStyle::CE_ItemViewItem, &opt, painter, opt.widget);

        const bool dark = isDarkTheme(opt.widget);
        const QRect room = opt.rect.adjusted(kCellPadding, 0, -kCellPadding, 0);
        const QFontMetrics fm(opt.font);
        const Qt::Alignment h = opt.displayAlignment & Qt::AlignHorizontal_Mask;
        painter->save();
        painter->setRenderHint(QPainter::Antialiasing);
        painter->setFont(opt.font);
        const QColor ink = opt.palette.color(QPalette::Text);
        if (col.chip) {
            const QString shown = fm.elidedText(text, Qt::ElideRight, qMin(qMax(0, room.width() - 16), ui::chipWidest(fm)));
            const QSize size(fm.horizontalAdvance(shown) + 16, fm.height() + 8);
            const int x = h & Qt::AlignRight ? room.right() - size.width() + 1
                        : h & Qt::AlignHCenter ? room.center().x() - size.width() / 2
                                               : room.left();
            const QRect chip(QPoint(x, room.center().y() - size.height() / 2), size);
            painter->setPen(Qt::NoPen);
            const QVariant tint = index.data(Qt::ForegroundRole);
            if (col.chipTint && tint.canConvert<QColor>()) {
                QColor badge = tint.value<QColor>();
                badge.setAlphaF(0.10);
                painter->setBrush(badge);
            } else {
                painter->setBrush(dark ? QColor(255, 255, 255, 20) : QColor(0xFFF1F5F9));
            }
            painter->drawRoundedRect(chip, 6, 6);
            painter->setPen(ink);
            painter->drawText(chip, Qt::AlignCenter, shown);
        } else {
            const int block = col.blockWidth > 0 ? qMin(col.blockWidth, room.width()) : room.width();
            const int x = h & Qt::AlignRight ? room.right() - block + 1
                        : h & Qt::AlignHCenter ? room.center().x() - block / 2
                                               : room.left();
            const int top = room.center().y() - (fm.height() + 4 + col.barHeight) / 2;
            painter->setPen(ink);
            painter->drawText(QRect(x, top, block, fm.height()), int(h | Qt::AlignVCenter),
                              fm.elidedText(text, col.elide, block));
            const QRectF track(x, top + fm.height() + 4, block, col.barHeight);
            const qreal radius = col.barHeight / 2.0;
            painter->setPen(Qt::NoPen);
            painter->setBrush(AppTheme::of(opt.widget).track);
            painter->drawRoundedRect(track, radius, radius);
            const double fraction = index.data(ReportTableModel::FractionRole).toDouble();
            if (fraction > 0) {
                painter->setBrush(col.barColor.isValid() ? col.barColor : QColor::fromRgba(kGreen));
                painter->drawRoundedRect(QRectF(track.topLeft(), QSizeF(track.width() * fraction, track.height())),
                                         radius, radius);
            }
        }
        painter->restore();
    }

    // What the cell needs: the text as the style lays it out, with the chip's, the badge's or
    // the bar block's room.
    QSize sizeHint(const QStyleOptionViewItem &option, const QModelIndex &index) const override {
        QSize size = QStyledItemDelegate::sizeHint(option, index);
        const ReportColumn &col = m_model->columns()[index.column()];
        if (col.chip) {
            // A chip keeps its size: a long text ends in "…" at a chip's widest.
            QStyleOptionViewItem opt(option);
            initStyleOption(&opt, index);
            const QFontMetrics fm(opt.font);
            size.rwidth() += 16 - qMax(0, fm.horizontalAdvance(opt.text) - ui::chipWidest(fm));
        }
        if (col.barHeight > 0 && col.blockWidth > 0) size.setWidth(qMax(size.width(), col.blockWidth + 2 * kCellPadding));
        size.rwidth() += col.extraWidth;
        return size;
    }

private:
    ReportTableModel *m_model;
};

// The inset of a cell's text from its edge: the rich cells' where they paint the table, else the
// cell's padding and the style's text margin.
int textInset(const QAbstractItemView *view) {
    if (auto *rich = qobject_cast<const RichCellDelegate *>(view->itemDelegate())) return rich->inset();
    return kCellPadding + view->style()->pixelMetric(QStyle::PM_FocusFrameHMargin, nullptr, view) + 1;
}

} // namespace

ReportTableModel::ReportTableModel(QList<ReportColumn> columns, QObject *parent)
    : QAbstractTableModel(parent), m_columns(std::move(columns)) {
    for (const ReportColumn &c : m_columns) {
        QFont f;
        // The page's face stays behind the column's: what that family lacks falls back to it.
        if (!c.fontFamily.isEmpty()) f.setFamilies({c.fontFamily, f.family()});
        if (c.pixelSize > 0) f.setPixelSize(c.pixelSize);
        f.setBold(columnBold(c));
        if (c.fontWeight) f.setWeight(*c.fontWeight);
        m_columnFonts.append(f);
    }
}

void ReportTableModel::setRows(QList<ReportRow> rows) {
    // Cells hold texts from the server: cut before the view measures, elides and paints them.
    for (ReportRow &row : rows)
        for (QString &cell : row.cells) cell = ui::shownText(cell);
    beginResetModel();
    m_rows = std::move(rows);
    endResetModel();
}

int ReportTableModel::rowCount(const QModelIndex &parent) const { return parent.isValid() ? 0 : int(m_rows.size()); }

int ReportTableModel::columnCount(const QModelIndex &parent) const {
    return parent.isValid() ? 0 : int(m_columns.size());
}

QVariant ReportTableModel::data(const QModelIndex &index, int role) const {
    if (!index.isValid() || index.row() >= m_rows.size() || index.column() >= m_columns.size()) return {};
    const ReportRow &row = m_rows[index.row()];
    const int c = index.column();
    switch (role) {
    case Qt::DisplayRole: return c < row.cells.size() ? row.cells[c] : QString();
    case Qt::TextAlignmentRole: return QVariant::fromValue(columnAlignment(m_columns[c]));
    case Qt::FontRole: return m_columnFonts[c];
    case Qt::ForegroundRole:
        if (c < row.colors.size() && row.colors[c].isValid()) return row.colors[c];
        return {};
    case FractionRole: {
        const double f = c < row.fractions.size() ? row.fractions[c] : 0.0;
        return std::isfinite(f) ? qBound(0.0, f, 1.0) : 0.0;
    }
    default: return {};
    }
}

QVariant ReportTableModel::headerData(int section, Qt::Orientation orientation, int role) const {
    if (orientation != Qt::Horizontal || section < 0 || section >= m_columns.size()) return {};
    const ReportColumn &c = m_columns[section];
    switch (role) {
    case Qt::DisplayRole: return m_capitalHeaders ? c.header.toUpper() : c.header;
    case Qt::TextAlignmentRole: return QVariant::fromValue(columnAlignment(c)); // over its cells
    default: return {};
    }
}

// ---------------------------------------------------------------------------------------------

ReportTableView::ReportTableView(ReportTableModel *model, QWidget *parent) : QTableView(parent), m_model(model) {
    setObjectName(QStringLiteral("reportTable"));
    if (!m_model->parent()) m_model->setParent(this);
    setModel(m_model);
    setItemDelegate(new ReportCellDelegate(m_model, this));
    setSortingEnabled(false);
    setSelectionMode(QAbstractItemView::NoSelection);
    setEditTriggers(QAbstractItemView::NoEditTriggers);
    setShowGrid(false);
    setWordWrap(false);
    setTextElideMode(Qt::ElideRight);
    setFrameShape(QFrame::NoFrame);
    setHorizontalScrollMode(QAbstractItemView::ScrollPerPixel);
    setVerticalScrollMode(QAbstractItemView::ScrollPerPixel);
    setHorizontalScrollBarPolicy(Qt::ScrollBarAsNeeded);
    verticalHeader()->hide();
    verticalHeader()->setSectionResizeMode(QHeaderView::Fixed);
    verticalHeader()->setMinimumSectionSize(kTableRowHeight);
    verticalHeader()->setDefaultSectionSize(kTableRowHeight);
    QHeaderView *h = horizontalHeader();
    h->setSectionsClickable(false);
    h->setSectionsMovable(false);
    h->setHighlightSections(false);
    h->setSortIndicatorShown(false);
    h->setStretchLastSection(false);
    h->setSectionResizeMode(QHeaderView::Fixed);
    h->setFixedHeight(kTableRowHeight);
    h->setMinimumSectionSize(24);
    applyStyle();
    connect(m_model, &QAbstractItemModel::modelReset, this, [this] {
        remeasure();
        if (m_fit) updateGeometry();
    });
    connect(m_model, &QAbstractItemModel::dataChanged, this, [this] { remeasure(); });
}

void ReportTableView::applyStyle() {
    const bool dark = isDarkTheme(this);
    const QString heading = dark ? QStringLiteral("rgba(255, 255, 255, 0.02)") : QStringLiteral("#FAFAFA");
    const QString line = dark ? QStringLiteral("rgba(255, 255, 255, 0.08)") : QStringLiteral("#EEF2F6");
    // A header stands as far in as its cells' text, so that figures stand under their headings.
    m_styledInset = textInset(this);
    setStyleSheet(QStringLiteral(
                      "QTableView#reportTable { background: transparent; border: none; }"
                      "QTableView#reportTable::item { border-bottom: 1px solid %2; padding: 0 %3px; }"
                      "QHeaderView::section { background-color: %1; border: none; border-bottom: 1px solid %2;"
                      " padding: 0 %5px; color: #757575; font-weight: bold; font-size: %4px; }")
                      .arg(heading, line)
                      .arg(kCellPadding)
                      .arg(m_headerPixelSize)
                      .arg(m_styledInset));
    QFont hf = horizontalHeader()->font();
    hf.setBold(true);
    hf.setPixelSize(m_headerPixelSize);
    hf.setLetterSpacing(QFont::AbsoluteSpacing, 0.5);
    horizontalHeader()->setFont(hf);
}

void ReportTableView::setHeaderPixelSize(int size) {
    m_headerPixelSize = size;
    applyStyle();
    remeasure();
}

void ReportTableView::setRowHeight(int height) {
    m_rowHeight = qMax(16, height);
    verticalHeader()->setMinimumSectionSize(m_rowHeight);
    verticalHeader()->setDefaultSectionSize(m_rowHeight);
    horizontalHeader()->setFixedHeight(m_rowHeight);
    if (m_fit) updateGeometry();
}

void ReportTableView::setMinimumTableWidth(int width) {
    m_minWidth = qMax(0, width);
    layoutColumns();
}

void ReportTableView::setProportionalColumns(bool on) {
    m_proportional = on;
    layoutColumns();
}

void ReportTableView::setFitToContent(bool on) {
    m_fit = on;
    setVerticalScrollBarPolicy(on ? Qt::ScrollBarAlwaysOff : Qt::ScrollBarAsNeeded);
    setSizePolicy(QSizePolicy::Expanding, on ? QSizePolicy::Fixed : QSizePolicy::Expanding);
    updateGeometry();
}

QSize ReportTableView::sizeHint() const {
    if (!m_fit) return QTableView::sizeHint();
    int h = m_rowHeight + m_model->rowCount() * m_rowHeight + 2 * frameWidth();
    if (horizontalScrollBar()->isVisible()) h += horizontalScrollBar()->sizeHint().height();
    return QSize(QTableView::sizeHint().width(), h);
}

QSize ReportTableView::minimumSizeHint() const {
    if (m_fit) return QSize(0, sizeHint().height());
    QSize least = QTableView::minimumSizeHint();
    const int rows = std::min(m_leastRows, m_model->rowCount());
    if (rows > 0) {
        int h = m_rowHeight + rows * m_rowHeight + 2 * frameWidth();
        if (m_minWidth > 0) h += horizontalScrollBar()->sizeHint().height();
        least.setHeight(std::max(least.height(), h));
    }
    return least;
}

void ReportTableView::setLeastRows(int rows) {
    m_leastRows = std::max(0, rows);
    updateGeometry();
}

QList<int> ReportTableView::rowsCutAtTheEdge() const {
    QList<int> out;
    const QScrollBar *bar = horizontalScrollBar();
    if (bar->maximum() <= 0 || bar->value() >= bar->maximum()) return out;
    const int edge = viewport()->width();
    const int column = columnAt(edge - 1);
    if (column < 0 || columnViewportPosition(column) + columnWidth(column) <= edge) return out;
    const int first = std::max(0, rowAt(0)), last = rowAt(viewport()->height() - 1);
    for (int row = first; row <= (last < 0 ? m_model->rowCount() - 1 : last); ++row) {
        const QModelIndex index = m_model->index(row, column);
        // Where the cell's content stands in its column (by its alignment): the edge runs through it.
        const int left = columnViewportPosition(column), width = columnWidth(column);
        const int content = std::min(cellWidth(index), width);
        const Qt::Alignment align = index.data(Qt::TextAlignmentRole).value<Qt::Alignment>() & Qt::AlignHorizontal_Mask;
        const int start = align & Qt::AlignRight ? left + width - content
                          : align & Qt::AlignHCenter ? left + (width - content) / 2
                                                     : left;
        if (content > 0 && start < edge && start + content > edge) out << row;
    }
    return out;
}

void ReportTableView::paintEvent(QPaintEvent *event) {
    QTableView::paintEvent(event);
    const QList<int> rows = rowsCutAtTheEdge();
    if (rows.isEmpty()) return;
    QPainter painter(viewport());
    const QFontMetrics fm(font());
    const QString ellipsis = QStringLiteral("\u2026");
    const int band = fm.horizontalAdvance(ellipsis) + 2 * kCellPadding;
    const int edge = viewport()->width();
    // Behind the table (its own background is see-through): the card's colour, the theme's base.
    const QPalette theme = window()->palette();
    for (const int row : rows) {
        const QRect mark(edge - band, rowViewportPosition(row), band, rowHeight(row) - 1);
        painter.fillRect(mark, theme.color(QPalette::Base));
        painter.setPen(theme.color(QPalette::Text));
        painter.drawText(mark, Qt::AlignCenter, ellipsis);
    }
}

void ReportTableView::resizeEvent(QResizeEvent *event) {
    QTableView::resizeEvent(event);
    layoutColumns();
}

void ReportTableView::changeEvent(QEvent *event) {
    QTableView::changeEvent(event);
    if (event->type() == QEvent::FontChange || event->type() == QEvent::StyleChange) remeasure();
}

void ReportTableView::remeasure() {
    m_needed.clear();
    layoutColumns();
}

bool ReportTableView::viewportEvent(QEvent *event) {
    if (event->type() == QEvent::ToolTip) {
        // A cell cut short by its column shows its whole text; any other what its delegate
        // tells (one that cuts its text itself shows the whole of it too).
        const auto *help = static_cast<QHelpEvent *>(event);
        const QModelIndex index = indexAt(help->pos());
        if (index.isValid() && isCut(index)) {
            QToolTip::showText(help->globalPos(), index.data(Qt::DisplayRole).toString(), viewport(), visualRect(index));
            return true;
        }
    }
    return QTableView::viewportEvent(event);
}

int ReportTableView::cellWidth(const QModelIndex &index) const {
    QStyleOptionViewItem option;
    const_cast<ReportTableView *>(this)->initViewItemOption(&option);
    QAbstractItemDelegate *delegate = itemDelegateForIndex(index);
    return delegate ? delegate->sizeHint(option, index).width() : 0;
}

bool ReportTableView::isCut(const QModelIndex &index) const {
    const QString text = index.data(Qt::DisplayRole).toString();
    if (!index.isValid() || text.isEmpty()) return false;
    if (m_model->columns()[index.column()].chip) {
        // A chip's text longer than a chip's widest.
        QStyleOptionViewItem option;
        const_cast<ReportTableView *>(this)->initViewItemOption(&option);
        const QVariant font = index.data(Qt::FontRole);
        const QFontMetrics fm(font.canConvert<QFont>() ? font.value<QFont>() : option.font);
        if (fm.horizontalAdvance(text) > ui::chipWidest(fm)) return true;
    }
    return cellWidth(index) > columnWidth(index.column()) + 1;
}

int ReportTableView::neededWidth(int column) const {
    if (column < 0 || column >= m_model->columnCount()) return 0;
    const ReportColumn &col = m_model->columns()[column];
    const QString head = m_model->headerData(column, Qt::Horizontal).toString();
    int widest = std::max(horizontalHeader()->fontMetrics().horizontalAdvance(head) + 2 * textInset(this) + 2, col.minWidth);
    // The rows in view and an even sample of the rest: measuring every row of a long report
    // (as the view's own size hint does, up to a thousand rows a column) costs more than a
    // whole paint. A wider cell elsewhere is cut with an ellipsis (and its tooltip).
    const int rows = m_model->rowCount();
    if (rows == 0) return widest;
    const int first = qMax(0, rowAt(0));
    const int inView = qMax(1, viewport()->height() / m_rowHeight + 1);
    const auto measure = [&](int row) { widest = qMax(widest, cellWidth(m_model->index(row, column))); };
    for (int row = first; row < qMin(rows, first + inView); ++row) measure(row);
    const int stride = qMax(1, rows / kSampledRows);
    for (int row = 0; row < rows; row += stride) measure(row);
    return widest;
}

void ReportTableView::layoutColumns() {
    // A delegate of another inset came (rich cells): the headings move with its text.
    if (textInset(this) != m_styledInset) applyStyle();
    const int n = m_model->columnCount();
    if (n == 0) return;
    if (m_needed.size() != n) {
        m_needed.clear();
        for (int c = 0; c < n; ++c) m_needed.append(neededWidth(c));
    }
    // Short of room the columns of text give way down to their header's width; what is still
    // missing the table takes by scrolling sideways.
    QList<ui::ColumnNeed> needs;
    for (int c = 0; c < n; ++c) {
        const ReportColumn &col = m_model->columns()[c];
        const QString head = m_model->headerData(c, Qt::Horizontal).toString();
        int least = std::max(horizontalHeader()->fontMetrics().horizontalAdvance(head) + 2 * textInset(this) + 2, col.minWidth);
        if (!col.shorterForms.isEmpty()) least = std::max(least, formWidth(c, col.shorterForms.last()));
        needs.append({m_needed[c], least, col.weight, givesWayOf(col), false, col.folds});
    }
    // The least width is the table's as a whole: what its scroll bar (and frame) take beside the
    // rows comes out of it, so that a body that scrolls keeps its columns clear of the bar and
    // does not scroll sideways for the bar's few pixels.
    const int beside = width() - viewport()->width();
    const int room = std::max(viewport()->width(), m_minWidth - beside);
    QList<int> widths = ui::columnWidths(needs, room, ui::Overflow::Scroll, m_proportional);
    // A column of shorter forms given less than its cells need takes the widest form that fits;
    // what it does not take goes back to the others.
    bool narrowed = false;
    for (int c = 0; c < n; ++c) {
        const QStringList &forms = m_model->columns()[c].shorterForms;
        if (forms.isEmpty() || widths[c] >= needs[c].need) continue;
        int form = needs[c].least;
        for (const QString &text : forms)
            if (const int w = formWidth(c, text); w <= widths[c]) {
                form = std::max(w, needs[c].least);
                break;
            }
        if (form >= widths[c]) continue;
        needs[c].need = needs[c].least = form;
        narrowed = true;
    }
    if (narrowed) widths = ui::columnWidths(needs, room, ui::Overflow::Scroll, m_proportional);
    for (int c = 0; c < n; ++c) {
        // A column folded away short of room is hidden; it shows again once there is room.
        const bool folded = needs[c].folds > 0 && widths[c] == 0;
        if (isColumnHidden(c) != folded) setColumnHidden(c, folded);
        if (!folded) setColumnWidth(c, widths[c]);
    }
}

int ReportTableView::formWidth(int column, const QString &text) const {
    return QFontMetrics(m_model->columnFont(column).resolve(font())).horizontalAdvance(text) + 2 * textInset(this) + 2;
}

// ---------------------------------------------------------------------------------------------

ReportTableCard::ReportTableCard(QList<ReportColumn> columns, Options options, QWidget *parent)
    : QFrame(parent), m_options(std::move(options)) {
    setObjectName(m_options.objectName);
    setAttribute(Qt::WA_StyledBackground, true);
    if (m_options.flat)
        setStyleSheet(QStringLiteral("QFrame#%1 { background: transparent; border: none; }").arg(m_options.objectName));
    else
        setStyleSheet(QStringLiteral("QFrame#%1 { background-color: palette(base); border: 1px solid rgba(15, 23, 42, 0.08);"
                                     " border-bottom: 2px solid rgba(15, 23, 42, 0.10); border-radius: 16px; }")
                          .arg(m_options.objectName));
    auto *column = new QVBoxLayout(this);
    column->setContentsMargins(m_options.flat ? 0 : 1, m_options.flat ? 0 : 1, m_options.flat ? 0 : 1, m_options.flat ? 0 : 1);
    column->setSpacing(0);

    m_model = new ReportTableModel(std::move(columns), this);
    m_model->setCapitalHeaders(m_options.capitalHeaders);
    m_view = new ReportTableView(m_model, this);
    m_view->setMinimumTableWidth(m_options.minTableWidth);
    m_view->setFitToContent(m_options.fitToContent);
    m_view->setProportionalColumns(m_options.proportionalColumns);
    if (m_options.fitToContent) setSizePolicy(QSizePolicy::Preferred, QSizePolicy::Fixed);

    auto *band = new QWidget(this); // the row above the table
    auto *top = new QHBoxLayout(band);
    top->setSpacing(10);
    if (!m_options.title.isEmpty()) {
        const QColor color = m_options.titleColor.isValid() ? m_options.titleColor : palette().color(QPalette::Highlight);
        top->setContentsMargins(20, 16, 20, 8);
        top->addWidget(new ReportSectionHeader(m_options.icon, m_options.title, color, band), 1);
    } else {
        top->setContentsMargins(12, 2, 8, 2);
        top->addStretch(1);
    }
    if (m_options.reload && !m_options.fitToContent) {
        m_refresh = new ui::RefreshAction(this, m_options.reload);
        top->addWidget(m_refresh->button());
        connect(m_view->verticalScrollBar(), &QScrollBar::rangeChanged, this, [this] { updateRefresh(); });
    }
    if (m_options.title.isEmpty() && m_refresh) m_refreshBand = band;
    if (!m_options.title.isEmpty() || m_refresh) column->addWidget(band);
    else delete band; // nothing to show above the table
    column->addWidget(m_view, 1);
    updateRefresh();
}

void ReportTableCard::setRows(QList<ReportRow> rows) {
    m_model->setRows(std::move(rows));
    if (m_options.fitToContent) updateGeometry();
    updateRefresh();
}

bool ReportTableCard::offersRefresh() const {
    if (!m_refresh || m_model->rowCount() == 0) return false;
    return m_options.alwaysScrollable || m_view->verticalScrollBar()->maximum() > 0;
}

void ReportTableCard::updateRefresh() {
    if (!m_refresh) return;
    const bool offered = offersRefresh();
    m_refresh->setAvailable(offered);
    // A band that holds only the button goes with it. (No back and forth: it shows for a table
    // that overflows, which its height only makes overflow more, and goes for one that fits,
    // which the room it leaves lets fit still.)
    if (m_refreshBand) m_refreshBand->setVisible(offered);
}

bool ReportTableCard::event(QEvent *event) {
    const bool handled = QFrame::event(event);
    if (event->type() == QEvent::Show || event->type() == QEvent::LayoutRequest || event->type() == QEvent::Resize)
        updateRefresh();
    return handled;
}

} // namespace reports
