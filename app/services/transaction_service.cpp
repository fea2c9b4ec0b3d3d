/*
 * Sends the app's sales, finance, stock, staff and purchasing requests to the server and brings
 * the replies into simple shapes for callers. Products and sales go through two repositories, the
 * rest straight through m_api. List and detail reads pass through the extraction helpers, which
 * mostly turn a failed or malformed reply into an empty result; the finance reads throw
 * LoadFailure on a failed reply instead. Writes hand back the server's reply for the caller to
 * judge, except the two that mark notifications, which reduce it to a bool.
 */
#include "services/transaction_service.h"

#include <memory>

#include "core/api_service.h"
#include "core/constants/api_constants.h"
#include "core/write_verdict.h"

namespace {

// If a key is given twice, the later value replaces the earlier one. Values are copied, since the
// elements of an initializer list are const.
Json params(std::initializer_list<std::pair<const char *, Json>> entries) {
    Json out = Json::object();
    for (const auto &[key, value] : entries)
        out[key] = value;
    return out;
}

Json str(const QString &s) { return json::str(s); }

// Builds a request map key by key (braced lists of pairs do not survive inside coroutines
// with this compiler).
class Params {
public:
    // Returns the object itself so that calls can be chained on a temporary, which lives until the
    // end of the full expression.
    Params &add(const char *key, Json value) {
        m_map[key] = std::move(value);
        return *this;
    }
    // Returns a copy, so the map stays valid after the temporary builder is gone.
    Json json() const { return m_map; }

private:
    Json m_map = Json::object();
};

// The answer for "nothing to show": last_page is 1, not 0, so paging code sees a single empty
// page.
Json emptyPage() { return params({{"items", Json::array()}, {"last_page", 1}}); }

// A missing or null last_page becomes 1. Any other value is passed on unchanged and without a type
// check, so the string "7" stays a string.
Json lastPageOf(const Json &data) {
    const Json *v = json::member(data, "last_page");
    return v && !v->is_null() ? *v : Json(1);
}

// Deletions are posted to the same endpoint as saves and told apart by "action".
// deleteBody("promo_id", 5) gives {"action": "delete", "promo_id": 5}.
Json deleteBody(const char *idKey, qint64 id) { return params({{"action", "delete"}, {idKey, id}}); }

} // namespace

// Created on the first call, which also fetches ApiService::instance(); the language guarantees
// that this initialisation happens once even if several threads arrive together.
TransactionService &TransactionService::instance() {
    static std::unique_ptr<TransactionService> service(new TransactionService(ApiService::instance()));
    return *service;
}

// Both repositories get the same ApiService that m_api refers to, so all requests of this class
// use one client.
TransactionService::TransactionService(ApiService &api) : m_api(api), _productRepo(api), _transactionRepo(api) {}

// ---- extraction forms ----

bool TransactionService::isSuccess(const Json &reply) { return ApiService::listTest(reply); }

// Looks only at the shape, not at success; callers test isSuccess first. Missing data or data of
// another type gives an empty array.
Json TransactionService::extractList(const Json &reply) {
    const Json *data = json::member(reply, "data");
    return data && data->is_array() ? *data : Json::array();
}

// The counterpart of extractList for objects: an array in data gives an empty object here.
Json TransactionService::extractMap(const Json &reply) {
    const Json *data = json::member(reply, "data");
    return data && data->is_object() ? *data : Json::object();
}

// A failed reply and a truly empty list both give []. A caller that must tell them apart needs the
// reply itself.
Json TransactionService::listResult(const Json &reply) { return isSuccess(reply) ? extractList(reply) : Json::array(); }

// Accepts a list either in data.items or directly in data. An object without an items array falls
// through to extractList, which then gives an empty array.
Json TransactionService::itemsListResult(const Json &reply) {
    if (!isSuccess(reply))
        return Json::array();
    const Json *data = json::member(reply, "data");
    if (data && data->is_object()) {
        const Json *items = json::member(*data, "items");
        if (items && items->is_array())
            return *items;
    }
    return extractList(reply);
}

// As listResult, but for a single record: {} stands for failure as well as for data that is not an
// object.
Json TransactionService::mapResult(const Json &reply) { return isSuccess(reply) ? extractMap(reply) : Json::object(); }

// Expects data to be an object. If only items is missing, the given last_page is kept:
// {"last_page": 4} gives no items and last_page 4, where pageFormB would give 1.
Json TransactionService::pageFormA(const Json &reply) {
    const Json *data = json::member(reply, "data");
    if (!isSuccess(reply) || !data || !data->is_object())
        return emptyPage();
    const Json *items = json::member(*data, "items");
    return params({{"items", items && items->is_array() ? *items : Json::array()}, {"last_page", lastPageOf(*data)}});
}

// Called before the extraction helpers where a failure must not look like an empty result. The
// server's message becomes the exception text; a missing, non-string or blank one is replaced by
// kInvalidFormatMessage.
void TransactionService::requireSuccess(const Json &reply) {
    if (isSuccess(reply)) return;
    const Json *message = json::member(reply, "message");
    // Trimmed so that a message of spaces alone counts as empty and gets the fallback below.
    QString text = message && message->is_string() ? json::text(*message).trimmed() : QString();
    if (text.isEmpty()) text = ApiService::kInvalidFormatMessage;
    throw LoadFailure(text.toStdString());
}

// Takes a page object with items, or a bare array for endpoints that do not page. Anything else,
// including an object without an items array, becomes the empty page.
Json TransactionService::pageFormB(const Json &reply) {
    if (!isSuccess(reply))
        return emptyPage();
    const Json *data = json::member(reply, "data");
    if (data && data->is_object()) {
        const Json *items = json::member(*data, "items");
        if (items && items->is_array())
            return params({{"items", *items}, {"last_page", lastPageOf(*data)}});
    }
    // A bare array is the whole result, so it is presented as page 1 of 1.
    if (data && data->is_array())
        return params({{"items", *data}, {"last_page", 1}});
    return emptyPage();
}

// ---- sales and products ----

QCoro::Task<Json> TransactionService::processTransaction(Json sale) {
    co_return co_await _transactionRepo.processTransaction(std::move(sale));
}

// skipped is handed on to the repository as a plain pointer, so the variable behind it must live
// until the task has finished, not just until this call returns.
QCoro::Task<Json> TransactionService::getTransactions(QString userId, QString startDate, QString endDate,
                                                      int *skipped) {
    const auto sales = co_await _transactionRepo.getTransactions(userId, startDate, endDate, skipped);
    Json out = Json::array();
    for (const TransactionModel &t : sales)
        out.push_back(t.toJson());
    co_return out;
}

// Gives callers JSON objects instead of models, in the order the repository returned them. No
// products give [] and not null.
static Json productMaps(const std::vector<ProductModel> &products) {
    Json out = Json::array();
    for (const ProductModel &p : products)
        out.push_back(p.toJson());
    return out;
}

QCoro::Task<Json> TransactionService::getProducts(ProductQuery query) {
    co_return productMaps(co_await _productRepo.getProducts(std::move(query)));
}

QCoro::Task<Json> TransactionService::searchProducts(std::optional<qint64> categoryId, QString query) {
    co_return productMaps(co_await _productRepo.searchProducts(categoryId, std::move(query)));
}

// An unknown code gives nullopt, not a JSON null, so callers test the optional before using the
// product.
QCoro::Task<std::optional<Json>> TransactionService::getProductByCode(QString code) {
    const auto product = co_await _productRepo.getProductByCode(std::move(code));
    if (!product)
        co_return std::nullopt;
    co_return product->toJson();
}

QCoro::Task<Json> TransactionService::saveProduct(Json product) {
    co_return co_await _productRepo.saveProduct(std::move(product));
}

QCoro::Task<Json> TransactionService::deleteProduct(qint64 productId) {
    co_return co_await _productRepo.deleteProduct(productId);
}

// A failed request reply shows up as no categories, since listResult reports no error.
QCoro::Task<Json> TransactionService::getCategories() {
    co_return listResult(co_await m_api.get(ApiConstants::categories()));
}

QCoro::Task<Json> TransactionService::getPromos() { co_return listResult(co_await m_api.get(ApiConstants::promos())); }

// The caller builds the whole body, and the reply comes back unchecked.
QCoro::Task<Json> TransactionService::savePromo(Json promo) {
    co_return co_await m_api.post(ApiConstants::promoSave(), std::move(promo));
}

// Posts to the save endpoint; the "action" in the body is what makes it a deletion.
QCoro::Task<Json> TransactionService::deletePromo(qint64 promoId) {
    co_return co_await m_api.post(ApiConstants::promoSave(), deleteBody("promo_id", promoId));
}

// ---- notifications ----

QCoro::Task<Json> TransactionService::getNotifications(QString username) {
    co_return co_await m_api.get(ApiConstants::notifications(), Params().add("username", str(username)).json());
}

// Asks for page 1 with a limit of 50 and nothing beyond it, so longer histories are not fetched in
// full.
QCoro::Task<Json> TransactionService::getPersistentNotifications(qint64 userId) {
    co_return co_await m_api.get(ApiConstants::notificationsList(),
                                 Params().add("user_id", userId).add("page", 1).add("limit", 50).json());
}

// True only if the reply passes flagTest and its verdict is done; one of the two is not enough. A
// false result does not tell which test failed.
QCoro::Task<bool> TransactionService::markNotificationRead(qint64 userId, qint64 notificationId) {
    const Json reply =
        co_await m_api.post(ApiConstants::notificationsMarkRead(),
                            Params().add("user_id", userId).add("notification_id", notificationId).json());
    co_return ApiService::flagTest(reply) && writes::verdictOf(reply).done();
}

// Uses the same double test as markNotificationRead, for all of the user's notifications in one
// request.
QCoro::Task<bool> TransactionService::markAllNotificationsRead(qint64 userId) {
    const Json reply =
        co_await m_api.post(ApiConstants::notificationsMarkAllRead(), Params().add("user_id", userId).json());
    co_return ApiService::flagTest(reply) && writes::verdictOf(reply).done();
}

// ---- finance ----

QCoro::Task<Json> TransactionService::getCashbook(QString startDate, QString endDate) {
    // A failed reply throws LoadFailure, so an empty object from here means that the request
    // succeeded but its data was not an object.
    const Json reply = co_await m_api.get(
        ApiConstants::cashbook(), Params().add("start_date", str(startDate)).add("end_date", str(endDate)).json());
    requireSuccess(reply);
    co_return mapResult(reply);
}

// Shared by expenses and incomes so that both page alike. Empty dates are still sent as empty
// strings, unlike in getStockHistoryPaginated, which leaves them out.
static Json journalPageParams(const QString &userId, const QString &startDate, const QString &endDate, int page) {
    return Params()
        .add("user_id", str(userId))
        .add("start_date", str(startDate))
        .add("end_date", str(endDate))
        .add("page", page)
        .add("per_page", 50)
        .json();
}

// The success check comes first because pageFormA alone would turn a failure into an empty page,
// and the journal would seem to have no entries.
QCoro::Task<Json> TransactionService::getExpensesPaginated(QString userId, QString startDate, QString endDate,
                                                           int page) {
    const Json reply =
        co_await m_api.get(ApiConstants::expenses(), journalPageParams(userId, startDate, endDate, page));
    requireSuccess(reply);
    co_return pageFormA(reply);
}

// Same steps and same failure behaviour as getExpensesPaginated; only the endpoint differs.
QCoro::Task<Json> TransactionService::getIncomesPaginated(QString userId, QString startDate, QString endDate,
                                                          int page) {
    const Json reply =
        co_await m_api.get(ApiConstants::incomes(), journalPageParams(userId, startDate, endDate, page));
    requireSuccess(reply);
    co_return pageFormA(reply);
}

// Posts to the same address that getExpensesPaginated reads with GET, so the HTTP method separates
// saving from listing.
QCoro::Task<Json> TransactionService::saveExpense(Json expense) {
    co_return co_await m_api.post(ApiConstants::expenses(), std::move(expense));
}

// Shares the address with saveExpense; the "action" and the id key in the body mark it as a
// deletion.
QCoro::Task<Json> TransactionService::deleteExpense(qint64 expenseId) {
    co_return co_await m_api.post(ApiConstants::expenses(), deleteBody("expense_id", expenseId));
}

QCoro::Task<Json> TransactionService::saveIncome(Json income) {
    co_return co_await m_api.post(ApiConstants::incomes(), std::move(income));
}

QCoro::Task<Json> TransactionService::deleteIncome(qint64 incomeId) {
    co_return co_await m_api.post(ApiConstants::incomes(), deleteBody("income_id", incomeId));
}

// ---- stock and transfers ----

QCoro::Task<Json> TransactionService::adjustStock(Json adjustment) {
    co_return co_await m_api.post(ApiConstants::stockAdjust(), std::move(adjustment));
}

// Optional filters are sent only when they hold text, so an absent search and an empty one make
// the same request. A failed reply gives an empty page and does not throw.
QCoro::Task<Json> TransactionService::getStockHistoryPaginated(int page, std::optional<QString> search,
                                                               QString startDate, QString endDate) {
    Json p = Params().add("page", page).add("per_page", 50).json();
    if (search && !search->isEmpty())
        p["search"] = search->toStdString();
    if (!startDate.isEmpty())
        p["start_date"] = startDate.toStdString();
    if (!endDate.isEmpty())
        p["end_date"] = endDate.toStdString();
    co_return pageFormB(co_await m_api.get(ApiConstants::stockHistory(), std::move(p)));
}

QCoro::Task<Json> TransactionService::getStockOpnameList() {
    co_return listResult(co_await m_api.get(ApiConstants::stockOpname()));
}

QCoro::Task<Json> TransactionService::createStockOpname(QString userId) {
    co_return co_await m_api.post(ApiConstants::stockOpnameCreate(), Params().add("user_id", str(userId)).json());
}

// Returns only the record, so a failed request and an empty record look alike;
// getStockOpnameDetailReply is the form to use when the difference matters.
QCoro::Task<Json> TransactionService::getStockOpnameDetail(qint64 opnameId) {
    co_return mapResult(co_await m_api.get(ApiConstants::stockOpname() + QLatin1Char('/') + QString::number(opnameId)));
}

// Asks the same address as getStockOpnameDetail (for id 12, the list address followed by "/12")
// but keeps the whole reply, with its success state and message.
QCoro::Task<Json> TransactionService::getStockOpnameDetailReply(qint64 opnameId) {
    co_return co_await m_api.get(ApiConstants::stockOpname() + QLatin1Char('/') + QString::number(opnameId));
}

// The quantity is always sent, so a counted 0 is reported as 0 and not mistaken for an item that
// was not counted.
QCoro::Task<Json> TransactionService::saveOpnameItem(qint64 detailId, qint64 physicalQty) {
    co_return co_await m_api.post(ApiConstants::stockOpnameItem(),
                                  Params().add("detail_id", detailId).add("physical_qty", physicalQty).json());
}

// The id travels in the address, so the body is an empty object.
QCoro::Task<Json> TransactionService::finalizeOpname(qint64 opnameId) {
    co_return co_await m_api.post(ApiConstants::stockOpnameFinalize(opnameId), Json::object());
}

// Builds its request like getStockHistoryPaginated: page and per_page always, search and status
// only when not empty. Here too a failure gives an empty page.
QCoro::Task<Json> TransactionService::getTransfers(int page, std::optional<QString> search,
                                                   std::optional<QString> status) {
    Json p = Params().add("page", page).add("per_page", 50).json();
    if (search && !search->isEmpty())
        p["search"] = search->toStdString();
    if (status && !status->isEmpty())
        p["status"] = status->toStdString();
    co_return pageFormB(co_await m_api.get(ApiConstants::transfers(), std::move(p)));
}

QCoro::Task<Json> TransactionService::createTransfer(Json transfer) {
    co_return co_await m_api.post(ApiConstants::transferCreate(), std::move(transfer));
}

// The search text goes out under the key "q", and it is sent even when empty.
QCoro::Task<Json> TransactionService::searchTransferProducts(QString search) {
    co_return listResult(co_await m_api.get(ApiConstants::transferProducts(), Params().add("q", str(search)).json()));
}

QCoro::Task<Json> TransactionService::receiveTransfer(qint64 transferId) {
    co_return co_await m_api.post(ApiConstants::transferReceive(), Params().add("transfer_id", transferId).json());
}

QCoro::Task<Json> TransactionService::getBranches() {
    co_return listResult(co_await m_api.get(ApiConstants::branches()));
}

// ---- staff ----

QCoro::Task<Json> TransactionService::getStaff() {
    co_return itemsListResult(co_await m_api.get(ApiConstants::staff()));
}

QCoro::Task<Json> TransactionService::getRoles() { co_return listResult(co_await m_api.get(ApiConstants::roles())); }

QCoro::Task<Json> TransactionService::saveStaff(Json staff) {
    co_return co_await m_api.post(ApiConstants::staffSave(), std::move(staff));
}

// The id goes out under "bump_user_id", as in resetStaffPassword, and the request uses the address
// of saveStaff.
QCoro::Task<Json> TransactionService::deleteStaff(qint64 bumpUserId) {
    co_return co_await m_api.post(ApiConstants::staffSave(), deleteBody("bump_user_id", bumpUserId));
}

// A further action on the staff save address. The new password is part of the posted body, so this
// request should not be written to logs.
QCoro::Task<Json> TransactionService::resetStaffPassword(qint64 bumpUserId, QString newPassword) {
    co_return co_await m_api.post(ApiConstants::staffSave(), Params()
                                                                 .add("action", "reset_password")
                                                                 .add("bump_user_id", bumpUserId)
                                                                 .add("new_password", str(newPassword))
                                                                 .json());
}

// ---- purchasing ----

QCoro::Task<Json> TransactionService::getPurchases(QString startDate, QString endDate,
                                                   std::optional<QString> purchaseType) {
    // The dates are always sent. The type is left out only when the optional has no value; an
    // empty string is sent as it is, unlike the search filters above.
    Json p = Params().add("start_date", str(startDate)).add("end_date", str(endDate)).json();
    if (purchaseType)
        p["purchase_type"] = purchaseType->toStdString();
    co_return listResult(co_await m_api.get(ApiConstants::purchases(), std::move(p)));
}

// Reduces the reply of getPurchaseDetailReply to its data object; {} stands for failure too.
QCoro::Task<Json> TransactionService::getPurchaseDetail(qint64 purchaseId) {
    co_return mapResult(co_await getPurchaseDetailReply(purchaseId));
}

// Gives the whole reply, for callers that need the message or must tell a failure from an empty
// record.
QCoro::Task<Json> TransactionService::getPurchaseDetailReply(qint64 purchaseId) {
    co_return co_await m_api.get(ApiConstants::purchases() + QStringLiteral("/detail/") + QString::number(purchaseId));
}

QCoro::Task<Json> TransactionService::createPurchase(Json purchase) {
    co_return co_await m_api.post(ApiConstants::purchaseCreate(), std::move(purchase));
}

// Like getStaff, copes with both a plain list and one inside data.items.
QCoro::Task<Json> TransactionService::getSuppliers() {
    co_return itemsListResult(co_await m_api.get(ApiConstants::suppliers()));
}

QCoro::Task<Json> TransactionService::saveSupplier(Json supplier) {
    co_return co_await m_api.post(ApiConstants::supplierSave(), std::move(supplier));
}

// Goes through the address of saveSupplier with "action" set to "delete"; the reply is returned
// for the caller to check.
QCoro::Task<Json> TransactionService::deleteSupplier(qint64 supplierId) {
    co_return co_await m_api.post(ApiConstants::supplierSave(), deleteBody("supplier_id", supplierId));
}
