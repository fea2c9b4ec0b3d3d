#pragma once
// Product requests of the server client, building ProductModel records.

#include <QCoroTask>
#include <QString>
#include <optional>
#include <stdexcept>
#include <vector>

#include "core/json.h"
#include "models/product_model.h"

class ApiService;

// Raised when a product list cannot be loaded. what() is
// "Exception: <message> (JSON: <json::replyText of the reply>)". unreachable() tells that the
// server could not be reached (the reply carried offline_error: a time-out or a connection
// failure), so that a caller with a local copy can use it.
class ProductLoadError : public std::runtime_error {
public:
    explicit ProductLoadError(const std::string &what, bool unreachable = false)
        : std::runtime_error(what), m_unreachable(unreachable) {}
    bool unreachable() const { return m_unreachable; }

private:
    bool m_unreachable = false;
};

struct ProductQuery {
    std::optional<qint64> categoryId;
    std::optional<int> limit;
    std::optional<int> page;
    QString search;
};

class ProductRepository {
public:
    explicit ProductRepository(ApiService &api) : m_api(api) {}

    // GET "products" ?search (when not empty), category_id, page, limit (when given).
    QCoro::Task<std::vector<ProductModel>> getProducts(ProductQuery query = {});
    // GET "products/simple" ?q (when not empty), category_id (when given).
    QCoro::Task<std::vector<ProductModel>> searchProducts(std::optional<qint64> categoryId = std::nullopt,
                                                          QString query = QString());
    // GET "products/by-code" ?code; a product only when `success` is true and `data` a map.
    // Raises ProductLoadError (unreachable) when the server could not be reached, which is not
    // the same as "no such product".
    QCoro::Task<std::optional<ProductModel>> getProductByCode(QString code);
    QCoro::Task<Json> saveProduct(Json product);
    QCoro::Task<Json> deleteProduct(qint64 productId);

    // The list test of the facade.
    static bool isSuccess(const Json &reply);
    // Takes the product list out of a reply (raises ProductLoadError when there is none).
    static std::vector<ProductModel> productsFromReply(const Json &reply);
    [[noreturn]] static void throwProductLoadError(const Json &reply);

private:
    ApiService &m_api;
};
