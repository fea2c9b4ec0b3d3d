/*
 * Shows the settlements held by a ConsignmentState as a table under a period and a status filter,
 * and opens one of them in a detail dialog. The filters write their values into the state and then
 * ask it to load; the reply comes back through settlementsChanged, on which refresh() picks the
 * loading, empty or table page. Rows are not updated in place: rebuildRows() drops them and builds
 * them again, for new data as well as for a change between the narrow and the wide layout. Header
 * and rows take their columns from one list, so both must be built for the same width.
 */
#include "screens/purchasing/settlement_history.h"

#include <QComboBox>
#include <QDialog>
#include <QHBoxLayout>
#include <QLabel>
#include <QPainter>
#include <QPointer>
#include <QPushButton>
#include <QResizeEvent>
#include <QScrollArea>
#include <QStackedWidget>
#include <QToolButton>
#include <QVBoxLayout>

#include "core/app_theme.h"
#include "core/ui/column_widths.h"
#include "core/ui/dialogs.h"
#include "screens/purchasing/detail_dialog.h"
#include "core/ui/icons.h"
#include "core/ui/pill.h"
#include "core/ui/record_list.h"
#include "core/ui/refresh.h"
#include "core/ui/screen_guard.h"
#include "core/ui/snack_bar.h"
#include "core/ui/widgets.h"
#include "core/utils/formatters.h"
#include "core/utils/responsive.h"
#include "screens/purchasing/consignment_state.h"
#include "screens/purchasing/purchasing_values.h"
#include "screens/transaction/period_filter.h"

using purchasing::kGreen;
using purchasing::kMuted;
using purchasing::kRed;
using purchasing::plainLabel;
using purchasing::textOr;
using purchasing::DetailDialog;
using purchasing::finishDetailDialog;
using purchasing::startDetailDialog;

namespace consignment {

namespace {

// Elided, so that a long supplier or method is cut with "…" when its shared column shrinks instead
// of pushing the fixed columns out.
QLabel *cell(const QString &text, const QString &name, QWidget *parent, const QString &style = QString()) {
    auto *label = new ui::ElidedLabel(text, parent);
    label->setObjectName(name);
    if (!style.isEmpty()) label->setStyleSheet(style);
    return label;
}

// A missing or null status counts as active. An empty text is kept as it is, and the callers draw
// it as "-".
QString statusOf(const Json &row) { return textOr(row, "status", QStringLiteral("active")); }

// Green is for the exact text "active" only; "void", an empty status and any other text come out
// red.
ui::Pill *statusChip(const QString &text, const QString &status, QWidget *parent) {
    ui::PillStyle style;
    style.color = status == QLatin1String("active") ? kGreen : kRed;
    style.borderAlpha = 0;
    style.radius = 6;
    return new ui::Pill(text, style, QString(), parent);
}

// A column of the table: a width of its own (ui::kFigureCellWidth: its widest figure's) or a
// share of what is left, and its rank of giving way (0: never; the highest first).
constexpr int kFigure = ui::kFigureCellWidth;
// A non-zero width wins over the share: placeCells() passes on a share of 0 for such a column.
struct Column {
    QString title;
    int width = 0;
    int share = 0;
    int givesWay = 0;
    Qt::Alignment align = Qt::AlignLeft;
};

// Short of room the supplier gives way first, then the method, then the date; the code (cut in
// its middle) last, and the status, the total and the button keep their width.
QList<Column> columns(bool wide) {
    // Wide gives eight columns, narrow six (no supplier, no method). buildRow() must append its
    // cells in this same order and under the same `wide` tests, because cells and columns are
    // matched by position alone.
    QList<Column> out{{QStringLiteral("No"), 40}, {QStringLiteral("Kode"), 0, 2, 0}};
    if (wide) out.append({QStringLiteral("Supplier"), 0, 2, 3});
    out.append({QStringLiteral("Tanggal"), 0, 2, 1});
    if (wide) out.append({QStringLiteral("Metode"), 0, 1, 2});
    out.append({{QStringLiteral("Status"), 60, 0, 0, Qt::AlignHCenter},
                {QStringLiteral("Total"), kFigure, 0, 0, Qt::AlignRight},
                {QString(), 36}});
    return out;
}

// Puts a row's cells in `line` as the columns say (ui::fitTableColumns keeps them).
void placeCells(QHBoxLayout *line, const QList<Column> &columns, const QList<QWidget *> &cells) {
    QList<int> shares, givesWay;
    for (qsizetype i = 0; i < columns.size(); ++i) {
        const Column &c = columns[i];
        // value(i) gives a null pointer past the end of `cells`, where operator[] would be out of
        // range.
        ui::addTableCell(line, cells.value(i), c.width, c.share, c.align | Qt::AlignVCenter);
        // For the wide table the shares come out as 0, 2, 2, 2, 1, 0, 0, 0 and the ranks as 0, 0,
        // 3, 1, 2, 0, 0, 0. The code, the supplier and the date thus start with two parts each of
        // the free width and the method with one.
        shares << (c.width != 0 ? 0 : c.share);
        givesWay << c.givesWay;
    }
    // The row widget is found through the layout, so `line` must already be installed on its
    // widget when this runs.
    ui::setTableRowColumns(line->parentWidget(), shares, givesWay);
}

} // namespace

// The handlers use `state` for as long as this widget lives, so it has to outlive the widget.
// Nothing here calls loadSettlements(): until a filter, the refresh action or other code does, the
// view shows what the state already holds.
SettlementHistory::SettlementHistory(ConsignmentState *state, std::function<QDateTime()> clock, QWidget *parent)
    : QWidget(parent), m_state(state) {
    setObjectName(QStringLiteral("settlementHistory"));
    auto *column = new QVBoxLayout(this);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(16);

    PeriodFilterOptions options;
    options.now = clock;
    // Worked out from the moment passed in at each call, so the limit moves on when the
    // application stays open past midnight.
    options.lastDate = [](const QDateTime &opened) { return opened.date(); };
    options.pickerLanguage = ui::PickerLanguage::Indonesian;
    options.pickedRange = PickedRangePreset::Clear;
    options.wideLayout = PeriodWideLayout::FixedButtons;
    options.narrowLayout = PeriodNarrowLayout::EqualShares;
    m_period = new PeriodFilter(options, this);
    m_status = ui::choiceBox(QStringLiteral("settlementStatusFilter"), QStringLiteral("Semua Status"),
                             {{QStringLiteral("Semua Status"), QString()},
                              {QStringLiteral("Active"), QStringLiteral("active")},
                              {QStringLiteral("Void"), QStringLiteral("void")}},
                             nullptr);
    m_status->setMinimumHeight(46);
    // Beside the range in one row it has the filter's fixed width: the same bordered box as the
    // range field, its text as small as the field's, so "Semua Status" shows whole (as on Audit
    // In-Transit).
    m_status->setProperty("variant", QStringLiteral("outlined"));
    // font() gives a read-only reference, hence the copy that is changed and set back.
    QFont small = m_status->font();
    small.setPixelSize(13);
    m_status->setFont(small);
    m_period->setTrailingWidget(m_status);
    // Hands over the starting period before any handler is attached; without it the state would
    // first learn the period when the user changes it.
    state->setPeriod(m_period->startDate(), m_period->endDate());
    // The task ends only after the load has ended, so whoever awaits the handler also waits for
    // the reply.
    m_period->setChangeHandler([this]() -> QCoro::Task<> {
        m_state->setPeriod(m_period->startDate(), m_period->endDate());
        co_await m_state->loadSettlements();
    });
    // A slot cannot await, so the load is started and its task dropped; a QCoro task runs on
    // without its handle. The result arrives through settlementsChanged. The connection is made
    // after the box has been filled, so filling it starts no load.
    connect(m_status, &QComboBox::currentIndexChanged, this, [this] {
        m_state->setStatusFilter(ui::choiceValue(m_status));
        m_state->loadSettlements();
    });

    auto *filters = new QHBoxLayout;
    filters->setSpacing(8);
    filters->addWidget(m_period, 1);
    // Repeats the load with the period and status the state already has; the filters need not be
    // read again.
    m_refresh = new ui::RefreshAction(this, [this]() -> QCoro::Task<> { co_await m_state->loadSettlements(); });
    m_refresh->setToolTip(QStringLiteral("Muat ulang (F5)"));
    filters->addWidget(m_refresh->button(), 0, Qt::AlignTop);
    column->addLayout(filters);

    m_body = new QStackedWidget(this);
    m_loading = ui::loadingPage(QStringLiteral("settlementLoading"), m_body);
    m_body->addWidget(m_loading);

    m_empty = new QWidget(m_body);
    m_empty->setObjectName(QStringLiteral("settlementEmpty"));
    auto *emptyColumn = new QVBoxLayout(m_empty);
    // This stretch and the one after the hint share the spare height equally, which keeps the icon
    // and texts in the middle.
    emptyColumn->addStretch(1);
    emptyColumn->addWidget(ui::iconLabel(QStringLiteral("receipt_long"), 64, m_empty, QColor(AppTheme::slate400)), 0,
                           Qt::AlignHCenter);
    auto *emptyText = plainLabel(QStringLiteral("Belum ada data settlement"), QStringLiteral("settlementEmptyText"), m_empty,
                                 QStringLiteral("color: #64748B; font-size: 15px; font-weight: bold;"));
    emptyText->setAlignment(Qt::AlignCenter);
    emptyColumn->addWidget(emptyText);
    auto *emptyHint = plainLabel(QStringLiteral("Settlement yang sudah dibuat akan muncul di sini"),
                                 QStringLiteral("settlementEmptyHint"), m_empty, QStringLiteral("color: #94A3B8;"));
    emptyHint->setAlignment(Qt::AlignCenter);
    emptyColumn->addWidget(emptyHint);
    emptyColumn->addStretch(1);
    m_body->addWidget(m_empty);

    m_table = new QScrollArea(m_body);
    m_table->setObjectName(QStringLiteral("settlementTable"));
    m_table->setFrameShape(QFrame::NoFrame);
    m_table->setWidgetResizable(true);
    // With no sideways scrolling the columns have to fit the width at hand, which is why they have
    // ranks for giving way.
    m_table->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    auto *content = new QWidget(m_table);
    m_rows = new QVBoxLayout(content);
    m_rows->setContentsMargins(0, 0, 0, 0);
    m_rows->setSpacing(0);
    // This stretch keeps a short list at the top. It must stay the last item: rebuildRows()
    // removes everything before it and inserts the new rows ahead of it.
    m_rows->addStretch(1);
    m_table->setWidget(content);
    ui::fitTableColumns(m_table);
    m_body->addWidget(m_table);
    column->addWidget(m_body, 1);

    // Passing `this` as context ends the connection with the widget, so a later signal from the
    // state cannot reach a destroyed view.
    connect(state, &ConsignmentState::settlementsChanged, this, [this] { refresh(); });
    // The state may hold rows or be loading already, and no signal would announce that.
    refresh();
}

// Rows are rebuilt only when the width crosses the limit of isWide(), since that changes the set
// of columns; other resizes keep them. A negative m_builtWide blocks the rebuild, otherwise it is
// 1 or 0 for the layout last built.
void SettlementHistory::resizeEvent(QResizeEvent *event) {
    QWidget::resizeEvent(event);
    const int wide = Responsive::isWide(this) ? 1 : 0;
    if (m_builtWide >= 0 && wide != m_builtWide) rebuildRows();
}

void SettlementHistory::refresh() {
    // Loading is tested first, so that an empty list during a request shows the loading page and
    // not "Belum ada data settlement".
    if (m_state->isLoadingSettlements()) {
        m_body->setCurrentWidget(m_loading);
        return;
    }
    if (m_state->settlements().empty()) {
        m_body->setCurrentWidget(m_empty);
        return;
    }
    // Built before the page is switched, so the rows of an earlier load do not come into view. The
    // loading and empty branches leave the old rows in the hidden table.
    rebuildRows();
    m_body->setCurrentWidget(m_table);
}

void SettlementHistory::rebuildRows() {
    QWidget *content = m_table->widget();
    // Stops at one item, the closing stretch. takeAt(0) shifts the rest down, so index 0 is right
    // each time.
    while (m_rows->count() > 1) {
        QLayoutItem *item = m_rows->takeAt(0);
        if (QWidget *w = item->widget()) {
            // deleteLater() acts only once control is back in the event loop. Until then the old
            // row is still a child of the content and would be painted along with the new ones,
            // hence hide(). Deferring also keeps a row alive while a signal of its own button is
            // being handled.
            w->hide();
            w->deleteLater();
        }
        // takeAt() hands the item over to the caller. Deleting it does not delete the widget it
        // wraps.
        delete item;
    }
    const bool wide = Responsive::isWide(this);
    // Recorded for resizeEvent(), which compares the next width with it.
    m_builtWide = wide ? 1 : 0;
    int at = 0;
    m_rows->insertWidget(at++, buildHeader(wide, content));
    // Counts positions in the current list from 1; it is not part of the record and starts again
    // with each rebuild.
    int number = 1;
    for (const Json &row : m_state->settlements()) m_rows->insertWidget(at++, buildRow(number++, row, wide, content));
}

QWidget *SettlementHistory::buildHeader(bool wide, QWidget *parent) {
    auto *header = new QWidget(parent);
    header->setObjectName(QStringLiteral("settlementHeader"));
    header->setAttribute(Qt::WA_StyledBackground, true);
    // The id selector limits the background and the rounding to the header itself, while the
    // QLabel rule is meant for its headings.
    header->setStyleSheet(QStringLiteral("QWidget#settlementHeader { background-color: rgba(148,163,184,30); border-radius: 8px; }"
                                         "QLabel { color: #64748B; font-size: 11px; font-weight: bold; }"));
    auto *line = new QHBoxLayout(header);
    line->setContentsMargins(12, 10, 12, 10);
    line->setSpacing(8);
    QList<QWidget *> cells;
    for (const Column &c : columns(wide)) {
        // A heading cut short (a table narrower than its headings) ends in "…".
        auto *label = new ui::ElidedLabel(c.title, header);
        label->setAlignment(c.align | Qt::AlignVCenter);
        cells << label;
    }
    placeCells(line, columns(wide), cells);
    ui::markTableHeading(header);
    return header;
}

// `wide` must be the value the header was built with, or the cells would stand under the wrong
// headings. `number` is only shown.
QWidget *SettlementHistory::buildRow(int number, const Json &row, bool wide, QWidget *parent) {
    auto *widget = new QWidget(parent);
    widget->setObjectName(QStringLiteral("settlementRow"));
    widget->setAttribute(Qt::WA_StyledBackground, true);
    widget->setStyleSheet(QStringLiteral("QWidget#settlementRow { border-bottom: 1px solid palette(mid); }"));
    auto *line = new QHBoxLayout(widget);
    line->setContentsMargins(12, 8, 12, 8);
    line->setSpacing(8);

    QList<QWidget *> cells;
    cells << plainLabel(QString::number(number), QStringLiteral("settlementNo"), widget);
    // A code cut short keeps its end, which tells it from the codes of the rows beside it.
    auto *code = new ui::ElidedLabel(textOr(row, "settlement_code", QStringLiteral("-")), widget);
    code->setObjectName(QStringLiteral("settlementCode"));
    code->setElideMode(Qt::ElideMiddle);
    code->setStyleSheet(QStringLiteral("font-weight: bold; background-color: rgba(148,163,184,38); border-radius: 6px;"
                                       " padding: 2px 6px;"));
    // The code gets a box of its own so that its tinted background hugs the text: the stretch
    // takes the rest of the column. Placed in the column directly, the tint would fill the full
    // width.
    auto *codeCell = new QWidget(widget);
    auto *codeLine = new QHBoxLayout(codeCell);
    codeLine->setContentsMargins(0, 0, 0, 0);
    codeLine->addWidget(code, 0, Qt::AlignLeft | Qt::AlignVCenter);
    codeLine->addStretch(1);
    // Preferred lets the label shrink below its size hint, which is what makes the cut in the
    // middle happen; the vertical policy is kept as it was.
    code->setSizePolicy(QSizePolicy::Preferred, code->sizePolicy().verticalPolicy());
    cells << codeCell;
    if (wide) cells << cell(textOr(row, "supplier_name", QStringLiteral("-")), QStringLiteral("settlementSupplier"), widget);
    cells << cell(purchasing::settlementDay(json::member(row, "settlement_date")), QStringLiteral("settlementDate"), widget);
    if (wide) cells << cell(purchasing::methodLabel(json::member(row, "payment_method")), QStringLiteral("settlementMethod"), widget);
    // The raw status picks the colour and a capitalised copy is shown: a missing status gives a
    // green "Active", "void" a red "Void", an empty text a red "-".
    const QString status = statusOf(row);
    auto *statusBox = new QWidget(widget);
    auto *statusLine = new QHBoxLayout(statusBox);
    statusLine->setContentsMargins(0, 0, 0, 0);
    ui::Pill *chip = statusChip(status.isEmpty() ? QStringLiteral("-") : purchasing::capitalised(status), status, statusBox);
    chip->setObjectName(QStringLiteral("settlementStatus"));
    statusLine->addWidget(chip, 0, Qt::AlignCenter);
    cells << statusBox;
    // A figure stands whole (its column as wide as the widest); beyond any room it ends in "…"
    // (the whole as its tooltip), never clipped into another number.
    cells << plainLabel(Formatters::currency(row, "total_amount"), QStringLiteral("settlementTotal"), widget,
                        QStringLiteral("font-weight: bold;"), true);
    auto *detail = ui::rowButton(QStringLiteral("visibility"), QStringLiteral("Detail"), QColor(AppTheme::accent),
                                 QStringLiteral("settlementDetail"), widget);
    // Only an integer id reaches the request path.
    const std::optional<qint64> id = purchasing::idOf(row, "consignment_settlement_id");
    // A row without a usable id still shows its figures; just its button is disabled and left
    // unconnected.
    detail->setEnabled(id.has_value());
    if (id) {
        const qint64 settlementId = *id;
        // The button keeps its own copy, because a reload may replace the state's list while this
        // row still exists.
        const Json copy = row;
        connect(detail, &QToolButton::clicked, this, [this, settlementId, copy] { openDetail(settlementId, copy); });
    }
    cells << detail;
    placeCells(line, columns(wide), cells);
    return widget;
}

// `row` is taken by value because the coroutine outlives the call: a reference could dangle once
// the first co_await suspends it.
QCoro::Task<> SettlementHistory::openDetail(qint64 settlementId, Json row) {
    ui::ScreenGuard self(this);
    const std::optional<ConsignmentState::Detail> detail = co_await m_state->openDetail(settlementId, row);
    // The widget may have been destroyed during the wait, so the guard is tested before anything
    // else is touched. Without a detail the method ends with no message.
    if (!self || !detail) co_return;
    // A failure carries its own text, shown as a snack bar in place of the dialog.
    if (detail->failure) {
        ui::showSnackBar(this, *detail->failure, kRed);
        co_return;
    }
    // Gone when the window closed under it.
    QPointer<QDialog> dialog = buildDetailDialog(this, detail->header, detail->items);
    co_await ui::awaitDialog(dialog);
    // Deleted here after closing, or each opened detail would stay as a child of this widget. The
    // members are not used after this second wait, so the guard needs no further test.
    if (dialog) dialog->deleteLater();
}

// Works from its arguments alone and reads no member. The caller has to dispose of the dialog, as
// openDetail() does.
QDialog *SettlementHistory::buildDetailDialog(QWidget *parent, const Json &header, const Json &items) {
    // The start and finish helpers enclose the content: the title goes into `outer`, the info box,
    // items and total into `column`, whose widgets belong to `body`.
    const DetailDialog frame =
        startDetailDialog(parent, QStringLiteral("settlementDetailDialog"), QStringLiteral("Detail Settlement"), 8);
    QDialog *dialog = frame.dialog;
    QVBoxLayout *outer = frame.outer;
    QWidget *body = frame.body;
    QVBoxLayout *column = frame.column;

    auto *titleRow = new QHBoxLayout;
    titleRow->setSpacing(8);
    titleRow->addWidget(ui::iconLabel(QStringLiteral("receipt_long"), 24, dialog, QColor(AppTheme::accent)));
    // Without a code the title is just "Settlement #", while the "Kode" line below shows "-".
    titleRow->addWidget(plainLabel(QStringLiteral("Settlement #") + textOr(header, "settlement_code", QString()),
                                   QStringLiteral("settlementDetailTitle"), dialog,
                                   QStringLiteral("font-size: 18px; font-weight: bold;")),
                        1);
    outer->addLayout(titleRow);

    auto *info = new QFrame(body);
    info->setObjectName(QStringLiteral("settlementDetailInfo"));
    info->setStyleSheet(QStringLiteral("QFrame#settlementDetailInfo { background-color: rgba(148,163,184,25); border-radius: 10px; }"));
    auto *infoColumn = new QVBoxLayout(info);
    infoColumn->setContentsMargins(14, 12, 14, 12);
    infoColumn->setSpacing(6);
    // Values are created without a parent and adopted here, so that callers can write them inline.
    // The caption takes the stretch and pushes the value to the right edge. Capturing by reference
    // is fine because the lambda is used only within this function.
    auto infoLine = [&](const QString &caption, QWidget *value) {
        auto *row = new QHBoxLayout;
        row->addWidget(plainLabel(caption, QString(), info, QStringLiteral("color: %1;").arg(kMuted.name())), 1);
        value->setParent(info);
        row->addWidget(value, 0, Qt::AlignRight);
        infoColumn->addLayout(row);
    };
    const Json *date = json::member(header, "settlement_date");
    infoLine(QStringLiteral("Kode"), plainLabel(textOr(header, "settlement_code", QStringLiteral("-")),
                                                QStringLiteral("settlementDetailCode"), nullptr, QStringLiteral("font-weight: bold;")));
    infoLine(QStringLiteral("Supplier"),
             plainLabel(textOr(header, "supplier_name", QStringLiteral("-")), QStringLiteral("settlementDetailSupplier"), nullptr));
    // The date appears as the reply wrote it, not through settlementDay() as in the table, so a
    // text that is no date remains readable here.
    infoLine(QStringLiteral("Tanggal"),
             plainLabel(date && !date->is_null() ? json::text(*date) : QStringLiteral("-"), QStringLiteral("settlementDetailDate"),
                        nullptr));
    infoLine(QStringLiteral("Metode"), plainLabel(purchasing::methodLabel(json::member(header, "payment_method")),
                                                  QStringLiteral("settlementDetailMethod"), nullptr));
    const QString status = statusOf(header);
    // Only the shown text is in capitals. The status itself is passed unchanged, since "ACTIVE"
    // would not match "active" and would turn red.
    ui::Pill *chip = statusChip(status.isEmpty() ? QStringLiteral("-") : status.toUpper(), status, nullptr);
    chip->setObjectName(QStringLiteral("settlementDetailStatus"));
    infoLine(QStringLiteral("Status"), chip);
    column->addWidget(info);

    column->addWidget(plainLabel(QStringLiteral("Item"), QStringLiteral("settlementDetailItemsHeading"), body,
                                 QStringLiteral("font-weight: bold;")));
    // With no items the heading stands alone and the total follows directly.
    for (const Json &item : items) {
        // An absent quantity or cost counts as 0 and gives a line total of 0; one that is present
        // but unreadable is NaN and makes the product NaN as well.
        const double qty = purchasing::realOf(item, "qty");
        const double cost = purchasing::realOf(item, "consignment_unit_cost");
        auto *row = new QWidget(body);
        row->setObjectName(QStringLiteral("settlementDetailItem"));
        auto *line = new QHBoxLayout(row);
        line->setContentsMargins(0, 2, 0, 2);
        auto *texts = new QVBoxLayout;
        texts->setSpacing(0);
        texts->addWidget(plainLabel(textOr(item, "product_name_snapshot", QStringLiteral("-")),
                                    QStringLiteral("settlementDetailItemName"), row));
        texts->addWidget(plainLabel(purchasing::quantityTimes(qty, cost), QStringLiteral("settlementDetailItemQty"), row,
                                    QStringLiteral("color: %1; font-size: 12px;").arg(kMuted.name())));
        line->addLayout(texts, 1);
        // The line total is calculated here: 2.5 at a unit cost of 300 gives 750, beside the text
        // "2.5 x Rp 300".
        line->addWidget(plainLabel(Formatters::currency(qty * cost), QStringLiteral("settlementDetailItemTotal"), row,
                                   QStringLiteral("font-weight: bold;")));
        column->addWidget(row);
    }

    auto *totalBox = new QFrame(body);
    totalBox->setObjectName(QStringLiteral("settlementDetailTotalBox"));
    totalBox->setStyleSheet(QStringLiteral("QFrame#settlementDetailTotalBox { background-color: rgba(16,185,129,25); border-radius: 10px; }"));
    auto *totalLine = new QHBoxLayout(totalBox);
    totalLine->setContentsMargins(14, 12, 14, 12);
    totalLine->addWidget(plainLabel(QStringLiteral("Total Amount"), QString(), totalBox, QStringLiteral("font-weight: bold;")), 1);
    // Taken from the header and not added up from the lines above, so it stays the reply's own
    // figure even where the items are incomplete.
    totalLine->addWidget(plainLabel(Formatters::currency(header, "total_amount"),
                                    QStringLiteral("settlementDetailTotal"), totalBox,
                                    QStringLiteral("font-weight: bold; font-size: 16px; color: %1;")
                                        .arg(QColor(AppTheme::accent).name())));
    column->addWidget(totalBox);
    return finishDetailDialog(frame, QStringLiteral("settlementDetailClose"));
}

} // namespace consignment
