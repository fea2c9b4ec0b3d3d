/*
 * Builds JSON for the demo handlers: a success envelope around a payload, and a product record
 * that fills fields its caller does not pass with fixed defaults.
 */
#pragma once
// Pieces the demo back-office data files share: a successful reply and a catalogue product.

#include <string>
#include <utility>

#include "core/json.h"

namespace demo {

inline Json ok(Json data) { return Json{{"success", true}, {"status", "success"}, {"data", std::move(data)}}; }

// The selling price comes before the purchase cost; swapping them compiles without complaint.
inline Json product(int id, const char *name, const char *code, double price, double cost, int stock, int categoryId,
                    const char *categoryName, Json variants = Json::array()) {
    Json p = Json::object();
    p["product_id"] = id;
    p["product_name"] = name;
    p["product_code"] = code;
    p["purchase_price"] = cost;
    p["selling_price"] = price;
    p["stock"] = stock;
    p["min_stock"] = 5;
    p["product_image"] = nullptr;
    p["category_id"] = categoryId;
    p["category_name"] = categoryName;
    p["shelf_location"] = "Rak " + std::to_string(categoryId);
    p["description"] = "";
    p["is_active"] = 1;
    p["product_type"] = "regular";
    // Products without variants lack the key entirely.
    if (!variants.empty()) p["variants"] = variants;
    return p;
}

} // namespace demo
