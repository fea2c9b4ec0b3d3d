/*
 * Builds three result dialogs as coroutines that share one shape: create the dialog under
 * `window`, fill a column of labels and buttons, wait in ui::awaitDialog, then schedule the
 * deletion. The dialog is held through a QPointer over the wait, because destroying the parent
 * window also destroys the dialog. The offline and success dialogs are locked, so only accept(),
 * reached from their buttons, closes them. The success dialog also starts a separate printing
 * coroutine, which tries one printer route after another and finally accepts the dialog itself.
 */
#include "screens/transaction/checkout_dialogs.h"

#include <QDialog>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QPointer>
#include <QPushButton>
#include <QVBoxLayout>
#include <QVariantAnimation>

#include "core/ui/dialogs.h"
#include "core/ui/icons.h"
#include "core/utils/formatters.h"
#include "screens/transaction/checkout_parts.h"
#include "services/print/bluetooth_print_service.h"
#include "services/print/print_service.h"
#include "services/print/receipt_data.h"
#include "services/print/usb_print_service.h"

namespace checkout {

namespace {

const QColor kGreen(0xFF4CAF50);
const QColor kOrange(0xFFFF9800);

// A result dialog that a click outside and Escape do not close (when `locked`).
class ResultDialog : public QDialog {
public:
    ResultDialog(QWidget *parent, bool locked) : QDialog(parent), m_locked(locked) {}

protected:
    // Swallows Escape before QDialog can turn it into reject(). Other keys still reach QDialog, so
    // Enter can press the default button of a locked dialog.
    void keyPressEvent(QKeyEvent *event) override {
        if (m_locked && event->key() == Qt::Key_Escape) return;
        QDialog::keyPressEvent(event);
    }
    // QDialog's own close handling ends here too, so the title bar's close button is also without
    // effect while the dialog is locked. accept() is not overridden and stays the way out.
    void reject() override {
        if (!m_locked || m_allowReject) QDialog::reject();
    }

public:
    bool m_locked;
    // Lets reject() through on a locked dialog; an unlocked one ignores this flag.
    bool m_allowReject = false;
};

// Returns an icon whose glyph grows from size 1 to 72 in half a second. The fixed height keeps the
// rows below from moving while the glyph size changes. The icon is both parent of the animation
// and context of the connection, so closing the dialog early ends the animation with it.
QLabel *growingIcon(const QString &iconName, const QColor &color, QWidget *parent) {
    ui::IconLabel *icon = ui::iconLabel(iconName, 1, parent, color);
    icon->setObjectName(QStringLiteral("resultIcon"));
    icon->setFixedHeight(88);
    auto *grow = new QVariantAnimation(icon);
    grow->setStartValue(1.0);
    grow->setEndValue(72.0);
    grow->setDuration(500);
    // The elastic curve swings past its end value before settling, so the glyph is briefly larger
    // than 72.
    grow->setEasingCurve(QEasingCurve::OutElastic);
    QObject::connect(grow, &QVariantAnimation::valueChanged, icon, [icon](const QVariant &v) {
        icon->setGlyphSize(std::max(1, int(v.toDouble())));
    });
    grow->start(QAbstractAnimation::DeleteWhenStopped);
    return icon;
}

} // namespace

// Unlocked, unlike the other two dialogs: Escape also ends the wait. `customer` comes by value, so
// the coroutine keeps its own copy.
QCoro::Task<> showDebtNotice(QWidget *window, double debt, Json customer) {
    QPointer<QDialog> dialog = new ResultDialog(window, false);
    dialog->setObjectName(QStringLiteral("debtDialog"));
    dialog->setWindowTitle(QStringLiteral("Hutang tercatat"));
    auto *col = new QVBoxLayout(dialog);
    col->setContentsMargins(24, 24, 24, 16);
    col->addWidget(label(QStringLiteral("dialogTitle"), QStringLiteral("Hutang tercatat"),
                         QStringLiteral("font-size: 18px; font-weight: bold;"), dialog));
    // The name may be missing; the sentence is then built with an empty name.
    const Json *name = json::member(customer, "name");
    col->addWidget(label(QStringLiteral("dialogMessage"),
                         QStringLiteral("Hutang ") + Formatters::currency(debt) + QStringLiteral(" untuk ") +
                             (name ? json::text(*name) : QString()) + QStringLiteral(".\nTotal hutang: ") +
                             Formatters::currency(customer, "outstanding_debt"),
                         QString(), dialog));
    auto *ok = new QPushButton(QStringLiteral("Mengerti"), dialog);
    ok->setObjectName(QStringLiteral("dialogOk"));
    col->addWidget(ok, 0, Qt::AlignRight);
    QObject::connect(ok, &QPushButton::clicked, dialog, &QDialog::accept);
    co_await ui::awaitDialog(dialog);
    // The pointer is null here when the window was destroyed during the wait and took the dialog
    // along. deleteLater() leaves the deletion to the event loop, after the signal that closed the
    // dialog has finished.
    if (dialog) dialog->deleteLater();
}

QCoro::Task<> showOfflineDialog(QWidget *window, QString uuid, QString unclear) {
    auto *d = new ResultDialog(window, true);
    QPointer<QDialog> dialog = d;
    // This one flag picks title, icon and message together. An empty `unclear` gives the plain
    // offline text with "cloud_off"; any other text is shown as it stands, with "help_outline".
    const bool answered = !unclear.isEmpty();
    const QString title = answered ? QStringLiteral("Status Transaksi Belum Pasti") : QStringLiteral("Transaksi Disimpan Offline");
    dialog->setObjectName(QStringLiteral("offlineDialog"));
    dialog->setWindowTitle(title);
    auto *col = new QVBoxLayout(dialog);
    col->setContentsMargins(24, 24, 24, 16);
    col->addWidget(label(QStringLiteral("dialogTitle"), title, QStringLiteral("font-size: 18px; font-weight: bold;"), dialog));
    auto *icon = ui::iconLabel(answered ? QStringLiteral("help_outline") : QStringLiteral("cloud_off"), 64, dialog, kOrange);
    icon->setObjectName(QStringLiteral("resultIcon"));
    col->addWidget(icon);
    auto *text = label(QStringLiteral("dialogMessage"),
                       answered ? unclear : QStringLiteral("Transaksi akan tersinkron otomatis saat koneksi pulih."),
                       QString(), dialog);
    text->setAlignment(Qt::AlignCenter);
    text->setWordWrap(true);
    col->addWidget(text);
    auto *id = label(QStringLiteral("offlineUuidLabel"), uuid, QStringLiteral("font-weight: bold;"), dialog);
    id->setAlignment(Qt::AlignCenter);
    // Lets the id be marked and copied with the mouse.
    id->setTextInteractionFlags(Qt::TextSelectableByMouse);
    col->addWidget(id);
    auto *close = new QPushButton(QStringLiteral("Tutup"), dialog);
    close->setObjectName(QStringLiteral("closeButton"));
    col->addWidget(close, 0, Qt::AlignRight);
    QObject::connect(close, &QPushButton::clicked, dialog, &QDialog::accept);
    co_await ui::awaitDialog(dialog);
    if (dialog) dialog->deleteLater();
}

QCoro::Task<> showSuccessDialog(QWidget *window, QString saleCode, const ReceiptData &receiptRef) {
    // Copied before the first wait: the caller's object may be gone by the time the print button
    // is pressed.
    const ReceiptData receipt = receiptRef;
    auto *d = new ResultDialog(window, true);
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
    QObject::connect(close, &QPushButton::clicked, dialog, &QDialog::accept);
    QObject::connect(print, &QPushButton::clicked, dialog, [dialog, close, print, receipt]() {
        // Both buttons go off for the whole print run, so the receipt is not started twice and
        // "Tutup" cannot close the dialog under a running print.
        close->setEnabled(false);
        print->setEnabled(false);
        // The lambda captures nothing and takes its values as parameters. Parameters are copied
        // into the coroutine frame, while captures would live in the lambda object, which is gone
        // once the click handler returns at the first wait.
        auto run = [](QPointer<QDialog> dialog, ReceiptData receipt) -> QCoro::Task<> {
            bool printed = false;
            try {
                UsbPrintService &usb = UsbPrintService::instance();
                // `printed` leads from one route to the next: a USB printer that is not connected
                // or reports false hands over to Bluetooth, and that in turn to PrintService. An
                // exception skips the routes that are left.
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
            // Reached after success, failure and exception alike, so the disabled buttons cannot
            // leave the dialog stuck. The check covers a dialog destroyed while printing.
            if (dialog) dialog->accept();
        };
        (void)run(dialog, receipt);
    });
    co_await ui::awaitDialog(dialog);
    if (dialog) dialog->deleteLater();
}

} // namespace checkout
