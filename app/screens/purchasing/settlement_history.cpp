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

// The total's column: wide enough for the totals of a shop (a billion rupiah and more).
constexpr int kTotalWidth = 150;

QLabel *cell(const QString &text, const QString &name, QWidget *parent, const QString &style = QString()) {
    auto *label = new ui::ElidedLabel(text, parent);
    label->setObjectName(name);
    if (!style.isEmpty()) label->setStyleSheet(style);
    return label;
}

QString statusOf(const Json &row) { return textOr(row, "status", QStringLiteral("active")); }

ui::Pill *statusChip(const QString &text, const QString &status, QWidget *parent) {
    ui::PillStyle style;
    style.color = status == QLatin1String("active") ? kGreen : kRed;
    style.borderAlpha = 0;
    style.radius = 6;
    return new ui::Pill(text, style, QString(), parent);
}

} // namespace

SettlementHistory::SettlementHistory(ConsignmentState *state, std::function<QDateTime()> clock, QWidget *parent)
    : QWidget(parent), m_state(state) {
    setObjectName(QStringLiteral("settlementHistory"));
    auto *column = new QVBoxLayout(this);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(16);

    PeriodFilterOptions options;
    options.now = clock;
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
    m_period->setTrailingWidget(m_status);
    state->setPeriod(m_period->startDate(), m_period->endDate());
    m_period->setChangeHandler([this]() -> QCoro::Task<> {
        m_state->setPeriod(m_period->startDate(), m_period->endDate());
        co_await m_state->loadSettlements();
    });
    connect(m_status, &QComboBox::currentIndexChanged, this, [this] {
        m_state->setStatusFilter(ui::choiceValue(m_status));
        m_state->loadSettlements();
    });

    auto *filters = new QHBoxLayout;
    filters->setSpacing(8);
    filters->addWidget(m_period, 1);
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
    m_table->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    auto *content = new QWidget(m_table);
    m_rows = new QVBoxLayout(content);
    m_rows->setContentsMargins(0, 0, 0, 0);
    m_rows->setSpacing(0);
    m_rows->addStretch(1);
    m_table->setWidget(content);
    m_body->addWidget(m_table);
    column->addWidget(m_body, 1);

    connect(state, &ConsignmentState::settlementsChanged, this, [this] { refresh(); });
    refresh();
}

void SettlementHistory::resizeEvent(QResizeEvent *event) {
    QWidget::resizeEvent(event);
    const int wide = Responsive::isWide(this) ? 1 : 0;
    if (m_builtWide >= 0 && wide != m_builtWide) rebuildRows();
}

void SettlementHistory::refresh() {
    if (m_state->isLoadingSettlements()) {
        m_body->setCurrentWidget(m_loading);
        return;
    }
    if (m_state->settlements().empty()) {
        m_body->setCurrentWidget(m_empty);
        return;
    }
    rebuildRows();
    m_body->setCurrentWidget(m_table);
}

void SettlementHistory::rebuildRows() {
    QWidget *content = m_table->widget();
    while (m_rows->count() > 1) {
        QLayoutItem *item = m_rows->takeAt(0);
        if (QWidget *w = item->widget()) {
            w->hide();
            w->deleteLater();
        }
        delete item;
    }
    const bool wide = Responsive::isWide(this);
    m_builtWide = wide ? 1 : 0;
    int at = 0;
    m_rows->insertWidget(at++, buildHeader(wide, content));
    int number = 1;
    for (const Json &row : m_state->settlements()) m_rows->insertWidget(at++, buildRow(number++, row, wide, content));
}

QWidget *SettlementHistory::buildHeader(bool wide, QWidget *parent) {
    auto *header = new QWidget(parent);
    header->setObjectName(QStringLiteral("settlementHeader"));
    header->setAttribute(Qt::WA_StyledBackground, true);
    header->setStyleSheet(QStringLiteral("QWidget#settlementHeader { background-color: rgba(148,163,184,30); border-radius: 8px; }"
                                         "QLabel { color: #64748B; font-size: 11px; font-weight: bold; }"));
    auto *line = new QHBoxLayout(header);
    line->setContentsMargins(12, 10, 12, 10);
    line->setSpacing(8);
    auto add = [&](const QString &text, int stretch, int width, Qt::Alignment align) {
        auto *label = plainLabel(text, QString(), header);
        label->setAlignment(align | Qt::AlignVCenter);
        if (width > 0) label->setFixedWidth(width);
        line->addWidget(label, stretch);
    };
    add(QStringLiteral("No"), 0, 40, Qt::AlignLeft);
    add(QStringLiteral("Kode"), 2, 0, Qt::AlignLeft);
    if (wide) add(QStringLiteral("Supplier"), 2, 0, Qt::AlignLeft);
    add(QStringLiteral("Tanggal"), 2, 0, Qt::AlignLeft);
    if (wide) add(QStringLiteral("Metode"), 1, 0, Qt::AlignLeft);
    add(QStringLiteral("Status"), 0, 60, Qt::AlignHCenter);
    add(QStringLiteral("Total"), 0, kTotalWidth, Qt::AlignRight);
    add(QString(), 0, 36, Qt::AlignLeft);
    return header;
}

QWidget *SettlementHistory::buildRow(int number, const Json &row, bool wide, QWidget *parent) {
    auto *widget = new QWidget(parent);
    widget->setObjectName(QStringLiteral("settlementRow"));
    widget->setAttribute(Qt::WA_StyledBackground, true);
    widget->setStyleSheet(QStringLiteral("QWidget#settlementRow { border-bottom: 1px solid palette(mid); }"));
    auto *line = new QHBoxLayout(widget);
    line->setContentsMargins(12, 8, 12, 8);
    line->setSpacing(8);

    auto *no = plainLabel(QString::number(number), QStringLiteral("settlementNo"), widget);
    no->setFixedWidth(40);
    line->addWidget(no);
    auto *code = cell(textOr(row, "settlement_code", QStringLiteral("-")), QStringLiteral("settlementCode"), widget,
                      QStringLiteral("font-weight: bold; background-color: rgba(148,163,184,38); border-radius: 6px;"
                                     " padding: 2px 6px;"));
    line->addWidget(code, 2);
    if (wide) line->addWidget(cell(textOr(row, "supplier_name", QStringLiteral("-")), QStringLiteral("settlementSupplier"), widget), 2);
    line->addWidget(cell(purchasing::settlementDay(json::member(row, "settlement_date")), QStringLiteral("settlementDate"), widget), 2);
    if (wide)
        line->addWidget(cell(purchasing::methodLabel(json::member(row, "payment_method")), QStringLiteral("settlementMethod"), widget),
                        1);
    const QString status = statusOf(row);
    auto *statusBox = new QWidget(widget);
    statusBox->setFixedWidth(60);
    auto *statusLine = new QHBoxLayout(statusBox);
    statusLine->setContentsMargins(0, 0, 0, 0);
    ui::Pill *chip = statusChip(status.isEmpty() ? QStringLiteral("-") : purchasing::capitalised(status), status, statusBox);
    chip->setObjectName(QStringLiteral("settlementStatus"));
    statusLine->addWidget(chip, 0, Qt::AlignCenter);
    line->addWidget(statusBox);
    // A figure wider than its column ends in "…" (the whole as its tooltip), never clipped into
    // another number.
    auto *total = plainLabel(Formatters::currency(row, "total_amount"), QStringLiteral("settlementTotal"),
                             widget, QStringLiteral("font-weight: bold;"), true);
    total->setFixedWidth(kTotalWidth);
    total->setAlignment(Qt::AlignRight | Qt::AlignVCenter);
    line->addWidget(total);
    auto *detail = ui::rowButton(QStringLiteral("visibility"), QStringLiteral("Detail"), QColor(AppTheme::accent),
                                 QStringLiteral("settlementDetail"), widget);
    detail->setFixedWidth(36);
    // Only an integer id reaches the request path.
    const std::optional<qint64> id = purchasing::idOf(row, "consignment_settlement_id");
    detail->setEnabled(id.has_value());
    if (id) {
        const qint64 settlementId = *id;
        const Json copy = row;
        connect(detail, &QToolButton::clicked, this, [this, settlementId, copy] { openDetail(settlementId, copy); });
    }
    line->addWidget(detail);
    return widget;
}

QCoro::Task<> SettlementHistory::openDetail(qint64 settlementId, Json row) {
    ui::ScreenGuard self(this);
    const std::optional<ConsignmentState::Detail> detail = co_await m_state->openDetail(settlementId, row);
    if (!self || !detail) co_return;
    if (detail->failure) {
        ui::showSnackBar(this, *detail->failure, kRed);
        co_return;
    }
    QDialog *dialog = buildDetailDialog(this, detail->header, detail->items);
    co_await ui::awaitDialog(dialog);
    dialog->deleteLater();
}

QDialog *SettlementHistory::buildDetailDialog(QWidget *parent, const Json &header, const Json &items) {
    const DetailDialog frame =
        startDetailDialog(parent, QStringLiteral("settlementDetailDialog"), QStringLiteral("Detail Settlement"), 8);
    QDialog *dialog = frame.dialog;
    QVBoxLayout *outer = frame.outer;
    QWidget *body = frame.body;
    QVBoxLayout *column = frame.column;

    auto *titleRow = new QHBoxLayout;
    titleRow->setSpacing(8);
    titleRow->addWidget(ui::iconLabel(QStringLiteral("receipt_long"), 24, dialog, QColor(AppTheme::accent)));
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
    infoLine(QStringLiteral("Tanggal"),
             plainLabel(date && !date->is_null() ? json::text(*date) : QStringLiteral("-"), QStringLiteral("settlementDetailDate"),
                        nullptr));
    infoLine(QStringLiteral("Metode"), plainLabel(purchasing::methodLabel(json::member(header, "payment_method")),
                                                  QStringLiteral("settlementDetailMethod"), nullptr));
    const QString status = statusOf(header);
    ui::Pill *chip = statusChip(status.isEmpty() ? QStringLiteral("-") : status.toUpper(), status, nullptr);
    chip->setObjectName(QStringLiteral("settlementDetailStatus"));
    infoLine(QStringLiteral("Status"), chip);
    column->addWidget(info);

    column->addWidget(plainLabel(QStringLiteral("Item"), QStringLiteral("settlementDetailItemsHeading"), body,
                                 QStringLiteral("font-weight: bold;")));
    for (const Json &item : items) {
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
    totalLine->addWidget(plainLabel(Formatters::currency(header, "total_amount"),
                                    QStringLiteral("settlementDetailTotal"), totalBox,
                                    QStringLiteral("font-weight: bold; font-size: 16px; color: %1;")
                                        .arg(QColor(AppTheme::accent).name())));
    column->addWidget(totalBox);
    return finishDetailDialog(frame, QStringLiteral("settlementDetailClose"));
}

} // namespace consignment
