#include "core/ui/column_widths.h"

#include <QBoxLayout>
#include <QEvent>
#include <QLabel>
#include <QMetaObject>
#include <QScrollArea>
#include <QScrollBar>
#include <algorithm>
#include <functional>
#include <numeric>

#include "core/ui/widgets.h"

namespace ui {

namespace {

// On a row of a table of widgets: its columns' shares (0 for a width of its own) and ranks.
constexpr const char *kRowShares = kTableRowSharesProperty;
constexpr char kRowGivesWay[] = "tableGivesWay";
constexpr char kRowFolds[] = "tableFolds";

// The width a cell needs to show all of its content (`least`: the least it can do with, where a
// label that shortens its text to an ellipsis gives way and a plain one does not): a label's
// text on one line; a row of widgets the sum of theirs, where widgets that share by stretch
// each need their share to hold theirs; a column of widgets the widest of theirs. A widget
// inside a cell needs no more than its most width, and no less than its least width where the
// least is asked.
int contentWidth(const QWidget *w, bool least, bool evenHidden = false) {
    if (!w || (w->isHidden() && !evenHidden)) return 0;
    if (auto *l = qobject_cast<const QLabel *>(w); l && !l->text().isEmpty() && l->pixmap().isNull()) {
        const QMargins m = l->contentsMargins();
        int widest = 0;
        if (least && l->property(kElidesTextProperty).toBool())
            widest = l->fontMetrics().horizontalAdvance(QStringLiteral("\u2026"));
        else
            for (const QString &line : l->text().split(QLatin1Char('\n'))) widest = qMax(widest, l->fontMetrics().horizontalAdvance(line));
        return widest + m.left() + m.right() + 2 * l->margin() + qMax(0, l->indent()) + 1;
    }
    auto *box = qobject_cast<const QBoxLayout *>(w->layout());
    if (!box) return least ? w->minimumSizeHint().width() : w->sizeHint().width();
    const QMargins m = box->contentsMargins();
    const bool across = (box->direction() == QBoxLayout::LeftToRight || box->direction() == QBoxLayout::RightToLeft) &&
                        !w->property(kStacksWhenShortProperty).toBool();
    int fixedPart = 0;
    int shares = 0;
    int perShare = 0;
    int items = 0;
    for (int i = 0; i < box->count(); ++i) {
        QLayoutItem *item = box->itemAt(i);
        int width = 0;
        if (QWidget *child = item->widget()) {
            if (child->isHidden()) continue;
            // Inside a cell a widget needs no more than its most width (a chip's label stops at
            // its widest) and can do with no less than its least (a badge's stays whole).
            width = std::min(contentWidth(child, least), child->maximumWidth());
            if (least) width = std::max(width, child->minimumWidth());
        } else {
            width = item->sizeHint().width();
        }
        ++items;
        if (!across) {
            fixedPart = qMax(fixedPart, width);
        } else if (const int s = box->stretch(i); s > 0 && item->widget()) {
            shares += s;
            perShare = qMax(perShare, (width + s - 1) / s);
        } else {
            fixedPart += width;
        }
    }
    const int spacing = across ? qMax(0, items - 1) * qMax(0, box->spacing()) : 0;
    return m.left() + m.right() + fixedPart + spacing + shares * perShare;
}

// Places a row's cells at once after its inset or their widths changed, in the pass of the
// layouts that changed the list. Left to a pass of their own (a turn of the event loop later),
// the header and the rows would each follow when their turn came, and a picture painted in
// between would show the header's columns beside the rows'. (The header stands above the list:
// that pass has placed it before the list's new width was known.)
void layOutNow(QWidget *row) {
    if (QLayout *layout = row->layout()) layout->activate();
}

// Keeps a header standing above a list over the rows' columns: the rows end at the list's
// vertical scroll bar, the header spans the list; while the bar shows, the header's right inset
// (its own, remembered the first time) grows by the bar's width.
class HeaderOverRows : public QObject {
public:
    HeaderOverRows(QScrollArea *list, std::function<QWidget *()> header) : QObject(list), m_list(list), m_header(std::move(header)) {
        list->verticalScrollBar()->installEventFilter(this);
        align();
    }

    void align() {
        QWidget *header = m_header ? m_header() : nullptr;
        if (!header || !header->layout()) return;
        if (!header->property(kOwnRightInset).isValid())
            header->setProperty(kOwnRightInset, header->layout()->contentsMargins().right());
        const QScrollBar *bar = m_list->verticalScrollBar();
        const int right = header->property(kOwnRightInset).toInt() + (bar->isVisibleTo(m_list) ? bar->width() : 0);
        QMargins margins = header->layout()->contentsMargins();
        if (margins.right() == right) return;
        margins.setRight(right);
        header->layout()->setContentsMargins(margins);
        layOutNow(header);
    }

    bool eventFilter(QObject *, QEvent *event) override {
        if (event->type() == QEvent::Show || event->type() == QEvent::Hide || event->type() == QEvent::Resize) align();
        return false;
    }

private:
    static constexpr char kOwnRightInset[] = "headerOwnRightInset";
    QScrollArea *m_list;
    std::function<QWidget *()> m_header;
};

HeaderOverRows *headerAlignerOf(QScrollArea *list) {
    for (QObject *child : list->children())
        if (auto *aligner = dynamic_cast<HeaderOverRows *>(child)) return aligner;
    return nullptr;
}

// Gives the shared columns of a table of rows (tableRow) the widths their content needs, the
// header's among them, whenever the rows or the list's width change.
class ColumnFitter : public QObject {
public:
    ColumnFitter(QScrollArea *list, std::function<QWidget *()> header)
        : QObject(list), m_list(list), m_viewport(list->viewport()), m_content(list->widget()), m_header(std::move(header)) {
        m_viewport->installEventFilter(this);
        m_content->installEventFilter(this);
        if (m_header) keepHeaderOverRows(list, m_header);
    }

    // Compared by address only: while the list is being destroyed its parts still send events
    // (children leaving) and the list is no scroll area any more.
    bool eventFilter(QObject *watched, QEvent *event) override {
        if (watched == m_viewport && event->type() == QEvent::Resize) fit();
        else if (watched == m_content && (event->type() == QEvent::ChildAdded || event->type() == QEvent::LayoutRequest))
            schedule();
        return false;
    }

    void fit() {
        // The header's inset first: its room is the rows' room.
        if (HeaderOverRows *aligner = m_header ? headerAlignerOf(m_list) : nullptr) aligner->align();
        QList<QWidget *> rows;
        QWidget *header = m_header ? m_header() : nullptr;
        if (header && !header->property(kRowShares).isValid()) header = nullptr;
        if (header) rows << header;
        for (QWidget *w : m_list->widget()->findChildren<QWidget *>())
            if (w->property(kRowShares).isValid() && w->layout()) rows << w;
        if (rows.size() < (header ? 2 : 1)) return;
        const QList<int> shares = rows.last()->property(kRowShares).value<QList<int>>();
        const QList<int> givesWay = rows.last()->property(kRowGivesWay).value<QList<int>>();
        const QList<int> folds = rows.last()->property(kRowFolds).value<QList<int>>();
        const int n = int(shares.size());
        rows.removeIf([n](QWidget *row) {
            return row->property(kRowShares).value<QList<int>>().size() != n || row->layout()->count() < n;
        });
        const auto cellOf = [](QWidget *row, int i) { return row->layout()->itemAt(i)->widget(); };
        // A column of figures: of a width of its own, its widest figure's.
        QList<bool> figures(n, false);
        for (int i = 0; i < n; ++i) figures[i] = shares[i] == 0 && cellOf(rows.last(), i)->property(kTableFigureProperty).toBool();
        QList<ui::ColumnNeed> needs(n);
        for (int i = 0; i < n; ++i) {
            needs[i].weight = shares[i];
            needs[i].givesWay = givesWay.value(i);
            needs[i].fixed = shares[i] == 0;
            needs[i].folds = folds.value(i);
        }
        for (QWidget *row : rows)
            for (int i = 0; i < n; ++i) {
                QWidget *cell = cellOf(row, i);
                // A folded cell is measured as if it were shown: whether it comes back depends on it.
                const bool folded = cell->property(kFoldedCellProperty).toBool();
                needs[i].need = qMax(needs[i].need, needs[i].fixed && !figures[i] ? cell->minimumWidth() : contentWidth(cell, false, folded));
                // A heading keeps its whole width as long as it can (it ends in "…" only when
                // the table is narrower than its headings).
                const bool heading = row == header || row->property(kTableHeadingProperty).toBool();
                if (!needs[i].fixed) needs[i].least = qMax(needs[i].least, contentWidth(cell, !heading, folded));
            }
        for (QWidget *row : rows) {
            auto *h = static_cast<QBoxLayout *>(row->layout());
            const QMargins m = h->contentsMargins();
            const int room = outerWidth(row, row == header) - m.left() - m.right() - qMax(0, n - 1) * h->spacing();
            QList<int> widths = columnWidths(needs, room, Overflow::Cut);
            // A folded column takes no spacing beside it either: the widths again in that room,
            // as long as the same columns fold there.
            int folded = 0;
            for (int i = 0; i < n; ++i) folded += needs[i].folds > 0 && widths[i] == 0 ? 1 : 0;
            if (folded > 0) {
                const QList<int> wider = columnWidths(needs, room + folded * h->spacing(), Overflow::Cut);
                bool same = true;
                for (int i = 0; i < n; ++i) same = same && (wider[i] == 0) == (widths[i] == 0);
                if (same) widths = wider;
            }
            bool changed = false;
            for (int i = 0; i < n; ++i) {
                QWidget *cell = cellOf(row, i);
                // A column folded away: its cells hidden (and marked, so that they come back when
                // the row has room again); the others shown.
                const bool fold = needs[i].folds > 0 && widths[i] == 0;
                if (fold != cell->property(kFoldedCellProperty).toBool()) {
                    cell->setProperty(kFoldedCellProperty, fold);
                    cell->setVisible(!fold);
                    changed = true;
                }
                if (fold) continue;
                if ((needs[i].fixed && !figures[i]) || (cell->minimumWidth() == widths[i] && cell->maximumWidth() == widths[i]))
                    continue;
                cell->setFixedWidth(widths[i]);
                changed = true;
            }
            if (changed) layOutNow(row);
        }
    }

private:
    // The width a row is given: the header spans the list, a row the width of the list's
    // content (at least its own least width) less the margins of what holds it; known before
    // the rows are laid out anew.
    int outerWidth(QWidget *row, bool isHeader) const {
        if (isHeader) return m_list->width();
        QWidget *rows = m_list->widget();
        int width = qMax(m_list->viewport()->width(), rows->minimumWidth());
        for (QWidget *p = row->parentWidget(); p; p = p->parentWidget()) {
            if (p->layout()) {
                const QMargins m = p->layout()->contentsMargins();
                width -= m.left() + m.right();
            }
            if (p == rows) break;
        }
        return width;
    }

    void schedule() {
        if (m_pending) return;
        m_pending = true;
        QMetaObject::invokeMethod(
            this,
            [this] {
                m_pending = false;
                fit();
            },
            Qt::QueuedConnection);
    }

    QScrollArea *m_list;
    QObject *m_viewport;
    QObject *m_content;
    std::function<QWidget *()> m_header;
    bool m_pending = false;
};

} // namespace

void addTableCell(QBoxLayout *row, QWidget *cell, int width, int share, Qt::Alignment align) {
    if (auto *text = qobject_cast<QLabel *>(cell)) text->setAlignment(align);
    if (width == kFigureCellWidth) {
        cell->setProperty(kTableFigureProperty, true);
        row->addWidget(cell, 0);
    } else if (width > 0) {
        cell->setFixedWidth(width);
        row->addWidget(cell, 0);
    } else {
        cell->setMinimumWidth(0);
        cell->setSizePolicy(QSizePolicy::Ignored, cell->sizePolicy().verticalPolicy());
        row->addWidget(cell, share);
    }
}

void markTableHeading(QWidget *row) { row->setProperty(kTableHeadingProperty, true); }

void setTableRowColumns(QWidget *row, const QList<int> &shares, const QList<int> &givesWay, const QList<int> &folds) {
    row->setProperty(kRowShares, QVariant::fromValue(shares));
    row->setProperty(kRowGivesWay, QVariant::fromValue(givesWay));
    row->setProperty(kRowFolds, QVariant::fromValue(folds));
}

void fitTableColumns(QScrollArea *list, std::function<QWidget *()> header) {
    if (list && list->widget()) new ColumnFitter(list, std::move(header));
}

void keepHeaderOverRows(QScrollArea *list, std::function<QWidget *()> header) {
    if (!list || !header || headerAlignerOf(list)) return;
    new HeaderOverRows(list, std::move(header));
}

void alignHeaderOverRows(QScrollArea *list) {
    if (HeaderOverRows *aligner = list ? headerAlignerOf(list) : nullptr) aligner->align();
}

namespace {

// Brings the columns `members` (at `width`, each at least its least) to `kept` pixels in all: one
// line cuts them (a column at most the line times its weight), so that a column whose text is
// shorter keeps its width and the longer ones give way alike; none below its least.
void giveWayFromTheLongest(QList<int> &width, const QList<ColumnNeed> &columns, const QList<int> &members, qint64 kept) {
    const auto weightOf = [&](int c) { return double(std::max(1, columns[c].weight)); };
    const auto widthAt = [&](int c, double line) {
        const int least = std::min(columns[c].least, width[c]);
        return std::clamp(int(line * weightOf(c)), least, width[c]);
    };
    const auto sumAt = [&](double line) {
        qint64 sum = 0;
        for (int c : members) sum += widthAt(c, line);
        return sum;
    };
    double low = 0, high = 0;
    for (int c : members) high = std::max(high, width[c] / weightOf(c) + 1);
    for (int i = 0; i < 60 && high - low > 1e-3; ++i) {
        const double mid = (low + high) / 2;
        (sumAt(mid) > kept ? high : low) = mid;
    }
    QList<int> cut(width);
    qint64 sum = 0;
    for (int c : members) {
        cut[c] = widthAt(c, low);
        sum += cut[c];
    }
    // The rounding rest to the columns the line cuts, the last first.
    for (qsizetype i = members.size() - 1; i >= 0 && sum < kept; --i) {
        const int c = members[i];
        const int more = int(std::min<qint64>(kept - sum, width[c] - cut[c]));
        cut[c] += more;
        sum += more;
    }
    for (int c : members) width[c] = cut[c];
}

} // namespace

QList<int> columnWidths(const QList<ColumnNeed> &columns, int room, Overflow overflow, bool proportional) {
    const int n = int(columns.size());
    QList<int> width(n, 0);
    for (int c = 0; c < n; ++c) width[c] = std::max(0, columns[c].need);
    room = std::max(0, room);
    int total = std::accumulate(width.cbegin(), width.cend(), 0);

    if (total > room) {
        // Tier by tier, the highest first. The columns of a tier give way only as much as the
        // row needs, and from the longest texts: they are cut at one line (by weight), under
        // which a shorter text keeps its whole width, and none goes below its least. A table
        // that cannot scroll then has every other shared column give way down to its least
        // (what shortens its text to an ellipsis).
        QList<int> tiers;
        for (const ColumnNeed &c : columns) {
            if (!c.fixed && c.givesWay > 0 && !tiers.contains(c.givesWay)) tiers.append(c.givesWay);
            if (c.folds > 0 && !tiers.contains(c.folds)) tiers.append(c.folds);
        }
        std::sort(tiers.begin(), tiers.end(), std::greater<>());
        if (overflow == Overflow::Cut) tiers.append(0);
        // The columns that fold at `tier`, the last first, while the row is still short: each
        // gives back all it has.
        const auto foldAt = [&](int tier) {
            for (int c = n - 1; c >= 0 && total > room; --c)
                if (columns[c].folds == tier && tier > 0 && width[c] > 0) {
                    total -= width[c];
                    width[c] = 0;
                }
        };
        for (int tier : tiers) {
            QList<int> members;
            qint64 slack = 0;
            for (int c = 0; c < n; ++c)
                if (!columns[c].fixed && columns[c].givesWay == tier) {
                    members.append(c);
                    slack += std::max(0, width[c] - columns[c].least);
                }
            if (slack > 0) {
                const qint64 missing = std::min<qint64>(total - room, slack);
                const qint64 kept = [&] {
                    qint64 sum = 0;
                    for (int c : members) sum += width[c];
                    return sum - missing;
                }();
                total -= int(missing);
                giveWayFromTheLongest(width, columns, members, kept);
            }
            // Still short once this tier gave way: the columns that fold at it.
            foldAt(tier);
            if (total <= room) break;
        }
        // Columns folded: the widths again without them, so that what a folded column gave
        // back goes first to the columns that gave way before it folded.
        QList<ColumnNeed> unfolded(columns);
        bool folded = false;
        for (int c = 0; c < n; ++c)
            if (columns[c].folds > 0 && width[c] == 0 && columns[c].need > 0) {
                unfolded[c] = ColumnNeed{0, 0, 0, 0, true, 0};
                folded = true;
            }
        if (folded) return columnWidths(unfolded, room, overflow, proportional);
        if (total > room && overflow == Overflow::Cut) {
            int fixedTotal = 0;
            for (int c = 0; c < n; ++c)
                if (columns[c].fixed) fixedTotal += width[c];
            const int shared = total - fixedTotal;
            const int left = std::max(0, room - fixedTotal);
            for (int c = 0; c < n; ++c)
                if (!columns[c].fixed && shared > 0) width[c] = int(qint64(width[c]) * left / shared);
        }
    }

    total = std::accumulate(width.cbegin(), width.cend(), 0);
    const auto weightOf = [&](int c) { return columns[c].fixed ? 0 : std::max(0, columns[c].weight); };
    QList<bool> keeps(n, false); // keeps its content's width, whatever its weight would give
    if (total < room) {
        int weights = 0;
        for (int c = 0; c < n; ++c) weights += weightOf(c);
        if (proportional && weights > 0) {
            int left = room;
            for (int c = 0; c < n; ++c)
                if (weightOf(c) == 0) left -= width[c];
            for (bool changed = true; changed && weights > 0;) {
                changed = false;
                for (int c = 0; c < n; ++c) {
                    const int w = weightOf(c);
                    if (keeps[c] || w == 0 || qint64(left) * w / weights >= width[c]) continue;
                    keeps[c] = true;
                    left -= width[c];
                    weights -= w;
                    changed = true;
                }
            }
            for (int c = 0; c < n; ++c)
                if (!keeps[c] && weightOf(c) > 0) width[c] = int(qint64(left) * weightOf(c) / weights);
        } else if (weights > 0) {
            const int extra = room - total;
            for (int c = 0; c < n; ++c) width[c] += int(qint64(extra) * weightOf(c) / weights);
        }
    }
    if (total <= room || overflow == Overflow::Cut) {
        // The rounding rest to the last column that takes a share (the last one when none does).
        int last = -1;
        for (int c = n - 1; c >= 0 && last < 0; --c)
            if (weightOf(c) > 0 && !keeps[c]) last = c;
        for (int c = n - 1; c >= 0 && last < 0; --c)
            if (!columns[c].fixed) last = c;
        // Never below nothing: columns of a width of their own may take more than the room.
        if (last >= 0) width[last] = std::max(0, width[last] + room - std::accumulate(width.cbegin(), width.cend(), 0));
    }
    return width;
}

} // namespace ui
