#include "core/constants/api_constants.h"

#include <QRegularExpression>

#include "brevolan_config.h"

namespace {

QString &baseUrlOverride() {
    static QString value;
    return value;
}

QString withTrailingSlash(QString url) {
    if (!url.endsWith(QLatin1Char('/'))) url += QLatin1Char('/');
    return url;
}

QString api(const char *path) { return ApiConstants::apiBase() + QLatin1String(path); }

// Trims the text, removes a leading lower-case "http://" or "https://", keeps what stands
// before the first "/".
QString hostPart(const QString &text) {
    QString t = text.trimmed();
    if (t.startsWith(QLatin1String("http://"))) t = t.mid(7);
    else if (t.startsWith(QLatin1String("https://"))) t = t.mid(8);
    const qsizetype slash = t.indexOf(QLatin1Char('/'));
    if (slash >= 0) t = t.left(slash);
    return t;
}

} // namespace

QString ApiConstants::baseUrl() {
    static const QString built = withTrailingSlash(QStringLiteral(BREVOLAN_BASE_URL));
    const QString &o = baseUrlOverride();
    return o.isEmpty() ? built : o;
}

void ApiConstants::setBaseUrlForTesting(const QString &url) {
    baseUrlOverride() = url.isEmpty() ? QString() : withTrailingSlash(url);
}

QString ApiConstants::apiBase() { return baseUrl() + QStringLiteral("api/v1/"); }

QString ApiConstants::login() { return api("auth/login"); }
QString ApiConstants::authLoginRfid() { return api("auth/login-rfid"); }
QString ApiConstants::sendOtp() { return api("auth/send-otp"); }
QString ApiConstants::verifyMfa() { return api("auth/verify-mfa"); }
QString ApiConstants::logout() { return api("auth/logout"); }
QString ApiConstants::authProvisionDevice() { return api("auth/provision-device"); }
QString ApiConstants::openShift() { return api("shifts/open"); }
QString ApiConstants::closeShift() { return api("shifts/close"); }
QString ApiConstants::shiftDashboard() { return api("shifts/dashboard"); }
QString ApiConstants::reportsDashboard() { return api("reports/dashboard"); }

QString ApiConstants::syncProducts() { return api("sync/products"); }
QString ApiConstants::syncStaff() { return api("sync/staff"); }
QString ApiConstants::syncDeviceStatus() { return api("sync/device-status"); }
QString ApiConstants::syncPush() { return api("sync/push"); }
QString ApiConstants::syncResolveConflict() { return api("sync/resolve-conflict"); }
QString ApiConstants::syncStatus() { return api("sync/status"); }

QString ApiConstants::transactions() { return api("transactions"); }
QString ApiConstants::transactionHistory() { return api("transactions/history"); }
QString ApiConstants::terminalCheckSantriLimits() { return api("terminal/check-santri-limits"); }
QString ApiConstants::products() { return api("products"); }
QString ApiConstants::productsSimple() { return api("products/simple"); }
QString ApiConstants::productByCode() { return api("products/by-code"); }
QString ApiConstants::productSave() { return api("products/save"); }
QString ApiConstants::productImageUrl(qint64 productId) { return api("products/image/") + QString::number(productId); }
QString ApiConstants::categories() { return api("products/categories"); }
QString ApiConstants::categorySave() { return api("products/categories/save"); }
QString ApiConstants::promos() { return api("products/promos"); }
QString ApiConstants::promoSave() { return api("products/promos/save"); }

QString ApiConstants::notifications() { return api("notifications"); }
QString ApiConstants::notificationsList() { return api("notifications/list"); }
QString ApiConstants::notificationsMarkRead() { return api("notifications/read"); }
QString ApiConstants::notificationsMarkAllRead() { return api("notifications/read-all"); }

QString ApiConstants::profileSave() { return api("bump/profile/save"); }
QString ApiConstants::staffPhoto(const QString &userId) { return api("staff/photo/") + userId; }

QString ApiConstants::cashbook() { return api("finance/cashbook"); }
QString ApiConstants::expenses() { return api("finance/expenses"); }
QString ApiConstants::incomes() { return api("finance/incomes"); }
QString ApiConstants::cashlessSettlements() { return api("settlements/cashless"); }

QString ApiConstants::stockAdjust() { return api("stock/adjust"); }
QString ApiConstants::stockHistory() { return api("stock/history"); }
QString ApiConstants::branchStock() { return api("stock/branches"); }
QString ApiConstants::stockOpname() { return api("stock/opname"); }
QString ApiConstants::stockOpnameCreate() { return api("stock/opname/create"); }
QString ApiConstants::stockOpnameItem() { return api("stock/opname/item"); }
QString ApiConstants::stockOpnameFinalize(qint64 opnameId) {
    return api("stock/opname/") + QString::number(opnameId) + QStringLiteral("/finalize");
}
QString ApiConstants::transfers() { return api("transfers"); }
QString ApiConstants::transferCreate() { return api("transfers/create"); }
QString ApiConstants::transferProducts() { return api("transfers/products"); }
QString ApiConstants::transferReceive() { return api("transfers/receive"); }

QString ApiConstants::branches() { return api("branches"); }
QString ApiConstants::branchSave() { return api("branches/save"); }
QString ApiConstants::staff() { return api("staff"); }
QString ApiConstants::staffSave() { return api("staff/save"); }
QString ApiConstants::roles() { return api("roles"); }

QString ApiConstants::purchases() { return api("purchases"); }
QString ApiConstants::purchaseCreate() { return api("purchases/create"); }
QString ApiConstants::suppliers() { return api("purchases/suppliers"); }
QString ApiConstants::supplierSave() { return api("purchases/suppliers/save"); }
QString ApiConstants::consignmentSummary() { return api("purchases/consignment/summary"); }
QString ApiConstants::consignmentOpenItems() { return api("purchases/consignment/open-items"); }
QString ApiConstants::consignmentSettlements() { return api("purchases/consignment/settlements"); }
QString ApiConstants::consignmentSettlementCreate() { return api("purchases/consignment/settlements/create"); }

QString ApiConstants::branchPerformanceReport() { return api("reports/branches"); }
QString ApiConstants::visitorReport() { return api("reports/traffic"); }
QString ApiConstants::inventoryReport() { return api("reports/inventory"); }
QString ApiConstants::inTransitAuditReport() { return api("reports/in-transit"); }
QString ApiConstants::consignmentReport() { return api("reports/consignment"); }
QString ApiConstants::customerDebtReport() { return api("reports/customer-debt"); }
QString ApiConstants::shiftAuditReport() { return api("reports/shifts"); }
QString ApiConstants::returns() { return api("returns"); }
QString ApiConstants::returnSearchSale() { return api("returns/search-sale"); }
QString ApiConstants::returnSearchPurchase() { return api("returns/search-purchase"); }
QString ApiConstants::returnProcess() { return api("returns/process"); }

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

bool ApiConstants::isDevSslHost(const QString &text) {
    const QString host = hostPart(text).toLower();
    if (host.isEmpty()) return false;
    return isLocalHost(host) || host.endsWith(QLatin1String(".test")) || host.endsWith(QLatin1String(".localhost")) ||
           host.endsWith(QLatin1String(".local"));
}
