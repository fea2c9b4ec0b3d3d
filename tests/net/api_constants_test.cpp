/*
 * Checks the server addresses the client builds and how it classifies host texts. The endpoint
 * tests run against a base URL that the fixture overrides before each test and resets afterwards;
 * because that override lives in ApiConstants and not in the fixture, it would otherwise carry
 * over into later tests. From the base comes the API base, and from that each endpoint in the
 * table. The host test needs no fixture, since it passes its text directly to the two predicates
 * and compares both answers row by row.
 */
#include <gtest/gtest.h>

#include "core/constants/api_constants.h"

namespace {

// Gives each TEST_F case a known base URL, so expected addresses can be written out in full
// whatever base the program was built with.
class ApiConstantsTest : public ::testing::Test {
protected:
    void SetUp() override { ApiConstants::setBaseUrlForTesting(QStringLiteral("https://pos.test.example/")); }
    // A null string drops the override, and baseUrl() answers with the built-in address again.
    // GoogleTest also runs this after a failed expectation, so a failing case does not pass its
    // base on.
    void TearDown() override { ApiConstants::setBaseUrlForTesting(QString()); }
};

TEST_F(ApiConstantsTest, BaseUrlIsFixedAtBuildWithTrailingSlash) {
    // Undoes the override from SetUp first; otherwise the checks below would look at the test
    // address and not the built-in one.
    ApiConstants::setBaseUrlForTesting(QString());
    EXPECT_TRUE(ApiConstants::baseUrl().startsWith(QLatin1String("https://")));
    EXPECT_TRUE(ApiConstants::baseUrl().endsWith(QLatin1Char('/')));
    // Compares with baseUrl() and not a literal, so the check holds for whichever address is built
    // in.
    EXPECT_EQ(ApiConstants::apiBase(), ApiConstants::baseUrl() + QStringLiteral("api/v1/"));
    // A base without the slash still joins cleanly.
    ApiConstants::setBaseUrlForTesting(QStringLiteral("https://h.example"));
    EXPECT_EQ(ApiConstants::apiBase(), QStringLiteral("https://h.example/api/v1/"));
}

TEST_F(ApiConstantsTest, EveryEndpointIsTheApiBaseAndItsPath) {
    // Each row pairs a finished URL with its path relative to the API base. The URLs are computed
    // here, while the SetUp override is active, so a later change of base would not alter them.
    // Endpoints that take an id place it inside the path: 7 gives "products/image/7", and 12 gives
    // "stock/opname/12/finalize".
    const std::vector<std::pair<QString, const char *>> table = {
        {ApiConstants::login(), "auth/login"},
        {ApiConstants::authLoginRfid(), "auth/login-rfid"},
        {ApiConstants::sendOtp(), "auth/send-otp"},
        {ApiConstants::verifyMfa(), "auth/verify-mfa"},
        {ApiConstants::logout(), "auth/logout"},
        {ApiConstants::authProvisionDevice(), "auth/provision-device"},
        {ApiConstants::openShift(), "shifts/open"},
        {ApiConstants::closeShift(), "shifts/close"},
        {ApiConstants::shiftDashboard(), "shifts/dashboard"},
        {ApiConstants::reportsDashboard(), "reports/dashboard"},
        {ApiConstants::syncProducts(), "sync/products"},
        {ApiConstants::syncStaff(), "sync/staff"},
        {ApiConstants::syncDeviceStatus(), "sync/device-status"},
        {ApiConstants::syncPush(), "sync/push"},
        {ApiConstants::syncResolveConflict(), "sync/resolve-conflict"},
        {ApiConstants::syncStatus(), "sync/status"},
        {ApiConstants::transactions(), "transactions"},
        {ApiConstants::transactionHistory(), "transactions/history"},
        {ApiConstants::terminalCheckSantriLimits(), "terminal/check-santri-limits"},
        {ApiConstants::products(), "products"},
        {ApiConstants::productsSimple(), "products/simple"},
        {ApiConstants::productByCode(), "products/by-code"},
        {ApiConstants::productSave(), "products/save"},
        {ApiConstants::productImageUrl(7), "products/image/7"},
        {ApiConstants::categories(), "products/categories"},
        {ApiConstants::categorySave(), "products/categories/save"},
        {ApiConstants::promos(), "products/promos"},
        {ApiConstants::promoSave(), "products/promos/save"},
        {ApiConstants::notifications(), "notifications"},
        {ApiConstants::notificationsList(), "notifications/list"},
        {ApiConstants::notificationsMarkRead(), "notifications/read"},
        {ApiConstants::notificationsMarkAllRead(), "notifications/read-all"},
        {ApiConstants::cashbook(), "finance/cashbook"},
        {ApiConstants::expenses(), "finance/expenses"},
        {ApiConstants::incomes(), "finance/incomes"},
        {ApiConstants::cashlessSettlements(), "settlements/cashless"},
        {ApiConstants::stockAdjust(), "stock/adjust"},
        {ApiConstants::stockHistory(), "stock/history"},
        {ApiConstants::branchStock(), "stock/branches"},
        {ApiConstants::stockOpname(), "stock/opname"},
        {ApiConstants::stockOpnameCreate(), "stock/opname/create"},
        {ApiConstants::stockOpnameItem(), "stock/opname/item"},
        {ApiConstants::stockOpnameFinalize(12), "stock/opname/12/finalize"},
        {ApiConstants::transfers(), "transfers"},
        {ApiConstants::transferCreate(), "transfers/create"},
        {ApiConstants::transferProducts(), "transfers/products"},
        {ApiConstants::transferReceive(), "transfers/receive"},
        {ApiConstants::branches(), "branches"},
        {ApiConstants::branchSave(), "branches/save"},
        {ApiConstants::staff(), "staff"},
        {ApiConstants::staffSave(), "staff/save"},
        {ApiConstants::roles(), "roles"},
        {ApiConstants::purchases(), "purchases"},
        {ApiConstants::purchaseCreate(), "purchases/create"},
        {ApiConstants::suppliers(), "purchases/suppliers"},
        {ApiConstants::supplierSave(), "purchases/suppliers/save"},
        {ApiConstants::consignmentSummary(), "purchases/consignment/summary"},
        {ApiConstants::consignmentOpenItems(), "purchases/consignment/open-items"},
        {ApiConstants::consignmentSettlements(), "purchases/consignment/settlements"},
        {ApiConstants::consignmentSettlementCreate(), "purchases/consignment/settlements/create"},
        {ApiConstants::branchPerformanceReport(), "reports/branches"},
        {ApiConstants::visitorReport(), "reports/traffic"},
        {ApiConstants::inventoryReport(), "reports/inventory"},
        {ApiConstants::inTransitAuditReport(), "reports/in-transit"},
        {ApiConstants::consignmentReport(), "reports/consignment"},
        {ApiConstants::customerDebtReport(), "reports/customer-debt"},
        {ApiConstants::shiftAuditReport(), "reports/shifts"},
        {ApiConstants::returns(), "returns"},
        {ApiConstants::returnSearchSale(), "returns/search-sale"},
        {ApiConstants::returnSearchPurchase(), "returns/search-purchase"},
        {ApiConstants::returnProcess(), "returns/process"},
    };
    // Written as a literal and not read from apiBase(), so a wrong prefix cannot cancel itself out
    // on both sides of the comparison.
    const QString apiBase = QStringLiteral("https://pos.test.example/api/v1/");
    for (const auto &[url, path] : table) {
        EXPECT_EQ(url, apiBase + QLatin1String(path));
        EXPECT_FALSE(url.mid(8).contains(QLatin1String("//"))) << qPrintable(url);
        EXPECT_FALSE(url.endsWith(QLatin1Char('/'))) << qPrintable(url);
    }
}

// In these rows a local host is also a development host, but not the reverse: "printer.local" and
// "pos.test" pass only the development test.
TEST(ApiConstantsHosts, DevelopmentAndLocalHosts) {
    // One input text with the answers expected from isLocalHost (local) and isDevSslHost (dev).
    struct HostCase {
        const char *text;
        bool local;
        bool dev;
    };
    const std::vector<HostCase> cases = {
        {"https://printer.local/api/v1", false, true},
        {"pos.test", false, true},
        {"app.localhost", false, true},
        {"192.168.1.5", true, true},
        {"172.20.0.1", true, true},
        {"172.16.0.1", true, true},
        {"172.31.255.1", true, true},
        {"127.0.0.1", true, true},
        {"10.0.2.2", true, true},
        {"10.1.2.3", true, true},
        {"localhost", true, true},
        {"  http://192.168.0.10/x  ", true, true},
        {"172.32.0.1", false, false},
        {"172.15.0.1", false, false},
        {"127.1.0.1", false, false},
        {"LOCALHOST:8080", false, false},
        {"localhost:8080", false, false}, // the port stays part of the name
        {"LOCALHOST", false, true},       // only the dev test lowers the case
        {"HTTPS://192.168.1.1", false, false},
        {"pos.example.sch.id", false, false},
        {"", false, false},
        // Only literal addresses: names that merely begin like a private address are strangers.
        {"10.evil.example", false, false},
        {"https://192.168.1.5.nip.io/api", false, false},
        {"127.0.0.1.evil.example", false, false},
        {"172.16.0.1evil.example", false, false},
        {"10.0.0.256", false, false},
        {"010.0.0.1", false, false},
        {"10.1", false, false},
        {"192.168.1.5:8443", true, true},
        {"10.1.2.3:x", false, false},
    };
    for (const HostCase &c : cases) {
        // The input text is added to the failure message, because the two booleans alone would not
        // tell which row failed.
        EXPECT_EQ(ApiConstants::isLocalHost(QString::fromUtf8(c.text)), c.local) << c.text;
        EXPECT_EQ(ApiConstants::isDevSslHost(QString::fromUtf8(c.text)), c.dev) << c.text;
    }
}

} // namespace
