/*
 * Builds the payment screen's widgets once, then repaints them from a CheckoutFlow that holds the
 * method, customer, discount and payment state. User input goes to the flow first and the views
 * are read back from it, by refresh for the whole screen or by refreshSummary and
 * refreshCustomerArea for one part. Signals of the flow and the cart lead into the same refresh
 * methods, so these must tolerate being run again and again. In the constructor the flow comes
 * first, then both panels, then the first refresh, because refreshing uses the view pointers
 * without null checks. Paying is a coroutine that awaits the flow, announces the outcome, shows a
 * result dialog and closes the page.
 */
#include "screens/transaction/checkout_screen.h"

#include <QCoroTask>
#include <QFrame>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QScrollArea>
#include <QToolButton>
#include <QVBoxLayout>

#include "core/app_theme.h"
#include "core/json.h"
#include "core/ui/widgets.h"
#include "core/ui/icons.h"
#include "core/ui/navigator.h"
#include "core/ui/screen_guard.h"
#include "core/ui/snack_bar.h"
#include "core/utils/formatters.h"
#include "core/utils/responsive.h"
#include "providers/cart_provider.h"
#include "screens/transaction/checkout_dialogs.h"
#include "screens/transaction/checkout_flow.h"
#include "screens/transaction/checkout_parts.h"
#include "services/print/receipt_data.h"

namespace {

const QColor kAccent(AppTheme::accent);
// Colours of the change amount: green when it is zero or more, red when the cash falls short.
const QColor kGreen(0xFF4CAF50);
const QColor kRed(0xFFF44336);

// Empties a layout so that it can be filled again, taking index 0 until nothing is left. Spacers
// go too, which keeps the closing stretch of the order lines from piling up. Only widgets held
// directly by the layout are removed; those inside a nested layout would stay behind.
void clearLayout(QLayout *layout) {
    while (QLayoutItem *item = layout->takeAt(0)) {
        if (QWidget *w = item->widget()) {
            // Gone at once for every lookup by name; deleted once its handlers have returned.
            w->setObjectName(QString());
            // Deletion waits for the event loop, so without this the old row could still be
            // painted among the new ones.
            w->hide();
            // A click on a customer result gets here through selectCustomer while that row is
            // still emitting clicked; a plain delete would destroy the sender during its own
            // signal.
            w->deleteLater();
        }
        // takeAt hands over ownership of the item, and deleting a widget's item does not delete
        // the widget.
        delete item;
    }
}

} // namespace

using checkout::card;
using checkout::label;

// ------------------------------------------------------------------ state

std::optional<double> CheckoutScreen::parseAmount(const QString &text) { return CheckoutFlow::parseAmount(text); }

QString CheckoutScreen::saleCodeOf(const Json &reply, qint64 nowMs) { return CheckoutFlow::saleCodeOf(reply, nowMs); }

double CheckoutScreen::discount() const { return m_flow->discount(); }

double CheckoutScreen::netTotal() const { return m_flow->netTotal(); }

QString CheckoutScreen::selectedMethod() const { return m_flow->method(); }

bool CheckoutScreen::isProcessing() const { return m_flow->isProcessing(); }

bool CheckoutScreen::isPinRequired() const { return m_flow->isPinRequired(); }

const std::optional<Json> &CheckoutScreen::selectedCustomer() const { return m_flow->customer(); }

// ------------------------------------------------------------------ screen

CheckoutScreen::CheckoutScreen(AuthProvider *auth, CartProvider *cart, QWidget *parent)
    : QWidget(parent) {
    setObjectName(QStringLiteral("checkoutScreen"));
    m_flow = new CheckoutFlow(this, auth, cart);
    // The flow asks for this dialog through a callback. window() is evaluated at the time of the
    // call, because the screen may have been placed in another window since construction.
    m_flow->setDebtNotice([this](double debt, Json customer) {
        return checkout::showDebtNotice(window(), debt, std::move(customer));
    });
    connect(m_flow, &CheckoutFlow::refused, this, &CheckoutScreen::showError);
    // The pay button's enabled state, text and icon depend on the processing flag, and
    // refreshSummary sets all three.
    connect(m_flow, &CheckoutFlow::processingChanged, this, &CheckoutScreen::refreshSummary);
    connect(m_flow, &CheckoutFlow::customerChanged, this, &CheckoutScreen::refreshCustomerArea);

    auto *root = new QVBoxLayout(this);
    root->setContentsMargins(0, 0, 0, 0);
    root->setSpacing(0);

    auto *bar = new QFrame(this);
    bar->setObjectName(QStringLiteral("checkoutAppBar"));
    auto *barRow = new QHBoxLayout(bar);
    barRow->setContentsMargins(8, 8, 16, 8);
    auto *back = new QToolButton(bar);
    back->setObjectName(QStringLiteral("backButton"));
    ui::setButtonIcon(back, QStringLiteral("arrow_back"), 22);
    back->setToolTip(QStringLiteral("Kembali"));
    // The button shows only an icon, so assistive tools need a name; it is copied from the
    // tooltip, which must be set first.
    back->setAccessibleName(back->toolTip());
    back->setAutoRaise(true);
    barRow->addWidget(back);
    barRow->addWidget(label(QStringLiteral("checkoutTitle"), QStringLiteral("Pembayaran"),
                            QStringLiteral("font-size: 18px; font-weight: bold;"), bar));
    barRow->addStretch();
    root->addWidget(bar);
    connect(back, &QToolButton::clicked, this, &CheckoutScreen::closeScreen);

    auto *scroll = new QScrollArea(this);
    scroll->setWidgetResizable(true);
    scroll->setFrameShape(QFrame::NoFrame);
    auto *body = new QWidget(scroll);
    // One layout serves both arrangements: updateArrangement only turns its direction, so no panel
    // is rebuilt when the window changes.
    m_bodyLayout = new QBoxLayout(QBoxLayout::LeftToRight, body);
    m_bodyLayout->setContentsMargins(16, 8, 16, 16);
    m_bodyLayout->setSpacing(16);
    m_summary = buildOrderSummary();
    m_payment = buildPaymentPanel();
    // buildOrderSummary returns a widget without a parent; from here on the scrolled body owns it.
    m_summary->setParent(body);
    m_payment->setParent(body);
    // Side by side, the stretch factors share the width 5 to 4: with 900 pixels to divide, about
    // 500 go to the summary and 400 to the payment panel, if their size limits allow it.
    m_bodyLayout->addWidget(m_summary, 5);
    m_bodyLayout->addWidget(m_payment, 4);
    scroll->setWidget(body);
    root->addWidget(scroll, 1);

    // Keys go to the cash field until another target is chosen. The pointer starts out null, so it
    // is read only after the panels are built.
    m_keypadTarget = m_cashField;
    connect(cart, &CartProvider::changed, this, &CheckoutScreen::refresh);
    // The cart signals only later changes, so its present content has to be drawn once here.
    refresh();
    updateArrangement();
}

CheckoutScreen::~CheckoutScreen() = default;

// Creates the fixed frame of the summary. The amount labels start empty and are filled by
// refreshSummary, while the order lines are put into m_linesLayout by refresh.
QWidget *CheckoutScreen::buildOrderSummary() {
    auto *box = new QWidget;
    box->setObjectName(QStringLiteral("orderSummary"));
    auto *col = new QVBoxLayout(box);
    col->setContentsMargins(0, 0, 0, 0);
    col->addWidget(label(QString(), QStringLiteral("Ringkasan Pesanan"), QStringLiteral("font-size: 16px; font-weight: bold;"), box));
    auto *linesCard = card(QStringLiteral("summaryLines"), box);
    // The lines scroll on their own, so a long cart does not push the subtotal, discount and total
    // out of the panel.
    auto *linesScroll = new QScrollArea(linesCard);
    linesScroll->setWidgetResizable(true);
    linesScroll->setFrameShape(QFrame::NoFrame);
    m_linesBox = new QWidget(linesScroll);
    m_linesLayout = new QVBoxLayout(m_linesBox);
    m_linesLayout->setContentsMargins(12, 8, 12, 8);
    linesScroll->setWidget(m_linesBox);
    auto *cardLayout = new QVBoxLayout(linesCard);
    cardLayout->setContentsMargins(0, 0, 0, 0);
    cardLayout->addWidget(linesScroll);
    col->addWidget(linesCard, 1);

    auto *subRow = new QHBoxLayout;
    subRow->addWidget(label(QString(), QStringLiteral("Subtotal:"), QString(), box));
    subRow->addStretch();
    m_subtotal = label(QStringLiteral("subtotalLabel"), QString(), QString(), box);
    subRow->addWidget(m_subtotal);
    col->addLayout(subRow);

    auto *discountRow = new QHBoxLayout;
    discountRow->addWidget(label(QString(), QStringLiteral("Diskon:"), QString(), box));
    discountRow->addStretch();
    // The sign and currency are a separate label, which leaves the field's text as the bare amount
    // to be parsed.
    discountRow->addWidget(label(QString(), QStringLiteral("-Rp "), QString(), box));
    m_discountField = new QLineEdit(box);
    m_discountField->setObjectName(QStringLiteral("discountField"));
    m_discountField->setPlaceholderText(QStringLiteral("0"));
    m_discountField->setAccessibleName(QStringLiteral("Diskon"));
    m_discountField->setAlignment(Qt::AlignRight);
    m_discountField->setMaximumWidth(180);
    setUpAmountField(m_discountField);
    discountRow->addWidget(m_discountField);
    col->addLayout(discountRow);

    auto *line = new QFrame(box);
    line->setFrameShape(QFrame::HLine);
    col->addWidget(line);
    auto *totalRow = new QHBoxLayout;
    totalRow->addWidget(label(QString(), QStringLiteral("Total:"), QStringLiteral("font-weight: bold; font-size: 16px;"), box));
    totalRow->addStretch();
    m_netTotal = label(QStringLiteral("netTotalLabel"), QString(),
                       QStringLiteral("font-weight: bold; font-size: 20px; color: %1;").arg(kAccent.name()), box);
    totalRow->addWidget(m_netTotal);
    col->addLayout(totalRow);
    // textChanged also fires for text set by code, which is how the keypad writes; textEdited
    // would miss it. The flow gets the text before the refresh, so the new net total and change
    // already include the discount.
    connect(m_discountField, &QLineEdit::textChanged, this, [this](const QString &text) {
        m_flow->setDiscountText(text);
        refreshSummary();
    });
    return box;
}

// ------------------------------------------------------------------ refresh

void CheckoutScreen::refresh() {
    // Lines of the order summary.
    clearLayout(m_linesLayout);
    // A local copy of the list keeps the item references below valid for the whole loop.
    const QList<CartItem> items = m_flow->cart()->items();
    if (items.isEmpty()) {
        m_linesLayout->addWidget(label(QStringLiteral("summaryEmpty"), QStringLiteral("Keranjang kosong"),
                                       QStringLiteral("color: #9E9E9E;"), m_linesBox));
    } else {
        for (int i = 0; i < items.size(); ++i) {
            const CartItem &item = items[i];
            // Separators stand only between lines: three items give two.
            if (i > 0) {
                auto *line = new QFrame(m_linesBox);
                line->setFrameShape(QFrame::HLine);
                m_linesLayout->addWidget(line);
            }
            auto *row = new QWidget(m_linesBox);
            row->setObjectName(QStringLiteral("summaryLine_") + QString::number(i));
            auto *r = new QHBoxLayout(row);
            r->setContentsMargins(0, 4, 0, 4);
            auto *texts = new QVBoxLayout;
            // Two lines of name at most, as the cart shows it.
            auto *name = new ui::ClampedLabel(item.name, 2, row);
            name->setObjectName(QStringLiteral("summaryName"));
            name->setStyleSheet(QStringLiteral("font-weight: bold;"));
            texts->addWidget(name);
            texts->addWidget(label(QStringLiteral("summaryQty"),
                                   QString::number(item.quantity) + QStringLiteral(" x ") + Formatters::currency(item.price),
                                   QStringLiteral("color: #757575;"), row));
            r->addLayout(texts, 1);
            // The line total is worked out here, for example 3 at 15000 gives 45000, whereas the
            // subtotal is taken from the cart and not summed from these labels.
            r->addWidget(label(QStringLiteral("summaryTotal"), Formatters::currency(item.price * item.quantity),
                               QStringLiteral("font-weight: bold;"), row));
            m_linesLayout->addWidget(row);
        }
    }
    // Takes up the spare height, so that a short list stays at the top of the card.
    m_linesLayout->addStretch();
    refreshSummary();
    refreshCustomerArea();
}

// Changes existing widgets and creates or deletes none, so it can run from inside the handlers of
// those same widgets.
void CheckoutScreen::refreshSummary() {
    CartProvider *cart = m_flow->cart();
    m_subtotal->setText(Formatters::currency(cart->totalAmount()));
    m_netTotal->setText(Formatters::currency(m_flow->netTotal()));
    const double change = m_flow->change();
    // A shortfall is shown as zero and told apart by colour: a change of -10000 gives a red zero,
    // exact cash a green zero, and 5000 is shown in green as it is.
    m_change->setText(Formatters::currency(change > 0 ? change : 0.0));
    m_change->setStyleSheet(QStringLiteral("font-weight: bold; font-size: 18px; color: %1;")
                                .arg(change >= 0 ? kGreen.name() : kRed.name()));
    // Lets other code tell a shortfall from exact cash, since the text is the same for both.
    m_change->setProperty("negative", change < 0);

    const bool cash = m_flow->paysCash();
    const bool processing = m_flow->isProcessing();
    // The bound is the size of m_methodTiles; both must grow together if a method is added.
    for (int i = 0; i < 2; ++i) {
        QPushButton *tile = m_methodTiles[i];
        // A tile is tied to its method only by its object name, "method_" plus the method's id.
        const bool selected = tile->objectName() == QStringLiteral("method_") + m_flow->method();
        tile->setChecked(selected);
        // Only the selected tile is tinted; the others stay on the card colour (the theme
        // fills push buttons with the accent colour otherwise).
        const QColor fg = selected ? kAccent : QColor(0xFF9E9E9E);
        // Alpha 26 of 255 is a tint of about 10 percent. HexArgb is needed because the default
        // name() drops the alpha and would give a solid fill.
        const QString fill = selected
            ? QColor(kAccent.red(), kAccent.green(), kAccent.blue(), 26).name(QColor::HexArgb)
            : QStringLiteral("palette(base)");
        // The selector names this one tile, so the border and fill do not spread to the labels
        // inside it.
        tile->setStyleSheet(QStringLiteral("QPushButton#%1 { background-color: %2; border: %3 solid %4;"
                                           " border-radius: 10px; padding: 0; }"
                                           " QPushButton#%1:hover { background-color: %2; }")
                                .arg(tile->objectName(), fill, selected ? QStringLiteral("2px") : QStringLiteral("1px"),
                                     selected ? kAccent.name() : AppTheme::line(tile, QColor(0xFFBDBDBD)).name()));
        // The three labels are found by name and used unchecked, so a renamed label in the tile
        // has to be renamed here as well.
        auto *name = tile->findChild<QLabel *>(QStringLiteral("methodName"));
        name->setStyleSheet(QStringLiteral("color: %1; font-weight: %2; background: transparent;")
                                .arg(fg.name(), selected ? QStringLiteral("bold") : QStringLiteral("normal")));
        auto *icon = tile->findChild<QLabel *>(QStringLiteral("methodIcon"));
        icon->setStyleSheet(QStringLiteral("color: %1; background: transparent;").arg(fg.name()));
        auto *mark = tile->findChild<QLabel *>(QStringLiteral("methodMark"));
        mark->setStyleSheet(QStringLiteral("color: %1; background: transparent;").arg(kAccent.name()));
        mark->setVisible(selected);
    }
    m_cashSection->setVisible(cash);
    m_cardSection->setVisible(!cash);
    // An empty cart or a running payment disables the button; a shortfall in cash does not.
    m_payButton->setEnabled(cart->itemCount() > 0 && !processing);
    m_payButton->setText(processing ? QStringLiteral("MEMPROSES...") : QStringLiteral("PROSES TRANSAKSI"));
    ui::setButtonIcon(m_payButton, processing ? QStringLiteral("hourglass_top") : QStringLiteral("check_circle"), 20,
                      QColor(Qt::white));
}

void CheckoutScreen::refreshCustomerArea() {
    clearLayout(m_resultsLayout);
    const std::optional<Json> &customer = m_flow->customer();
    const std::vector<Json> &results = m_flow->searchResults();
    if (!customer) {
        // At most five matches are listed: 12 results show 5 and 3 show 3. The explicit type lets
        // the literal be compared with size().
        const size_t shown = std::min<size_t>(5, results.size());
        for (size_t i = 0; i < shown; ++i) {
            // Copied so that the click handler keeps its own record, whatever happens to the
            // flow's results by then.
            const Json c = results[i];
            const Json *name = json::member(c, "name");
            const Json *kind = json::firstPresent(c, {"owner_type", "type"});
            const Json *balance = json::member(c, "balance");
            auto *row = new QPushButton(m_resultsBox);
            row->setObjectName(QStringLiteral("customerResult_") + QString::number(i));
            row->setFlat(true);
            row->setMinimumHeight(40);
            row->setStyleSheet(QStringLiteral("QPushButton { text-align: left; padding: 2px 8px; }"));
            row->setText((name && !name->is_null() ? json::text(*name) : QStringLiteral("-")) + QStringLiteral("\n") +
                         (kind ? json::text(*kind) : QStringLiteral("-")) + QStringLiteral(" · saldo ") +
                         Formatters::currency(balance));
            connect(row, &QPushButton::clicked, this, [this, c] { selectCustomer(c); });
            m_resultsLayout->addWidget(row);
        }
    }
    // Results still held by the flow stay hidden once a customer is selected.
    m_resultsBox->setVisible(!customer && !results.empty());
    m_selectedCard->setVisible(customer.has_value());
    if (customer) {
        const Json *name = json::member(*customer, "name");
        const Json *balance = json::member(*customer, "balance");
        m_selectedName->setText(name && !name->is_null() ? json::text(*name) : QStringLiteral("-"));
        // This balance comes from the record that was selected; nothing is fetched here.
        m_selectedBalance->setText(QStringLiteral("Saldo cache: ") +
                                   Formatters::currency(balance));
    }
    m_pinBox->setVisible(m_flow->isPinRequired());
}

void CheckoutScreen::updateArrangement() {
    const bool narrow = Responsive::isNarrow(this);
    m_bodyLayout->setDirection(narrow ? QBoxLayout::TopToBottom : QBoxLayout::LeftToRight);
    // Stacked, the summary gets 45 percent of the window's height, for example 360 of 800 pixels,
    // and its lines scroll within that.
    if (narrow)
        m_summary->setFixedHeight(int(Responsive::windowSize(this).height() * 0.45));
    else {
        // setFixedHeight sets both the minimum and the maximum, so both are released here;
        // otherwise the summary would keep its narrow height after the window is widened.
        m_summary->setMinimumHeight(0);
        m_summary->setMaximumHeight(QWIDGETSIZE_MAX);
    }
}

void CheckoutScreen::resizeEvent(QResizeEvent *event) {
    QWidget::resizeEvent(event);
    updateArrangement();
}

// ------------------------------------------------------------------ method and customers

void CheckoutScreen::searchCustomer(const QString &query) {
    m_flow->searchCustomers(query);
    refreshCustomerArea();
}

void CheckoutScreen::selectCustomer(const Json &customer) {
    m_flow->selectCustomer(customer);
    const Json *name = json::member(customer, "name");
    // A customer without a name leaves the field empty, whereas the selected card shows a dash.
    m_customerSearch->setText(name && !name->is_null() ? json::text(*name) : QString());
    // A PIN typed for the previous customer must not carry over to this one.
    m_pinField->clear();
    refreshCustomerArea();
}

void CheckoutScreen::selectMethod(const QString &id) {
    m_flow->selectMethod(id);
    refreshSummary();
}

void CheckoutScreen::showError(const QString &message) { ui::showSnackBar(this, message, ui::SnackKind::Error, 4000); }

void CheckoutScreen::closeScreen() {
    ui::Navigator *nav = ui::Navigator::of(this);
    // Outside a navigator there is no page to leave, so the call does nothing.
    if (!nav) return;
    QWidget *page = nav->currentPage();
    // Pops only while this screen, or a page containing it, is the current one; otherwise the pop
    // would take away another page. The equality test is needed because a widget is not its own
    // ancestor.
    if (page && (page == this || page->isAncestorOf(this))) nav->pop();
}

// ------------------------------------------------------------------ paying

QCoro::Task<> CheckoutScreen::processTransaction() {
    // The screen can be destroyed while this coroutine is suspended, so self is tested after an
    // await before any member is used again.
    ui::ScreenGuard self(this);
    // A second call during an attempt ends here without emitting transactionFinished, so the
    // signal stays tied to the attempt already running.
    if (m_flow->isAttemptRunning()) co_return;
    // The result lives in the coroutine's frame, so its code and receipt remain valid while a
    // dialog below is awaited.
    const std::optional<CheckoutFlow::Sale> sale = co_await m_flow->pay();
    if (!self) co_return;
    // Emitted before the dialog opens, so listeners need not wait for it to be closed.
    emit transactionFinished();
    // Without a sale the screen stays open for another try. With one, the receipt must be set
    // unless the sale is queued, because the success dialog dereferences it.
    if (!sale) co_return;
    // 17. The result dialog.
    if (sale->queued)
        co_await checkout::showOfflineDialog(window(), sale->code, sale->unclear);
    else
        co_await checkout::showSuccessDialog(window(), sale->code, *sale->receipt);
    // Tested again because the screen may have gone while the dialog was open.
    if (self) closeScreen();
}
