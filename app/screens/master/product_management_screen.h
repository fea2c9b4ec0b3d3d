#pragma once
// Product management (page 7, "Data Produk"): the server's products 20 a page, the next page
// fetched when the list is scrolled within 200 pixels of its end, the whole list kept sorted
// by name (code-unit order); search (on Enter or clear) and category filter on the server;
// products created, changed and deleted through the request facade.
//
// Each fresh load starts a new generation: the answer of a superseded fresh or next-page load
// is dropped, and a failed next page gives its page number back so the next scroll asks for it
// again. The search text and category of a fresh load hold for its next pages.
//
// Objects: "productManagementScreen", "productTitle", "productSearch" (clear action
// "productSearchClear"), "productCategoryFilter", the list parts of ui::RecordList with prefix
// "product" ("productList", "productLoading"), the empty view "productEmpty" with
// "productEmptyText", "productErrorBox" and "productReload", the next-page row
// "productNextPage"; per row "productRow", "productRowAvatar", "productRowName",
// "productRowDetail", "productRowStock", "productRowPrice", "productMenu" (actions
// "productMenuEdit", "productMenuDelete"). Form: "productForm" (product_form.cpp).

#include <QCoroTask>
#include <QPointer>
#include <QString>
#include <QWidget>
#include <optional>
#include <variant>

#include "core/json.h"

class AuthProvider;
class QComboBox;
class QLabel;
class QLineEdit;

namespace ui {
class FormDialog;
class RecordList;
} // namespace ui

class ProductManagementScreen : public QWidget {
    Q_OBJECT
public:
    static constexpr int kPageSize = 20;
    static constexpr int kNextPageDistance = 200;

    // `auth`: whose `user_id` a save carries (nullptr: none).
    explicit ProductManagementScreen(AuthProvider *auth = nullptr, QWidget *parent = nullptr);

    QCoro::Task<> loadProducts(bool refresh = true);
    QCoro::Task<> loadNextPage();
    QCoro::Task<> loadCategories();
    QCoro::Task<> showForm(std::optional<Json> item = std::nullopt);
    QCoro::Task<> deleteItem(qint64 productId);

    // What the form holds when it is saved.
    struct FormInput {
        QString code;
        QString name;
        QString purchasePrice;
        QString sellingPrice;
        QString stock;
        QString minStock;
        std::optional<qint64> categoryId;
        QString shelf;
        QString description;
        bool active = true;
        QString productType = QStringLiteral("regular");
    };
    // The "products/save" body, or the text that refuses the input.
    static std::variant<Json, QString> productBody(const FormInput &input, qint64 productId, const QString &userId);
    // A price as typed: a number with "." as the decimal point. Refused (nullopt): empty,
    // not a number, a comma, or thousands grouped with dots ("1.500", "12.500.000").
    static std::optional<double> readPrice(const QString &text);
    // Sorted by `product_name`, code unit by code unit (capitals first); stable.
    static void sortByName(Json &products);
    // Minimum stock above 0 and stock at most the minimum.
    static bool isLow(const Json &product);

    const Json &products() const { return m_products; }
    const Json &categories() const { return m_categories; }
    int page() const { return m_page; }
    bool hasMorePages() const { return m_hasMore; }
    bool isLoading() const { return m_loading; }
    bool isLoadingNextPage() const { return m_nextLoading; }
    QString errorText() const { return m_error; }
    std::optional<qint64> selectedCategory() const { return m_category; }
    ui::RecordList *list() const { return m_list; }

private:
    QWidget *buildRow(const Json &record, QWidget *parent);
    QWidget *buildEmptyView();
    void fillCategoryFilter();
    void showState();
    QString categoryNameOf(const Json &product) const;
    QCoro::Task<bool> save(QPointer<ui::FormDialog> dialog, FormInput input, qint64 productId);

    QPointer<AuthProvider> m_auth;
    ui::RecordList *m_list = nullptr;
    QLineEdit *m_search = nullptr;
    QComboBox *m_categoryBox = nullptr;
    QWidget *m_nextPageRow = nullptr;
    QLabel *m_errorBox = nullptr;

    Json m_products = Json::array();
    Json m_categories = Json::array();
    bool m_loading = false;
    QString m_error;
    std::optional<qint64> m_category;
    int m_page = 1;
    bool m_hasMore = true;
    bool m_nextLoading = false;
    int m_generation = 0;
    // The query of the current generation.
    QString m_querySearch;
    std::optional<qint64> m_queryCategory;
};
