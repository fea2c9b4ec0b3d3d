#pragma once
// The request facade of the screens: one server endpoint per operation, the reply turned into
// what the screen needs. Result kinds:
//   reply   - the server reply unchanged (the caller applies its own success test)
//   list    - a Json array of the server's rows (empty when the list test fails)
//   map     - a Json object from the reply's `data` (empty when the list test fails)
//   page    - {"items": [...], "last_page": server value unchanged, 1 when absent}
//   yes/no  - `success` is the boolean true
// Nothing here throws, except getProducts/searchProducts (ProductLoadError), getProductByCode
// when the server cannot be reached (ProductLoadError, unreachable), and the cash book and
// journal loads, which pass a failed reply on as LoadFailure (so a money screen never shows a
// failure as an empty book with Rp 0).

#include <QCoroTask>
#include <QString>
#include <optional>
#include <stdexcept>

#include "core/json.h"
#include "repositories/product_repository.h"
#include "repositories/transaction_repository.h"

class ApiService;

// A load whose reply failed the list test; what() is the reply's `message` (the server's own
// or the server client's transport text), else "Format respons tidak valid.".
class LoadFailure : public std::runtime_error {
public:
    using std::runtime_error::runtime_error;
};

class TransactionService {
public:
    // The one facade, created on first use (after ApiService::init).
    static TransactionService &instance();

    // Sales and products
    QCoro::Task<Json> processTransaction(Json sale);                                       // reply
    // Sale maps; rows that cannot be read are left out and counted in `skipped` when given.
    QCoro::Task<Json> getTransactions(QString userId, QString startDate, QString endDate, int *skipped = nullptr);
    QCoro::Task<Json> getProducts(ProductQuery query = {});                                // product maps; throws
    QCoro::Task<Json> searchProducts(std::optional<qint64> categoryId = std::nullopt,
                                     QString query = QString());     // product maps; throws
    QCoro::Task<std::optional<Json>> getProductByCode(QString code); // product map or none; throws
    QCoro::Task<Json> saveProduct(Json product);                     // reply
    QCoro::Task<Json> deleteProduct(qint64 productId);               // reply
    QCoro::Task<Json> getCategories();                               // list
    QCoro::Task<Json> getPromos();                                   // list
    QCoro::Task<Json> savePromo(Json promo);                         // reply
    QCoro::Task<Json> deletePromo(qint64 promoId);                   // reply

    // Notifications
    QCoro::Task<Json> getNotifications(QString username);                         // reply
    QCoro::Task<Json> getPersistentNotifications(qint64 userId);                  // reply
    QCoro::Task<bool> markNotificationRead(qint64 userId, qint64 notificationId); // yes/no
    QCoro::Task<bool> markAllNotificationsRead(qint64 userId);                    // yes/no

    // Finance
    // map; throws LoadFailure
    QCoro::Task<Json> getCashbook(QString startDate, QString endDate);
    // page A; throws LoadFailure
    QCoro::Task<Json> getExpensesPaginated(QString userId, QString startDate, QString endDate, int page);
    QCoro::Task<Json> getIncomesPaginated(QString userId, QString startDate, QString endDate, int page);
    QCoro::Task<Json> saveExpense(Json expense);                                                          // reply
    QCoro::Task<Json> deleteExpense(qint64 expenseId);                                                    // reply
    QCoro::Task<Json> saveIncome(Json income);                                                            // reply
    QCoro::Task<Json> deleteIncome(qint64 incomeId);                                                      // reply

    // Stock and transfers
    QCoro::Task<Json> adjustStock(Json adjustment); // reply
    QCoro::Task<Json> getStockHistoryPaginated(int page, std::optional<QString> search = std::nullopt,
                                               QString startDate = QString(), QString endDate = QString()); // page B
    QCoro::Task<Json> getStockOpnameList();                                                                 // list
    QCoro::Task<Json> createStockOpname(QString userId);                                                    // reply
    QCoro::Task<Json> getStockOpnameDetail(qint64 opnameId);                                                // map
    // The same request, the reply unchanged (the count sheet tells a failed load by its message).
    QCoro::Task<Json> getStockOpnameDetailReply(qint64 opnameId);                                           // reply
    QCoro::Task<Json> saveOpnameItem(qint64 detailId, qint64 physicalQty);                                  // reply
    QCoro::Task<Json> finalizeOpname(qint64 opnameId);                                                      // reply
    QCoro::Task<Json> getTransfers(int page, std::optional<QString> search = std::nullopt,
                                   std::optional<QString> status = std::nullopt); // page B
    QCoro::Task<Json> createTransfer(Json transfer);                              // reply
    QCoro::Task<Json> searchTransferProducts(QString search);                     // list
    QCoro::Task<Json> receiveTransfer(qint64 transferId);                         // reply
    QCoro::Task<Json> getBranches();                                              // list

    // Staff
    QCoro::Task<Json> getStaff();                                                 // list, items form
    QCoro::Task<Json> getRoles();                                                 // list
    QCoro::Task<Json> saveStaff(Json staff);                                      // reply
    QCoro::Task<Json> deleteStaff(qint64 bumpUserId);                             // reply
    QCoro::Task<Json> resetStaffPassword(qint64 bumpUserId, QString newPassword); // reply

    // Purchasing
    QCoro::Task<Json> getPurchases(QString startDate, QString endDate,
                                   std::optional<QString> purchaseType = std::nullopt); // list
    QCoro::Task<Json> getPurchaseDetail(qint64 purchaseId);                             // map
    // The same request, its reply unchanged (to tell a failed load from an empty purchase).
    QCoro::Task<Json> getPurchaseDetailReply(qint64 purchaseId);                        // reply
    QCoro::Task<Json> createPurchase(Json purchase);                                    // reply
    QCoro::Task<Json> getSuppliers();                                                   // list, items form
    QCoro::Task<Json> saveSupplier(Json supplier);                                      // reply
    QCoro::Task<Json> deleteSupplier(qint64 supplierId);                                // reply

    // The extraction forms (public so screens that call ApiService directly can share them).
    static bool isSuccess(const Json &reply); // the list test
    static Json extractList(const Json &reply);
    static Json extractMap(const Json &reply);
    static Json listResult(const Json &reply);      // list
    static Json itemsListResult(const Json &reply); // list, items form
    static Json mapResult(const Json &reply);       // map
    static Json pageFormA(const Json &reply);
    static Json pageFormB(const Json &reply);
    // Throws LoadFailure when the reply fails the list test.
    static void requireSuccess(const Json &reply);

    ApiService &api() { return m_api; }

private:
    explicit TransactionService(ApiService &api);

    ApiService &m_api;
    ProductRepository _productRepo;
    TransactionRepository _transactionRepo;
};
