/*
 * Shows the open items as a list with ticks and lets the user choose what to settle. The items and
 * the selection live in `ConsignmentState`; model, delegate and sheet read them from there and
 * keep no copy. A click or Space asks the state to toggle an id, its `selectionChanged` signal
 * comes back to `refreshSelection`, and that updates the ticks, count, total and buttons together.
 * The state must therefore outlive the sheet, and its supplier should be opened before the sheet
 * is built.
 */
#include "screens/purchasing/open_items_sheet.h"

#include "core/ui/shown_text.h"

#include <QApplication>
#include <QCheckBox>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QListView>
#include <QPainter>
#include <QPushButton>
#include <QStackedWidget>
#include <QStyle>
#include <QStyleOptionButton>
#include <QToolButton>
#include <QVBoxLayout>

#include "core/app_theme.h"
#include "core/ui/bottom_sheet.h"
#include "core/ui/icons.h"
#include "core/utils/formatters.h"
#include "screens/purchasing/consignment_state.h"
#include "screens/purchasing/detail_dialog.h"
#include "screens/purchasing/purchasing_values.h"

namespace consignment {

using purchasing::plainLabel;

namespace {

QString secondLine(const OpenItem &item) { return item.saleCode + QStringLiteral(" • ") + item.paidAt; }

} // namespace

// ---- model ----

OpenItemsModel::OpenItemsModel(ConsignmentState *state, QObject *parent) : QAbstractListModel(parent), m_state(state) {}

int OpenItemsModel::rowCount(const QModelIndex &parent) const {
    // A flat list: a valid parent is a row, and rows have no children.
    return parent.isValid() ? 0 : int(m_state->openItems().size());
}

QVariant OpenItemsModel::data(const QModelIndex &index, int role) const {
    const auto &items = m_state->openItems();
    // The row is checked against the list as it is now, since the state can replace its items
    // independently of this model.
    if (!index.isValid() || index.row() < 0 || size_t(index.row()) >= items.size()) return {};
    const OpenItem &item = items[size_t(index.row())];
    switch (role) {
    case Qt::DisplayRole:
        return item.productName;
    case Qt::CheckStateRole:
        return m_state->isSelected(item) ? Qt::Checked : Qt::Unchecked;
    case SaleItemIdRole:
        // The invalid value is what the click and Space handlers test to leave an item without an
        // id alone.
        return item.saleItemId ? QVariant::fromValue(*item.saleItemId) : QVariant();
    case SecondLineRole:
        return secondLine(item);
    case QuantityRole:
        return purchasing::quantityTimes(item.qty, item.unitCost);
    case LineTotalRole:
        // For a quantity of 2.5 at a unit cost of 300 the line total is 750.
        return Formatters::currency(item.lineTotal());
    case SelectableRole:
        return item.saleItemId.has_value();
    case Qt::AccessibleTextRole:
        return item.productName + QStringLiteral(", ") + purchasing::quantityTimes(item.qty, item.unitCost);
    default:
        return {};
    }
}

void OpenItemsModel::reload() {
    // The state has already changed its list by now, so nothing happens between the two calls; the
    // reset makes the view drop its old indexes and ask for the row count again.
    beginResetModel();
    endResetModel();
}

void OpenItemsModel::ticksChanged(const QList<int> &rows) {
    const int count = rowCount();
    // With no rows, `index(0)` and `index(count - 1)` would be invalid and there is nothing to
    // repaint.
    if (count == 0) return;
    if (rows.isEmpty()) {
        // An empty list means the changed rows are not known, so the whole range is announced.
        // Naming the check role tells views that the texts stayed the same.
        emit dataChanged(index(0), index(count - 1), {Qt::CheckStateRole});
        return;
    }
    for (int row : rows)
        if (row >= 0 && row < count) emit dataChanged(index(row), index(row), {Qt::CheckStateRole});
}

// ---- delegate ----

QSize OpenItemDelegate::sizeHint(const QStyleOptionViewItem &option, const QModelIndex &) const {
    // The height must stay the same for every row, because the view is set to uniform item sizes
    // and measures one row for all.
    return {option.rect.width(), kRowHeight};
}

void OpenItemDelegate::paint(QPainter *painter, const QStyleOptionViewItem &option, const QModelIndex &index) const {
    painter->save();
    const QRect r = option.rect;
    const bool selectable = index.data(OpenItemsModel::SelectableRole).toBool();
    const bool ticked = index.data(Qt::CheckStateRole).toInt() == Qt::Checked;
    const QPalette &palette = option.palette;
    if (ticked) {
        QColor tint(AppTheme::accent);
        tint.setAlphaF(0.05);
        painter->fillRect(r, tint);
    }
    if (option.state & QStyle::State_HasFocus) {
        painter->setPen(QColor(AppTheme::accent));
        // A one-pixel outline is drawn one pixel past the rectangle's width and height, so it is
        // shrunk to stay inside this row.
        painter->drawRect(r.adjusted(0, 0, -1, -1));
    }
    painter->setPen(palette.color(QPalette::Mid));
    painter->drawLine(r.bottomLeft(), r.bottomRight());

    // The tick box.
    QStyleOptionButton box;
    const int boxSize = 18;
    // Centred vertically: in a row 60 high the box starts (60 - 18) / 2 = 21 below the top.
    box.rect = QRect(r.left() + 16, r.top() + (r.height() - boxSize) / 2, boxSize, boxSize);
    // Leaving out the enabled state makes the style draw the box greyed for an item that cannot be
    // selected.
    box.state = (ticked ? QStyle::State_On : QStyle::State_Off) | (selectable ? QStyle::State_Enabled : QStyle::State_None);
    box.palette = palette;
    const QWidget *widget = option.widget;
    QStyle *style = widget ? widget->style() : QApplication::style();
    style->drawPrimitive(QStyle::PE_IndicatorCheckBox, &box, painter, widget);

    // The amounts at the right.
    QFont font = option.font;
    QFont bold = font;
    bold.setBold(true);
    QFont small = font;
    // A 10 point font gives 8.5 here and an 8 point font gives 7, not 6.5. A font sized in pixels
    // reports -1 points and also ends at 7.
    small.setPointSizeF(std::max(7.0, font.pointSizeF() - 1.5));
    const QString quantity = index.data(OpenItemsModel::QuantityRole).toString();
    const QString lineTotal = index.data(OpenItemsModel::LineTotalRole).toString();
    // Each text is measured in the font it is drawn with, and the wider one sets the column, so
    // neither amount is cut.
    const int rightWidth = std::max(QFontMetrics(small).horizontalAdvance(quantity), QFontMetrics(bold).horizontalAdvance(lineTotal));
    const int right = r.right() - 16;
    const int half = r.height() / 2;
    const QColor muted = selectable ? purchasing::kMuted : purchasing::kSlate;
    painter->setFont(small);
    painter->setPen(muted);
    // The row is split at half its height. The upper text sits on that line and the lower one
    // hangs from it, which keeps the pair together with 6 pixels free at the top and bottom.
    painter->drawText(QRect(right - rightWidth, r.top() + 6, rightWidth, half - 6), Qt::AlignRight | Qt::AlignBottom, quantity);
    painter->setFont(bold);
    painter->setPen(selectable ? palette.color(QPalette::Text) : purchasing::kSlate);
    painter->drawText(QRect(right - rightWidth, r.top() + half, rightWidth, half - 6), Qt::AlignRight | Qt::AlignTop, lineTotal);

    // The product and the sale, cut to the room left.
    const int left = box.rect.right() + 14;
    // In a row 400 wide starting at 0, the box ends at 33, so `left` is 47 and `right` is 383;
    // amounts 80 wide leave 383 - 80 - 16 - 47 = 240. A very narrow row gives 0 instead of a
    // negative width.
    const int textWidth = std::max(0, right - rightWidth - 16 - left);
    // Measured in bold because the painter still has the bold font and the pen of the line total
    // when the name is drawn.
    const QString name =
        QFontMetrics(bold).elidedText(ui::shownText(index.data(Qt::DisplayRole).toString()), Qt::ElideRight, textWidth);
    painter->drawText(QRect(left, r.top() + 6, textWidth, half - 6), Qt::AlignLeft | Qt::AlignBottom, name);
    painter->setFont(small);
    painter->setPen(muted);
    const QString second =
        QFontMetrics(small).elidedText(ui::shownText(index.data(OpenItemsModel::SecondLineRole).toString()), Qt::ElideRight, textWidth);
    painter->drawText(QRect(left, r.top() + half, textWidth, half - 6), Qt::AlignLeft | Qt::AlignTop, second);
    painter->restore();
}

// ---- the sheet ----

OpenItemsSheet::OpenItemsSheet(ConsignmentState *state, QWidget *parent) : QWidget(parent), m_state(state) {
    setObjectName(QStringLiteral("openItemsSheet"));
    auto *column = new QVBoxLayout(this);
    column->setContentsMargins(20, 4, 20, 16);
    column->setSpacing(10);

    // Read once for the heading, which later signals do not refresh. Without an opened supplier it
    // shows "-" and a total of zero.
    const std::optional<SelectedSupplier> &supplier = state->selectedSupplier();
    auto *header = new QHBoxLayout;
    auto *titles = new QVBoxLayout;
    titles->setSpacing(2);
    titles->addWidget(plainLabel(supplier ? supplier->supplierName : QStringLiteral("-"), QStringLiteral("sheetSupplierName"),
                                 this, QStringLiteral("font-size: 17px; font-weight: bold;"), true));
    titles->addWidget(plainLabel(QStringLiteral("Total hutang: ") + Formatters::currency(supplier ? supplier->totalPayable : 0.0),
                                 QStringLiteral("sheetSupplierTotal"), this,
                                 QStringLiteral("color: %1; font-weight: bold;").arg(purchasing::kRed.name())));
    header->addLayout(titles, 1);
    auto *closeButton = new QToolButton(this);
    closeButton->setObjectName(QStringLiteral("sheetClose"));
    closeButton->setToolTip(QStringLiteral("Tutup"));
    closeButton->setAccessibleName(QStringLiteral("Tutup"));
    closeButton->setAutoRaise(true);
    ui::setButtonIcon(closeButton, QStringLiteral("close"), 22);
    header->addWidget(closeButton, 0, Qt::AlignTop);
    column->addLayout(header);

    auto *selection = new QHBoxLayout;
    m_selectAll = new QCheckBox(QStringLiteral("Pilih Semua"), this);
    m_selectAll->setObjectName(QStringLiteral("sheetSelectAll"));
    selection->addWidget(m_selectAll);
    selection->addStretch(1);
    m_count = plainLabel(QString(), QStringLiteral("sheetCount"), this, QStringLiteral("color: #64748B;"));
    selection->addWidget(m_count);
    column->addLayout(selection);

    m_body = new QStackedWidget(this);
    m_model = new OpenItemsModel(state, this);
    m_view = new QListView(m_body);
    m_view->setObjectName(QStringLiteral("sheetItems"));
    m_view->setModel(m_model);
    // The view does not take ownership of a delegate, so the view is also made its parent.
    m_view->setItemDelegate(new OpenItemDelegate(m_view));
    // Spares the view from measuring thousands of rows one by one.
    m_view->setUniformItemSizes(true);
    // Ticks belong to the state, not to the view's own selection. The current row still moves, and
    // Space relies on it.
    m_view->setSelectionMode(QAbstractItemView::NoSelection);
    m_view->setFrameShape(QFrame::NoFrame);
    m_view->setVerticalScrollMode(QAbstractItemView::ScrollPerPixel);
    m_view->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    m_view->installEventFilter(this);
    m_body->addWidget(m_view);
    auto *empty = plainLabel(QStringLiteral("Tidak ada item open"), QStringLiteral("sheetEmpty"), m_body,
                             QStringLiteral("color: #94A3B8; font-size: 15px;"));
    empty->setAlignment(Qt::AlignCenter);
    m_body->addWidget(empty);
    // Page 0 is the list and page 1 the empty text, in the order they were added.
    m_body->setCurrentIndex(state->openItems().empty() ? 1 : 0);
    column->addWidget(m_body, 1);

    auto *footer = new QHBoxLayout;
    auto *totals = new QVBoxLayout;
    totals->setSpacing(2);
    totals->addWidget(plainLabel(QStringLiteral("Total Settlement"), QStringLiteral("sheetTotalCaption"), this,
                                 QStringLiteral("color: #64748B; font-size: 12px;")));
    m_total = plainLabel(QString(), QStringLiteral("sheetTotal"), this,
                         QStringLiteral("color: %1; font-size: 18px; font-weight: bold;").arg(QColor(AppTheme::accent).name()));
    totals->addWidget(m_total);
    footer->addLayout(totals, 1);
    auto *cancel = new QPushButton(QStringLiteral("Batal"), this);
    cancel->setObjectName(QStringLiteral("sheetCancel"));
    cancel->setMinimumHeight(44);
    cancel->setProperty("variant", QStringLiteral("text")); // the sheet's one filled button is "Buat Settlement"
    footer->addWidget(cancel);
    m_create = new QPushButton(QStringLiteral("Buat Settlement"), this);
    m_create->setObjectName(QStringLiteral("sheetCreate"));
    m_create->setMinimumHeight(44);
    // Disabled, the theme's disabled look (a light slate fill glares on the dark sheet).
    m_create->setStyleSheet(QStringLiteral("QPushButton { font-weight: bold; border: none; border-radius: 10px; padding: 0 18px; }"
                                           "QPushButton:enabled { background-color: %1; color: white; }")
                                .arg(QColor(AppTheme::accent).name()));
    footer->addWidget(m_create);
    column->addLayout(footer);

    connect(closeButton, &QToolButton::clicked, this, [this] { close(nullptr); });
    connect(cancel, &QPushButton::clicked, this, [this] { close(nullptr); });
    connect(m_create, &QPushButton::clicked, this, [this] {
        if (!m_state->selectedIds().isEmpty()) close("create");
    });
    // Bound to `clicked` and not `toggled`, because `refreshSelection` calls `setChecked`, which
    // would emit `toggled` and start another toggle.
    connect(m_selectAll, &QCheckBox::clicked, this, [this] {
        m_state->toggleAllItems();
        // The click has already flipped the box by itself. If no item has an id, `allSelected` is
        // false and this unticks it again.
        refreshSelection({}); // also when nothing changed: the box shows the state again
    });
    connect(m_view, &QListView::clicked, this, [this](const QModelIndex &index) {
        const QVariant id = index.data(OpenItemsModel::SaleItemIdRole);
        if (id.isValid()) m_state->toggleItem(id.toLongLong());
    });
    connect(state, &ConsignmentState::selectionChanged, this, [this](const QList<int> &rows) { refreshSelection(rows); });
    // Other items may also mean going from some to none or back, so the page is chosen anew after
    // the model is reset.
    connect(state, &ConsignmentState::openItemsChanged, this, [this] {
        m_model->reload();
        m_body->setCurrentIndex(m_state->openItems().empty() ? 1 : 0);
    });
    // The signals report later changes only, so the count, total and buttons get their first
    // values here.
    refreshSelection({});
}

bool OpenItemsSheet::eventFilter(QObject *watched, QEvent *event) {
    // Space ticks the current row, as a click does.
    if (watched == m_view && event->type() == QEvent::KeyPress && static_cast<QKeyEvent *>(event)->key() == Qt::Key_Space) {
        const QVariant id = m_view->currentIndex().data(OpenItemsModel::SaleItemIdRole);
        if (id.isValid()) m_state->toggleItem(id.toLongLong());
        // Space is consumed even when the row has no id or there is no current row, so the list's
        // own key handling never sees it.
        return true;
    }
    return QWidget::eventFilter(watched, event);
}

void OpenItemsSheet::refreshSelection(const QList<int> &rows) {
    // `rows` limits the repainting of the list; everything below is read afresh from the state,
    // whichever rows changed.
    m_model->ticksChanged(rows);
    m_selectAll->setChecked(m_state->allSelected());
    m_selectAll->setEnabled(!m_state->openItems().empty());
    m_count->setText(QString::number(m_state->selectedIds().size()) + QStringLiteral(" item dipilih"));
    m_total->setText(Formatters::currency(m_state->selectedItemsTotal()));
    m_create->setEnabled(!m_state->selectedIds().isEmpty());
}

void OpenItemsSheet::close(const char *result) {
    // Does nothing when the widget is not inside a bottom sheet. A null `result` closes with a
    // JSON null, which is how cancelling differs from "create".
    if (ui::BottomSheet *sheet = ui::BottomSheet::of(this)) sheet->closeWith(result ? Json(result) : Json(nullptr));
}

} // namespace consignment
