/*
 * Turns loosely shaped JSON records into the figures, texts and request values that the settings
 * page needs, without touching any widget. Lookups go through small helpers that replace missing
 * or null members with a default, so incomplete records still give a full card or row. The
 * provisioning part has an order: provisionInputError() must accept the input before
 * provisionStaff() builds the request from it. The functions keep no state between calls.
 */
#include "screens/settings/settings_texts.h"

#include <QLocale>
#include <cmath>

#include "core/utils/formatters.h"

namespace settings_texts {

namespace {

// A member that is present, not null and not an empty text.
const Json *given(const Json &object, const char *key) {
    const Json *v = json::member(object, key);
    if (!v || v->is_null()) return nullptr;
    // A number 0 or a false still counts as given; only absence, null and "" let a caller move on
    // to another key.
    if (v->is_string() && v->get_ref<const std::string &>().empty()) return nullptr;
    return v;
}

// The local key wins whenever it is given, even at 0: local_pending 0 with pending_count 5 yields
// 0. The merged key is read only when the local one is missing, null or empty.
qint64 count(const Json &summary, const char *local, const char *merged) {
    const Json *v = given(summary, local);
    if (!v) v = given(summary, merged);
    return v ? json::toInt(*v, 0) : 0;
}

// The payload of an outbox entry; an empty map when it is not one.
Json payloadOf(const Json &entry) {
    // The empty object lets the callers look up members as usual and end at their defaults.
    const Json *p = json::member(entry, "payload");
    return p && p->is_object() ? *p : Json::object();
}

// A missing or null uuid gives an empty text, and one of up to 8 characters is returned whole.
QString uuidPrefix(const Json &entry) {
    const Json *id = json::member(entry, "uuid");
    const QString uuid = id && !id->is_null() ? json::text(*id) : QString();
    return uuid.size() > 8 ? uuid.left(8) : uuid;
}

// Unlike given(), this keeps an empty text: the fallback applies only to a missing or null member.
QString textOr(const Json &object, const char *key, const QString &fallback) {
    const Json *v = json::member(object, key);
    return v && !v->is_null() ? json::text(*v) : fallback;
}

} // namespace

// Takes a pointer so that the result of json::member() can be passed straight in, null included.
QString formatSyncTime(const Json *value) {
    if (!value || value->is_null()) return QStringLiteral("-");
    const QString text = json::text(*value);
    if (text.isEmpty()) return QStringLiteral("-");
    const QDateTime at = json::parseDateTime(text);
    if (!at.isValid()) return text;
    // The fixed locale keeps the month names English whatever language the system uses.
    return QLocale(QLocale::English, QLocale::UnitedStates).toString(at, QStringLiteral("d MMM yyyy, HH:mm"));
}

QString formatSyncTime(const Json &value) { return formatSyncTime(&value); }

// conflict_count is read twice on purpose: as the fallback for conflicts, and by itself for
// serverConflicts, which bannerConflicts() prefers when above 0.
SyncFigures SyncFigures::of(const Json &summary) {
    SyncFigures f;
    if (const Json *v = given(summary, "cached_products")) f.products = json::toInt(*v, 0);
    f.pending = count(summary, "local_pending", "pending_count");
    f.conflicts = count(summary, "local_conflict", "conflict_count");
    f.failed = count(summary, "local_failed", "failed_count");
    if (const Json *v = given(summary, "conflict_count")) f.serverConflicts = json::toInt(*v, 0);
    return f;
}

QString statusLine(const Json &summary) {
    QString line = QStringLiteral("Sync terakhir: ") + formatSyncTime(json::member(summary, "last_sync_at")) +
                   QStringLiteral(" • Produk: ") + formatSyncTime(json::member(summary, "last_product_sync"));
    const qint64 failed = SyncFigures::of(summary).failed;
    if (failed > 0) line += QStringLiteral(" • %1 gagal").arg(failed);
    return line;
}

DebtRow debtRow(const Json &entry) {
    const Json payload = payloadOf(entry);
    DebtRow row;
    row.title = textOr(payload, "customer_name", QStringLiteral("Pelanggan"));
    const double debt = amounts::figureOf(payload, "debt_amount");
    // Adding 0.0 turns a negative zero into a plain one: -0.3 rounds to -0.0 and would otherwise
    // print as "-0". No digit grouping is applied, so 15000.4 becomes "Rp 15000".
    const QString amount = amounts::known(debt) ? QStringLiteral("Rp ") + QString::number(std::round(debt) + 0.0, 'f', 0)
                                                : Formatters::kUnknown;
    row.subtitle = QStringLiteral("Hutang ") + amount + QStringLiteral(" · ") + uuidPrefix(entry);
    return row;
}

ConflictCard conflictCard(const Json &entry) {
    const Json payload = payloadOf(entry);
    ConflictCard card;
    card.uuidText = QStringLiteral("UUID: ") + uuidPrefix(entry) + QStringLiteral("...");
    card.amount = Formatters::currency(amounts::figureOf(payload, {"grand_total", "total_amount"}));
    const Json *items = json::member(payload, "items");
    // Counts the entries of the list, not the quantities in them; anything but an array counts as
    // 0.
    const qsizetype itemCount = items && items->is_array() ? qsizetype(items->size()) : 0;
    card.details = textOr(payload, "customer_name", QStringLiteral("Pelanggan Umum")) + QStringLiteral(" • ") +
                   QString::number(itemCount) + QStringLiteral(" item • ") +
                   formatSyncTime(json::member(entry, "created_at"));
    card.reason = QStringLiteral("Alasan: ") +
                  textOr(entry, "error_message", QStringLiteral("Konflik server / batas percobaan sync"));
    return card;
}

bool isAdminRole(const QString &role) {
    const QString upper = role.toUpper();
    return upper == QLatin1String("ADMIN") || upper == QLatin1String("ADMINISTRATOR");
}

// Example: username "siti", role "administrator" and no full_name give the name "siti", the
// initial "S" and "@siti • Hak Akses: Admin". An empty full_name is kept as the name, which is why
// the initial has its own fallback "U". A missing role reads as KASIR.
AccountTexts accountTexts(const Json &user) {
    AccountTexts t;
    t.displayName = textOr(user, "full_name", textOr(user, "username", QStringLiteral("User")));
    t.initial = t.displayName.isEmpty() ? QStringLiteral("U") : t.displayName.left(1).toUpper();
    const QString role = textOr(user, "role", QStringLiteral("KASIR")).toUpper();
    t.isAdmin = isAdminRole(role);
    t.accountLine = QStringLiteral("@") + textOr(user, "username", QStringLiteral("-")) +
                    QStringLiteral(" • Hak Akses: ") + (t.isAdmin ? QStringLiteral("Admin") : QStringLiteral("Kasir"));
    return t;
}

QString usbIdsLine(int vendorId, int productId) {
    // Hexadecimal without leading zeros: 1208 becomes 4B8 and 3605 becomes E15.
    return QStringLiteral("VID: ") + QString::number(vendorId, 16).toUpper() + QStringLiteral(" PID: ") +
           QString::number(productId, 16).toUpper();
}

ReceiptData demoReceipt(const QDateTime &at) {
    std::vector<ReceiptItem> items;
    // The line totals 6000 + 7000 + 8500 + 3500 make the 25000 passed below, and 50000 less 25000
    // leaves the final 25000; change them together.
    items.emplace_back(QStringLiteral("Indomie Goreng"), 2, 3000.0, 6000.0);
    items.emplace_back(QStringLiteral("Le Minerale 600ml"), 2, 3500.0, 7000.0);
    items.emplace_back(QStringLiteral("Roti Sisir Mentega"), 1, 8500.0, 8500.0);
    items.emplace_back(QStringLiteral("Chitato Sapi Panggang"), 1, 3500.0, 3500.0);
    return ReceiptData(QStringLiteral("DEMO/001"), at, QStringLiteral("Kasir Demo"), QStringLiteral("Tunai"), 25000.0, 0.0,
                       25000.0, 50000.0, 25000.0, std::move(items));
}

std::optional<qint64> userBranchId(const Json &user) {
    const Json *branch = json::member(user, "branch_id");
    if (!branch || branch->is_null()) return std::nullopt;
    // Going through text treats a branch stored as a number and one stored as a string alike.
    return json::strictInt(Json(json::text(*branch).toStdString()));
}

QString initialCashierId(const Json &user) {
    const Json *id = json::firstPresent(user, {"bump_user_id", "user_id", "id"});
    return id ? json::text(*id) : QString();
}

// The first failing check decides the message. An id of blanks passes the emptiness test and is
// refused as not a number, since it is trimmed only there. The PINs are compared exactly as typed,
// blanks included.
std::optional<QString> provisionInputError(const ProvisionInput &input) {
    if (input.cashierId.isEmpty() || input.pin.isEmpty()) return kProvisionMissingInput;
    if (!json::positiveKey(Json(input.cashierId.trimmed().toStdString()))) return kProvisionIdNotNumber;
    if (input.pin.size() < kMinimumPinLength) return kProvisionPinTooShort;
    if (input.pin != input.pinAgain) return kProvisionPinMismatch;
    return std::nullopt;
}

Json provisionStaff(const ProvisionInput &input) {
    Json cashier = Json::object();
    // The id is parsed just as in the check, so the 0 is reached only for input that
    // provisionInputError() would refuse.
    cashier["bump_user_id"] = json::positiveKey(Json(input.cashierId.trimmed().toStdString())).value_or(0);
    cashier["pin"] = json::str(input.pin);
    return Json::array({cashier});
}

QString provisionLabel(const QString &label) {
    const QString trimmed = label.trimmed();
    return trimmed.isEmpty() ? kDefaultDeviceLabel : trimmed;
}

} // namespace settings_texts
