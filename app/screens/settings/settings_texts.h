#pragma once
// What the settings page derives from its data, kept apart from the widgets: the figures and
// texts of the synchronisation card, the conflict cards and the account card, the USB device
// line, the demonstration receipt and the provisioning request.

#include <QString>
#include <optional>
#include <vector>

#include "core/json.h"
#include "services/print/receipt_data.h"

namespace settings_texts {

// A synchronisation time for display: "-" for none or an empty text, "d MMM yyyy, HH:mm" in
// English month abbreviations for an ISO-8601 date-time, else the text as it is.
QString formatSyncTime(const Json *value);
QString formatSyncTime(const Json &value);

// The figures of the synchronisation card; a key that is missing or empty counts as absent.
struct SyncFigures {
    qint64 products = 0;
    qint64 pending = 0;
    qint64 conflicts = 0;
    qint64 failed = 0;
    qint64 serverConflicts = 0; // `conflict_count`
    // The conflict number of the banner (`conflict_count` when above 0, else the conflict
    // count); 0 hides the banner.
    qint64 bannerConflicts() const { return serverConflicts > 0 ? serverConflicts : conflicts; }

    static SyncFigures of(const Json &summary);
};

// "Sync terakhir: … • Produk: …[ • N gagal]".
QString statusLine(const Json &summary);

// A row of the pending-debt list.
struct DebtRow {
    QString title;    // customer name, "Pelanggan" when absent
    QString subtitle; // "Hutang Rp 15000 · 1a2b3c4d"
};
DebtRow debtRow(const Json &entry);
// At most this many debt rows are shown.
inline constexpr int kDebtRowsShown = 6;

// A conflict card of the conflict dialog.
struct ConflictCard {
    QString uuidText; // "UUID: 1a2b3c4d..."
    QString amount;   // "Rp 15.000"
    QString details;  // "Budi • 2 item • 5 Mar 2025, 14:07"
    QString reason;   // "Alasan: …"
};
ConflictCard conflictCard(const Json &entry);

// The account card's values from the signed-in user record (null when none).
struct AccountTexts {
    QString displayName;
    QString initial;
    QString accountLine; // "@kasir1 • Hak Akses: Kasir"
    bool isAdmin = false;
};
AccountTexts accountTexts(const Json &user);
// Whether a role text reads ADMIN or ADMINISTRATOR in any case.
bool isAdminRole(const QString &role);

// "VID: 4B8 PID: E15".
QString usbIdsLine(int vendorId, int productId);

// The demonstration receipt of the preview tile, dated `at`.
ReceiptData demoReceipt(const QDateTime &at);

// ---- provisioning -----------------------------------------------------------------------

// The branch of the signed-in user as a whole number; none when absent or not whole.
std::optional<qint64> userBranchId(const Json &user);
// The cashier id the dialog starts with: `bump_user_id`, else `user_id`, else `id` as text.
QString initialCashierId(const Json &user);

// What the provisioning dialog holds when "Provision" is pressed.
struct ProvisionInput {
    QString label;
    QString cashierId;
    QString pin;
    QString pinAgain;
};
// The reason the input is refused, or none when it may be sent.
std::optional<QString> provisionInputError(const ProvisionInput &input);
// The one-element staff list of the request (the input must have passed the checks).
Json provisionStaff(const ProvisionInput &input);
// The trimmed label, "Kasir Mobile" when blank.
QString provisionLabel(const QString &label);

inline const QString kDefaultDeviceLabel = QStringLiteral("Kasir Mobile");
inline const QString kProvisionNeedsOnline = QStringLiteral("Provisioning membutuhkan login online");
inline const QString kProvisionUnknownBranch =
    QStringLiteral("Cabang pengguna tidak diketahui. Login ulang secara online.");
inline const QString kProvisionMissingInput = QStringLiteral("ID kasir dan PIN wajib");
inline const QString kProvisionIdNotNumber = QStringLiteral("ID kasir harus berupa angka.");
inline const QString kProvisionPinTooShort = QStringLiteral("PIN minimal 4 karakter");
inline const QString kProvisionPinMismatch = QStringLiteral("Konfirmasi PIN tidak cocok");
inline const QString kProvisionDone = QStringLiteral("Perangkat siap offline");
inline const QString kProvisionFailed = QStringLiteral("Provisioning gagal");
// Shops whose cashiers use 4-digit card PINs keep them offline.
inline constexpr int kMinimumPinLength = 4;

} // namespace settings_texts
