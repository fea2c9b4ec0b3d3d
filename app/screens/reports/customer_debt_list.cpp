/*
 * Turns the debtor records of a reply into ready-to-show rows, searches them and shows the matches
 * in a read-only table. prepareAll makes the rows once per load; filter answers a search with
 * positions into them, so typing prepares nothing again. ListModel keeps a pointer to the caller's
 * rows and its own list of the positions shown, and ListView draws from that model through a
 * delegate. New rows, a new search or a change between wide and narrow reach the model through
 * setRows, whose reset also makes the view share out its column widths again. The caller must keep
 * the rows alive while the model points at them.
 */
#include "screens/reports/customer_debt_list.h"

#include <QHeaderView>
#include <QPainter>
#include <QResizeEvent>
#include <cmath>

#include "core/app_theme.h"
#include "core/utils/formatters.h"
#include "screens/reports/report_widgets.h"
#include "screens/reports/rich_cells.h"

namespace debt {

namespace {

constexpr int kRowHeight = 56;
constexpr int kNumberWidth = 40;
constexpr QRgb kBalanceGreen = 0xFF16A34A;
constexpr QRgb kDebtRed = 0xFFDC2626;

// An absent member (null pointer) and a JSON null both give the empty text.
QString textOrEmpty(const Json *v) { return v && !v->is_null() ? json::text(*v) : QString(); }

} // namespace

Debtor prepare(const Json &record) {
    Debtor d;
    const QString name = textOrEmpty(json::member(record, "name"));
    const QString identity = textOrEmpty(json::member(record, "identity_number"));
    d.rfid = textOrEmpty(json::member(record, "rfid_number"));
    const Json *n = json::member(record, "name");
    // Looks at the member itself, because the text alone cannot tell a missing name from an empty
    // one: a missing name shows "-", an empty one stays empty.
    d.name = n && !n->is_null() ? name : QStringLiteral("-");
    d.identity = identity.isEmpty() ? QStringLiteral("-") : identity;
    // The keys come from the raw texts, not from the displayed ones: a record without a name shows
    // "-" but has an empty key, so typing "-" does not find it by its name.
    d.nameKey = name.toLower();
    d.identityKey = identity.toLower();
    d.rfidKey = d.rfid.toLower();
    d.balance = amounts::figureOf(record, "balance");
    d.debt = amounts::figureOf(record, "outstanding_debt");
    return d;
}

// Elements that are not objects are dropped, so a position in the result can differ from the one
// in the reply: [object, null, object] gives two rows, at 0 and 1. Anything but an array gives no
// rows.
QList<Debtor> prepareAll(const Json &items) {
    QList<Debtor> out;
    if (!items.is_array()) return out;
    out.reserve(qsizetype(items.size()));
    for (const Json &r : items)
        if (r.is_object()) out.append(prepare(r));
    return out;
}

// The positions come out ascending, so the matches keep the order of the rows. With the names
// "Ani", "Budi" and "Dani" and no other texts, " AN " becomes "an" and gives 0 and 2.
QList<int> filter(const QList<Debtor> &rows, const QString &searchText) {
    const QString query = searchText.trimmed().toLower();
    QList<int> out;
    out.reserve(rows.size());
    for (int i = 0; i < rows.size(); ++i) {
        const Debtor &d = rows[i];
        if (query.isEmpty() || d.nameKey.contains(query) || d.identityKey.contains(query) || d.rfidKey.contains(query))
            out.append(i);
    }
    return out;
}

// ---- model ---------------------------------------------------------------------------------------

namespace {

// Amounts at the right; the line's number in the middle of its narrow column, over the start
// of the divider (indented 16) and clear of the card's edge; the texts at the left.
Qt::Alignment alignmentOf(ListModel::Column kind) {
    const Qt::Alignment across = kind == ListModel::Balance || kind == ListModel::Debt ? Qt::AlignRight
                                 : kind == ListModel::Number                         ? Qt::AlignHCenter
                                                                                     : Qt::AlignLeft;
    return across | Qt::AlignVCenter;
}

} // namespace

// Stores the address of the rows, not a copy. When their content changes, the positions in `shown`
// may no longer fit, so setRows must be called again. The fields change inside one reset because
// `wide` alters the number of columns and an attached view must drop the old shape.
void ListModel::setRows(const QList<Debtor> *rows, QList<int> shown, bool wide) {
    beginResetModel();
    m_rows = rows;
    m_shown = std::move(shown);
    m_wide = wide;
    endResetModel();
}

// Checks twice: the row against the positions shown, then the position against the rows, which
// belong to the caller and may have shrunk since setRows. The pointer returned holds until the
// rows change.
const Debtor *ListModel::debtor(int row) const {
    if (!m_rows || row < 0 || row >= m_shown.size()) return nullptr;
    const int at = m_shown[row];
    return at >= 0 && at < m_rows->size() ? &(*m_rows)[at] : nullptr;
}

ListModel::Column ListModel::columnKind(int column) const {
    if (m_wide) return Column(column);
    // Without the identity column the later ones are read one further: column 2 stands for Balance
    // (3) and column 3 for Debt (4), while 0 and 1 stay Number and Name.
    return column >= Identity ? Column(column + 1) : Column(column);
}

// A valid parent is a cell, and the cells of a table have no children.
int ListModel::rowCount(const QModelIndex &parent) const { return parent.isValid() ? 0 : int(m_shown.size()); }
int ListModel::columnCount(const QModelIndex &parent) const { return parent.isValid() ? 0 : (m_wide ? 5 : 4); }

// Gives the cells as plain text. The delegate in ListView builds its own lines from debtor(), so a
// change of wording belongs in both places.
QVariant ListModel::data(const QModelIndex &index, int role) const {
    const Debtor *d = debtor(index.row());
    if (!d) return {};
    const Column kind = columnKind(index.column());
    if (role == Qt::TextAlignmentRole) return QVariant::fromValue(alignmentOf(kind));
    if (role != Qt::DisplayRole) return {};
    const QString rfidLine = d->rfid.isEmpty() ? QString() : QStringLiteral("\nRFID: ") + d->rfid;
    switch (kind) {
    // Counts the rows shown, not the rows loaded, so the matches of a search are numbered from 1.
    case Number: return QString::number(index.row() + 1);
    case Name: return m_wide ? d->name : d->name + rfidLine;
    case Identity: return d->identity + rfidLine;
    case Balance: return Formatters::currency(d->balance);
    case Debt: return Formatters::currency(d->debt);
    }
    return {};
}

QVariant ListModel::headerData(int section, Qt::Orientation orientation, int role) const {
    if (orientation != Qt::Horizontal) return {};
    const Column kind = columnKind(section);
    if (role == Qt::TextAlignmentRole) return QVariant::fromValue(alignmentOf(kind));
    if (role != Qt::DisplayRole) return {};
    switch (kind) {
    case Number: return QStringLiteral("NO");
    case Name: return QStringLiteral("NAMA PELANGGAN");
    case Identity: return QStringLiteral("NO RFID / IDENTITAS");
    case Balance: return QStringLiteral("SALDO TABUNGAN");
    case Debt: return QStringLiteral("JUMLAH HUTANG");
    }
    return {};
}

// ---- view ----------------------------------------------------------------------------------------

ListView::ListView(ListModel *model, QWidget *parent) : QTableView(parent), m_model(model) {
    setObjectName(QStringLiteral("debtList"));
    // setModel does not take ownership, so a model without a parent is adopted here and goes with
    // the view; one that has a parent stays with it.
    if (!m_model->parent()) m_model->setParent(this);
    setModel(m_model);
    setSelectionMode(QAbstractItemView::NoSelection);
    setEditTriggers(QAbstractItemView::NoEditTriggers);
    setFocusPolicy(Qt::NoFocus);
    setShowGrid(false);
    setWordWrap(false);
    setFrameShape(QFrame::NoFrame);
    setVerticalScrollMode(QAbstractItemView::ScrollPerPixel);
    setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    verticalHeader()->hide();
    verticalHeader()->setSectionResizeMode(QHeaderView::Fixed);
    verticalHeader()->setMinimumSectionSize(kRowHeight);
    verticalHeader()->setDefaultSectionSize(kRowHeight);
    QHeaderView *h = horizontalHeader();
    h->setSectionsClickable(false);
    h->setHighlightSections(false);
    // Fixed sections and no stretched last one leave the widths to layoutColumns.
    h->setSectionResizeMode(QHeaderView::Fixed);
    h->setStretchLastSection(false);
    h->setMinimumSectionSize(kNumberWidth);
    h->setFixedHeight(40);
    setStyleSheet(QStringLiteral("QTableView#debtList { background: transparent; border: none; }"
                                 "QTableView#debtList::item { border: none; padding: 0 12px; }"
                                 "QHeaderView::section { background-color: rgba(148, 163, 184, 0.10); border: none;"
                                 " border-bottom: 1px solid rgba(15, 23, 42, 0.08); padding: 0 8px; color: #757575;"
                                 " font-weight: bold; font-size: 11px; }"));

    const QColor grey = QColor::fromRgba(reports::kMutedText);
    // The function is used after the constructor has returned, so `grey` is captured by value.
    setItemDelegate(new reports::RichCellDelegate(this, [this, grey](const QModelIndex &i) {
        using reports::CellLine;
        using reports::CellRun;
        using reports::RichCell;
        const Debtor *d = m_model->debtor(i.row());
        if (!d) return RichCell();
        const auto small = [&](const QString &text) {
            CellRun r;
            r.text = text;
            r.color = grey;
            r.pixelSize = 11;
            return r;
        };
        RichCell cell;
        cell.padding = 8;
        switch (m_model->columnKind(i.column())) {
        case ListModel::Number:
            cell.padding = 4; // the 40-pixel column holds four digits
            cell.lines << CellLine{small(QString::number(i.row() + 1))};
            break;
        case ListModel::Name: {
            CellRun name;
            name.text = d->name;
            name.bold = true;
            cell.lines << CellLine{name};
            // A narrow list has no identity column, so the RFID number moves under the name.
            if (!m_model->isWide() && !d->rfid.isEmpty()) cell.lines << CellLine{small(QStringLiteral("RFID: ") + d->rfid)};
            break;
        }
        case ListModel::Identity: {
            CellRun id;
            id.text = d->identity;
            cell.lines << CellLine{id};
            if (!d->rfid.isEmpty()) cell.lines << CellLine{small(QStringLiteral("RFID: ") + d->rfid)};
            break;
        }
        case ListModel::Balance:
            // plain() replaces the whole cell, and the padding set above with it, so the padding
            // is set once more.
            cell = RichCell::plain(Formatters::currency(d->balance), QColor::fromRgba(kBalanceGreen), true);
            cell.padding = 8;
            break;
        case ListModel::Debt:
            cell = RichCell::plain(Formatters::currency(d->debt), QColor::fromRgba(kDebtRed), true);
            cell.padding = 8;
            break;
        }
        return cell;
    }));
    // Connected after setModel, so the view and its header have taken up the new columns before
    // the widths are set.
    connect(m_model, &QAbstractItemModel::modelReset, this, [this] { layoutColumns(); });
}

void ListView::layoutColumns() {
    const int n = m_model->columnCount();
    if (n == 0) return;
    const QList<int> parts = m_model->isWide() ? QList<int>{3, 2, 2, 2} : QList<int>{3, 2, 2};
    // A viewport narrower than the number column leaves 0 to share, not a negative width.
    const int rest = qMax(0, viewport()->width() - kNumberWidth);
    int total = 0;
    for (int p : parts) total += p;
    setColumnWidth(0, kNumberWidth);
    int given = 0;
    for (int c = 1; c < n; ++c) {
        int w = rest * parts[c - 1] / total;
        // Integer division loses pixels, and the last column takes them up. Wide, with a viewport
        // of 747: 707 to share in 9 parts gives 235, 157 and 157, and the last gets 707 - 549 =
        // 158.
        if (c == n - 1) w = rest - given; // the rounding rest
        given += w;
        setColumnWidth(c, w);
    }
}

// Also reached when the vertical scroll bar comes or goes, since that changes the width of the
// viewport.
void ListView::resizeEvent(QResizeEvent *event) {
    QTableView::resizeEvent(event);
    layoutColumns();
}

void ListView::paintEvent(QPaintEvent *event) {
    // The cells are painted first, so the dividers lie on top of them.
    QTableView::paintEvent(event);
    // A thin divider between two lines, indented 16 from the left.
    const int rows = m_model->rowCount();
    if (rows < 2) return;
    QPainter p(viewport());
    p.setPen(QPen(AppTheme::line(this, QColor(15, 23, 42, 20)), 1)); // the theme's own on the dark ground
    const int first = qMax(0, rowAt(0));
    // rowAt gives -1 when the rows end above the bottom edge; the last row is then the limit.
    // Three rows in a viewport 400 high end at 168, so `last` is 2 and, unscrolled, lines are
    // drawn at 55 and 111, with none under the last row.
    const int last = rowAt(viewport()->height() - 1) < 0 ? rows - 1 : rowAt(viewport()->height() - 1);
    for (int r = first; r <= last && r < rows - 1; ++r) {
        const int y = rowViewportPosition(r) + rowHeight(r) - 1;
        p.drawLine(16, y, viewport()->width(), y);
    }
}

} // namespace debt
