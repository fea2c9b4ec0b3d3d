#pragma once
// The back-office server's address and the paths of its API.
// Every getter gives a full URL: the API base (base URL + "api/v1/") and the path.

#include <QString>

class ApiConstants {
public:
    // The server's base URL, fixed at build time (BREVOLAN_BASE_URL), always ending in "/".
    static QString baseUrl();
    // The base URL followed by "api/v1/".
    static QString apiBase();
    static QString apiBaseUrl() { return apiBase(); }

    // Sign-in, device, shifts and dashboard
    static QString login();
    static QString authLoginRfid();
    static QString sendOtp();
    static QString verifyMfa();
    static QString logout();
    static QString authProvisionDevice();
    static QString openShift();
    static QString closeShift();
    static QString shiftDashboard();
    static QString reportsDashboard();

    // Synchronisation ("sync/customers" has no getter: callers append it to apiBase())
    static QString syncProducts();
    static QString syncStaff();
    static QString syncDeviceStatus();
    static QString syncPush();
    static QString syncResolveConflict();
    static QString syncStatus();

    // Sales, products and the terminal
    static QString transactions();
    static QString transactionHistory();
    static QString terminalCheckSantriLimits();
    static QString products();
    static QString productsSimple();
    static QString productByCode();
    static QString productSave();
    static QString productImageUrl(qint64 productId);
    static QString categories();
    static QString categorySave();
    static QString promos();
    static QString promoSave();

    // Notifications
    static QString notifications();
    static QString notificationsList();
    static QString notificationsMarkRead();
    static QString notificationsMarkAllRead();

    // Profile
    static QString profileSave();
    // "staff/photo/" followed by the user id, without a query.
    static QString staffPhoto(const QString &userId);

    // Finance
    static QString cashbook();
    static QString expenses();
    static QString incomes();
    static QString cashlessSettlements();

    // Stock and transfers
    static QString stockAdjust();
    static QString stockHistory();
    static QString branchStock();
    static QString stockOpname();
    static QString stockOpnameCreate();
    static QString stockOpnameItem();
    static QString stockOpnameFinalize(qint64 opnameId);
    static QString transfers();
    static QString transferCreate();
    static QString transferProducts();
    static QString transferReceive();

    // Master data
    static QString branches();
    static QString branchSave();
    static QString staff();
    static QString staffSave();
    static QString roles();

    // Purchasing and consignment
    static QString purchases();
    static QString purchaseCreate();
    static QString suppliers();
    static QString supplierSave();
    static QString consignmentSummary();
    static QString consignmentOpenItems();
    static QString consignmentSettlements();
    static QString consignmentSettlementCreate();

    // Reports and returns
    static QString branchPerformanceReport();
    static QString visitorReport();
    static QString inventoryReport();
    static QString inTransitAuditReport();
    static QString consignmentReport();
    static QString customerDebtReport();
    static QString shiftAuditReport();
    static QString returns();
    static QString returnSearchSale();
    static QString returnSearchPurchase();
    static QString returnProcess();

    // Host tests of the certificate policy.
    // "localhost", or a literal IPv4 loopback, emulator or private-network address (case-sensitive;
    // a port stays part of the name).
    static bool isLocalHost(const QString &hostOrUrl);
    // A local host, or a name ending ".test", ".localhost" or ".local".
    static bool isDevSslHost(const QString &hostOrUrl);

    // Test hook: points every getter at another server (tests talk to the fake back-office).
    // An empty text returns to the build-time base URL.
    static void setBaseUrlForTesting(const QString &baseUrl);
};
