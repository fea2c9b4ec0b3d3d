/*
 * Turns product requests into calls of the server client and replies into ProductModel records.
 * Both list requests end in productsFromReply, which throws for a reply it cannot use. The lookup
 * by code answers none instead, unless the server was unreachable. Saving and deleting post to one
 * endpoint and hand the raw reply to the caller.
 */
#include "repositories/product_repository.h"

#include "core/api_service.h"
#include "core/constants/api_constants.h"

namespace {

// The first key holding an array wins; a key with another type is passed over, so {"products":
// null, "data": []} gives the empty data list.
const Json *listIn(const Json &map, std::initializer_list<const char *> keys) {
    for (const char *k : keys) {
        const Json *v = json::member(map, k);
        if (v && v->is_array()) return v;
    }
    return nullptr;
}

} // namespace

bool ProductRepository::isSuccess(const Json &reply) { return ApiService::listTest(reply); }

void ProductRepository::throwProductLoadError(const Json &reply) {
    const Json *m = json::firstPresent(reply, {"message"});
    if (!m) m = json::firstPresent(reply, {"error"});
    const QString message = m ? json::text(*m) : QStringLiteral("Format respons produk tidak valid.");
    const QString text = QStringLiteral("Exception: ") + message + QStringLiteral(" (JSON: ") + json::replyText(reply) +
                         QLatin1Char(')');
    // Only a boolean true marks the error as unreachable; a text "true" or a 1 leaves it false.
    const Json *offline = json::member(reply, "offline_error");
    throw ProductLoadError(text.toStdString(), offline && offline->is_boolean() && offline->get<bool>());
}

std::vector<ProductModel> ProductRepository::productsFromReply(const Json &reply) {
    if (!isSuccess(reply)) throwProductLoadError(reply);
    const Json *value = json::firstPresent(reply, {"data", "products", "items"});
    // The list may sit one object deeper: {"data": {"items": [...]}} yields the inner array. An
    // object without such a list stays in value and fails the array test below.
    if (value && value->is_object()) {
        if (const Json *list = listIn(*value, {"products", "data", "items"})) value = list;
    }
    if (!value || !value->is_array()) throwProductLoadError(reply);
    std::vector<ProductModel> out;
    out.reserve(value->size());
    // Rows that are not objects are dropped, so the result can be shorter than the reply's list.
    // An empty array gives an empty result, not an error.
    for (const Json &row : *value)
        if (row.is_object()) out.push_back(ProductModel::fromJson(row));
    return out;
}

QCoro::Task<std::vector<ProductModel>> ProductRepository::getProducts(ProductQuery query) {
    Json params = Json::object();
    if (!query.search.isEmpty()) params["search"] = query.search.toStdString();
    if (query.categoryId) params["category_id"] = std::to_string(*query.categoryId);
    if (query.page) params["page"] = std::to_string(*query.page);
    if (query.limit) params["limit"] = std::to_string(*query.limit);
    const Json reply = co_await m_api.get(ApiConstants::products(), std::move(params));
    co_return productsFromReply(reply);
}

QCoro::Task<std::vector<ProductModel>> ProductRepository::searchProducts(std::optional<qint64> categoryId, QString query) {
    Json params = Json::object();
    if (!query.isEmpty()) params["q"] = query.toStdString();
    if (categoryId) params["category_id"] = std::to_string(*categoryId);
    const Json reply = co_await m_api.get(ApiConstants::productsSimple(), std::move(params));
    co_return productsFromReply(reply);
}

QCoro::Task<std::optional<ProductModel>> ProductRepository::getProductByCode(QString code) {
    Json params = Json::object();
    params["code"] = code.toStdString();
    const Json reply = co_await m_api.get(ApiConstants::productByCode(), std::move(params));
    // Must come before the success test, which would turn a connection failure into nullopt.
    if (const Json *offline = json::member(reply, "offline_error"); offline && offline->is_boolean() && offline->get<bool>())
        throwProductLoadError(reply);
    const Json *data = json::member(reply, "data");
    if (!ApiService::flagTest(reply) || !data || !data->is_object()) co_return std::nullopt;
    co_return ProductModel::fromJson(*data);
}

QCoro::Task<Json> ProductRepository::saveProduct(Json product) {
    co_return co_await m_api.post(ApiConstants::productSave(), std::move(product));
}

QCoro::Task<Json> ProductRepository::deleteProduct(qint64 productId) {
    Json body = Json::object();
    // This key tells the endpoint shared with saveProduct to delete.
    body["action"] = "delete";
    body["product_id"] = productId;
    co_return co_await m_api.post(ApiConstants::productSave(), std::move(body));
}
