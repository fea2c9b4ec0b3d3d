/*
 * Builds the two-tab consignment page and keeps its widgets in step with a ConsignmentState that
 * it creates as its child. The state's signals drive the drawing: loadChanged chooses the loading,
 * error or list page and rebuilds the supplier grid, while selectionChanged and openItemsChanged
 * refresh the floating settlement button. A tap on a supplier card loads that supplier's open
 * items into the state, shows them in a bottom sheet and, if the sheet answers "create", goes on
 * to the settlement form, which reads the selection from the state. Coroutines that use the screen
 * after such a wait test a ScreenGuard first, since the screen may be gone by then.
 */
#include "screens/purchasing/consignment_screen.h"

#include <QBoxLayout>
#include <QComboBox>
#include <QFrame>
#include <QGridLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QMouseEvent>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QResizeEvent>
#include <QScrollArea>
#include <QStackedWidget>
#include <QToolButton>
#include <QVBoxLayout>

#include "core/app_theme.h"
#include "core/ui/bottom_sheet.h"
#include "core/ui/floating_add_button.h"
#include "core/ui/form_dialog.h"
#include "core/ui/icons.h"
#include "core/ui/record_list.h"
#include "core/ui/refresh.h"
#include "core/ui/screen_guard.h"
#include "core/ui/snack_bar.h"
#include "core/ui/widgets.h"
#include "core/utils/formatters.h"
#include "core/utils/responsive.h"
#include "screens/purchasing/consignment_state.h"
#include "screens/purchasing/day_field.h"
#include "screens/purchasing/detail_dialog.h"
#include "screens/purchasing/open_items_sheet.h"
#include "screens/purchasing/purchasing_values.h"
#include "screens/purchasing/settlement_history.h"
#include "screens/reports/report_widgets.h"
#include "screens/reports/segment_switch.h"

using consignment::ConsignmentState;
using consignment::SupplierPayable;
using purchasing::kMuted;
using purchasing::kRed;
using purchasing::plainLabel;

namespace {

// A card of the supplier grid, tapped as a whole; the grid gives it its height.
class SupplierCard : public QFrame {
public:
    SupplierCard(std::function<void()> onTap, QWidget *parent) : QFrame(parent), m_onTap(std::move(onTap)) {
        // The style sheet below selects by this name and sizeCards() finds the cards by it, so a
        // rename has to reach all of them.
        setObjectName(QStringLiteral("supplierCard"));
        setCursor(Qt::PointingHandCursor);
        // Without a focus policy the card would get no key presses, and the focus border in the
        // style sheet would not show.
        setFocusPolicy(Qt::StrongFocus);
        setAttribute(Qt::WA_StyledBackground, true);
        setStyleSheet(QStringLiteral("QFrame#supplierCard { background-color: palette(base); border: 1px solid palette(mid);"
                                     " border-radius: 14px; }"
                                     "QFrame#supplierCard:focus { border-color: %1; }")
                          .arg(QColor(AppTheme::accent).name()));
        // The layout must not stretch the card vertically; its height comes from sizeCards().
        setSizePolicy(QSizePolicy::Preferred, QSizePolicy::Fixed);
    }

protected:
    // Qt sends the release to the widget that took the press even if the pointer has left it, so
    // the rect test lets the user drag off the card to cancel the tap.
    void mouseReleaseEvent(QMouseEvent *event) override {
        if (event->button() == Qt::LeftButton && rect().contains(event->position().toPoint()) && m_onTap) m_onTap();
    }
    // Return, keypad Enter and Space act like a tap. Other keys go to the base class, which leaves
    // them unaccepted so that a parent such as the scroll area can use them.
    void keyPressEvent(QKeyEvent *event) override {
        if ((event->key() == Qt::Key_Return || event->key() == Qt::Key_Enter || event->key() == Qt::Key_Space) && m_onTap) {
            m_onTap();
            return;
        }
        QFrame::keyPressEvent(event);
    }

private:
    // May be empty; both handlers test it, because calling an empty std::function throws.
    std::function<void()> m_onTap;
};

// Returns the card and hands its value label back through `value`, so that refreshPayables() can
// fill in the figure later. The card's object name comes from the label's: "summaryTotalPayable"
// gives "summaryTotalPayableCard". An invalid colour means that the caller wants none of its own.
QFrame *summaryCard(const QString &caption, const QString &valueName, QLabel **value, const QColor &color, QWidget *parent) {
    auto *card = ui::cardFrame(valueName + QStringLiteral("Card"), parent, 14);
    auto *column = new QVBoxLayout(card);
    column->setContentsMargins(18, 14, 18, 14);
    column->setSpacing(4);
    QLabel *heading = plainLabel(caption.toUpper(), QString(), card,
                                 QStringLiteral("color: %1; font-size: 11px; font-weight: bold;").arg(kMuted.name()));
    column->addWidget(heading);
    // Without a colour of its own, the value takes the theme's title colour.
    *value = plainLabel(QString(), valueName, card,
                        color.isValid() ? QStringLiteral("font-size: 22px; font-weight: bold; color: %1;").arg(color.name())
                                        : QStringLiteral("font-size: 22px; font-weight: bold;"));
    if (!color.isValid()) (*value)->setProperty("textStyle", QStringLiteral("title"));
    column->addWidget(*value);
    reports::markSummaryCard(card, heading, *value);
    return card;
}

} // namespace

// The order of the steps matters: the state must exist before the pages that use it,
// buildPayables() must have made m_list before the button watches it, and the signals are
// connected before the first load so that its loadChanged is heard.
ConsignmentScreen::ConsignmentScreen(QWidget *parent, Clock clock) : QWidget(parent), m_clock(std::move(clock)) {
    setObjectName(QStringLiteral("consignmentScreen"));
    // An empty clock would throw when called, so it is replaced before the history page gets its
    // copy or the form asks for today's date.
    if (!m_clock) m_clock = [] { return QDateTime::currentDateTime(); };
    m_state = new ConsignmentState(this);

    auto *column = new QVBoxLayout(this);
    column->setContentsMargins(24, 16, 24, 16);
    column->setSpacing(16);
    m_tabs = new reports::SegmentSwitch({{QStringLiteral("hutang"), ui::iconName("account_balance_wallet"), QStringLiteral("Hutang")},
                                         {QStringLiteral("riwayat"), ui::iconName("history"), QStringLiteral("Riwayat")}},
                                        m_tab, this);
    column->addWidget(m_tabs);
    m_pages = new QStackedWidget(this);
    m_payables = buildPayables();
    m_pages->addWidget(m_payables);
    m_history = new consignment::SettlementHistory(m_state, m_clock, m_pages);
    m_pages->addWidget(m_history);
    column->addWidget(m_pages, 1);

    m_fab = new ui::FloatingAddButton(this, QStringLiteral("Settlement (0)"));
    m_fab->setObjectName(QStringLiteral("settlementButton"));
    m_fab->setIconName(ui::iconName("payments"));
    m_fab->watch(m_list);
    // Stays hidden until refreshFab() finds the payables tab active and a selection that can be
    // settled.
    m_fab->hide();

    connect(m_tabs, &reports::SegmentSwitch::selected, this, [this](const QString &key) { showTab(key); });
    connect(m_fab, &QPushButton::clicked, this, [this] { showSettlementForm(); });
    connect(m_state, &ConsignmentState::loadChanged, this, [this] { refreshPayables(); });
    connect(m_state, &ConsignmentState::selectionChanged, this, [this] { refreshFab(); });
    connect(m_state, &ConsignmentState::openItemsChanged, this, [this] { refreshFab(); });

    // Draws the state as it stands. loadData() then runs at once up to its first wait and emits
    // loadChanged on the way, so the loading page is up before the constructor returns. Its task
    // is not awaited; a QCoro task goes on by itself when the returned object is dropped.
    refreshPayables();
    loadData();
}

bool ConsignmentScreen::isLoading() const { return m_state->isLoading(); }

// Nothing here touches the screen after the wait, so no guard is needed; the state's own
// loadData() holds one.
QCoro::Task<> ConsignmentScreen::loadData() { co_await m_state->loadData(); }

// An unknown key is ignored and leaves the current tab as it is. A tap on the tab bar and a direct
// call both come through here, which keeps m_tab, the bar and the visible page in agreement.
void ConsignmentScreen::showTab(const QString &key) {
    if (key != QLatin1String("hutang") && key != QLatin1String("riwayat")) return;
    // Has to be set before refreshFab() below, which shows the button on the "hutang" tab only.
    m_tab = key;
    m_tabs->setActive(key);
    m_pages->setCurrentWidget(key == QLatin1String("hutang") ? m_payables : static_cast<QWidget *>(m_history));
    refreshFab();
    // Runs on each call with this key, even if the tab was already open. The task is not awaited;
    // the outcome is announced by settlementsChanged.
    if (key == QLatin1String("riwayat")) m_state->loadSettlements();
}

// Builds a stack of three views, loading, error and list, between which refreshPayables()
// switches. The page has no parent yet; it gets one when the constructor adds it to m_pages.
QWidget *ConsignmentScreen::buildPayables() {
    auto *page = new QWidget;
    page->setObjectName(QStringLiteral("consignmentPayables"));
    auto *column = new QVBoxLayout(page);
    column->setContentsMargins(0, 0, 0, 0);
    m_payablesBody = new QStackedWidget(page);
    column->addWidget(m_payablesBody);

    m_loading = ui::loadingPage(QStringLiteral("consignmentLoading"), m_payablesBody);
    m_payablesBody->addWidget(m_loading);

    m_errorView = new QWidget(m_payablesBody);
    m_errorView->setObjectName(QStringLiteral("consignmentError"));
    auto *errorColumn = new QVBoxLayout(m_errorView);
    errorColumn->addStretch(1);
    errorColumn->addWidget(ui::iconLabel(QStringLiteral("error_outline"), 56, m_errorView, kRed), 0, Qt::AlignHCenter);
    m_errorText = plainLabel(QString(), QStringLiteral("consignmentErrorText"), m_errorView);
    m_errorText->setAlignment(Qt::AlignCenter);
    m_errorText->setWordWrap(true);
    errorColumn->addWidget(m_errorText);
    auto *retry = new QPushButton(QStringLiteral("Muat Ulang"), m_errorView);
    retry->setObjectName(QStringLiteral("consignmentRetry"));
    retry->setMinimumHeight(40);
    ui::setButtonIcon(retry, QStringLiteral("refresh"), 18);
    // loadData() clears the error and emits loadChanged before it waits, so a click swaps the
    // error view for the loading page at once.
    connect(retry, &QPushButton::clicked, this, [this] { loadData(); });
    errorColumn->addWidget(retry, 0, Qt::AlignHCenter);
    errorColumn->addStretch(1);
    m_payablesBody->addWidget(m_errorView);

    m_list = new QScrollArea(m_payablesBody);
    m_list->setObjectName(QStringLiteral("consignmentList"));
    m_list->setFrameShape(QFrame::NoFrame);
    // Makes the content follow the width of the viewport, from which the grid columns and then the
    // card heights follow.
    m_list->setWidgetResizable(true);
    m_list->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    auto *content = new QWidget(m_list);
    auto *contentColumn = new QVBoxLayout(content);
    contentColumn->setContentsMargins(0, 0, 0, 0); // the floating button keeps room under the list
    contentColumn->setSpacing(16);

    auto *top = new QHBoxLayout;
    top->setSpacing(8);
    // Side by side while their figures stand whole, else one above the other.
    m_summaryCards = new reports::CardRow(
        {summaryCard(QStringLiteral("Total Hutang"), QStringLiteral("summaryTotalPayable"), &m_totalPayable, kRed, nullptr),
         summaryCard(QStringLiteral("Supplier"), QStringLiteral("summaryTotalSuppliers"), &m_totalSuppliers, QColor(), nullptr)},
        content);
    m_summaryCards->setObjectName(QStringLiteral("consignmentSummary"));
    top->addWidget(m_summaryCards, 1);
    // A coroutine lambda keeps its captures in the lambda object, not in the coroutine frame. This
    // one reads `this` only before its first wait; code added after the co_await would depend on
    // the lambda object still being alive.
    m_refresh = new ui::RefreshAction(page, [this]() -> QCoro::Task<> { co_await loadData(); });
    m_refresh->setToolTip(QStringLiteral("Muat ulang (F5)"));
    top->addWidget(m_refresh->button(), 0, Qt::AlignTop);
    contentColumn->addLayout(top);

    // Takes the place of the grid when there are no suppliers; rebuildCards() shows one of the two
    // and hides the other.
    m_empty = new QWidget(content);
    m_empty->setObjectName(QStringLiteral("consignmentEmpty"));
    auto *emptyColumn = new QVBoxLayout(m_empty);
    emptyColumn->setContentsMargins(0, 40, 0, 0);
    emptyColumn->addWidget(ui::iconLabel(QStringLiteral("check_circle"), 64, m_empty, QColor(AppTheme::slate400)), 0,
                           Qt::AlignHCenter);
    auto *emptyTitle = plainLabel(QStringLiteral("Tidak ada supplier dengan hutang konsinyasi"),
                                  QStringLiteral("consignmentEmptyText"), m_empty,
                                  QStringLiteral("color: #64748B; font-size: 15px; font-weight: bold;"));
    emptyTitle->setAlignment(Qt::AlignCenter);
    emptyColumn->addWidget(emptyTitle);
    auto *emptyHint = plainLabel(QStringLiteral("Semua settlement sudah terbayar"), QStringLiteral("consignmentEmptyHint"),
                                 m_empty, QStringLiteral("color: #94A3B8;"));
    emptyHint->setAlignment(Qt::AlignCenter);
    emptyColumn->addWidget(emptyHint);
    contentColumn->addWidget(m_empty);

    m_grid = new QWidget(content);
    m_grid->setObjectName(QStringLiteral("supplierGrid"));
    m_gridLayout = new QGridLayout(m_grid);
    m_gridLayout->setContentsMargins(0, 0, 0, 0);
    m_gridLayout->setSpacing(12);
    // The grid can change width without a resize of the screen, for instance when the vertical
    // scroll bar appears, so its own resize events are watched to keep the card heights right.
    m_grid->installEventFilter(this);
    contentColumn->addWidget(m_grid);
    // Takes the spare height, so that a few cards stay at the top instead of being spread over the
    // page.
    contentColumn->addStretch(1);
    // The content's layout must be set before this call, or QScrollArea would not show the content
    // properly. The scroll area owns the content from here on.
    m_list->setWidget(content);
    m_payablesBody->addWidget(m_list);
    return page;
}

// Margins follow the width on each resize, but the cards are rebuilt only when the screen crosses
// between narrow and wide. Within one form the grid's own resize event adjusts the heights.
void ConsignmentScreen::resizeEvent(QResizeEvent *event) {
    QWidget::resizeEvent(event);
    const bool wide = Responsive::isWide(this);
    const int margin = wide ? 24 : 12;
    layout()->setContentsMargins(margin, 16, margin, 16);
    // -1 means that no cards were built yet, so there is nothing to redo. With m_builtWide at 1, a
    // resize to narrow compares 1 with 0 and rebuilds; the next narrow resize compares 0 with 0
    // and does not.
    if (m_builtWide >= 0 && m_builtWide != (wide ? 1 : 0)) rebuildCards();
}

// Loading is tested before the error and the error before the data, so the figures are read only
// after a load that went through.
void ConsignmentScreen::refreshPayables() {
    if (m_state->isLoading()) {
        m_payablesBody->setCurrentWidget(m_loading);
        return;
    }
    // The state may still hold the rows of an earlier good load; the error view covers them rather
    // than passing them off as current.
    if (const std::optional<QString> error = m_state->error()) {
        m_errorText->setText(*error);
        m_payablesBody->setCurrentWidget(m_errorView);
        return;
    }
    m_totalPayable->setText(Formatters::currency(m_state->totalPayable()));
    m_totalSuppliers->setText(QString::number(m_state->totalSuppliers()));
    // Must follow the two setText() calls, because whether the cards fit side by side depends on
    // the width of the new figures.
    m_summaryCards->refit();
    rebuildCards();
    m_payablesBody->setCurrentWidget(m_list);
}

// Discards the cards and lays out new ones for the present width, either three columns or one. It
// runs after each successful load and when the width form changes.
void ConsignmentScreen::rebuildCards() {
    while (QLayoutItem *item = m_gridLayout->takeAt(0)) {
        if (QWidget *w = item->widget()) {
            // Deletion waits for the event loop, since a card could still be handling an event.
            // Hiding it now keeps it from showing among the new cards; until it is deleted it
            // remains a child of the grid, though no longer part of the layout.
            w->hide();
            w->deleteLater();
        }
        // takeAt() hands over the layout item but does not delete it, and deleting the item leaves
        // its widget alone.
        delete item;
    }
    const bool wide = Responsive::isWide(this);
    // Recorded before sizeCards() runs, which takes its column count and proportions from it.
    m_builtWide = wide ? 1 : 0;
    const auto &suppliers = m_state->suppliers();
    m_empty->setVisible(suppliers.empty());
    m_grid->setVisible(!suppliers.empty());
    const int columns = wide ? 3 : 1;
    // A grid layout keeps its column stretches when its items leave. Going from three columns to
    // one therefore needs columns 1 and 2 set back to 0, or they would go on claiming two thirds
    // of the width.
    for (int c = 0; c < 3; ++c) m_gridLayout->setColumnStretch(c, c < columns ? 1 : 0);
    int i = 0;
    for (const SupplierPayable &row : suppliers) {
        // Fills row by row: the fifth card (i = 4) lands in row 1, column 1 on a wide screen and
        // in row 4, column 0 on a narrow one.
        m_gridLayout->addWidget(buildCard(row, m_grid), i / columns, i % columns);
        ++i;
    }
    sizeCards();
}

// Relies on m_builtWide and does not measure the screen again, so that the heights match the
// columns actually laid out, even in the moment between a resize and the rebuild.
void ConsignmentScreen::sizeCards() {
    // Each card is 2.5 times as wide as high on a wide view, 3 times on a narrow one.
    const bool wide = m_builtWide == 1;
    const int columns = wide ? 3 : 1;
    // A grid that has no width yet borrows that of the viewport.
    const int width = m_grid->width() > 0 ? m_grid->width() : m_list->viewport()->width();
    // The gaps are taken off before dividing. A wide grid of 1000 with spacing 12 gives (1000 -
    // 24) / 3 = 325, hence a height of 325 / 2.5 = 130; a narrow grid of 360 gives 360 / 3 = 120.
    // The lower bounds of 120 and 72 hold when there is hardly any width.
    const int cardWidth = std::max(120, (width - m_gridLayout->spacing() * (columns - 1)) / columns);
    const int height = std::max(72, int(cardWidth / (wide ? 2.5 : 3.0)));
    for (QWidget *card : m_grid->findChildren<QWidget *>(QStringLiteral("supplierCard"), Qt::FindDirectChildrenOnly))
        card->setFixedHeight(height);
}

bool ConsignmentScreen::eventFilter(QObject *watched, QEvent *event) {
    // New heights may resize the grid and bring this event again, but at an unchanged width they
    // come out the same, so it settles. The event is not consumed and still reaches the grid.
    if (watched == m_grid && event->type() == QEvent::Resize) sizeCards();
    return QWidget::eventFilter(watched, event);
}

QWidget *ConsignmentScreen::buildCard(const SupplierPayable &row, QWidget *parent) {
    // Copied out of the row because the tap handler outlives it: the next load replaces the list
    // of suppliers in the state.
    const qint64 id = row.supplierId;
    const QString name = row.supplierName;
    const double total = row.totalPayable;
    auto *card = new SupplierCard([this, id, name, total] { openSupplierModal(id, name, total); }, parent);
    auto *line = new QHBoxLayout(card);
    line->setContentsMargins(16, 12, 16, 12);
    line->setSpacing(12);
    auto *texts = new QVBoxLayout;
    texts->setSpacing(4);
    texts->addStretch(1);
    auto *title = new ui::ElidedLabel(name, card);
    title->setObjectName(QStringLiteral("supplierCardName"));
    title->setStyleSheet(QStringLiteral("font-weight: bold; font-size: 15px;"));
    texts->addWidget(title);
    // Both counts are text already, so this joins them and does not add: "3" and "12" give "3 item
    // • 12 qty".
    texts->addWidget(plainLabel(row.totalItems + QStringLiteral(" item • ") + row.totalQty + QStringLiteral(" qty"),
                                QStringLiteral("supplierCardCounts"), card,
                                QStringLiteral("color: %1; font-size: 12px;").arg(kMuted.name())));
    texts->addStretch(1);
    line->addLayout(texts, 1);
    line->addWidget(plainLabel(Formatters::currency(total), QStringLiteral("supplierCardTotal"), card,
                               QStringLiteral("color: %1; font-weight: bold; font-size: 15px;").arg(kRed.name())),
                    0, Qt::AlignVCenter);
    return card;
}

// Called whenever the tab, the selection or the open items change. The label is updated even while
// the button is hidden, so the count is right when it next appears.
void ConsignmentScreen::refreshFab() {
    const bool shown = m_tab == QLatin1String("hutang") && m_state->canSettle();
    m_fab->setLabel(QStringLiteral("Settlement (") + QString::number(m_state->selectedIds().size()) + QStringLiteral(")"));
    m_fab->setVisible(shown);
    // Lifts the button above its sibling, the page stack, which would otherwise be able to cover
    // it.
    if (shown) m_fab->raise();
}

// Loads the open items first and shows the sheet only afterwards. The name is taken by value, so
// the coroutine keeps its own copy across the waits.
QCoro::Task<> ConsignmentScreen::openSupplierModal(qint64 supplierId, QString supplierName, double totalPayable) {
    ui::ScreenGuard self(this);
    const bool opened = co_await m_state->openSupplier(supplierId, supplierName, totalPayable);
    // If another supplier was tapped during the wait, openSupplier() answers false to the earlier
    // call, so no sheet opens for a supplier who is no longer the selected one.
    if (!self || !opened) co_return;
    auto *content = new consignment::OpenItemsSheet(m_state);
    ui::BottomSheetOptions options;
    options.heightFactor = 0.85;
    options.minHeightFactor = 0.5;
    options.maxHeightFactor = 0.95;
    const Json result = co_await ui::BottomSheet::show(this, content, options);
    if (!self) co_return;
    // The type is tested first because get<std::string>() throws on a value that is not a string.
    // Any other result ends here. The sheet passes no items along: the form finds the selection in
    // the state.
    if (result.is_string() && result.get<std::string>() == "create") co_await showSettlementForm();
}

QCoro::Task<> ConsignmentScreen::showSettlementForm() {
    // Has to come first, as the next line reads the selected supplier without a test of its own.
    if (!m_state->canSettle()) co_return;
    const QString supplierName = m_state->selectedSupplier()->supplierName;
    auto *dialog = new ui::FormDialog(this, QStringLiteral("settlementForm"),
                                      QStringLiteral("Settlement — ") + supplierName, QStringLiteral("Simpan Settlement"));
    if (Responsive::isWide(this)) dialog->setFixedWidth(450 + 48);

    auto *totalBox = new QFrame;
    totalBox->setObjectName(QStringLiteral("settlementFormTotalBox"));
    totalBox->setStyleSheet(
        QStringLiteral("QFrame#settlementFormTotalBox { background-color: rgba(16,185,129,25); border-radius: 12px; }"));
    auto *totalColumn = new QVBoxLayout(totalBox);
    totalColumn->setContentsMargins(16, 12, 16, 12);
    totalColumn->addWidget(plainLabel(QStringLiteral("TOTAL SETTLEMENT"), QString(), totalBox,
                                      QStringLiteral("color: %1; font-size: 11px; font-weight: bold;").arg(kMuted.name())));
    // Worked out once, as the form opens, from the rows selected at that moment.
    totalColumn->addWidget(plainLabel(Formatters::currency(m_state->selectedItemsTotal()), QStringLiteral("settlementFormTotal"),
                                      totalBox,
                                      QStringLiteral("font-size: 22px; font-weight: bold; color: %1;")
                                          .arg(QColor(AppTheme::accent).name())));
    dialog->addField(QString(), totalBox);

    ui::DatePickerOptions dates;
    dates.firstDate = QDate(2024, 1, 1);
    // Today by the screen's clock is both the last day on offer and the starting value, so a test
    // that sets the clock also fixes the form's date.
    dates.lastDate = m_clock().date();
    dates.initialDate = dates.lastDate;
    auto *date = new purchasing::DayField(dates.lastDate, dates);
    date->setObjectName(QStringLiteral("settlementDate"));
    date->setAccessibleName(QStringLiteral("Tanggal Settlement"));
    dialog->addField(QStringLiteral("Tanggal Settlement"), date);
    QComboBox *method = dialog->addChoice(QStringLiteral("settlementMethod"), QStringLiteral("Metode Pembayaran"));
    // The first text is what the user sees, the second is the value that goes to the server as
    // payment_method.
    method->addItem(QStringLiteral("Tunai"), QStringLiteral("cash"));
    method->addItem(QStringLiteral("Transfer"), QStringLiteral("transfer"));
    method->addItem(QStringLiteral("QRIS"), QStringLiteral("qris"));
    QPlainTextEdit *notes = dialog->addMultiline(QStringLiteral("settlementNotes"), QStringLiteral("Catatan"), QString(), 3);
    notes->setPlaceholderText(QStringLiteral("Catatan tambahan (opsional)"));

    // A settlement still being sent keeps the form from sending another.
    dialog->setSubmitAllowed(!m_state->isSubmitting());
    QPointer<ui::FormDialog> guard(dialog);
    // The dialog is the context object, so the connection ends with it. While this dialog is
    // itself sending, isBusy() holds and the signal leaves its submit button alone.
    connect(m_state, &ConsignmentState::submittingChanged, dialog, [this, guard] {
        if (guard && !guard->isBusy()) guard->setSubmitAllowed(!m_state->isSubmitting());
    });
    // The fields are read at the moment of sending and passed on as values, because the request
    // may outlast the dialog and its widgets.
    dialog->setSubmit([this, guard, date, method, notes] {
        return submitSettlement(guard, date->text(), ui::choiceValue(method), notes->toPlainText());
    });
    co_await ui::runForm(dialog);
}

// Sends through the state and then shows the outcome on whatever is left: the dialog may have been
// closed during the wait, hence the QPointer, and the screen may be gone too, hence the guard.
// Gives true only for a settlement that was made.
QCoro::Task<bool> ConsignmentScreen::submitSettlement(QPointer<ui::FormDialog> dialog, QString date, QString method,
                                                      QString notes) {
    ui::ScreenGuard self(this);
    const ConsignmentState::Outcome outcome = co_await m_state->submitSettlement(date, method, notes);
    if (!self || outcome.gone) co_return false;
    if (outcome.succeeded) {
        // The form is closed before the reload below, so the user does not wait on it. A dialog
        // that was already dismissed is not finished a second time.
        if (dialog && dialog->isVisible()) dialog->done(QDialog::Accepted);
        ui::showSnackBar(this, outcome.message, purchasing::kGreen);
        refreshFab();
        // Fetches the payables and the history anew, as the settlement changes both.
        co_await m_state->loadData();
        co_return true;
    }
    // The selection stays, and so does every field of the form.
    if (dialog) dialog->showError(outcome.message);
    // The message is empty when nothing was sent, for example because the user declined to send
    // again; then there is nothing to announce.
    if (!outcome.message.isEmpty()) ui::showSnackBar(this, outcome.message, kRed);
    // The history shows whether a settlement without a readable answer was made.
    if (outcome.unknown) co_await m_state->loadData();
    co_return false;
}
