// The records read from replies: every object of a reply (walked to any depth the parser lets
// through) is read as a product (ProductModel::fromJson, as the terminal and the shelf read the
// pulled records) and as a sale of the history (TransactionModel::fromJson, which may refuse it
// with RecordTypeError and nothing else). A record's canonical form reads back as the same
// record, and holds no text past the bound of a reply's texts (the reply is read as the server
// client reads one); a product, and each of its variants, is sold under no id but one read as
// meant.

#include "fuzz_support.h"

#include "core/json.h"
#include "models/product_model.h"
#include "models/transaction_model.h"

namespace {

void checkRecord(const Json &object) {
    const ProductModel product = ProductModel::fromJson(object);
    fuzz::check(ProductModel::fromJson(product.toJson()) == product, "a product's canonical form reads back as another product");
    fuzz::check(fuzz::allBounded(product.toJson()), "a product's record holds a text past the bound");
    // It is sold only under an id read as meant, and so is each of its variants.
    const auto soldAsMeant = [](const QString &id) { return id.isEmpty() || product_values::readId(Json(id.toStdString())); };
    fuzz::check(soldAsMeant(product.saleIdText()), "a product is sold under no id as meant");
    for (const ProductVariant &variant : product.variants)
        fuzz::check(soldAsMeant(product.saleIdText(&variant)), "a variant is sold under no id as meant");
    try {
        const TransactionModel sale = TransactionModel::fromJson(object);
        const Json canonical = sale.toJson();
        fuzz::check(TransactionModel::fromJson(canonical).toJson() == canonical, "a sale's canonical form reads back as another sale");
        fuzz::check(fuzz::allBounded(canonical), "a sale's record holds a text past the bound");
    } catch (const RecordTypeError &) {
        // A record of the wrong shape: the history shows the failure.
    }
}

void walk(const Json &value) {
    if (value.is_object()) {
        checkRecord(value);
        for (const auto &member : value.items()) walk(member.value());
    } else if (value.is_array()) {
        for (const Json &element : value) walk(element);
    }
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size) {
    if (const std::optional<Json> reply = json::parse(fuzz::bytes(data, size), nullptr, json::Texts::Bounded)) walk(*reply);
    return 0;
}
