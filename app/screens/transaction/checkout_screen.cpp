#include "screens/transaction/checkout_screen.h"

#include <QDialog>
#include <QEvent>
#include <QFrame>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QMouseEvent>
#include <QRegularExpressionValidator>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QScrollArea>
#include <QToolButton>
#include <QVBoxLayout>
#include <QVariantAnimation>
#include <cmath>

#include "core/api_service.h"
#include "core/app_theme.h"
#include "core/constants/api_constants.h"
#include "core/ui/dialogs.h"
#include "core/ui/icons.h"
#include "core/ui/navigator.h"
#include "core/ui/screen_guard.h"
#include "core/ui/snack_bar.h"
#include "core/ui/widgets.h"
#include "core/utils/errors.h"
#include "core/utils/formatters.h"
#include "core/utils/responsive.h"
#include "providers/auth_provider.h"
#include "providers/cart_network.h"
#include "providers/cart_provider.h"
#include "services/card_payment_rules.h"
#include "services/print/bluetooth_print_service.h"
#include "services/print/print_service.h"
#include "services/print/receipt_data.h"
#include "services/print/usb_print_service.h"
#include "services/sync/sync_service.h"

namespace {

const QColor kAccent(AppTheme::accent);
const QColor kGreen(0xFF4CAF50);
const QColor kRed(0xFFF44336);
const QColor kOrange(0xFFFF9800);
// What an amount field may hold: digits with "." between thousands, nothing else (no sign).
const QRegularExpression kAmountPattern(QStringLiteral("[0-9.]*"));

QString paymentLabel(const QString &method) {
    return method == QLatin1String("rfid") ? QStringLiteral("Tabungan RFID") : QStringLiteral("Tunai");
}

// owner_type, else type, else the fallback (as text).
QString customerKind(const Json &customer, const QString &fallback) {
    const Json *kind = json::firstPresent(customer, {"owner_type", "type"});
    return kind ? json::text(*kind) : fallback;
}

QString errorText(const std::exception_ptr &error) { return errors::text(error, QStringLiteral("unknown error")); }

void clearLayout(QLayout *layout) {
    while (QLayoutItem *item = layout->takeAt(0)) {
        if (QWidget *w = item->widget()) {
            // Gone at once for every lookup by name; deleted once its handlers have returned.
            w->setObjectName(QString());
            w->hide();
            w->deleteLater();
        }
        delete item;
    }
}

QLabel *label(const QString &objectName, const QString &text, const QString &css, QWidget *parent) {
    auto *l = new QLabel(text, parent);
    if (!objectName.isEmpty()) l->setObjectName(objectName);
    if (!css.isEmpty()) l->setStyleSheet(css);
    return l;
}

QFrame *card(const QString &objectName, QWidget *parent) { return ui::cardFrame(objectName, parent, 12); }

// A result dialog that a click outside and Escape do not close (when `locked`).
class ResultDialog : public QDialog {
public:
    ResultDialog(QWidget *parent, bool locked) : QDialog(parent), m_locked(locked) {}

protected:
    void keyPressEvent(QKeyEvent *event) override {
        if (m_locked && event->key() == Qt::Key_Escape) return;
        QDialog::keyPressEvent(event);
    }
    void reject() override {
        if (!m_locked || m_allowReject) QDialog::reject();
    }

public:
    bool m_locked;
    bool m_allowReject = false;
};

QLabel *growingIcon(const QString &iconName, const QColor &color, QWidget *parent) {
    ui::IconLabel *icon = ui::iconLabel(iconName, 1, parent, color);
    icon->setObjectName(QStringLiteral("resultIcon"));
    icon->setFixedHeight(88);
    auto *grow = new QVariantAnimation(icon);
    grow->setStartValue(1.0);
    grow->setEndValue(72.0);
    grow->setDuration(500);
    grow->setEasingCurve(QEasingCurve::OutElastic);
    QObject::connect(grow, &QVariantAnimation::valueChanged, icon, [icon](const QVariant &v) {
        icon->setGlyphSize(std::max(1, int(v.toDouble())));
    });
    grow->start(QAbstractAnimation::DeleteWhenStopped);
    return icon;
}

} // namespace

// ------------------------------------------------------------------ amounts

QString CheckoutScreen::formatThousands(const QString &input) {
    if (input.isEmpty()) return input;
    QString text = input;
    text.remove(QLatin1Char('.'));
    QString out;
    out.reserve(text.size() + text.size() / 3);
    for (int i = 0; i < text.size(); ++i) {
        out += text[i];
        if (!text[i].isDigit()) continue;
        int following = 0;
        int j = i + 1;
        while (j < text.size() && text[j].isDigit()) {
            ++following;
            ++j;
        }
        if (following > 0 && following % 3 == 0) out += QLatin1Char('.');
    }
    return out;
}

std::optional<double> CheckoutScreen::parseAmount(const QString &text) {
    QString digits = text;
    digits.remove(QLatin1Char('.'));
    digits.remove(QLatin1Char(','));
    bool ok = false;
    const double value = digits.toDouble(&ok);
    if (!ok || !std::isfinite(value)) return std::nullopt;
    return value;
}

QString CheckoutScreen::saleCodeOf(const Json &reply, qint64 nowMs) {
    // The first code that is there and not empty: data.sale_code, sale.sale_code.
    for (const char *holder : {"data", "sale"}) {
        const Json *map = json::member(reply, holder);
        const Json *code = map ? json::member(*map, "sale_code") : nullptr;
        if (code && !code->is_null() && !code->is_object() && !code->is_array()) {
            const QString text = json::text(*code).trimmed();
            if (!text.isEmpty()) return text;
        }
    }
    return QStringLiteral("TRX-") + QString::number(nowMs);
}

double CheckoutScreen::discount() const { return parseAmount(m_discountField->text()).value_or(0.0); }

double CheckoutScreen::netTotal() const { return m_cart->totalAmount() - discount(); }

// ------------------------------------------------------------------ screen

CheckoutScreen::CheckoutScreen(AuthProvider *auth, CartProvider *cart, QWidget *parent)
    : QWidget(parent), m_auth(auth), m_cart(cart) {
    setObjectName(QStringLiteral("checkoutScreen"));
    m_paymentMethods = Json::array({Json{{"id", "cash"}, {"name", "Tunai"}, {"icon", "payments"}},
                                    Json{{"id", "rfid"}, {"name", "Tabungan RFID"}, {"icon", "contactless"}}});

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
    m_bodyLayout = new QBoxLayout(QBoxLayout::LeftToRight, body);
    m_bodyLayout->setContentsMargins(16, 8, 16, 16);
    m_bodyLayout->setSpacing(16);
    m_summary = buildOrderSummary();
    m_payment = buildPaymentPanel();
    m_summary->setParent(body);
    m_payment->setParent(body);
    m_bodyLayout->addWidget(m_summary, 5);
    m_bodyLayout->addWidget(m_payment, 4);
    scroll->setWidget(body);
    root->addWidget(scroll, 1);

    m_keypadTarget = m_cashField;
    connect(m_cart, &CartProvider::changed, this, &CheckoutScreen::refresh);
    refresh();
    updateArrangement();
}

CheckoutScreen::~CheckoutScreen() = default;

QWidget *CheckoutScreen::buildOrderSummary() {
    auto *box = new QWidget;
    box->setObjectName(QStringLiteral("orderSummary"));
    auto *col = new QVBoxLayout(box);
    col->setContentsMargins(0, 0, 0, 0);
    col->addWidget(label(QString(), QStringLiteral("Ringkasan Pesanan"), QStringLiteral("font-size: 16px; font-weight: bold;"), box));
    auto *linesCard = card(QStringLiteral("summaryLines"), box);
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
    discountRow->addWidget(label(QString(), QStringLiteral("-Rp "), QString(), box));
    m_discountField = new QLineEdit(box);
    m_discountField->setObjectName(QStringLiteral("discountField"));
    m_discountField->setPlaceholderText(QStringLiteral("0"));
    m_discountField->setAccessibleName(QStringLiteral("Diskon"));
    m_discountField->setAlignment(Qt::AlignRight);
    m_discountField->setMaximumWidth(180);
    m_discountField->setContextMenuPolicy(Qt::NoContextMenu);
    m_discountField->setAcceptDrops(false);
    m_discountField->installEventFilter(this);
    m_discountField->setValidator(new QRegularExpressionValidator(kAmountPattern, m_discountField));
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
    connect(m_discountField, &QLineEdit::textChanged, this, &CheckoutScreen::refreshSummary);
    return box;
}

QPushButton *CheckoutScreen::buildKeypadBtn(const QString &key) {
    auto *b = new QPushButton;
    b->setObjectName(QStringLiteral("key_") + key);
    b->setMinimumHeight(44);
    b->setFocusPolicy(Qt::NoFocus);
    QColor color = palette().color(QPalette::Text);
    if (key == u"C") color = kRed;
    else if (key == kBackspaceKey) color = kAccent;
    else if (key == u"Tutup") color = QColor(0xFF9E9E9E);
    if (key == kBackspaceKey) {
        // The delete key shows its mark from the icon font.
        ui::setButtonIcon(b, QStringLiteral("backspace"), 24, color);
        b->setToolTip(QStringLiteral("Hapus"));
        b->setAccessibleName(QStringLiteral("Hapus"));
    } else {
        b->setText(key);
    }
    // Keys on the card colour with a light outline (the theme's filled accent button is for
    // the pay action).
    b->setStyleSheet(QStringLiteral("QPushButton { font-size: %1px; font-weight: bold; color: %2;"
                                    " background-color: palette(base); border: 1px solid palette(mid);"
                                    " border-radius: 8px; padding: 4px; }"
                                    " QPushButton:pressed { background-color: palette(midlight); }")
                         .arg(key.size() < 4 ? 20 : 13)
                         .arg(color.name()));
    connect(b, &QPushButton::clicked, this, [this, key] { handleKeypadPress(key); });
    return b;
}

QWidget *CheckoutScreen::buildCustomKeypad() {
    auto *pad = new QWidget;
    pad->setObjectName(QStringLiteral("keypad"));
    auto *grid = new QGridLayout(pad);
    grid->setContentsMargins(0, 0, 0, 0);
    grid->setSpacing(6);
    const QStringList keys = {QStringLiteral("1"), QStringLiteral("2"),  QStringLiteral("3"),
                              QStringLiteral("4"), QStringLiteral("5"),  QStringLiteral("6"),
                              QStringLiteral("7"), QStringLiteral("8"),  QStringLiteral("9"),
                              QStringLiteral("C"), QStringLiteral("0"),  kBackspaceKey,
                              QStringLiteral("00"), QStringLiteral("000"), QStringLiteral("Tutup")};
    for (int i = 0; i < keys.size(); ++i) {
        QPushButton *b = buildKeypadBtn(keys[i]);
        b->setParent(pad);
        grid->addWidget(b, i / 3, i % 3);
    }
    return pad;
}

QWidget *CheckoutScreen::buildQuickCashChip(const QString &text, double amount) {
    auto *chip = new QPushButton(text);
    chip->setObjectName(QStringLiteral("quickCash_") + text);
    chip->setFocusPolicy(Qt::NoFocus);
    chip->setCursor(Qt::PointingHandCursor);
    chip->setStyleSheet(QStringLiteral("QPushButton { font-size: 12px; font-weight: 600; color: %1;"
                                       " background-color: %2; border: 1px solid %1; border-radius: 14px;"
                                       " padding: 4px 12px; }")
                            .arg(kAccent.name(), QColor(kAccent.red(), kAccent.green(), kAccent.blue(), 26).name(QColor::HexArgb)));
    if (amount < 0) {
        connect(chip, &QPushButton::clicked, this, [this] { setQuickCash(netTotal()); });
    } else {
        connect(chip, &QPushButton::clicked, this, [this, amount] { setQuickCash(amount); });
    }
    return chip;
}

QWidget *CheckoutScreen::buildPaymentPanel() {
    auto *panel = new QWidget;
    panel->setObjectName(QStringLiteral("paymentPanel"));
    auto *col = new QVBoxLayout(panel);
    col->setContentsMargins(0, 0, 0, 0);
    col->setSpacing(10);
    col->addWidget(label(QString(), QStringLiteral("Metode Pembayaran"), QStringLiteral("font-size: 16px; font-weight: bold;"), panel));
    auto *tiles = new QHBoxLayout;
    for (int i = 0; i < 2; ++i) {
        const Json &m = m_paymentMethods[size_t(i)];
        const QString id = json::textOf(m, "id");
        auto *tile = new QPushButton(panel);
        tile->setObjectName(QStringLiteral("method_") + id);
        tile->setCheckable(true);
        tile->setMinimumHeight(52);
        tile->setCursor(Qt::PointingHandCursor);
        tile->setAccessibleName(json::textOf(m, "name"));
        // Icon, name and (when selected) a mark at the right.
        auto *row = new QHBoxLayout(tile);
        row->setContentsMargins(12, 6, 12, 6);
        row->setSpacing(8);
        const bool card = id == QLatin1String("rfid");
        auto *icon = ui::iconLabel(card ? QStringLiteral("contactless") : QStringLiteral("payments"), 22, tile);
        icon->setObjectName(QStringLiteral("methodIcon"));
        auto *name = label(QStringLiteral("methodName"), json::textOf(m, "name"), QString(), tile);
        auto *mark = ui::iconLabel(QStringLiteral("check_circle"), 20, tile);
        mark->setObjectName(QStringLiteral("methodMark"));
        for (QWidget *w : {static_cast<QWidget *>(icon), static_cast<QWidget *>(name), static_cast<QWidget *>(mark)})
            w->setAttribute(Qt::WA_TransparentForMouseEvents);
        row->addWidget(icon);
        row->addWidget(name, 1);
        row->addWidget(mark);
        connect(tile, &QPushButton::clicked, this, [this, id] { selectMethod(id); });
        tiles->addWidget(tile);
        m_methodTiles[i] = tile;
    }
    col->addLayout(tiles);

    // Cash.
    m_cashSection = new QWidget(panel);
    m_cashSection->setObjectName(QStringLiteral("cashSection"));
    auto *cash = new QVBoxLayout(m_cashSection);
    cash->setContentsMargins(0, 0, 0, 0);
    cash->addWidget(label(QString(), QStringLiteral("Uang Diterima"), QStringLiteral("font-weight: bold;"), m_cashSection));
    auto *cashRow = new QHBoxLayout;
    cashRow->addWidget(label(QString(), QStringLiteral("Rp "), QStringLiteral("font-size: 22px; font-weight: bold;"), m_cashSection));
    m_cashField = new QLineEdit(m_cashSection);
    m_cashField->setObjectName(QStringLiteral("cashField"));
    m_cashField->setPlaceholderText(QStringLiteral("0"));
    m_cashField->setAccessibleName(QStringLiteral("Uang Diterima"));
    m_cashField->setStyleSheet(QStringLiteral("font-size: 22px; font-weight: bold;"));
    m_cashField->setContextMenuPolicy(Qt::NoContextMenu);
    m_cashField->setAcceptDrops(false);
    m_cashField->installEventFilter(this);
    m_cashField->setValidator(new QRegularExpressionValidator(kAmountPattern, m_cashField));
    cashRow->addWidget(m_cashField, 1);
    cash->addLayout(cashRow);
    auto *chips = new QHBoxLayout;
    chips->addWidget(buildQuickCashChip(QStringLiteral("Uang Pas"), -1));
    chips->addWidget(buildQuickCashChip(QStringLiteral("50rb"), 50000));
    chips->addWidget(buildQuickCashChip(QStringLiteral("100rb"), 100000));
    chips->addWidget(buildQuickCashChip(QStringLiteral("200rb"), 200000));
    chips->addWidget(buildQuickCashChip(QStringLiteral("500rb"), 500000));
    chips->addStretch();
    cash->addLayout(chips);
    QWidget *pad = buildCustomKeypad();
    pad->setParent(m_cashSection);
    cash->addWidget(pad);
    auto *changeRow = new QHBoxLayout;
    changeRow->addWidget(label(QString(), QStringLiteral("Kembalian:"), QStringLiteral("font-weight: bold;"), m_cashSection));
    changeRow->addStretch();
    m_change = label(QStringLiteral("changeLabel"), QString(), QString(), m_cashSection);
    changeRow->addWidget(m_change);
    cash->addLayout(changeRow);
    col->addWidget(m_cashSection);
    connect(m_cashField, &QLineEdit::textChanged, this, &CheckoutScreen::refreshSummary);

    // Student card.
    m_cardSection = new QWidget(panel);
    m_cardSection->setObjectName(QStringLiteral("rfidSection"));
    auto *rfid = new QVBoxLayout(m_cardSection);
    rfid->setContentsMargins(0, 0, 0, 0);
    rfid->addWidget(label(QString(), QStringLiteral("Pelanggan RFID"), QStringLiteral("font-weight: bold;"), m_cardSection));
    m_customerSearch = new QLineEdit(m_cardSection);
    m_customerSearch->setObjectName(QStringLiteral("customerSearch"));
    m_customerSearch->setPlaceholderText(QStringLiteral("Scan RFID / cari nama"));
    rfid->addWidget(m_customerSearch);
    m_resultsBox = new QWidget(m_cardSection);
    m_resultsBox->setObjectName(QStringLiteral("customerResults"));
    m_resultsLayout = new QVBoxLayout(m_resultsBox);
    m_resultsLayout->setContentsMargins(0, 0, 0, 0);
    m_resultsLayout->setSpacing(2);
    rfid->addWidget(m_resultsBox);
    m_selectedCard = card(QStringLiteral("selectedCustomerCard"), m_cardSection);
    auto *selRow = new QHBoxLayout(m_selectedCard);
    selRow->addWidget(ui::iconLabel(QStringLiteral("account_circle"), 28, m_selectedCard, kAccent));
    auto *selTexts = new QVBoxLayout;
    m_selectedName = label(QStringLiteral("selectedCustomerName"), QString(), QStringLiteral("font-weight: bold;"), m_selectedCard);
    m_selectedBalance = label(QStringLiteral("selectedCustomerBalance"), QString(), QString(), m_selectedCard);
    selTexts->addWidget(m_selectedName);
    selTexts->addWidget(m_selectedBalance);
    selRow->addLayout(selTexts, 1);
    auto *clear = new QToolButton(m_selectedCard);
    clear->setObjectName(QStringLiteral("clearCustomerButton"));
    ui::setButtonIcon(clear, QStringLiteral("close"), 20);
    clear->setToolTip(QStringLiteral("Hapus pilihan"));
    clear->setAccessibleName(QStringLiteral("Hapus pilihan"));
    clear->setAutoRaise(true);
    selRow->addWidget(clear);
    rfid->addWidget(m_selectedCard);
    m_pinBox = new QWidget(m_cardSection);
    m_pinBox->setObjectName(QStringLiteral("pinBox"));
    auto *pin = new QVBoxLayout(m_pinBox);
    pin->setContentsMargins(0, 0, 0, 0);
    pin->addWidget(label(QString(), QStringLiteral("PIN Santri (melebihi limit)"), QString(), m_pinBox));
    m_pinField = new QLineEdit(m_pinBox);
    m_pinField->setObjectName(QStringLiteral("pinField"));
    m_pinField->setEchoMode(QLineEdit::Password);
    m_pinField->setInputMethodHints(Qt::ImhDigitsOnly | Qt::ImhSensitiveData | Qt::ImhNoPredictiveText);
    pin->addWidget(m_pinField);
    rfid->addWidget(m_pinBox);
    col->addWidget(m_cardSection);
    connect(m_customerSearch, &QLineEdit::textEdited, this, [this](const QString &text) {
        m_customer.reset();
        searchCustomer(text);
    });
    connect(clear, &QToolButton::clicked, this, [this] {
        m_customer.reset();
        m_customerSearch->clear();
        m_searchResults.clear();
        refreshCustomerArea();
    });

    col->addStretch();
    m_payButton = new QPushButton(panel);
    m_payButton->setObjectName(QStringLiteral("processButton"));
    m_payButton->setMinimumHeight(52);
    m_payButton->setCursor(Qt::PointingHandCursor);
    m_payButton->setStyleSheet(QStringLiteral("QPushButton { background-color: %1; color: white; font-weight: bold;"
                                              " font-size: 15px; border-radius: 8px; }"
                                              " QPushButton:disabled { background-color: #BDBDBD; }")
                                   .arg(kAccent.name()));
    col->addWidget(m_payButton);
    connect(m_payButton, &QPushButton::clicked, this, [this] { (void)processTransaction(); });
    return panel;
}

// ------------------------------------------------------------------ refresh

void CheckoutScreen::refresh() {
    // Lines of the order summary.
    clearLayout(m_linesLayout);
    const QList<CartItem> items = m_cart->items();
    if (items.isEmpty()) {
        m_linesLayout->addWidget(label(QStringLiteral("summaryEmpty"), QStringLiteral("Keranjang kosong"),
                                       QStringLiteral("color: #9E9E9E;"), m_linesBox));
    } else {
        for (int i = 0; i < items.size(); ++i) {
            const CartItem &item = items[i];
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
            texts->addWidget(label(QStringLiteral("summaryName"), item.name, QStringLiteral("font-weight: bold;"), row));
            texts->addWidget(label(QStringLiteral("summaryQty"),
                                   QString::number(item.quantity) + QStringLiteral(" x ") + Formatters::currency(item.price),
                                   QStringLiteral("color: #757575;"), row));
            r->addLayout(texts, 1);
            r->addWidget(label(QStringLiteral("summaryTotal"), Formatters::currency(item.price * item.quantity),
                               QStringLiteral("font-weight: bold;"), row));
            m_linesLayout->addWidget(row);
        }
    }
    m_linesLayout->addStretch();
    refreshSummary();
    refreshCustomerArea();
}

void CheckoutScreen::refreshSummary() {
    m_subtotal->setText(Formatters::currency(m_cart->totalAmount()));
    const double net = netTotal();
    m_netTotal->setText(Formatters::currency(net));
    const double change = parseAmount(m_cashField->text()).value_or(0.0) - net;
    m_change->setText(Formatters::currency(change > 0 ? change : 0.0));
    m_change->setStyleSheet(QStringLiteral("font-weight: bold; font-size: 18px; color: %1;")
                                .arg(change >= 0 ? kGreen.name() : kRed.name()));
    m_change->setProperty("negative", change < 0);

    const bool cash = m_method == QLatin1String("cash");
    for (int i = 0; i < 2; ++i) {
        QPushButton *tile = m_methodTiles[i];
        const bool selected = json::textOf(m_paymentMethods[size_t(i)], "id") == m_method;
        tile->setChecked(selected);
        // Only the selected tile is tinted; the others stay on the card colour (the theme
        // fills push buttons with the accent colour otherwise).
        const QColor fg = selected ? kAccent : QColor(0xFF9E9E9E);
        const QString fill = selected
            ? QColor(kAccent.red(), kAccent.green(), kAccent.blue(), 26).name(QColor::HexArgb)
            : QStringLiteral("palette(base)");
        tile->setStyleSheet(QStringLiteral("QPushButton#%1 { background-color: %2; border: %3 solid %4;"
                                           " border-radius: 10px; padding: 0; }"
                                           " QPushButton#%1:hover { background-color: %2; }")
                                .arg(tile->objectName(), fill, selected ? QStringLiteral("2px") : QStringLiteral("1px"),
                                     selected ? kAccent.name() : QStringLiteral("#BDBDBD")));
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
    m_payButton->setEnabled(m_cart->itemCount() > 0 && !m_processing);
    m_payButton->setText(m_processing ? QStringLiteral("MEMPROSES...") : QStringLiteral("PROSES TRANSAKSI"));
    ui::setButtonIcon(m_payButton, m_processing ? QStringLiteral("hourglass_top") : QStringLiteral("check_circle"), 20,
                      QColor(Qt::white));
}

void CheckoutScreen::refreshCustomerArea() {
    clearLayout(m_resultsLayout);
    if (!m_customer) {
        const size_t shown = std::min<size_t>(5, m_searchResults.size());
        for (size_t i = 0; i < shown; ++i) {
            const Json c = m_searchResults[i];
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
                         Formatters::currency(balance && !balance->is_null() ? *balance : Json(0)));
            connect(row, &QPushButton::clicked, this, [this, c] { selectCustomer(c); });
            m_resultsLayout->addWidget(row);
        }
    }
    m_resultsBox->setVisible(!m_customer && !m_searchResults.empty());
    m_selectedCard->setVisible(m_customer.has_value());
    if (m_customer) {
        const Json *name = json::member(*m_customer, "name");
        const Json *balance = json::member(*m_customer, "balance");
        m_selectedName->setText(name && !name->is_null() ? json::text(*name) : QStringLiteral("-"));
        m_selectedBalance->setText(QStringLiteral("Saldo cache: ") +
                                   Formatters::currency(balance && !balance->is_null() ? *balance : Json(0)));
    }
    m_pinBox->setVisible(m_pinRequired);
}

void CheckoutScreen::updateArrangement() {
    const bool narrow = Responsive::isNarrow(this);
    m_bodyLayout->setDirection(narrow ? QBoxLayout::TopToBottom : QBoxLayout::LeftToRight);
    if (narrow)
        m_summary->setFixedHeight(int(Responsive::windowSize(this).height() * 0.45));
    else {
        m_summary->setMinimumHeight(0);
        m_summary->setMaximumHeight(QWIDGETSIZE_MAX);
    }
}

void CheckoutScreen::resizeEvent(QResizeEvent *event) {
    QWidget::resizeEvent(event);
    updateArrangement();
}

bool CheckoutScreen::eventFilter(QObject *watched, QEvent *event) {
    if (watched == m_cashField || watched == m_discountField) {
        auto *field = static_cast<QLineEdit *>(watched);
        switch (event->type()) {
        case QEvent::MouseButtonPress:
        case QEvent::MouseButtonRelease:
        case QEvent::MouseButtonDblClick:
            // The middle button pastes the X11 selection: an amount field takes no pasted text.
            if (static_cast<QMouseEvent *>(event)->button() == Qt::MiddleButton) return true;
            if (event->type() == QEvent::MouseButtonPress) m_keypadTarget = field;
            break;
        case QEvent::KeyPress: {
            // Only the keypad and the quick amounts write into the amount fields.
            const int key = static_cast<QKeyEvent *>(event)->key();
            if (key == Qt::Key_Tab || key == Qt::Key_Backtab || key == Qt::Key_Left || key == Qt::Key_Right ||
                key == Qt::Key_Home || key == Qt::Key_End)
                return false;
            return true;
        }
        case QEvent::InputMethod:
            return true;
        default: break;
        }
    }
    return QWidget::eventFilter(watched, event);
}

// ------------------------------------------------------------------ keypad, quick cash, customers

void CheckoutScreen::setKeypadText(QLineEdit *target, const QString &text) {
    const QString formatted = formatThousands(text);
    target->setText(formatted);
    target->setCursorPosition(int(formatted.size()));
}

void CheckoutScreen::handleKeypadPress(const QString &key) {
    QLineEdit *target = m_keypadTarget;
    if (!target) return;
    QString digits = target->text();
    digits.remove(QLatin1Char('.'));
    digits.remove(QLatin1Char(','));
    if (key == u"Tutup") {
        m_keypadTarget = nullptr;
    } else if (key == u"C") {
        target->clear();
    } else if (key == kBackspaceKey) {
        if (!digits.isEmpty()) setKeypadText(target, digits.left(digits.size() - 1));
    } else if (digits.size() < 12) {
        setKeypadText(target, digits + key);
    }
    refreshSummary();
}

void CheckoutScreen::setQuickCash(double amount) {
    // A total that is no finite amount writes nothing (the pay button refuses it).
    if (!std::isfinite(amount)) return;
    setKeypadText(m_cashField, QString::number(std::max(0.0, std::trunc(amount)), 'f', 0));
    refreshSummary();
}

void CheckoutScreen::searchCustomer(const QString &query) {
    m_searchResults = SyncService::instance().searchLocalCustomers(query);
    refreshCustomerArea();
}

void CheckoutScreen::selectCustomer(const Json &customer) {
    m_customer = customer;
    const Json *name = json::member(customer, "name");
    m_customerSearch->setText(name && !name->is_null() ? json::text(*name) : QString());
    m_searchResults.clear();
    m_pinRequired = false;
    m_pinField->clear();
    refreshCustomerArea();
}

void CheckoutScreen::selectMethod(const QString &id) {
    m_method = id;
    refreshSummary();
}

void CheckoutScreen::showError(const QString &message) { ui::showSnackBar(this, message, ui::SnackKind::Error, 4000); }

void CheckoutScreen::closeScreen() {
    ui::Navigator *nav = ui::Navigator::of(this);
    if (!nav) return;
    QWidget *page = nav->currentPage();
    if (page && (page == this || page->isAncestorOf(this))) nav->pop();
}

// ------------------------------------------------------------------ paying

QCoro::Task<> CheckoutScreen::processTransaction() {
    ui::ScreenGuard self(this);
    if (m_attemptRunning) co_return;
    m_attemptRunning = true;
    const std::optional<SaleOutcome> outcome = co_await runProcessTransaction();
    if (!self) co_return;
    m_attemptRunning = false;
    emit transactionFinished();
    if (!outcome) co_return;
    // 17. The result dialog.
    if (outcome->queued)
        co_await showOfflineDialog(outcome->code);
    else
        co_await showSuccessDialog(outcome->code, *outcome->receipt);
}

QCoro::Task<std::optional<CheckoutScreen::SaleOutcome>> CheckoutScreen::runProcessTransaction() {
    ui::ScreenGuard self(this);
    std::optional<SaleOutcome> outcome;
    if (m_processing) co_return outcome;
    // 1. Something to sell.
    if (m_cart->itemCount() == 0) {
        showError(QStringLiteral("Keranjang masih kosong"));
        co_return outcome;
    }
    // 2. Totals; a sale never goes below zero.
    const double subtotal = m_cart->totalAmount();
    const double discountAmount = discount();
    // Prices so large that the total is no longer a number are refused, never sent.
    if (!std::isfinite(subtotal) || !std::isfinite(discountAmount) || !std::isfinite(subtotal - discountAmount)) {
        showError(kInvalidTotal);
        co_return outcome;
    }
    if (discountAmount < 0) {
        showError(kDiscountNegative);
        co_return outcome;
    }
    if (discountAmount > subtotal) {
        showError(kDiscountTooLarge);
        co_return outcome;
    }
    const Json user = m_auth ? m_auth->currentUser() : Json(nullptr);
    bool offline = false;
    try {
        offline = co_await sell::probeOffline();
    } catch (...) {
        offline = false;
    }
    if (!self) co_return outcome;
    offline = offline || json::textOf(user, "mode") == QLatin1String("offline");
    const double net = subtotal - discountAmount;
    const bool cash = m_method != QLatin1String("rfid");

    // 3. Cash covers the total.
    const std::optional<double> cashAmount = parseAmount(m_cashField->text());
    if (cash && cashAmount.value_or(0.0) < net) {
        showError(QStringLiteral("Uang tunai tidak mencukupi"));
        co_return outcome;
    }
    // 4.-7. The card.
    double debt = 0.0;
    if (!cash) {
        if (!m_customer) {
            showError(QStringLiteral("Pilih pelanggan RFID terlebih dahulu"));
            co_return outcome;
        }
        const Json customer = *m_customer;
        if (offline) {
            const double spent = SyncService::instance().getLocalCustomerSpentToday(
                json::member(customer, "id") ? *json::member(customer, "id") : Json(nullptr), customer,
                customerKind(customer, QStringLiteral("santri")));
            const Json decision = evaluateOfflineRfidPayment(customer, net, spent);
            if (!json::boolOf(decision, "ok")) {
                const Json *message = json::member(decision, "message");
                showError(message && !message->is_null() ? json::text(*message) : QStringLiteral("Pembayaran RFID ditolak"));
                co_return outcome;
            }
            debt = json::doubleOf(decision, "debt_amount", 0.0);
        } else {
            Json limitData = Json{{"status", "ok"}};
            if (customerKind(customer, QString()) == QLatin1String("santri")) {
                try {
                    Json body = Json::object();
                    body["santri_id"] = json::member(customer, "id") ? *json::member(customer, "id") : Json(nullptr);
                    body["amount"] = net;
                    const QString url = ApiConstants::terminalCheckSantriLimits();
                    const Json reply = co_await ApiService::instance().post(url, body);
                    const Json *data = json::member(reply, "data");
                    limitData = (data && data->is_object()) ? *data : (reply.is_object() ? reply : Json::object());
                    const Json *success = json::member(reply, "success");
                    const Json *status = json::member(limitData, "status");
                    if (success && success->is_boolean() && !success->get<bool>() && (!status || status->is_null())) {
                        const Json *message = json::member(reply, "message");
                        limitData = Json{{"status", "error"},
                                         {"message", message && !message->is_null() ? *message : Json("Gagal cek limit.")}};
                    }
                } catch (...) {
                    limitData = Json{{"status", "error"}, {"message", "Gagal cek limit ke server."}};
                }
                if (!self) co_return outcome;
            }
            const double liveBalance = json::doubleOf(customer, "balance", 0.0);
            const Json decision = evaluateOnlineRfidPayment(customer, limitData, net, liveBalance);
            if (!json::boolOf(decision, "ok")) {
                const Json *message = json::member(decision, "message");
                showError(message && !message->is_null() ? json::text(*message) : QStringLiteral("Pembayaran RFID ditolak"));
                co_return outcome;
            }
            const Json *needsPin = json::member(decision, "needs_pin");
            m_pinRequired = needsPin && needsPin->is_boolean() && needsPin->get<bool>();
            if (m_pinRequired && m_pinField->text().trimmed().isEmpty()) {
                refreshCustomerArea();
                showError(QStringLiteral("Melebihi limit — masukkan PIN santri."));
                co_return outcome;
            }
            refreshCustomerArea();
        }
    }

    // 8. In flight.
    m_processing = true;
    refreshSummary();
    bool cleared = false;
    std::exception_ptr failure;
    try {
        // 9. The sale record.
        Json sale = Json::object();
        Json items = Json::array();
        const QList<CartItem> lines = m_cart->items();
        for (const CartItem &line : lines) {
            Json item = Json::object();
            item["product_id"] = line.productId.toStdString();
            item["variant_id"] = line.variantId ? Json(*line.variantId) : Json(nullptr);
            item["qty"] = line.quantity;
            item["price"] = line.price;
            items.push_back(item);
        }
        const Json customer = m_customer.value_or(Json::object());
        sale["items"] = items;
        sale["payment_method"] = cash ? "cash" : "rfid";
        sale["payment_method_id"] = cash ? 1 : 2;
        if (cash) {
            sale["customer_type"] = "umum";
            sale["customer_id"] = nullptr;
            sale["customer_name"] = "Umum";
        } else {
            sale["customer_type"] = customerKind(customer, QStringLiteral("santri")).toStdString();
            sale["customer_id"] = json::member(customer, "id") ? *json::member(customer, "id") : Json(nullptr);
            const Json *name = json::member(customer, "name");
            sale["customer_name"] = name && !name->is_null() ? *name : Json("Pelanggan");
        }
        sale["discount"] = discountAmount;
        sale["total_amount"] = net;
        const double paid = cash ? cashAmount.value_or(net) : net;
        sale["cash_received"] = paid;
        const Json shift = m_auth ? m_auth->activeShift() : Json(nullptr);
        const Json *shiftId = json::member(shift, "shift_id");
        sale["shift_id"] = shiftId && !shiftId->is_null() ? *shiftId : Json(0);
        if (!cash) {
            const QString pin = m_pinField->text().trimmed();
            if (m_pinRequired && !pin.isEmpty()) sale["spending_pin"] = pin.toStdString();
            if (offline) sale = withOfflineRfidFlags(sale, debt);
        }

        // 10.-11. Sent or queued by the cart.
        const Json reply = co_await m_cart->processTransaction(sale);
        const bool accepted =
            json::textOf(reply, "status") == QLatin1String("success") ||
            (json::member(reply, "success") && json::member(reply, "success")->is_boolean() &&
             json::member(reply, "success")->get<bool>());
        if (!accepted) {
            if (self) {
                const Json *message = json::member(reply, "message");
                showError(message && !message->is_null() ? json::text(*message)
                                                          : QStringLiteral("Gagal memproses transaksi"));
            }
        } else {
            // 12. A queued card sale updates the local customer copy.
            const Json *offlineFlag = json::member(reply, "offline");
            const bool queued = offlineFlag && offlineFlag->is_boolean() && offlineFlag->get<bool>();
            if (queued && !cash && m_customer) {
                const Json updated = applyLocalRfidSale(customer, net, debt);
                if (self) m_customer = updated;
                co_await SyncService::instance().putCustomer(updated);
                if (debt > 0 && self) co_await showDebtNotice(debt, updated);
            }
            // 14. The sale code.
            const QString saleCode = saleCodeOf(reply, QDateTime::currentMSecsSinceEpoch());
            // 15. The receipt.
            std::vector<ReceiptItem> receiptItems;
            for (const CartItem &line : lines)
                receiptItems.emplace_back(line.name, line.quantity, line.price, line.quantity * line.price);
            const Json *cashier = json::firstPresent(user, {"display_name", "name"});
            const ReceiptData receipt(saleCode, QDateTime::currentDateTime(),
                                      cashier ? json::text(*cashier) : QStringLiteral("Kasir"), paymentLabel(m_method),
                                      subtotal, discountAmount, net, paid, cash ? paid - net : 0.0,
                                      std::move(receiptItems));
            // 16. The cart is emptied.
            m_cart->clear();
            cleared = true;
            // 17. The result dialog follows (processTransaction).
            SaleOutcome result;
            result.queued = queued;
            result.code = queued ? json::textOf(reply, "uuid") : saleCode;
            if (result.code.isEmpty()) result.code = saleCode;
            result.receipt = std::make_shared<ReceiptData>(receipt);
            outcome = result;
        }
    } catch (...) {
        failure = std::current_exception();
    }
    Q_UNUSED(cleared);
    if (!self) co_return std::nullopt;
    m_processing = false;
    refreshSummary();
    if (failure) showError(QStringLiteral("Terjadi kesalahan: ") + errorText(failure));
    co_return outcome;
}

// ------------------------------------------------------------------ dialogs

QCoro::Task<> CheckoutScreen::showDebtNotice(double debt, Json customer) {
    QPointer<QDialog> dialog = new ResultDialog(window(), false);
    dialog->setObjectName(QStringLiteral("debtDialog"));
    dialog->setWindowTitle(QStringLiteral("Hutang tercatat"));
    auto *col = new QVBoxLayout(dialog);
    col->setContentsMargins(24, 24, 24, 16);
    col->addWidget(label(QStringLiteral("dialogTitle"), QStringLiteral("Hutang tercatat"),
                         QStringLiteral("font-size: 18px; font-weight: bold;"), dialog));
    const Json *name = json::member(customer, "name");
    const Json *outstanding = json::member(customer, "outstanding_debt");
    col->addWidget(label(QStringLiteral("dialogMessage"),
                         QStringLiteral("Hutang ") + Formatters::currency(debt) + QStringLiteral(" untuk ") +
                             (name ? json::text(*name) : QString()) + QStringLiteral(".\nTotal hutang: ") +
                             Formatters::currency(outstanding && !outstanding->is_null() ? *outstanding : Json(0)),
                         QString(), dialog));
    auto *ok = new QPushButton(QStringLiteral("Mengerti"), dialog);
    ok->setObjectName(QStringLiteral("dialogOk"));
    col->addWidget(ok, 0, Qt::AlignRight);
    connect(ok, &QPushButton::clicked, dialog, &QDialog::accept);
    co_await ui::awaitDialog(dialog);
    if (dialog) dialog->deleteLater();
}

QCoro::Task<> CheckoutScreen::showOfflineDialog(QString uuid) {
    ui::ScreenGuard self(this);
    auto *d = new ResultDialog(window(), true);
    QPointer<QDialog> dialog = d;
    dialog->setObjectName(QStringLiteral("offlineDialog"));
    dialog->setWindowTitle(QStringLiteral("Transaksi Disimpan Offline"));
    auto *col = new QVBoxLayout(dialog);
    col->setContentsMargins(24, 24, 24, 16);
    col->addWidget(label(QStringLiteral("dialogTitle"), QStringLiteral("Transaksi Disimpan Offline"),
                         QStringLiteral("font-size: 18px; font-weight: bold;"), dialog));
    auto *icon = ui::iconLabel(QStringLiteral("cloud_off"), 64, dialog, kOrange);
    icon->setObjectName(QStringLiteral("resultIcon"));
    col->addWidget(icon);
    auto *text = label(QStringLiteral("dialogMessage"), QStringLiteral("Transaksi akan tersinkron otomatis saat koneksi pulih."),
                       QString(), dialog);
    text->setAlignment(Qt::AlignCenter);
    text->setWordWrap(true);
    col->addWidget(text);
    auto *id = label(QStringLiteral("offlineUuidLabel"), uuid, QStringLiteral("font-weight: bold;"), dialog);
    id->setAlignment(Qt::AlignCenter);
    id->setTextInteractionFlags(Qt::TextSelectableByMouse);
    col->addWidget(id);
    auto *close = new QPushButton(QStringLiteral("Tutup"), dialog);
    close->setObjectName(QStringLiteral("closeButton"));
    col->addWidget(close, 0, Qt::AlignRight);
    connect(close, &QPushButton::clicked, dialog, &QDialog::accept);
    co_await ui::awaitDialog(dialog);
    if (dialog) dialog->deleteLater();
    if (self) closeScreen();
}

QCoro::Task<> CheckoutScreen::showSuccessDialog(QString saleCode, const ReceiptData &receiptRef) {
    ui::ScreenGuard self(this);
    const ReceiptData receipt = receiptRef;
    auto *d = new ResultDialog(window(), true);
    QPointer<QDialog> dialog = d;
    dialog->setObjectName(QStringLiteral("successDialog"));
    dialog->setWindowTitle(QStringLiteral("Transaksi Berhasil"));
    auto *col = new QVBoxLayout(dialog);
    col->setContentsMargins(24, 24, 24, 16);
    col->addWidget(label(QStringLiteral("dialogTitle"), QStringLiteral("Transaksi Berhasil"),
                         QStringLiteral("font-size: 18px; font-weight: bold; color: %1;").arg(kGreen.name()), dialog));
    col->addWidget(growingIcon(ui::iconName("check_circle"), kGreen, dialog));
    auto *caption = label(QString(), QStringLiteral("Kode Transaksi:"), QStringLiteral("color: #9E9E9E;"), dialog);
    caption->setAlignment(Qt::AlignCenter);
    col->addWidget(caption);
    auto *code = label(QStringLiteral("saleCodeLabel"), saleCode, QStringLiteral("font-weight: bold; font-size: 20px;"), dialog);
    code->setAlignment(Qt::AlignCenter);
    code->setTextInteractionFlags(Qt::TextSelectableByMouse);
    col->addWidget(code);
    auto *buttons = new QHBoxLayout;
    buttons->addStretch();
    auto *close = new QPushButton(QStringLiteral("Tutup"), dialog);
    close->setObjectName(QStringLiteral("closeButton"));
    auto *print = new QPushButton(QStringLiteral("Cetak Struk"), dialog);
    ui::setButtonIcon(print, QStringLiteral("print"), 20, QColor(Qt::white));
    print->setObjectName(QStringLiteral("printButton"));
    buttons->addWidget(close);
    buttons->addWidget(print);
    col->addLayout(buttons);
    connect(close, &QPushButton::clicked, dialog, &QDialog::accept);
    connect(print, &QPushButton::clicked, dialog, [dialog, close, print, receipt]() {
        close->setEnabled(false);
        print->setEnabled(false);
        auto run = [](QPointer<QDialog> dialog, ReceiptData receipt) -> QCoro::Task<> {
            bool printed = false;
            try {
                UsbPrintService &usb = UsbPrintService::instance();
                if (usb.connected()) printed = co_await usb.printReceipt(receipt);
                if (!printed) {
                    BluetoothPrintService &bt = BluetoothPrintService::instance();
                    const bool connected = co_await bt.isConnected(); // named: awaiting in a condition leaks
                    if (connected) printed = co_await bt.printReceipt(receipt);
                }
                if (!printed) co_await PrintService::printReceipt(receipt);
            } catch (...) {
                // The outcome of printing is not reported.
            }
            if (dialog) dialog->accept();
        };
        (void)run(dialog, receipt);
    });
    co_await ui::awaitDialog(dialog);
    if (dialog) dialog->deleteLater();
    if (self) closeScreen();
}
