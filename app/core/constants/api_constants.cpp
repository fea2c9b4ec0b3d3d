/*
 * Builds the URLs of the server's API and classifies host names for the certificate policy. A
 * getter hands its relative path to apiPath, which puts apiBase in front; apiBase in turn asks
 * baseUrl, which picks the test override when one is set and the build-time address otherwise.
 * Finished URLs are not cached, so a changed override shows in the next one built. The two host
 * tests stand apart from this: they work on the text passed in, cut down by hostPart.
 */
#include "core/constants/api_constants.h"

#include <QRegularExpression>

#include "core/build_settings.h"

namespace {

// A function-local static is constructed on first use, so code running during static
// initialisation cannot meet it unbuilt. Empty means that no override is set.
QString &baseUrlOverride() {
    static QString value;
    return value;
}

// Adds the slash only when it is missing, so "host" and "host/" both become "host/". An empty text
// would become "/".
QString withTrailingSlash(QString url) {
    if (!url.endsWith(QLatin1Char('/'))) url += QLatin1Char('/');
    return url;
}

// The path must not start with a slash, because apiBase already ends in one: "auth/login" gives
// "api/v1/auth/login" after the base URL.
QString apiPath(const char *path) { return ApiConstants::apiBase() + QLatin1String(path); }

// Trims the text, removes a leading lower-case "http://" or "https://", keeps what stands
// before the first "/".
QString hostPart(const QString &text) {
    // Trimming comes first, since a leading space would keep the scheme tests from matching. The 7
    // and 8 are the lengths of the two prefixes.
    QString t = text.trimmed();
    if (t.startsWith(QLatin1String("http://"))) t = t.mid(7);
    else if (t.startsWith(QLatin1String("https://"))) t = t.mid(8);
    // The scheme has to be gone by now: its own slashes would be found first and leave only
    // "https:". Without a slash the whole text stays, port included.
    const qsizetype slash = t.indexOf(QLatin1Char('/'));
    if (slash >= 0) t = t.left(slash);
    return t;
}

} // namespace

QString ApiConstants::baseUrl() {
    // Converted once, on the first call; the override is looked at afresh each time.
    static const QString built = withTrailingSlash(QString::fromUtf8(build_settings::baseUrl()));
    const QString &o = baseUrlOverride();
    return o.isEmpty() ? built : o;
}

// An empty text is stored as empty instead of going through withTrailingSlash, which would make it
// "/", and baseUrl would then take that for an override.
void ApiConstants::setBaseUrlForTesting(const QString &url) {
    baseUrlOverride() = url.isEmpty() ? QString() : withTrailingSlash(url);
}

QString ApiConstants::apiBase() { return baseUrl() + QStringLiteral("api/v1/"); }

QString ApiConstants::login() { return apiPath("auth/login"); }
QString ApiConstants::authLoginRfid() { return apiPath("auth/login-rfid"); }
QString ApiConstants::sendOtp() { return apiPath("auth/send-otp"); }
QString ApiConstants::verifyMfa() { return apiPath("auth/verify-mfa"); }
QString ApiConstants::logout() { return apiPath("auth/logout"); }
QString ApiConstants::authProvisionDevice() { return apiPath("auth/provision-device"); }
QString ApiConstants::openShift() { return apiPath("shifts/open"); }
QString ApiConstants::closeShift() { return apiPath("shifts/close"); }
QString ApiConstants::shiftDashboard() { return apiPath("shifts/dashboard"); }
QString ApiConstants::reportsDashboard() { return apiPath("reports/dashboard"); }

QString ApiConstants::syncProducts() { return apiPath("sync/products"); }
QString ApiConstants::syncStaff() { return apiPath("sync/staff"); }
QString ApiConstants::syncDeviceStatus() { return apiPath("sync/device-status"); }
QString ApiConstants::syncPush() { return apiPath("sync/push"); }
QString ApiConstants::syncResolveConflict() { return apiPath("sync/resolve-conflict"); }
QString ApiConstants::syncStatus() { return apiPath("sync/status"); }

QString ApiConstants::transactions() { return apiPath("transactions"); }
QString ApiConstants::transactionHistory() { return apiPath("transactions/history"); }
QString ApiConstants::terminalCheckSantriLimits() { return apiPath("terminal/check-santri-limits"); }
QString ApiConstants::products() { return apiPath("products"); }
QString ApiConstants::productsSimple() { return apiPath("products/simple"); }
QString ApiConstants::productByCode() { return apiPath("products/by-code"); }
QString ApiConstants::productSave() { return apiPath("products/save"); }
// The id is written in decimal as the last path segment: 42 gives "products/image/42".
QString ApiConstants::productImageUrl(qint64 productId) { return apiPath("products/image/") + QString::number(productId); }
QString ApiConstants::categories() { return apiPath("products/categories"); }
QString ApiConstants::categorySave() { return apiPath("products/categories/save"); }
QString ApiConstants::promos() { return apiPath("products/promos"); }
QString ApiConstants::promoSave() { return apiPath("products/promos/save"); }

QString ApiConstants::notifications() { return apiPath("notifications"); }
QString ApiConstants::notificationsList() { return apiPath("notifications/list"); }
QString ApiConstants::notificationsMarkRead() { return apiPath("notifications/read"); }
QString ApiConstants::notificationsMarkAllRead() { return apiPath("notifications/read-all"); }

QString ApiConstants::profileSave() { return apiPath("bump/profile/save"); }
// The user id is appended as it stands, without percent-encoding.
QString ApiConstants::staffPhoto(const QString &userId) { return apiPath("staff/photo/") + userId; }

QString ApiConstants::cashbook() { return apiPath("finance/cashbook"); }
QString ApiConstants::expenses() { return apiPath("finance/expenses"); }
QString ApiConstants::incomes() { return apiPath("finance/incomes"); }
QString ApiConstants::cashlessSettlements() { return apiPath("settlements/cashless"); }

QString ApiConstants::stockAdjust() { return apiPath("stock/adjust"); }
QString ApiConstants::stockHistory() { return apiPath("stock/history"); }
QString ApiConstants::branchStock() { return apiPath("stock/branches"); }
QString ApiConstants::stockOpname() { return apiPath("stock/opname"); }
QString ApiConstants::stockOpnameCreate() { return apiPath("stock/opname/create"); }
QString ApiConstants::stockOpnameItem() { return apiPath("stock/opname/item"); }
// The id sits inside the path, so the tail is added after apiPath: 7 gives
// "stock/opname/7/finalize".
QString ApiConstants::stockOpnameFinalize(qint64 opnameId) {
    return apiPath("stock/opname/") + QString::number(opnameId) + QStringLiteral("/finalize");
}
QString ApiConstants::transfers() { return apiPath("transfers"); }
QString ApiConstants::transferCreate() { return apiPath("transfers/create"); }
QString ApiConstants::transferProducts() { return apiPath("transfers/products"); }
QString ApiConstants::transferReceive() { return apiPath("transfers/receive"); }

QString ApiConstants::branches() { return apiPath("branches"); }
QString ApiConstants::branchSave() { return apiPath("branches/save"); }
QString ApiConstants::staff() { return apiPath("staff"); }
QString ApiConstants::staffSave() { return apiPath("staff/save"); }
QString ApiConstants::roles() { return apiPath("roles"); }

QString ApiConstants::purchases() { return apiPath("purchases"); }
QString ApiConstants::purchaseCreate() { return apiPath("purchases/create"); }
QString ApiConstants::suppliers() { return apiPath("purchases/suppliers"); }
QString ApiConstants::supplierSave() { return apiPath("purchases/suppliers/save"); }
QString ApiConstants::consignmentSummary() { return apiPath("purchases/consignment/summary"); }
QString ApiConstants::consignmentOpenItems() { return apiPath("purchases/consignment/open-items"); }
QString ApiConstants::consignmentSettlements() { return apiPath("purchases/consignment/settlements"); }
QString ApiConstants::consignmentSettlementCreate() { return apiPath("purchases/consignment/settlements/create"); }

QString ApiConstants::branchPerformanceReport() { return apiPath("reports/branches"); }
QString ApiConstants::visitorReport() { return apiPath("reports/traffic"); }
QString ApiConstants::inventoryReport() { return apiPath("reports/inventory"); }
QString ApiConstants::inTransitAuditReport() { return apiPath("reports/in-transit"); }
QString ApiConstants::consignmentReport() { return apiPath("reports/consignment"); }
QString ApiConstants::customerDebtReport() { return apiPath("reports/customer-debt"); }
QString ApiConstants::shiftAuditReport() { return apiPath("reports/shifts"); }
QString ApiConstants::returns() { return apiPath("returns"); }
QString ApiConstants::returnSearchSale() { return apiPath("returns/search-sale"); }
QString ApiConstants::returnSearchPurchase() { return apiPath("returns/search-purchase"); }
QString ApiConstants::returnProcess() { return apiPath("returns/process"); }

bool ApiConstants::isLocalHost(const QString &text) {
    const QString host = hostPart(text);
    if (host.isEmpty()) return false;
    if (host == QLatin1String("localhost")) return true;
    // Only a literal IPv4 address counts: "10.evil.example" is a name anyone can register.
    // Four decimal parts of 0..255 without leading zeros (which some resolvers read as octal),
    // perhaps followed by a port.
    static const QRegularExpression literal(QStringLiteral(
        "^(0|[1-9][0-9]{0,2})\\.(0|[1-9][0-9]{0,2})\\.(0|[1-9][0-9]{0,2})\\.(0|[1-9][0-9]{0,2})(:[0-9]{1,5})?$"));
    const QRegularExpressionMatch m = literal.match(host);
    if (!m.hasMatch()) return false;
    int part[4];
    for (int i = 0; i < 4; ++i) {
        part[i] = m.captured(i + 1).toInt();
        if (part[i] > 255) return false;
    }
    // Loopback 127.0.x.x, the emulator's 10.0.2.2 and the private ranges.
    return part[0] == 10 || (part[0] == 192 && part[1] == 168) || (part[0] == 172 && part[1] >= 16 && part[1] <= 31) ||
           (part[0] == 127 && part[1] == 0);
}

// Lower-cases the host before testing, so "LocalHost" passes here although isLocalHost itself is
// case-sensitive. The suffixes include their dot: "shop.test" matches, "mytest" and a bare "test"
// do not.
bool ApiConstants::isDevSslHost(const QString &text) {
    const QString host = hostPart(text).toLower();
    if (host.isEmpty()) return false;
    return isLocalHost(host) || host.endsWith(QLatin1String(".test")) || host.endsWith(QLatin1String(".localhost")) ||
           host.endsWith(QLatin1String(".local"));
}
