#pragma once
// The payment screen ("/checkout"): the order summary with a discount, cash with an
// on-screen keypad and quick amounts or the customer's student card ("Tabungan RFID"),
// the checks, the sale record handed to the cart, and the result dialogs with printing.
//
// Neither amount field takes typed or pasted input: only the keypad and the quick amounts
// write into them. The screen rebuilds whenever the cart changes. The method, the customer and
// the sale itself are kept and run by CheckoutFlow (checkout_flow.h); the dialogs after a
// sale are in checkout_dialogs.h.

#include <QWidget>
#include <optional>

#include <nlohmann/json_fwd.hpp>

using Json = nlohmann::ordered_json;

class AuthProvider;
class CartProvider;
class CheckoutFlow;
class QBoxLayout;
class QFrame;
class QLabel;
class QLineEdit;
class QPushButton;
class QVBoxLayout;

namespace QCoro {
template <typename T> class Task;
}

class CheckoutScreen : public QWidget {
    Q_OBJECT
public:
    static inline const QString kRouteName = QStringLiteral("/checkout");
    // Refusal of a discount above the subtotal (a sale never goes below zero).
    static inline const QString kDiscountTooLarge = QStringLiteral("Diskon tidak boleh melebihi subtotal");
    // Refusal of a discount below zero.
    static inline const QString kDiscountNegative = QStringLiteral("Diskon tidak boleh negatif");
    // Refusal of totals that are not a finite amount (prices too large to add up).
    static inline const QString kInvalidTotal = QStringLiteral("Total transaksi tidak valid");
    // The keypad's delete key (shown as the "backspace" icon).
    static inline const QString kBackspaceKey = QStringLiteral("backspace");

    CheckoutScreen(AuthProvider *auth, CartProvider *cart, QWidget *parent = nullptr);
    ~CheckoutScreen() override;

    // ---- the screen's operations (public for the tests) -------------------------
    QCoro::Task<void> processTransaction();
    void handleKeypadPress(const QString &key);
    void setQuickCash(double amount);
    void searchCustomer(const QString &query);
    void selectMethod(const QString &id);
    void selectCustomer(const Json &customer);

    // "1234567" -> "1.234.567": a "." after every digit followed by whole groups of three
    // digits up to the next non-digit or the end ("." already in the text are dropped first).
    static QString formatThousands(const QString &text);
    // The amount of a field's text: "." and "," removed, then read as a real; none when the
    // rest does not parse.
    static std::optional<double> parseAmount(const QString &text);
    // The sale code of an accepted sale's reply: data.sale_code, else sale.sale_code, else
    // "TRX-" and the time in milliseconds; a code that is absent, null or blank falls through.
    static QString saleCodeOf(const Json &reply, qint64 nowMs);

    QString selectedMethod() const;
    bool isProcessing() const;
    bool isPinRequired() const;
    const std::optional<Json> &selectedCustomer() const;
    QLineEdit *keypadTarget() const { return m_keypadTarget; }
    double discount() const;
    double netTotal() const;

signals:
    // After each payment attempt has been settled: refused, failed, or accepted with its
    // result dialog about to open (tests wait for it).
    void transactionFinished();

protected:
    bool eventFilter(QObject *watched, QEvent *event) override;
    void resizeEvent(QResizeEvent *event) override;

private:
    QWidget *buildOrderSummary();
    QWidget *buildPaymentPanel();
    QWidget *buildCustomKeypad();
    QPushButton *buildKeypadBtn(const QString &label);
    QWidget *buildQuickCashChip(const QString &label, double amount);
    // No typed, pasted or dropped text: only the keypad writes into an amount field.
    void setUpAmountField(QLineEdit *field);

    void refresh();
    void refreshSummary();
    void refreshCustomerArea();
    void updateArrangement();
    void showError(const QString &message);
    void setKeypadText(QLineEdit *target, const QString &text);
    void closeScreen();

    CheckoutFlow *m_flow = nullptr;
    QLineEdit *m_keypadTarget = nullptr;

    // Views.
    QLineEdit *m_cashField = nullptr;
    QLineEdit *m_discountField = nullptr;
    QLineEdit *m_customerSearch = nullptr;
    QLineEdit *m_pinField = nullptr;
    QBoxLayout *m_bodyLayout = nullptr;
    QWidget *m_summary = nullptr;
    QWidget *m_payment = nullptr;
    QVBoxLayout *m_linesLayout = nullptr;
    QWidget *m_linesBox = nullptr;
    QLabel *m_subtotal = nullptr;
    QLabel *m_netTotal = nullptr;
    QPushButton *m_methodTiles[2] = {nullptr, nullptr};
    QWidget *m_cashSection = nullptr;
    QWidget *m_cardSection = nullptr;
    QLabel *m_change = nullptr;
    QWidget *m_resultsBox = nullptr;
    QVBoxLayout *m_resultsLayout = nullptr;
    QFrame *m_selectedCard = nullptr;
    QLabel *m_selectedName = nullptr;
    QLabel *m_selectedBalance = nullptr;
    QWidget *m_pinBox = nullptr;
    QPushButton *m_payButton = nullptr;
};
