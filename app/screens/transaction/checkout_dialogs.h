#pragma once
// The dialogs of the payment screen after an accepted sale: the debt a queued card sale
// leaves ("debtDialog"), the queued sale ("offlineDialog") and the sale with its code and the
// receipt printing ("successDialog"). The result dialogs close only through their buttons.
// Each completes once its dialog has closed.

#include <QCoroTask>
#include <QString>

#include "core/json.h"

class QWidget;
struct ReceiptData;

namespace checkout {

// "Hutang tercatat": the debt and the customer's total debt.
QCoro::Task<> showDebtNotice(QWidget *window, double debt, Json customer);
// "Transaksi Disimpan Offline" with the outbox id of the queued sale.
// `unclear`: the sale was kept because the server's answer did not say one thing; the dialog
// then says that, in those words, under "Status Transaksi Belum Pasti".
QCoro::Task<> showOfflineDialog(QWidget *window, QString uuid, QString unclear = {});
// "Transaksi Berhasil" with the sale code; "Cetak Struk" prints the receipt (USB, then
// Bluetooth, then the print dialog) and closes.
QCoro::Task<> showSuccessDialog(QWidget *window, QString saleCode, const ReceiptData &receipt);

} // namespace checkout
