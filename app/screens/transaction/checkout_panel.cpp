// The payment screen's payment panel (method tiles, cash with the keypad and the quick
// amounts, the card customer, the pay button) and the input rules of its amount fields.
#include <QEvent>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QMouseEvent>
#include <QPushButton>
#include <QRegularExpressionValidator>
#include <QToolButton>
#include <QVBoxLayout>
#include <cmath>

#include "core/app_theme.h"
#include "core/ui/icons.h"
#include "screens/transaction/checkout_flow.h"
#include "screens/transaction/checkout_parts.h"
#include "screens/transaction/checkout_screen.h"

using checkout::card;
using checkout::label;

namespace {

const QColor kAccent(AppTheme::accent);
const QColor kRed(0xFFF44336);
// What an amount field may hold: digits with "." between thousands, nothing else (no sign).
const QRegularExpression kAmountPattern(QStringLiteral("[0-9.]*"));

// The payment methods: id and name, in the order of their tiles.
struct PaymentMethod {
    const char *id;
    const char *name;
};
// The ids are the values CheckoutFlow compares its method with. The tile loop in
// buildPaymentPanel() runs to 2 and stores each tile in m_methodTiles under the same index, so a
// further method needs all three changed.
constexpr PaymentMethod kPaymentMethods[2] = {{"cash", "Tunai"}, {"rfid", "Tabungan RFID"}};

} // namespace

// ------------------------------------------------------------------ amount fields and keypad

void CheckoutScreen::setUpAmountField(QLineEdit *field) {
    // Closes the ways around the keypad one by one: the context menu's paste, dropped text, and
    // keys and mouse through eventFilter(). The validator then limits user input to digits and
    // dots.
    field->setContextMenuPolicy(Qt::NoContextMenu);
    field->setAcceptDrops(false);
    field->installEventFilter(this);
    field->setValidator(new QRegularExpressionValidator(kAmountPattern, field));
}

// Groups digits from the right with dots. Old dots are removed first, so text that is already
// grouped comes out the same, and text cut or extended by a key is grouped afresh.
QString CheckoutScreen::formatThousands(const QString &input) {
    if (input.isEmpty()) return input;
    QString text = input;
    text.remove(QLatin1Char('.'));
    QString out;
    out.reserve(text.size() + text.size() / 3);
    for (int i = 0; i < text.size(); ++i) {
        out += text[i];
        if (!text[i].isDigit()) continue;
        // Counts the digits still to come in this run. In "1500000" the 1 has six after it and the
        // second 0 of the "500" has three, so both get a dot: "1.500.000". The last digit has none
        // after it, and the test for more than 0 keeps a dot from trailing.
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

bool CheckoutScreen::eventFilter(QObject *watched, QEvent *event) {
    if (watched == m_cashField || watched == m_discountField) {
        // The cast holds because `watched` was just compared with the two line edits.
        auto *field = static_cast<QLineEdit *>(watched);
        switch (event->type()) {
        case QEvent::MouseButtonPress:
        case QEvent::MouseButtonRelease:
        case QEvent::MouseButtonDblClick:
            // The middle button pastes the X11 selection: an amount field takes no pasted text.
            if (static_cast<QMouseEvent *>(event)->button() == Qt::MiddleButton) return true;
            // A press makes this field the keypad's target. The event is not consumed, so the
            // field still places its cursor and takes the focus.
            if (event->type() == QEvent::MouseButtonPress) m_keypadTarget = field;
            break;
        case QEvent::KeyPress: {
            // Only the keypad and the quick amounts write into the amount fields.
            const int key = static_cast<QKeyEvent *>(event)->key();
            // Keys that move the cursor or the focus pass through. The others, typed digits and
            // the paste shortcut among them, are consumed below.
            if (key == Qt::Key_Tab || key == Qt::Key_Backtab || key == Qt::Key_Left || key == Qt::Key_Right ||
                key == Qt::Key_Home || key == Qt::Key_End)
                return false;
            return true;
        }
        case QEvent::InputMethod:
            // Input methods deliver text without key presses, so they have to be stopped
            // separately.
            return true;
        default: break;
        }
    }
    return QWidget::eventFilter(watched, event);
}

// Programmatic text does not pass the event filter, which is how the keypad and the quick amounts
// can write where typing is blocked. Setting the cash field also fires its textChanged, which
// carries the text into the flow.
void CheckoutScreen::setKeypadText(QLineEdit *target, const QString &text) {
    const QString formatted = formatThousands(text);
    target->setText(formatted);
    target->setCursorPosition(int(formatted.size()));
}

void CheckoutScreen::handleKeypadPress(const QString &key) {
    QLineEdit *target = m_keypadTarget;
    // No target means that no field was picked or that "Tutup" released it; the key then does
    // nothing.
    if (!target) return;
    QString digits = target->text();
    // Without the separators the length below counts digits, and backspace removes a digit instead
    // of a dot.
    digits.remove(QLatin1Char('.'));
    digits.remove(QLatin1Char(','));
    if (key == u"Tutup") {
        // Releases the field without changing its text. Pressing the mouse on an amount field sets
        // a target again.
        m_keypadTarget = nullptr;
    } else if (key == u"C") {
        target->clear();
    } else if (key == kBackspaceKey) {
        // "1.000" becomes "1000", then "100", and is written without a dot. Removing the last
        // digit leaves the field empty.
        if (!digits.isEmpty()) setKeypadText(target, digits.left(digits.size() - 1));
    } else if (digits.size() < 12) {
        // The limit is tested before the key is added, and a key may carry up to three digits:
        // eleven digits and "000" make fourteen, after which further digits are ignored.
        setKeypadText(target, digits + key);
    }
    refreshSummary();
}

void CheckoutScreen::setQuickCash(double amount) {
    // A total that is no finite amount writes nothing (the pay button refuses it).
    if (!std::isfinite(amount)) return;
    // Writes whole amounts from 0 up; a negative net total becomes "0". The 'f' format matters:
    // the default one would write 1500000 as "1.5e+06", which is not plain digits. The target is
    // the cash field, whichever field the keypad is serving.
    setKeypadText(m_cashField, QString::number(std::max(0.0, std::trunc(amount)), 'f', 0));
    refreshSummary();
}

// ------------------------------------------------------------------ payment panel

QPushButton *CheckoutScreen::buildKeypadBtn(const QString &key) {
    // The key's text is at once object name, label and the value handed to handleKeypadPress().
    // Labels of up to three characters are drawn at 20 px, longer ones such as "Tutup" at 13 px to
    // fit the key.
    auto *b = new QPushButton;
    b->setObjectName(QStringLiteral("key_") + key);
    b->setMinimumHeight(44);
    // Without focus of its own a key leaves the focus, and with it the visible cursor, in the
    // amount field.
    b->setFocusPolicy(Qt::NoFocus);
    QColor color = palette().color(QPalette::Text);
    if (key == u"C") color = kRed;
    else if (key == kBackspaceKey) color = kAccent;
    else if (key == u"Tutup") color = QColor(0xFF9E9E9E);
    if (key == kBackspaceKey) {
        // The delete key shows its mark from the icon font.
        ui::setButtonIcon(b, QStringLiteral("backspace"), 24, color);
        // The icon carries no text, so the name for tooltip and screen reader is given separately.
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
    // `key` is captured by value because the caller's list of keys is gone by the time of the
    // click.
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
        // Three keys to a row: index 10, the "0", lands in row 3, column 1, and index 14, "Tutup",
        // in row 4, column 2.
        grid->addWidget(b, i / 3, i % 3);
    }
    return pad;
}

QWidget *CheckoutScreen::buildQuickCashChip(const QString &text, double amount) {
    auto *chip = new QPushButton(text);
    chip->setObjectName(QStringLiteral("quickCash_") + text);
    // As with the keypad, a click leaves the focus where it is.
    chip->setFocusPolicy(Qt::NoFocus);
    chip->setCursor(Qt::PointingHandCursor);
    chip->setStyleSheet(QStringLiteral("QPushButton { font-size: 12px; font-weight: 600; color: %1;"
                                       " background-color: %2; border: 1px solid %1; border-radius: 14px;"
                                       " padding: 4px 12px; }")
                            .arg(kAccent.name(), QColor(kAccent.red(), kAccent.green(), kAccent.blue(), 26).name(QColor::HexArgb)));
    // A negative amount is the mark for "the exact total". That chip asks for netTotal() when
    // clicked, since cart and discount can change after the panel is built; the other chips keep
    // their fixed amount.
    if (amount < 0) {
        connect(chip, &QPushButton::clicked, this, [this] { setQuickCash(netTotal()); });
    } else {
        connect(chip, &QPushButton::clicked, this, [this, amount] { setQuickCash(amount); });
    }
    return chip;
}

// Builds the panel once, with both the cash and the card section in it, and keeps the changing
// parts in members for the refresh methods. m_flow has to exist already, because the PIN field
// connects to it here. The panel is returned without a parent, so the caller has to place it.
QWidget *CheckoutScreen::buildPaymentPanel() {
    auto *panel = new QWidget;
    panel->setObjectName(QStringLiteral("paymentPanel"));
    auto *col = new QVBoxLayout(panel);
    col->setContentsMargins(0, 0, 0, 0);
    col->setSpacing(10);
    col->addWidget(label(QString(), QStringLiteral("Metode Pembayaran"), QStringLiteral("font-size: 16px; font-weight: bold;"), panel));
    auto *tiles = new QHBoxLayout;
    for (int i = 0; i < 2; ++i) {
        const QString id = QLatin1String(kPaymentMethods[i].id);
        const QString methodName = QString::fromUtf8(kPaymentMethods[i].name);
        auto *tile = new QPushButton(panel);
        tile->setObjectName(QStringLiteral("method_") + id);
        tile->setCheckable(true);
        tile->setMinimumHeight(52);
        tile->setCursor(Qt::PointingHandCursor);
        tile->setAccessibleName(methodName);
        // Icon, name and (when selected) a mark at the right.
        auto *row = new QHBoxLayout(tile);
        row->setContentsMargins(12, 6, 12, 6);
        row->setSpacing(8);
        // Hides the function checkout::card inside this loop; the card section further down uses
        // the function again.
        const bool card = id == QLatin1String("rfid");
        auto *icon = ui::iconLabel(card ? QStringLiteral("contactless") : QStringLiteral("payments"), 22, tile);
        icon->setObjectName(QStringLiteral("methodIcon"));
        auto *name = label(QStringLiteral("methodName"), methodName, QString(), tile);
        auto *mark = ui::iconLabel(QStringLiteral("check_circle"), 20, tile);
        mark->setObjectName(QStringLiteral("methodMark"));
        // The labels lie on top of the button. Ignoring the mouse, they let clicks through to the
        // tile below.
        for (QWidget *w : {static_cast<QWidget *>(icon), static_cast<QWidget *>(name), static_cast<QWidget *>(mark)})
            w->setAttribute(Qt::WA_TransparentForMouseEvents);
        row->addWidget(icon);
        row->addWidget(name, 1);
        row->addWidget(mark);
        connect(tile, &QPushButton::clicked, this, [this, id] { selectMethod(id); });
        tiles->addWidget(tile);
        // Same index as in kPaymentMethods, so tile and method id can be matched by position.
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
    setUpAmountField(m_cashField);
    cashRow->addWidget(m_cashField, 1);
    cash->addLayout(cashRow);
    auto *chips = new QHBoxLayout;
    // -1 is the mark buildQuickCashChip() reads as the exact net total, not an amount.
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
    // textChanged also reports text set by code, which is how keypad and quick amounts arrive. The
    // flow stores the text with its dots, "100.000", and parseAmount() reads 100000 from it.
    connect(m_cashField, &QLineEdit::textChanged, this, [this](const QString &text) {
        m_flow->setCashText(text);
        refreshSummary();
    });

    // Student card.
    m_cardSection = new QWidget(panel);
    m_cardSection->setObjectName(QStringLiteral("rfidSection"));
    auto *rfid = new QVBoxLayout(m_cardSection);
    rfid->setContentsMargins(0, 0, 0, 0);
    rfid->addWidget(label(QString(), QStringLiteral("Pelanggan RFID"), QStringLiteral("font-weight: bold;"), m_cardSection));
    m_customerSearch = new QLineEdit(m_cardSection);
    m_customerSearch->setObjectName(QStringLiteral("customerSearch"));
    m_customerSearch->setPlaceholderText(QStringLiteral("Scan RFID / cari nama"));
    m_customerSearch->setAccessibleName(QStringLiteral("Pelanggan RFID")); // the caption above it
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
    // The PIN is hidden on the screen, but the flow receives its plain text on each change.
    m_pinField->setEchoMode(QLineEdit::Password);
    // Hints for an on-screen keyboard only; they do not stop other characters from a real one.
    m_pinField->setInputMethodHints(Qt::ImhDigitsOnly | Qt::ImhSensitiveData | Qt::ImhNoPredictiveText);
    connect(m_pinField, &QLineEdit::textChanged, m_flow, &CheckoutFlow::setPinText);
    pin->addWidget(m_pinField);
    rfid->addWidget(m_pinBox);
    col->addWidget(m_cardSection);
    // textEdited reports only what the user types, so text set or cleared by code does not drop
    // the chosen customer. The drop comes before the search: once the text is edited, it no longer
    // stands for that customer.
    connect(m_customerSearch, &QLineEdit::textEdited, this, [this](const QString &text) {
        m_flow->dropCustomer();
        searchCustomer(text);
    });
    // The flow forgets customer and matches first, so the refresh at the end draws the empty
    // state. Clearing the field does not fire textEdited and therefore starts no new search.
    connect(clear, &QToolButton::clicked, this, [this] {
        m_flow->clearCustomer();
        m_customerSearch->clear();
        refreshCustomerArea();
    });

    // Takes up the spare height, which keeps the pay button at the bottom when the shorter section
    // is shown.
    col->addStretch();
    m_payButton = new QPushButton(panel);
    m_payButton->setObjectName(QStringLiteral("processButton"));
    m_payButton->setMinimumHeight(52);
    m_payButton->setCursor(Qt::PointingHandCursor);
    // Disabled, the theme's disabled fill and label.
    m_payButton->setStyleSheet(QStringLiteral("QPushButton { font-weight: bold; font-size: 15px; border-radius: 8px; }"
                                              " QPushButton:enabled { background-color: %1; color: white; }")
                                   .arg(kAccent.name()));
    col->addWidget(m_payButton);
    // The click does not wait for the payment: the returned task is dropped and the attempt goes
    // on through the event loop.
    connect(m_payButton, &QPushButton::clicked, this, [this] { (void)processTransaction(); });
    return panel;
}
