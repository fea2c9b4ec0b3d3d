#pragma once
// The shift page (page 2, "Shift"): opens the cashier's shift with the opening cash, shows the
// open shift with its figures and closes it after the confirmation that sets the counted cash
// beside the cash the drawer should hold. Without an open shift it also lists the user's
// closed shifts. Everything shown comes from the sign-in state; the screen follows its changes.
//
// Objects: "shiftLoading" (with "Memuat data shift..."), "shiftCash" (the one cash field),
// open card "shiftOpenCard" with "shiftOpenButton"; open shift: "shiftHeader" with
// "shiftHeaderLine" and "shiftBadge", stat cells "shiftStatOpening", "shiftStatSales",
// "shiftStatCount" (each with a value label "<name>Value"), "shiftUserName",
// "shiftSystemBalance", close card "shiftCloseCard" with "shiftCloseButton"; history
// "shiftHistory" with one "shiftHistoryItem" per closed shift, or "shiftHistoryEmpty".

#include <QCoroTask>
#include <QPointer>
#include <QString>
#include <QWidget>

#include "core/json.h"

class AuthProvider;
class QLineEdit;
class QPushButton;
class QVariantAnimation;
class QVBoxLayout;

// The figures of an open shift, read from the sign-in state.
struct ShiftFigures {
    // Amounts as amounts::figureOf reads them: absent 0, unreadable NaN (unknown).
    double openingCash = 0;    // `opening_cash`, else `starting_balance`, else 0
    double totalSales = 0;     // the summary's `total_sales`
    double cashSales = 0;      // the summary's `cash_sales`; `total_sales` when it is absent or null
    int trxCount = 0;
    QString shiftCode;         // "-" when absent
    QString openedAt;          // as the record holds it; empty when absent
    // What the drawer should hold: the opening cash and the cash taken. Card and other cashless
    // sales never enter the drawer.
    double expectedCash() const { return openingCash + cashSales; }

    static ShiftFigures read(const AuthProvider &auth);
};

class ShiftScreen : public QWidget {
    Q_OBJECT
public:
    explicit ShiftScreen(AuthProvider *auth, QWidget *parent = nullptr);

    // True when the user's role (in lower case) is "kasir" or "cashier".
    static bool isCashier(const AuthProvider &auth);
    // A time of the shift records: a date-time shown as "dd MMM yyyy HH:mm"; a text that
    // does not parse unchanged; empty for an empty text.
    static QString timeText(const QString &text);
    // The orange refusal of a cash amount that cannot be read.
    static inline const QString kInvalidAmount = QStringLiteral("Masukkan jumlah yang valid, contoh 1.500.000");

    bool isOpening() const { return m_isOpening; }
    bool isClosing() const { return m_isClosing; }

    QCoro::Task<> handleOpenShift();
    QCoro::Task<> handleCloseShift();

private:
    void rebuild();
    QWidget *buildLoadingState();
    QWidget *buildClosedShiftLayout();
    QWidget *buildBukaShiftCard();
    QWidget *buildRiwayatSection();
    QWidget *buildRiwayatItem(const Json &record);
    QWidget *buildOpenShiftLayout();
    QWidget *buildHeaderCard();
    QWidget *buildCloseShiftCard();
    void refreshButtons();

    QPointer<AuthProvider> m_auth;
    QLineEdit *m_cash = nullptr;
    bool m_isOpening = false;
    bool m_isClosing = false;
    QVariantAnimation *m_pulse = nullptr;

    QVBoxLayout *m_content = nullptr;
    QPointer<QPushButton> m_openButton;
    QPointer<QPushButton> m_closeButton;
};
