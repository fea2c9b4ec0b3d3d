#pragma once
// The cart column of the terminal (wide windows), the pay bar (narrow windows) and the
// hold/resume sheet. They keep no state: each rebuilds from the cart whenever it changes
// and changes the cart only through its operations.

#include <QDateTime>
#include <QFrame>
#include <QPointer>
#include <QWidget>
#include <functional>

class CartProvider;
class QLabel;
class QPushButton;
class QToolButton;
class QVBoxLayout;
struct HeldCart;

// Minus, quantity, plus (both buttons always enabled).
class QuantityControl : public QWidget {
    Q_OBJECT
public:
    QuantityControl(int quantity, std::function<void()> onMinus, std::function<void()> onPlus,
                    QWidget *parent = nullptr);
};

class CartPanel : public QFrame {
    Q_OBJECT
public:
    explicit CartPanel(CartProvider *cart, QWidget *parent = nullptr);

    // Opens "/checkout" on top of the current route.
    void showPaymentModal();
    // The clear-cart confirmation.
    void confirmClearCart();
    // The hold/resume sheet.
    void showHoldResumeSheet();

    // "baru saja" below one minute, else "<n> menit lalu" (whole minutes).
    static QString heldAge(const QDateTime &heldAt, const QDateTime &now);

    // Test hook: the clock the sheet computes ages with.
    static void setClockForTesting(std::function<QDateTime()> clock);

private:
    void rebuild();

    CartProvider *m_cart;
    QToolButton *m_holdButton = nullptr;
    QLabel *m_badge = nullptr;
    QWidget *m_lines = nullptr;
    QVBoxLayout *m_linesLayout = nullptr;
    QLabel *m_total = nullptr;
    QPushButton *m_pay = nullptr;
};

// The hold/resume sheet's content; rebuilds itself in place after a discard.
class HoldResumeSheet : public QWidget {
    Q_OBJECT
public:
    HoldResumeSheet(CartProvider *cart, QWidget *snackHost, QWidget *parent = nullptr);

private:
    void rebuild();
    void hold();
    void resume(int index);
    void discard(int index);
    void close();

    CartProvider *m_cart;
    QPointer<QWidget> m_snackHost;
    QVBoxLayout *m_layout = nullptr;
};

// The narrow arrangement's pay bar: hidden while the cart is empty.
class PayBar : public QFrame {
    Q_OBJECT
public:
    explicit PayBar(CartProvider *cart, QWidget *parent = nullptr);
    // Shown only in the narrow arrangement, and there only while the cart has lines.
    void setNarrow(bool narrow);

private:
    void rebuild();

    CartProvider *m_cart;
    bool m_narrow = false;
    QLabel *m_count = nullptr;
    QLabel *m_total = nullptr;
    QPushButton *m_pay = nullptr;
};

// Opens the checkout route by name on top of the current route of w's navigator.
void openCheckout(QWidget *w);
