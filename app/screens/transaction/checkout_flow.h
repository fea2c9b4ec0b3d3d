#pragma once
// The state of the payment screen and the sale, apart from its widgets: the payment method,
// the amount texts as the fields hold them, the card customer with the search behind it and
// the PIN, and the payment attempt: the checks (the card's limit at the server when online,
// the offline card rules otherwise), the sale record handed to the cart, the local customer
// copy after a queued card sale, and the receipt of an accepted sale. After every wait the
// state changes only while its screen is still shown; an accepted sale empties the cart
// even when the screen has gone meanwhile.

#include <QCoroTask>
#include <QObject>
#include <QPointer>
#include <QString>
#include <functional>
#include <memory>
#include <optional>
#include <vector>

#include "core/json.h"

class AuthProvider;
class CartProvider;
class QWidget;
struct ReceiptData;

class CheckoutFlow : public QObject {
    Q_OBJECT
public:
    // `screen`: the widget whose life bounds every wait.
    CheckoutFlow(QWidget *screen, AuthProvider *auth, CartProvider *cart);

    // The amount of a field's text: "." and "," removed, then read as a real; none when the
    // rest does not parse.
    static std::optional<double> parseAmount(const QString &text);
    // The sale code of an accepted sale's reply: data.sale_code, else sale.sale_code, else
    // "TRX-" and the time in milliseconds; a code that is absent, null or blank falls through.
    static QString saleCodeOf(const Json &reply, qint64 nowMs);

    CartProvider *cart() const { return m_cart; }

    // ---- method and amounts ----
    QString method() const { return m_method; }
    bool paysCash() const { return m_method == QLatin1String("cash"); }
    void selectMethod(const QString &id) { m_method = id; }
    // The texts of the cash, discount and PIN fields, kept as the fields change.
    void setCashText(const QString &text) { m_cashText = text; }
    void setDiscountText(const QString &text) { m_discountText = text; }
    void setPinText(const QString &text) { m_pinText = text; }
    double discount() const;
    double netTotal() const;
    // Cash received minus the net total (below zero while the cash falls short).
    double change() const;

    // ---- the card customer ----
    const std::optional<Json> &customer() const { return m_customer; }
    const std::vector<Json> &searchResults() const { return m_searchResults; }
    bool isPinRequired() const { return m_pinRequired; }
    // The local customers matching `query`.
    void searchCustomers(const QString &query);
    // Makes `customer` the chosen one; the matches go and no PIN is asked any more.
    void selectCustomer(const Json &customer);
    // No customer chosen (the matches stay).
    void dropCustomer() { m_customer.reset(); }
    // No customer chosen and no matches.
    void clearCustomer();

    // ---- paying ----
    // An accepted sale: the dialog to show.
    struct Sale {
        bool queued = false;
        QString code; // the sale code, or the outbox id of a queued sale
        // A sale queued because the server's answer was unclear: what the user is told of it.
        QString unclear;
        std::shared_ptr<ReceiptData> receipt;
    };
    // Shows the debt a queued card sale leaves and returns once it has been read.
    using DebtNotice = std::function<QCoro::Task<>(double debt, Json customer)>;
    void setDebtNotice(DebtNotice notice) { m_debtNotice = std::move(notice); }

    // An attempt is under way (its checks included).
    bool isAttemptRunning() const { return m_attemptRunning; }
    // The sale is being sent.
    bool isProcessing() const { return m_processing; }
    // One payment attempt: refused (refused() tells why), failed, or accepted with the cart
    // emptied. None when it was refused or failed, or when the screen went away meanwhile.
    QCoro::Task<std::optional<Sale>> pay();

signals:
    // A check or the server refused the payment, or it failed: the message to show.
    void refused(const QString &message);
    void processingChanged();
    // The customer area changes (the PIN is asked for).
    void customerChanged();

private:
    QCoro::Task<std::optional<Sale>> runPayment();

    QPointer<QWidget> m_screen;
    QPointer<AuthProvider> m_auth;
    CartProvider *m_cart;
    DebtNotice m_debtNotice;

    QString m_method = QStringLiteral("cash");
    QString m_cashText;
    QString m_discountText;
    QString m_pinText;
    bool m_processing = false;
    std::optional<Json> m_customer;
    std::vector<Json> m_searchResults;
    bool m_pinRequired = false;
    // A second press is ignored while an attempt runs, so one cart is never sold twice
    // while the card's limit check is still out.
    bool m_attemptRunning = false;
};
