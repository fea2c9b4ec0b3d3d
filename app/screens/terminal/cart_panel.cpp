/*
 * Shows the cart beside the products, a sheet for holding and resuming carts, and a pay bar for
 * narrow windows, all three reading one shared CartProvider. Clicks change the provider, not the
 * labels: its changed signal then runs the rebuild of CartPanel and PayBar, which read the new
 * state back. The sheet is not connected to that signal; it closes after a hold or resume and
 * rebuilds itself after a discard. Since a rebuild may run inside the click handler of a button it
 * removes, old widgets are hidden at once and deleted later. Both pay buttons end in openCheckout.
 */
#include "screens/terminal/cart_panel.h"

#include "core/ui/shown_text.h"

#include <QDialog>
#include <QEvent>
#include <algorithm>
#include <QHBoxLayout>
#include <QLabel>
#include <QPushButton>
#include <QScrollArea>
#include <QScrollBar>
#include <QToolButton>
#include <QVBoxLayout>

#include "core/app_theme.h"
#include "core/ui/bottom_sheet.h"
#include "core/ui/dialogs.h"
#include "core/ui/icons.h"
#include "core/ui/navigator.h"
#include "core/ui/snack_bar.h"
#include "core/ui/widgets.h"
#include "core/utils/formatters.h"
#include "providers/cart_provider.h"

namespace {

// The lines scroll up and down only: the area is at least as wide as its widest line needs,
// so that the panel takes that room from the products beside it.
class LinesArea : public QScrollArea {
public:
    using QScrollArea::QScrollArea;
    // Horizontal scrolling is switched off in CartPanel, so a narrower area would cut the rows.
    // With rows that need 300 pixels, a scroll bar of 14 and no frame, the result is 314. The
    // scroll bar's width is counted even while it is hidden, so its appearance takes nothing from
    // the rows.
    QSize minimumSizeHint() const override {
        QSize size = QScrollArea::minimumSizeHint();
        if (widget())
            size.setWidth(std::max(size.width(), widget()->minimumSizeHint().width() +
                                                     verticalScrollBar()->sizeHint().width() + 2 * frameWidth()));
        return size;
    }

protected:
    // The lines' needs change after they are laid out in their final style: tell the panel.
    bool eventFilter(QObject *object, QEvent *event) override {
        // QScrollArea::setWidget installs the area as an event filter on its widget, which is why
        // the request arrives here. updateGeometry makes the surrounding layout ask
        // minimumSizeHint again; the base class still gets the event for its own resizing.
        if (object == widget() && event->type() == QEvent::LayoutRequest) updateGeometry();
        return QScrollArea::eventFilter(object, event);
    }
};

// One clock shared by the sheets, empty until a test sets it; sheetNow falls back to the system
// time while it is empty.
std::function<QDateTime()> &sheetClock() {
    static std::function<QDateTime()> clock;
    return clock;
}

QDateTime sheetNow() { return sheetClock() ? sheetClock()() : QDateTime::currentDateTime(); }

QString accentCss() { return QColor(AppTheme::accent).name(); }

// Empties a layout including its nested layouts, and leaves the layout itself ready to be filled
// again. Each item is one of three kinds: a widget, a child layout or a spacer.
void clearLayout(QLayout *layout) {
    while (QLayoutItem *item = layout->takeAt(0)) {
        if (QWidget *w = item->widget()) {
            // Gone at once for every lookup by name; deleted once its handlers have returned.
            w->setObjectName(QString());
            // deleteLater leaves the widget alive until control is back in the event loop, so
            // without hiding it would still be painted among the new ones.
            w->hide();
            // Deleting directly would destroy a button whose clicked signal is still being
            // delivered: the delete button of a line changes the cart, and the cart's changed
            // signal leads back here.
            w->deleteLater();
        } else if (QLayout *child = item->layout()) {
            clearLayout(child);
            // A child layout is its own layout item, so this already frees the item; the continue
            // keeps the delete below from freeing it twice.
            delete child;
            continue;
        }
        // Frees the spacer, or the wrapper item around a widget; the widget itself is left to
        // deleteLater.
        delete item;
    }
}

// An icon-only button; the tooltip also names it for screen readers.
QToolButton *iconButton(const QString &objectName, const QIcon &icon, const QString &tooltip, QWidget *parent) {
    auto *b = new QToolButton(parent);
    b->setObjectName(objectName);
    b->setIcon(icon);
    b->setIconSize(QSize(22, 22));
    b->setToolTip(tooltip);
    b->setAccessibleName(tooltip);
    b->setCursor(Qt::PointingHandCursor);
    b->setAutoRaise(true);
    b->setStyleSheet(QStringLiteral("QToolButton { border: none; padding: 4px; }"));
    return b;
}

// The minus and plus of a cart line: an outlined round button on the panel's own background,
// the mark in the button's colour.
QPushButton *stepButton(const QString &objectName, const QIcon &icon, const QColor &color, const QString &tooltip,
                        QWidget *parent) {
    auto *b = new QPushButton(parent);
    b->setObjectName(objectName);
    b->setIcon(icon);
    b->setIconSize(QSize(18, 18));
    b->setFixedSize(32, 32);
    b->setToolTip(tooltip);
    b->setAccessibleName(tooltip);
    b->setCursor(Qt::PointingHandCursor);
    // The second colour is the first with alpha 30 of 255, written as #AARRGGBB: red 0xFFF44336
    // gives a border of #f44336 and a hover fill of #1ef44336. The radius of 16 is half the fixed
    // side, hence the circle.
    b->setStyleSheet(QStringLiteral("QPushButton { background-color: transparent; border: 1.5px solid %1;"
                                    " border-radius: 16px; padding: 0; }"
                                    " QPushButton:hover { background-color: %2; }")
                         .arg(color.name(), QColor(color.red(), color.green(), color.blue(), 30).name(QColor::HexArgb)));
    return b;
}

// The lines of a product's name in the cart, and the most a long word of it asks.
constexpr int kNameLines = 2;
constexpr int kNameRoom = 160;

// One line of the cart: its name and unit price, and beside them the quantity control, the
// line's total and the delete button; those go under the name when the line is too narrow for
// one row, so that the panel keeps near its share of the width and shows every amount whole.
class CartLineRow : public QFrame {
public:
    // Starts in the stacked form, which must agree with m_oneRow being false at first. Both
    // widgets may come without a parent: adding them, or the row layout that holds them, to this
    // widget's layout makes them its children.
    CartLineRow(QWidget *texts, QWidget *controls, QWidget *parent)
        : QFrame(parent), m_texts(texts), m_controls(controls) {
        m_column = new QVBoxLayout(this);
        m_column->setContentsMargins(4, 4, 4, 4);
        m_column->setSpacing(4);
        m_top = new QHBoxLayout;
        m_top->addWidget(m_texts, 1);
        m_column->addLayout(m_top);
        m_column->addWidget(m_controls);
    }

    // As narrow as the stacked form allows.
    QSize minimumSizeHint() const override {
        const QMargins m = m_column->contentsMargins();
        // Stacked, the two parts share the width, so the wider one decides: texts of 120 and
        // controls of 210 give 4 + 210 + 4 = 218. Taking the layout's own minimum while in one row
        // would ask for the sum of both and keep the row from ever becoming narrow enough to stack
        // again.
        const int width = std::max(textsNeed(), m_controls->minimumSizeHint().width());
        return {m.left() + width + m.right(), QFrame::minimumSizeHint().height()};
    }

protected:
    void resizeEvent(QResizeEvent *event) override {
        QFrame::resizeEvent(event);
        const QMargins m = m_column->contentsMargins();
        // Width that one row takes: with texts of 120, spacing 6 and controls of 210 it is 4 + 120
        // + 6 + 210 + 4 = 344, so the row is single at 344 pixels and stacked at 343. None of the
        // terms depends on the form in use, so the choice cannot flip back and forth at one width.
        const int oneRow = m.left() + textsNeed() + m_top->spacing() + m_controls->sizeHint().width() + m.right();
        const bool wantOneRow = width() >= oneRow;
        // Moving the controls sets off another layout pass; leaving here when the form is
        // unchanged ends the cycle and avoids needless moves.
        if (wantOneRow == m_oneRow) return;
        m_oneRow = wantOneRow;
        if (m_oneRow) {
            // The controls must leave one layout before they enter the other, or both would hold
            // an item for the same widget.
            m_column->removeWidget(m_controls);
            m_top->addWidget(m_controls);
        } else {
            m_top->removeWidget(m_controls);
            m_column->addWidget(m_controls);
        }
    }

private:
    // The name wraps down to its longest word (a word longer than kNameRoom is cut), the unit
    // price stays on one line.
    int textsNeed() const {
        // Starts from what the texts widget asks, which covers the unit price, then raises it to
        // the longest word of the name. With a start of 70 and words of 40 and 44 pixels it stays
        // 70; a word of 240 counts as 160 and gives 160.
        int need = m_texts->minimumSizeHint().width();
        for (const QLabel *name : m_texts->findChildren<QLabel *>(QStringLiteral("lineName"))) {
            // Measured with the label's own font, since the name is bold and wider than the row's
            // default text.
            const QFontMetrics metrics(name->font());
            for (const QString &word : name->text().split(QLatin1Char(' '), Qt::SkipEmptyParts))
                need = std::max(need, std::min(metrics.horizontalAdvance(word), kNameRoom));
        }
        return need;
    }

    QWidget *m_texts;
    QWidget *m_controls;
    QVBoxLayout *m_column = nullptr;
    QHBoxLayout *m_top = nullptr;
    bool m_oneRow = false;
};

} // namespace

// The one way to checkout for both the panel and the pay bar. It does nothing when the widget has
// no navigator, and nobody waits for the pushed page's result.
void openCheckout(QWidget *w) {
    if (ui::Navigator *nav = ui::Navigator::of(w)) (void)nav->push(QStringLiteral("/checkout"));
}

// ------------------------------------------------------------------ quantity control

QuantityControl::QuantityControl(int quantity, std::function<void()> onMinus, std::function<void()> onPlus,
                                 QWidget *parent)
    : QWidget(parent) {
    setObjectName(QStringLiteral("quantityControl"));
    auto *row = new QHBoxLayout(this);
    row->setContentsMargins(0, 0, 0, 0);
    row->setSpacing(4);
    const QColor red(0xFFF44336);
    const QColor green(0xFF2E7D32);
    auto *minus = stepButton(QStringLiteral("minusButton"), ui::icon(QStringLiteral("remove"), red), red,
                             QStringLiteral("Kurangi"), this);
    // The number is fixed for the life of the control. After a click the new count appears when
    // CartPanel::rebuild, run by the cart's changed signal, puts a new control in its place.
    auto *label = new QLabel(QString::number(quantity), this);
    label->setObjectName(QStringLiteral("quantityLabel"));
    label->setAlignment(Qt::AlignCenter);
    label->setMinimumWidth(24);
    label->setStyleSheet(QStringLiteral("font-weight: bold;"));
    auto *plus = stepButton(QStringLiteral("plusButton"), ui::icon(QStringLiteral("add"), green), green,
                            QStringLiteral("Tambah"), this);
    row->addWidget(minus);
    row->addWidget(label);
    row->addWidget(plus);
    // The callbacks are copied into the connections and called without a test, so both must be
    // set.
    connect(minus, &QPushButton::clicked, this, [onMinus] { onMinus(); });
    connect(plus, &QPushButton::clicked, this, [onPlus] { onPlus(); });
}

// ------------------------------------------------------------------ panel

CartPanel::CartPanel(CartProvider *cart, QWidget *parent) : QFrame(parent), m_cart(cart) {
    // The cart is held as a plain pointer and not owned; it has to outlive the panel.
    setObjectName(QStringLiteral("cartPanel"));
    auto *layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(0);

    auto *header = new QFrame(this);
    header->setObjectName(QStringLiteral("cartHeader"));
    // Selecting by object name keeps the fill on the header itself; a bare rule would be inherited
    // by the labels and buttons inside it.
    header->setStyleSheet(QStringLiteral("QFrame#cartHeader { background-color: %1; }").arg(accentCss()));
    auto *headerRow = new QHBoxLayout(header);
    headerRow->setContentsMargins(16, 8, 8, 8);
    auto *title = new QLabel(QStringLiteral("KERANJANG"), header);
    title->setObjectName(QStringLiteral("cartTitle"));
    title->setStyleSheet(QStringLiteral("color: white; font-weight: bold; font-size: 16px;"));
    headerRow->addWidget(title);
    headerRow->addStretch();

    auto *holdBox = new QWidget(header);
    auto *holdGrid = new QHBoxLayout(holdBox);
    holdGrid->setContentsMargins(0, 0, 0, 0);
    holdGrid->setSpacing(0);
    m_holdButton = iconButton(QStringLiteral("holdResumeButton"), ui::icon(QStringLiteral("pause_circle"), Qt::white),
                              QStringLiteral("Tahan / Lanjutkan"), holdBox);
    m_badge = new QLabel(holdBox);
    m_badge->setObjectName(QStringLiteral("heldBadge"));
    m_badge->setAlignment(Qt::AlignCenter);
    m_badge->setMinimumSize(18, 18);
    m_badge->setStyleSheet(QStringLiteral("background-color: #FF9800; color: white; border-radius: 9px;"
                                          " font-size: 10px; font-weight: bold; padding: 0 4px;"));
    holdGrid->addWidget(m_holdButton);
    holdGrid->addWidget(m_badge, 0, Qt::AlignTop);
    headerRow->addWidget(holdBox);
    auto *clearButton = iconButton(QStringLiteral("clearCartButton"),
                                   ui::icon(QStringLiteral("remove_shopping_cart"), Qt::white),
                                   QStringLiteral("Kosongkan Keranjang"), header);
    headerRow->addWidget(clearButton);
    layout->addWidget(header);

    auto *scroll = new LinesArea(this);
    scroll->setObjectName(QStringLiteral("cartLines"));
    // The inner widget follows the area's width, so resizing the panel resizes the rows, and that
    // is what makes CartLineRow choose between its two forms.
    scroll->setWidgetResizable(true);
    scroll->setFrameShape(QFrame::NoFrame);
    scroll->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    m_lines = new QWidget(scroll);
    m_linesLayout = new QVBoxLayout(m_lines);
    m_linesLayout->setContentsMargins(8, 8, 8, 8);
    m_linesLayout->setSpacing(4);
    scroll->setWidget(m_lines);
    // The stretch gives spare height to the lines, so the header stays at the top and the footer
    // with the total at the bottom.
    layout->addWidget(scroll, 1);

    auto *footer = new QFrame(this);
    footer->setObjectName(QStringLiteral("cartFooter"));
    auto *footerLayout = new QVBoxLayout(footer);
    footerLayout->setContentsMargins(16, 12, 16, 16);
    auto *totalRow = new QHBoxLayout;
    totalRow->addWidget(new QLabel(QStringLiteral("Total Akhir:"), footer));
    totalRow->addStretch();
    m_total = new QLabel(footer);
    m_total->setObjectName(QStringLiteral("cartTotal"));
    m_total->setStyleSheet(QStringLiteral("font-weight: bold; font-size: 20px; color: %1;").arg(accentCss()));
    totalRow->addWidget(m_total);
    footerLayout->addLayout(totalRow);
    m_pay = new QPushButton(QStringLiteral("BAYAR SEKARANG"), footer);
    ui::setButtonIcon(m_pay, QStringLiteral("payment"), 20, QColor(Qt::white));
    m_pay->setObjectName(QStringLiteral("payButton"));
    m_pay->setMinimumHeight(48);
    m_pay->setCursor(Qt::PointingHandCursor);
    // Disabled (an empty cart), the theme's disabled fill and label: no light slab on the dark page.
    m_pay->setStyleSheet(QStringLiteral("QPushButton { font-weight: bold; border-radius: 8px; }"
                                        " QPushButton:enabled { background-color: %1; color: white; }")
                             .arg(accentCss()));
    footerLayout->addWidget(m_pay);
    layout->addWidget(footer);

    connect(m_holdButton, &QToolButton::clicked, this, &CartPanel::showHoldResumeSheet);
    connect(clearButton, &QToolButton::clicked, this, &CartPanel::confirmClearCart);
    connect(m_pay, &QPushButton::clicked, this, &CartPanel::showPaymentModal);
    // The fixed parts above are built once; from here on the badge, lines, total and pay button
    // are refreshed by rebuild alone.
    connect(m_cart, &CartProvider::changed, this, &CartPanel::rebuild);
    // The signal reports later changes, so the cart's present state has to be drawn once by hand.
    rebuild();
}

// Affects sheets in the whole program, not one panel; an empty function brings back the system
// time.
void CartPanel::setClockForTesting(std::function<QDateTime()> clock) { sheetClock() = std::move(clock); }

QString CartPanel::heldAge(const QDateTime &heldAt, const QDateTime &now) {
    // Whole minutes, the rest dropped: 119 seconds give 1 and 59 give 0. Zero and negative values,
    // as when the clock was set back, both read "baru saja". Hours are not formed, so three hours
    // show as 180 minutes.
    const qint64 minutes = heldAt.secsTo(now) / 60;
    return minutes > 0 ? QString::number(minutes) + QStringLiteral(" menit lalu") : QStringLiteral("baru saja");
}

// Draws the panel from the cart's current state, replacing the rows instead of updating them. It
// can run in the middle of a click on one of those rows, so code in their handlers must not count
// on the row still being in the layout afterwards.
void CartPanel::rebuild() {
    const int held = int(m_cart->heldCarts().size());
    m_badge->setText(QString::number(held));
    m_badge->setVisible(held > 0);

    clearLayout(m_linesLayout);
    const QList<CartItem> items = m_cart->items();
    if (items.isEmpty()) {
        // This stretch and the one after the label share the free height, which centres the notice
        // vertically.
        m_linesLayout->addStretch();
        auto *icon = ui::iconLabel(QStringLiteral("shopping_cart"), 56, m_lines, QColor(0xFFBDBDBD));
        m_linesLayout->addWidget(icon);
        auto *empty = new QLabel(QStringLiteral("Keranjang Kosong"), m_lines);
        empty->setObjectName(QStringLiteral("emptyCartLabel"));
        empty->setAlignment(Qt::AlignCenter);
        empty->setStyleSheet(QStringLiteral("color: #9E9E9E;"));
        m_linesLayout->addWidget(empty);
        m_linesLayout->addStretch();
    } else {
        QList<QLabel *> lineTotals;
        for (const CartItem &item : items) {
            // The handlers below keep this copy of the key. A reference to the item would dangle,
            // because the list it belongs to ends with this function.
            const QString key = item.cartKey();
            // Created without a parent, like the controls below; CartLineRow becomes the owner of
            // both when its layout takes them in.
            auto *texts = new QWidget;
            auto *textColumn = new QVBoxLayout(texts);
            textColumn->setContentsMargins(0, 0, 0, 0);
            // Two lines of name at most, as the product tiles show it.
            auto *name = new ui::ClampedLabel(item.name, kNameLines, texts);
            name->setObjectName(QStringLiteral("lineName"));
            name->setStyleSheet(QStringLiteral("font-weight: bold;"));
            auto *unit = new QLabel(QStringLiteral("@") + Formatters::currency(item.price), texts);
            unit->setObjectName(QStringLiteral("linePrice"));
            unit->setStyleSheet(QStringLiteral("color: #757575;"));
            textColumn->addWidget(name);
            textColumn->addWidget(unit);

            auto *controls = new QWidget;
            auto *controlRow = new QHBoxLayout(controls);
            controlRow->setContentsMargins(0, 0, 0, 0);
            // A local pointer lets the handlers capture the cart itself, so the quantity callbacks
            // do not depend on the panel.
            CartProvider *cart = m_cart;
            controlRow->addWidget(new QuantityControl(
                item.quantity, [cart, key] { cart->updateQuantity(key, -1); },
                [cart, key] { cart->updateQuantity(key, +1); }, controls));
            // Pushes the total and the delete button to the right edge while the quantity control
            // stays on the left.
            controlRow->addStretch(1);
            auto *lineTotal = new QLabel(Formatters::currency(item.price * item.quantity), controls);
            lineTotal->setObjectName(QStringLiteral("lineTotal"));
            lineTotal->setStyleSheet(QStringLiteral("font-weight: bold; color: %1;").arg(accentCss()));
            lineTotal->setAlignment(Qt::AlignRight | Qt::AlignVCenter);
            lineTotals.append(lineTotal);
            controlRow->addWidget(lineTotal);
            auto *remove = iconButton(QStringLiteral("deleteButton"),
                                      ui::icon(QStringLiteral("delete_outline"), QColor(0xFFF44336)),
                                      QStringLiteral("Hapus"), controls);
            connect(remove, &QToolButton::clicked, this, [cart, key] { cart->removeItem(key); });
            controlRow->addWidget(remove);

            auto *row = new CartLineRow(texts, controls, m_lines);
            row->setObjectName(QStringLiteral("cartLine_") + key);
            m_linesLayout->addWidget(row);
        }
        // The totals share the widest one's width, so that the quantity controls of the lines
        // stand one under the other whatever each total's width.
        int widest = 0;
        for (QLabel *total : std::as_const(lineTotals)) {
            // The bold font comes from the style sheet, which takes effect when the widget is
            // polished. Without this call the hint could be measured in the plain font and come
            // out too narrow.
            total->ensurePolished();
            widest = std::max(widest, total->sizeHint().width());
        }
        // Totals of 58, 72 and 65 pixels all get a minimum of 72; their right alignment then lines
        // up the amounts as well.
        for (QLabel *total : std::as_const(lineTotals)) total->setMinimumWidth(widest);
        // Takes the height left over, so that a few rows stay together at the top instead of
        // spreading out.
        m_linesLayout->addStretch();
    }
    m_total->setText(Formatters::currency(m_cart->totalAmount()));
    // An empty cart cannot be taken to checkout from here.
    m_pay->setEnabled(m_cart->itemCount() > 0);
}

void CartPanel::showPaymentModal() { openCheckout(this); }

void CartPanel::confirmClearCart() {
    QPointer<CartPanel> self(this);
    // The pointer is passed as a parameter instead of being captured: a coroutine keeps its
    // parameters in its own frame, whereas captures live in the lambda object, which is gone once
    // confirmClearCart returns while the dialog is still open.
    auto run = [](QPointer<CartPanel> self) -> QCoro::Task<> {
        // The coroutine runs up to its first co_await within the call, so self is still alive here
        // and needs no test.
        QPointer<QDialog> dialog = new QDialog(self->window());
        dialog->setObjectName(QStringLiteral("clearCartDialog"));
        dialog->setWindowTitle(QStringLiteral("Kosongkan Keranjang"));
        auto *layout = new QVBoxLayout(dialog);
        layout->setContentsMargins(24, 24, 24, 16);
        auto *title = new QLabel(QStringLiteral("Kosongkan Keranjang"), dialog);
        title->setObjectName(QStringLiteral("dialogTitle"));
        title->setStyleSheet(QStringLiteral("font-size: 18px; font-weight: bold;"));
        layout->addWidget(title);
        auto *text = new QLabel(QStringLiteral("Yakin ingin mengosongkan keranjang?"), dialog);
        text->setObjectName(QStringLiteral("dialogMessage"));
        layout->addWidget(text);
        auto *buttons = new QHBoxLayout;
        buttons->addStretch();
        auto *cancel = new QPushButton(QStringLiteral("Batal"), dialog);
        cancel->setObjectName(QStringLiteral("dialogCancel"));
        auto *ok = new QPushButton(QStringLiteral("Kosongkan"), dialog);
        ok->setObjectName(QStringLiteral("dialogOk"));
        ok->setStyleSheet(QStringLiteral("QPushButton { background-color: #F44336; color: white; padding: 6px 16px;"
                                         " border-radius: 6px; }"));
        buttons->addWidget(cancel);
        buttons->addWidget(ok);
        layout->addLayout(buttons);
        QObject::connect(cancel, &QPushButton::clicked, dialog, &QDialog::reject);
        QObject::connect(ok, &QPushButton::clicked, dialog, &QDialog::accept);
        // Control goes back to the event loop here until the dialog ends. The panel, or the window
        // that is the dialog's parent, may be destroyed in the meantime, so both pointers are
        // tested again below.
        const int result = co_await ui::awaitDialog(dialog);
        if (dialog) dialog->deleteLater();
        // Cancelling gives another result and leaves the cart untouched. The clearing itself is
        // not drawn here; the panel follows the cart's changed signal.
        if (result == QDialog::Accepted && self) self->m_cart->clear();
    };
    (void)run(self);
}

void CartPanel::showHoldResumeSheet() {
    // The panel is handed over as the host of the messages, because it is still there once the
    // sheet has closed.
    auto *content = new HoldResumeSheet(m_cart, this);
    (void)ui::BottomSheet::show(this, content);
}

// ------------------------------------------------------------------ hold / resume sheet

HoldResumeSheet::HoldResumeSheet(CartProvider *cart, QWidget *snackHost, QWidget *parent)
    : QWidget(parent), m_cart(cart), m_snackHost(snackHost) {
    setObjectName(QStringLiteral("holdResumeSheet"));
    m_layout = new QVBoxLayout(this);
    m_layout->setContentsMargins(16, 8, 16, 24);
    m_layout->setSpacing(6);
    // There is no connection to the cart's changed signal, so a new action that keeps the sheet
    // open must call rebuild itself, as discard does.
    rebuild();
}

// Builds one of four contents: the entry for holding the current cart when it has lines, the held
// carts when there are any, both with a divider between them, or a notice when there is neither.
void HoldResumeSheet::rebuild() {
    clearLayout(m_layout);
    auto *title = new QLabel(QStringLiteral("Tahan / Lanjutkan Keranjang"), this);
    title->setObjectName(QStringLiteral("sheetTitle"));
    title->setStyleSheet(QStringLiteral("font-size: 17px; font-weight: bold;"));
    m_layout->addWidget(title);

    const QList<HeldCart> held = m_cart->heldCarts();
    const bool hasLines = m_cart->itemCount() > 0;
    if (hasLines) {
        auto *entry = new QPushButton(this);
        entry->setObjectName(QStringLiteral("holdCurrentEntry"));
        entry->setAccessibleName(QStringLiteral("Tahan Keranjang Saat Ini")); // what its label shows
        entry->setFlat(true);
        entry->setCursor(Qt::PointingHandCursor);
        // The labels are children laid out inside the button. They do not handle mouse presses,
        // which pass on to the button, so the whole entry is clickable.
        auto *row = new QHBoxLayout(entry);
        auto *badge = ui::iconLabel(QStringLiteral("pause"), 20, entry, Qt::white);
        badge->setFixedSize(32, 32);
        badge->setStyleSheet(QStringLiteral("background-color: #FF9800; color: white; border-radius: 16px;"));
        row->addWidget(badge);
        auto *texts = new QVBoxLayout;
        auto *t = new QLabel(QStringLiteral("Tahan Keranjang Saat Ini"), entry);
        t->setStyleSheet(QStringLiteral("font-weight: bold;"));
        auto *s = new QLabel(QString::number(m_cart->itemCount()) + QStringLiteral(" item • ") +
                                 Formatters::currency(m_cart->totalAmount()),
                             entry);
        s->setObjectName(QStringLiteral("holdCurrentSubtitle"));
        texts->addWidget(t);
        texts->addWidget(s);
        row->addLayout(texts, 1);
        // A push button sizes itself by its own text and icon, not by a layout placed in it;
        // without this height the two lines of text would be squeezed.
        entry->setMinimumHeight(56);
        connect(entry, &QPushButton::clicked, this, &HoldResumeSheet::hold);
        m_layout->addWidget(entry);
    }
    if (hasLines && !held.isEmpty()) {
        auto *line = new QFrame(this);
        line->setFrameShape(QFrame::HLine);
        line->setObjectName(QStringLiteral("sheetDivider"));
        m_layout->addWidget(line);
    }
    if (held.isEmpty() && !hasLines) {
        auto *none = new QLabel(QStringLiteral("Tidak ada keranjang yang ditahan"), this);
        none->setObjectName(QStringLiteral("noHeldLabel"));
        none->setStyleSheet(QStringLiteral("color: #9E9E9E;"));
        m_layout->addWidget(none);
    }
    // Read once, so that the ages in the list are measured from the same moment.
    const QDateTime now = sheetNow();
    for (int i = 0; i < held.size(); ++i) {
        const HeldCart &h = held[i];
        auto *entry = new QFrame(this);
        entry->setObjectName(QStringLiteral("heldEntry_") + QString::number(i));
        auto *row = new QHBoxLayout(entry);
        row->setContentsMargins(0, 4, 0, 4);
        // People see positions from 1, while the object names and the handlers use the index from
        // 0: the first cart shows "1" and is "heldEntry_0".
        auto *badge = new QLabel(QString::number(i + 1), entry);
        badge->setObjectName(QStringLiteral("heldPosition"));
        badge->setFixedSize(32, 32);
        badge->setAlignment(Qt::AlignCenter);
        badge->setStyleSheet(QStringLiteral("background-color: %1; color: white; border-radius: 16px;"
                                            " font-weight: bold;")
                                 .arg(accentCss()));
        row->addWidget(badge);
        auto *texts = new QVBoxLayout;
        auto *label = new QLabel(h.label, entry);
        label->setObjectName(QStringLiteral("heldLabel"));
        label->setStyleSheet(QStringLiteral("font-weight: bold;"));
        auto *subtitle = new QLabel(QString::number(h.totalItems()) + QStringLiteral(" item • ") +
                                        Formatters::currency(h.totalAmount()) + QStringLiteral(" • ") +
                                        CartPanel::heldAge(h.heldAt, now),
                                    entry);
        subtitle->setObjectName(QStringLiteral("heldSubtitle"));
        texts->addWidget(label);
        texts->addWidget(subtitle);
        row->addLayout(texts, 1);
        auto *resumeButton = iconButton(QStringLiteral("resumeButton_") + QString::number(i),
                                        ui::icon(QStringLiteral("play_circle"), QColor(0xFF4CAF50)),
                                        QStringLiteral("Lanjutkan"), entry);
        auto *discardButton = iconButton(QStringLiteral("discardButton_") + QString::number(i),
                                         ui::icon(QStringLiteral("delete"), QColor(0xFFF44336)), QStringLiteral("Buang"),
                                         entry);
        // The index is fixed when the entry is built and stands for a place in the held list, so
        // the entries have to be rebuilt after that list changes.
        connect(resumeButton, &QToolButton::clicked, this, [this, i] { resume(i); });
        connect(discardButton, &QToolButton::clicked, this, [this, i] { discard(i); });
        row->addWidget(resumeButton);
        row->addWidget(discardButton);
        m_layout->addWidget(entry);
    }
    m_layout->addSpacing(16);
    // The content's height changes with the number of entries, so the sheet is fitted to it again.
    // During the first build, in the constructor, the widget has not been given to a sheet yet,
    // hence the test.
    if (ui::BottomSheet *sheet = ui::BottomSheet::of(this)) sheet->adjustSize();
}

// Closes with no result; does nothing when the widget is not inside a sheet.
void HoldResumeSheet::close() {
    if (ui::BottomSheet *sheet = ui::BottomSheet::of(this)) sheet->closeWith(nullptr);
}

void HoldResumeSheet::hold() {
    // Chosen before closing, so the message goes to the panel and outlives the sheet. The sheet's
    // content stands in when the host is gone.
    QWidget *host = m_snackHost ? m_snackHost.data() : this;
    if (m_cart->holdCart()) {
        close();
        ui::showSnackBar(host, QStringLiteral("Keranjang ditahan"), ui::SnackKind::Warning, 4000);
    } else {
        // A refused hold leaves the sheet open, so a held cart can be resumed or discarded from
        // it.
        ui::showSnackBar(host, QStringLiteral("Maksimal 5 keranjang ditahan"), ui::SnackKind::Error, 4000);
    }
}

void HoldResumeSheet::resume(int index) {
    QWidget *host = m_snackHost ? m_snackHost.data() : this;
    const QList<HeldCart> held = m_cart->heldCarts();
    // The index dates from the last rebuild; if the list has become shorter since then, the click
    // is ignored.
    if (index < 0 || index >= held.size()) return;
    // Taken before the list is changed below, because the closing message still needs the name of
    // the resumed cart.
    const QString label = held[index].label;
    // A current cart is held first, so that it is not lost.
    if (m_cart->itemCount() > 0 && !m_cart->holdCart()) {
        // The current cart could not be held, so resuming stops before resumeCart and the sheet
        // stays open. With an empty cart holdCart is not called at all, and this refusal cannot
        // occur.
        ui::showSnackBar(host, QStringLiteral("Maksimal 5 keranjang ditahan"), ui::SnackKind::Error, 4000);
        return;
    }
    m_cart->resumeCart(index);
    close();
    ui::showSnackBar(host, QStringLiteral("Melanjutkan: ") + label, ui::SnackKind::Success, 4000);
}

// The sheet stays open so that several carts can be discarded in a row. The cart is changed at
// once, the list on screen a moment later through the queued rebuild, which Qt drops if the sheet
// is destroyed first.
void HoldResumeSheet::discard(int index) {
    QWidget *host = m_snackHost ? m_snackHost.data() : this;
    m_cart->discardHeldCart(index);
    // Rebuilt after the click handler has returned (the clicked button is part of the content).
    QMetaObject::invokeMethod(this, [this] { rebuild(); }, Qt::QueuedConnection);
    ui::showSnackBar(host, QStringLiteral("Keranjang dibuang"), ui::SnackKind::Error, 4000);
}

// ------------------------------------------------------------------ pay bar

PayBar::PayBar(CartProvider *cart, QWidget *parent) : QFrame(parent), m_cart(cart) {
    // Like the panel, the bar does not own the cart and depends on it living longer.
    setObjectName(QStringLiteral("payBar"));
    setStyleSheet(QStringLiteral("QFrame#payBar { background-color: %1; }").arg(accentCss()));
    auto *row = new QHBoxLayout(this);
    row->setContentsMargins(16, 10, 16, 10);
    auto *texts = new QVBoxLayout;
    m_count = new QLabel(this);
    m_count->setObjectName(QStringLiteral("payBarCount"));
    m_count->setStyleSheet(QStringLiteral("color: white;"));
    m_total = new QLabel(this);
    m_total->setObjectName(QStringLiteral("payBarTotal"));
    m_total->setStyleSheet(QStringLiteral("color: white; font-weight: bold; font-size: 20px;"));
    texts->addWidget(m_count);
    texts->addWidget(m_total);
    row->addLayout(texts, 1);
    m_pay = new QPushButton(QStringLiteral("BAYAR"), this);
    m_pay->setObjectName(QStringLiteral("payBarButton"));
    m_pay->setMinimumHeight(40);
    m_pay->setStyleSheet(QStringLiteral("QPushButton { background-color: white; color: %1; font-weight: bold;"
                                        " border-radius: 8px; padding: 0 20px; }")
                             .arg(accentCss()));
    row->addWidget(m_pay);
    connect(m_pay, &QPushButton::clicked, this, [this] { openCheckout(this); });
    // The bar keeps itself up to date apart from the panel, so its amounts are right even when the
    // panel is not on screen.
    connect(m_cart, &CartProvider::changed, this, &PayBar::rebuild);
    rebuild();
}

// Tells the bar whether the window is narrow. Visibility is left to rebuild, since it depends on
// the cart as well.
void PayBar::setNarrow(bool narrow) {
    m_narrow = narrow;
    rebuild();
}

void PayBar::rebuild() {
    const bool any = m_cart->itemCount() > 0;
    // Both conditions must hold: a narrow window with an empty cart hides the bar, and so does a
    // full cart in a wide window. Changing either one leads through here, so callers should not
    // show or hide the bar themselves.
    setVisible(any && m_narrow);
    // The texts are set even while the bar is hidden, so they are already current when it appears.
    m_count->setText(QString::number(m_cart->itemCount()) + QStringLiteral(" item"));
    m_total->setText(Formatters::currency(m_cart->totalAmount()));
}
