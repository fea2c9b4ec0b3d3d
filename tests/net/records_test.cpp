/*
 * Checks how product and transaction records are read from JSON maps and written back. Most tests
 * build a small map, pass it through fromJson and compare fields; many then send the record
 * through toJson, json::dump, Json::parse and fromJson again, so what was learned at the first
 * reading must be carried by the written text. Products read leniently and keep a separate verdict
 * on whether a price or id can be used for a sale. Transactions are stricter: a wrong kind of text
 * or list throws, and an unreadable amount becomes NaN. The tests share no state and can run in
 * any order.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <optional>

#include "core/utils/formatters.h"
#include "models/product_model.h"
#include "models/transaction_model.h"

namespace {

// The keys "id", "name" and "price" stand in when "product_id", "product_name" and "selling_price"
// are absent, and numbers may arrive as text. Everything left out gets a default, and a product
// without an active flag counts as active.
TEST(ProductModel, MinimalMapWithSecondKeys) {
    const ProductModel p = ProductModel::fromJson(Json{{"id", "12"}, {"name", "Roti"}, {"price", "3500"}});
    EXPECT_EQ(p.productId, 12);
    EXPECT_EQ(p.productName, QStringLiteral("Roti"));
    EXPECT_EQ(p.sellingPrice, 3500.0);
    EXPECT_EQ(p.purchasePrice, 0.0);
    EXPECT_EQ(p.stock, 0);
    EXPECT_TRUE(p.isActive);
    EXPECT_EQ(p.productType, QStringLiteral("regular"));
    EXPECT_FALSE(p.hasVariants());

    // The output is compared as text because that also pins the key order and the form of the
    // numbers: a price must be written 0.0, not 0. Absent image and category name are written as
    // null while the other absent texts are "", and "variants" is left out when there are none.
    const Json record = p.toJson();
    EXPECT_EQ(
        json::dump(record).toStdString(),
        R"({"product_id":12,"product_name":"Roti","product_code":"","purchase_price":0.0,"selling_price":3500.0,)"
        R"("stock":0,"min_stock":0,"product_image":null,"category_id":0,"category_name":null,"shelf_location":"",)"
        R"("description":"","is_active":1,"product_type":"regular"})");
}

// Fractions are cut toward zero, not rounded or floored: 7.9 gives 7 and -7.9 gives -7, where
// floor would give -8. A boolean is no number, so true gives 0 and not 1. Text is trimmed and may
// be hexadecimal or have an exponent: "0x1F" gives 31 and "1e3" gives 1000.
TEST(ProductModel, LenientWholeNumbers) {
    const std::vector<std::pair<Json, qint64>> cases = {
        {Json("7.9"), 7}, {Json(7.9), 7},        {Json(-7.9), -7},    {Json("abc"), 0},   {Json(true), 0},
        {Json(false), 0}, {Json(nullptr), 0},    {Json(" 12 "), 12},  {Json("0x1F"), 31}, {Json("-3"), -3},
        {Json("NaN"), 0}, {Json("Infinity"), 0}, {Json("1e3"), 1000}, {Json::array(), 0}, {Json::object(), 0},
        {Json(42), 42},   {Json(""), 0},
    };
    for (const auto &[value, expected] : cases) {
        // Each value is tried on the parser itself and again through a field, so a model that read
        // its stock by some other rule would fail the second check even with the parser right.
        EXPECT_EQ(product_values::parseInt(value), expected) << value.dump();
        EXPECT_EQ(ProductModel::fromJson(Json{{"stock", value}}).stock, expected) << value.dump();
    }
}

TEST(ProductModel, LenientReals) {
    // The texts "NaN" and "Infinity" are numbers to many parsers but must give 0.0 here, since NaN
    // would spread through any sum it entered. The expected values have exact binary forms, so
    // plain equality is enough.
    const std::vector<std::pair<Json, double>> cases = {
        {Json("12500.50"), 12500.5}, {Json(15000), 15000.0},  {Json(2.5), 2.5},      {Json("abc"), 0.0},
        {Json(true), 0.0},           {Json(nullptr), 0.0},    {Json("1e3"), 1000.0}, {Json(" -4.25 "), -4.25},
        {Json("NaN"), 0.0},          {Json("Infinity"), 0.0},
    };
    for (const auto &[value, expected] : cases)
        EXPECT_EQ(ProductModel::fromJson(Json{{"selling_price", value}}).sellingPrice, expected) << value.dump();
}

// A selling price keeps its lenient reading for the record, but is sold only when it was read
// as the server meant it; the verdict survives the record written back and its stored text.
TEST(ProductModel, SellingPriceVerdictSurvivesTheRecord) {
    struct Case {
        Json value;
        bool readable;
        double lenient;
    };
    // A row can be unreadable and still have a lenient value. "5.000" may be five or a grouped
    // five thousand, so it reads as 5.0 but is not readable, while "0.500" can only be a half and
    // passes. A number too large to be a price, such as 1e308, keeps its value in the record and
    // fails only the verdict. A negative price is readable; salePrice turns it down later. Unlike
    // whole numbers, prices take no hexadecimal: "0x10" gives 0.0.
    const std::vector<Case> cases = {
        {Json(5000), true, 5000.0},
        {Json(0), true, 0.0},
        {Json("3500"), true, 3500.0},
        {Json(" 12500.50 "), true, 12500.5},
        {Json("0.500"), true, 0.5},
        {Json(-5000.0), true, -5000.0},
        {Json("5.000"), false, 5.0},
        {Json("1.500.000"), false, 0.0},
        {Json("5,000"), false, 0.0},
        {Json("abc"), false, 0.0},
        {Json("12abc"), false, 0.0},
        {Json("0x10"), false, 0.0},
        {Json(""), false, 0.0},
        {Json(nullptr), false, 0.0},
        {Json(true), false, 0.0},
        {Json::array({5000}), false, 0.0},
        {Json::object({{"value", 5000}}), false, 0.0},
        {Json("NaN"), false, 0.0},
        {Json("Infinity"), false, 0.0},
        {Json("1e400"), false, 0.0},
        {Json(1e308), false, 1e308},
        {Json(18446744073709551615ull), false, 18446744073709551615.0},
        {Json(std::string(100, '7')), false, 0.0},
    };
    for (const Case &c : cases) {
        const ProductModel p = ProductModel::fromJson(Json{{"product_id", 1}, {"selling_price", c.value}});
        EXPECT_EQ(p.priceReadable(), c.readable) << c.value.dump();
        EXPECT_EQ(p.sellingPrice, c.lenient) << c.value.dump();
        // The written record has to carry the verdict as well as the number. If "5.000" were
        // written back simply as 5.0, the next reading would find an ordinary number and the
        // product would become sellable at 5.
        const ProductModel again = ProductModel::fromJson(p.toJson());
        EXPECT_EQ(again, p) << c.value.dump();
        // Going through text rebuilds every value from its spelling alone, so a distinction held
        // only by the in-memory Json would be lost here even though the check above passes.
        const ProductModel stored = ProductModel::fromJson(Json::parse(json::dump(p.toJson()).toStdString()));
        EXPECT_EQ(stored.priceReadable(), c.readable) << c.value.dump() << ": after the stored text";

        // A variant's null is no price of its own (it takes the product's), not an unreadable one.
        const bool variantReadable = c.readable || c.value.is_null();
        const ProductVariant v = ProductVariant::fromJson(Json{{"variant_id", 2}, {"selling_price", c.value}});
        EXPECT_EQ(v.priceReadable(), variantReadable) << c.value.dump();
        EXPECT_EQ(ProductVariant::fromJson(v.toJson()), v) << c.value.dump();
        const ProductVariant storedVariant = ProductVariant::fromJson(Json::parse(json::dump(v.toJson()).toStdString()));
        EXPECT_EQ(storedVariant.priceReadable(), variantReadable) << c.value.dump() << ": variant after the stored text";
    }
    // Absence means different things at the two levels: a product without any price has nothing to
    // fall back on and is unreadable, while a variant without one defers to its product. A null
    // "selling_price" does not block the second key, so "price" is still read.
    EXPECT_FALSE(ProductModel::fromJson(Json{{"product_id", 1}}).priceReadable()) << "no price at all";
    EXPECT_TRUE(ProductModel::fromJson(Json{{"selling_price", nullptr}, {"price", "3500"}}).priceReadable());
    EXPECT_EQ(ProductModel::fromJson(Json{{"selling_price", 15000}}).toJson()["selling_price"], 15000.0)
        << "a price read is written as a real";
}

// The price a product and each of its variants is sold at, or none.
TEST(ProductModel, SalePrices) {
    // An empty optional means not for sale, which is different from 0.0, a real price of nothing.
    struct Case {
        const char *name;
        Json product;
        Json variant;
        std::optional<double> product_sale;
        std::optional<double> variant_sale;
    };
    // The variant's price is looked at first. A positive readable one wins whatever the product's
    // is: "5.000" with 6000 sells at 6000. Zero or no price hands the decision to the product. A
    // negative or unreadable one gives none and does not fall back: 5000 with -1000 must not
    // quietly sell at 5000.
    const std::vector<Case> cases = {
        {"both read", Json(5000), Json(6000), 5000.0, 6000.0},
        {"a variant at 0 takes the product's price", Json(5000), Json(0), 5000.0, 5000.0},
        {"a numeric 0 is sold", Json(0), Json(0), 0.0, 0.0},
        {"an unreadable product price with its own variant price", Json("5.000"), Json(6000), std::nullopt, 6000.0},
        {"an unreadable product price under a variant at 0", Json("abc"), Json(0), std::nullopt, std::nullopt},
        {"a negative product price", Json(-5000), Json(0), std::nullopt, std::nullopt},
        {"a negative variant price", Json(5000), Json(-1000), 5000.0, std::nullopt},
        {"an unreadable variant price", Json(5000), Json("1.500.000"), 5000.0, std::nullopt},
        {"a variant price of another kind", Json(5000), Json::object({{"value", 6000}}), 5000.0, std::nullopt},
        {"a variant price of a flag", Json(5000), Json(true), 5000.0, std::nullopt},
        {"a variant price out of range", Json(5000), Json(1e300), 5000.0, std::nullopt},
        {"a variant price of no number", Json(5000), Json("enam ribu"), 5000.0, std::nullopt},
        // Null (and absent, tried beside it) is no price of its own: the product's decides.
        {"a variant without a price of its own", Json(5000), Json(nullptr), 5000.0, 5000.0},
        {"a variant without a price under a product at 0", Json(0), Json(nullptr), 0.0, 0.0},
        {"a variant without a price under an unreadable one", Json("5.000"), Json(nullptr), std::nullopt, std::nullopt},
        {"a variant without a price under a negative one", Json(-5000), Json(nullptr), std::nullopt, std::nullopt},
    };
    for (const Case &c : cases) {
        std::vector<Json> variants = {Json{{"variant_id", 1}, {"selling_price", c.variant}}};
        // A null row runs twice, once with the key set to null and once with the key missing,
        // because both must lead to the same price.
        if (c.variant.is_null()) variants.push_back(Json{{"variant_id", 1}});
        for (const Json &variant : variants) {
            const ProductModel p = ProductModel::fromJson(Json{{"selling_price", c.product}, {"variants", Json::array({variant})}});
            // This is an ASSERT because the next lines index the first variant; going on with an
            // empty list would read out of bounds.
            ASSERT_EQ(p.variants.size(), 1) << c.name;
            EXPECT_EQ(p.salePrice(), c.product_sale) << c.name;
            EXPECT_EQ(p.salePriceOf(p.variants[0]), c.variant_sale) << c.name << ": " << variant.dump();
            // Written back and read again (the local store), the verdict is the same.
            const ProductModel again = ProductModel::fromJson(Json::parse(json::dump(p.toJson()).toStdString()));
            EXPECT_EQ(again.salePriceOf(again.variants[0]), c.variant_sale) << c.name << ": after the stored text";
        }
    }
}

// A product is sold under its id only when the id was read as the server meant it: a whole
// number from 1 to 2^53, as a number or a text of digits. Otherwise it keeps its lenient
// reading for the record, sells under no id, and stays so through the record written back and
// its stored text. A variant's id likewise, where absent or 0 is no id of its own.
TEST(ProductModel, IdVerdictSurvivesTheRecord) {
    struct Case {
        Json value;
        bool readable;
        qint64 lenient;
    };
    // 2^53 is the last id accepted because a double cannot tell 2^53 + 1 from 2^53. The lenient
    // reading still keeps 9007199254740993 exactly, so integers must not pass through a double on
    // the way. Doubles beyond the qint64 range are clamped to its ends, since casting them
    // directly is undefined in C++. "0x10" and "+7" have lenient values, 16 and 7, but are not
    // plain digits and so are no id.
    const std::vector<Case> cases = {
        {Json(7), true, 7},
        {Json("12"), true, 12},
        {Json(" 12 "), true, 12},
        {Json(12.0), true, 12},
        {Json(9007199254740992ll), true, 9007199254740992ll},
        {Json(7.5), false, 7},
        {Json("7.5"), false, 7},
        {Json("5.000"), false, 5},
        {Json("abc"), false, 0},
        {Json(""), false, 0},
        {Json("0x10"), false, 16},
        {Json("+7"), false, 7},
        {Json(0), false, 0},
        {Json(-3), false, -3},
        {Json(nullptr), false, 0},
        {Json(true), false, 0},
        {Json::array({7}), false, 0},
        {Json(9007199254740993ll), false, 9007199254740993ll},
        {Json(18446744073709551615ull), false, std::numeric_limits<qint64>::max()},
        {Json(18446744073709551616.0), false, std::numeric_limits<qint64>::max()}, // 2^64 as a reply holds it
        {Json(1e308), false, std::numeric_limits<qint64>::max()},
        {Json(-1e308), false, std::numeric_limits<qint64>::min()},
        {Json(std::string(100, '7')), false, 0},
    };
    for (const Case &c : cases) {
        EXPECT_EQ(product_values::readId(c.value).has_value(), c.readable) << c.value.dump();
        const ProductModel p = ProductModel::fromJson(Json{{"product_id", c.value}, {"selling_price", 5000}});
        EXPECT_EQ(p.idReadable(), c.readable) << c.value.dump();
        EXPECT_EQ(p.productId, c.lenient) << c.value.dump();
        // An unreadable id gives an empty text, never the lenient number: 7.5 is kept as 7 in the
        // record, but selling under "7" could book another product.
        EXPECT_EQ(p.saleIdText(), c.readable ? QString::number(c.lenient) : QString()) << c.value.dump();
        EXPECT_EQ(ProductModel::fromJson(p.toJson()), p) << c.value.dump();
        const ProductModel stored = ProductModel::fromJson(Json::parse(json::dump(p.toJson()).toStdString()));
        EXPECT_EQ(stored.idReadable(), c.readable) << c.value.dump() << ": after the stored text";

        // The same value as a variant's id (0 excepted: no id of its own), under a product read.
        const bool variantReadable = c.readable || c.value == Json(0);
        // Only the number 0 is excepted here. A variant id that is present but null counts as
        // unreadable, unlike a null variant price and unlike a variant with no id key at all,
        // which is checked further down.
        const ProductModel withVariant = ProductModel::fromJson(
            Json{{"product_id", 3}, {"selling_price", 5000}, {"variants", Json::array({Json{{"variant_id", c.value}}})}});
        const ProductVariant &v = withVariant.variants.at(0);
        EXPECT_EQ(v.idReadable(), variantReadable) << c.value.dump();
        // The text for a variant sale is the product's own id, "3", not the variant's. A bad
        // variant id still empties it, although the product's id is sound. The pointer refers into
        // withVariant's list, so that model must outlive its use.
        EXPECT_EQ(withVariant.saleIdText(&v), variantReadable ? QStringLiteral("3") : QString()) << c.value.dump();
        const ProductModel storedVariant =
            ProductModel::fromJson(Json::parse(json::dump(withVariant.toJson()).toStdString()));
        EXPECT_EQ(storedVariant.variants.at(0).idReadable(), variantReadable) << c.value.dump() << ": variant stored";
    }
    // No id at all; "id" only where "product_id" is absent or null.
    EXPECT_FALSE(ProductModel::fromJson(Json{{"selling_price", 5000}}).idReadable());
    // The second key is held to the same strict rule as the first: "9" is taken as the id, while
    // 9.5 is not.
    EXPECT_EQ(ProductModel::fromJson(Json{{"product_id", nullptr}, {"id", "9"}}).saleIdText(), QStringLiteral("9"));
    EXPECT_FALSE(ProductModel::fromJson(Json{{"product_id", nullptr}, {"id", 9.5}}).idReadable());
    // A variant without an id of its own is sold as before, and is written back with 0.
    const ProductModel plain = ProductModel::fromJson(Json{{"product_id", 3}, {"variants", Json::array({Json::object()})}});
    EXPECT_TRUE(plain.variants.at(0).idReadable());
    EXPECT_EQ(plain.toJson()["variants"][0]["variant_id"], 0);
}

TEST(ProductModel, IsActiveAndKeyPrecedence) {
    // This is not ordinary truthiness: 2 is inactive, because only one and true, as values or as
    // text, switch a product on. Null counts as not given and leaves it active.
    const std::vector<std::pair<Json, bool>> active = {
        {Json(1), true},  {Json("1"), true},    {Json(1.0), true},   {Json(0), false},      {Json("0"), false},
        {Json(2), false}, {Json(false), false}, {Json(true), true},   {Json("true"), true},  {Json("false"), false},
        {Json(nullptr), true},
    };
    for (const auto &[value, expected] : active) {
        const ProductModel p = ProductModel::fromJson(Json{{"is_active", value}});
        EXPECT_EQ(p.isActive, expected) << value.dump();
        EXPECT_EQ(p.toJson()["is_active"], expected ? 1 : 0) << value.dump(); // written back as 1 or 0
    }
    EXPECT_TRUE(ProductModel::fromJson(Json::object()).isActive);

    EXPECT_EQ(ProductModel::fromJson(Json{{"product_id", 5}, {"id", 9}}).productId, 5);
    EXPECT_EQ(ProductModel::fromJson(Json{{"product_id", nullptr}, {"id", 9}}).productId, 9);
    // An empty image text is a value, so the optional is filled with an empty string; only a
    // missing image leaves it empty and is written as null.
    EXPECT_EQ(ProductModel::fromJson(Json{{"product_image", ""}}).productImage, std::optional<QString>(QString()));
    EXPECT_EQ(ProductModel::fromJson(Json{{"image", "a.png"}}).productImage,
              std::optional<QString>(QStringLiteral("a.png")));
    // Numbers given as a product's name are turned into text, where a transaction throws on a
    // number in a text field.
    EXPECT_EQ(ProductModel::fromJson(Json{{"product_name", 7}}).productName, QStringLiteral("7"));
    EXPECT_EQ(ProductModel::fromJson(Json{{"product_name", 7.5}}).productName, QStringLiteral("7.5"));
}

TEST(ProductModel, VariantsAndRoundTrip) {
    // List entries that are not maps are skipped without an error, so only the first of these
    // three becomes a variant. Its "name" is a second key too, and comes back out as
    // "variant_name".
    Json map = Json{{"variants", Json::array({Json{{"variant_id", 1}, {"name", "L"}}, "text", 3})}};
    const ProductModel p = ProductModel::fromJson(map);
    ASSERT_EQ(p.variants.size(), 1);
    EXPECT_EQ(p.variants[0], (ProductVariant{1, QStringLiteral("L"), 0.0, 0}));
    EXPECT_TRUE(p.hasVariants());
    // The missing price is written as 0.0. That keeps its meaning on the next reading, because a
    // variant at zero also takes the product's price.
    EXPECT_EQ(json::dump(p.toJson()["variants"]).toStdString(),
              R"([{"variant_id":1,"variant_name":"L","selling_price":0.0,"stock":0}])");
    EXPECT_FALSE(ProductModel::fromJson(Json{{"variants", Json{{"variant_id", 1}}}}).hasVariants());

    const Json full = Json{
        {"product_id", 10},
        {"product_name", "Kaos"},
        {"product_code", "899"},
        {"purchase_price", 30000.0},
        {"selling_price", 45000.0},
        {"stock", 19},
        {"min_stock", 5},
        {"product_image", "k.png"},
        {"category_id", 4},
        {"category_name", "Pakaian"},
        {"shelf_location", "Rak 4"},
        {"description", "Katun"},
        {"is_active", 0},
        {"product_type", "variant"},
        {"variants",
         Json::array({Json{{"variant_id", 71}, {"variant_name", "S"}, {"selling_price", 45000.0}, {"stock", 6}}})}};
    EXPECT_EQ(ProductModel::fromJson(full).toJson(), full);
    // The value comparison above treats 45000 and 45000.0 as equal; comparing the text also
    // catches a price written as an integer or a key written out of place.
    EXPECT_EQ(json::dump(ProductModel::fromJson(full).toJson()), json::dump(full));
}

TEST(TransactionModel, ReadsThroughTheTextForm) {
    // A quantity must be whole or it counts as 0: 2.5 gives 0, not the 2 that a product's stock
    // would get. "3.0" is whole and gives 3. An oversized 1e300 also gives 0 and is not clamped as
    // an id is.
    const std::vector<std::pair<Json, qint64>> qty = {
        {Json(3), 3},      {Json("3"), 3},   {Json(3.0), 3},       {Json("3.0"), 3},
        {Json(2.5), 0},    {Json("2.5"), 0}, {Json(nullptr), 0},   {Json(1e300), 0}};
    for (const auto &[value, expected] : qty)
        EXPECT_EQ(TransactionItemModel::fromJson(Json{{"qty", value}}).qty, expected) << value.dump();

    const TransactionModel t = TransactionModel::fromJson(Json{{"sale_id", 12.0}, {"total", "12500.50"}});
    EXPECT_EQ(t.saleId, 12);
    EXPECT_EQ(t.total, 12500.5);
    EXPECT_EQ(t.paymentMethod, QStringLiteral("cash"));
    EXPECT_EQ(t.saleCode, QString());
    EXPECT_EQ(TransactionModel::fromJson(Json{{"sale_id", "77"}}).saleId, 77);
}

// A sale's total or an item's price that is there but is no amount is unknown, shown as such
// and written back as null, never 0 or the lenient reading ("5.000" as 5); one left out is 0.
TEST(TransactionModel, AmountsThatCannotBeReadStayUnknown) {
    // The outer optional separates a key left out from a key set to null: the first is a plain
    // 0.0, the second an unknown amount.
    const struct { const char *name; std::optional<Json> value; std::optional<double> amount; } cases[] = {
        {"left out", std::nullopt, 0.0},
        {"a number", Json(17000), 17000.0},
        {"a numeric text", Json("12500.50"), 12500.5},
        {"null", Json(nullptr), std::nullopt},
        {"thousands grouped", Json("5.000"), std::nullopt},
        {"letters", Json("abc"), std::nullopt},
        {"the text NaN", Json("NaN"), std::nullopt},
        {"a flag", Json(true), std::nullopt},
    };
    for (const auto &c : cases) {
        // The sale starts with one empty item so that the same value can be set as the total and
        // as that item's price; when it is left out, neither key exists.
        Json sale = Json{{"items", Json::array({Json::object()})}};
        if (c.value) {
            sale["total"] = *c.value;
            sale["items"][0]["price"] = *c.value;
        }
        const TransactionModel t = TransactionModel::fromJson(sale);
        const double price = t.items.at(0).price;
        if (c.amount) {
            EXPECT_EQ(t.total, *c.amount) << c.name;
            EXPECT_EQ(price, *c.amount) << c.name;
        } else {
            // NaN marks the unknown amount. It is unequal even to itself, so isnan is needed here,
            // and the later checks compare formatted text for the same reason.
            EXPECT_TRUE(std::isnan(t.total)) << c.name << ": " << t.total;
            EXPECT_TRUE(std::isnan(price)) << c.name << ": " << price;
        }
        EXPECT_EQ(Formatters::currency(t.total), Formatters::currency(sale, "total")) << c.name;
        // Written and read again (the history passes sales on so), the verdict is the same.
        const Json written = t.toJson();
        // JSON has no NaN, so null carries the unknown amount. A total left out is written as a
        // number, since writing null would turn a known 0 into an unknown one.
        EXPECT_EQ(written["total"].is_null(), !c.amount) << c.name;
        const TransactionModel again = TransactionModel::fromJson(Json::parse(json::dump(written).toStdString()));
        EXPECT_EQ(Formatters::currency(again.total), Formatters::currency(t.total)) << c.name;
        EXPECT_EQ(Formatters::currency(again.items.at(0).price), Formatters::currency(price)) << c.name;
    }
}

TEST(TransactionModel, CreatedAtReadAndWritten) {
    // A sale without a time gets the current one, so the check allows a second on either side
    // instead of expecting an exact moment.
    const QDateTime before = QDateTime::currentDateTime().addSecs(-1);
    const TransactionModel missing = TransactionModel::fromJson(Json::object());
    EXPECT_GE(missing.createdAt, before);
    EXPECT_LE(missing.createdAt, QDateTime::currentDateTime().addSecs(1));
    // Read back, it is still a sale without a time (never one made just now).
    EXPECT_FALSE(missing.dated);
    EXPECT_TRUE(missing.toJson()["created_at"].is_null());
    EXPECT_FALSE(TransactionModel::fromJson(missing.toJson()).dated);

    // A time without a zone is taken as local and written without a suffix, so this holds in
    // whatever zone the test runs.
    const TransactionModel local = TransactionModel::fromJson(Json{{"created_at", "2024-05-01 13:45:00"}});
    EXPECT_EQ(local.createdAt, QDateTime(QDate(2024, 5, 1), QTime(13, 45)));
    EXPECT_TRUE(local.dated);
    EXPECT_EQ(local.toJson()["created_at"], "2024-05-01T13:45:00.000");

    const TransactionModel utc = TransactionModel::fromJson(Json{{"created_at", "2024-05-01T06:45:00.250Z"}});
    EXPECT_EQ(utc.toJson()["created_at"], "2024-05-01T06:45:00.250Z");
    // An offset is converted to UTC when written: 13:45 at +07:00 is 06:45Z. The moment is kept
    // but the original offset is not.
    const TransactionModel offset = TransactionModel::fromJson(Json{{"created_at", "2024-05-01T13:45:00+07:00"}});
    EXPECT_EQ(offset.toJson()["created_at"], "2024-05-01T06:45:00.000Z");
}

TEST(TransactionModel, TypeErrorsAndRoundTrip) {
    EXPECT_THROW(TransactionModel::fromJson(Json{{"sale_code", 5}}), RecordTypeError);
    EXPECT_THROW(TransactionModel::fromJson(Json{{"payment_method", true}}), RecordTypeError);
    // A product ignores "variants" of the wrong shape, but a sale with malformed items throws, and
    // an error inside one item fails the whole sale. Null is accepted as absent.
    EXPECT_THROW(TransactionModel::fromJson(Json{{"items", Json::object()}}), RecordTypeError);
    EXPECT_THROW(TransactionModel::fromJson(Json{{"items", Json::array({1})}}), RecordTypeError);
    EXPECT_THROW(TransactionModel::fromJson(Json{{"items", Json::array({Json{{"product_name", 3}}})}}),
                 RecordTypeError);
    EXPECT_NO_THROW(TransactionModel::fromJson(Json{{"sale_code", nullptr}, {"items", nullptr}}));

    // The keys stand in the order toJson writes them and the time already has its milliseconds,
    // because the texts must match exactly; "07:45:00" without ".000" would fail.
    const Json sale = Json{
        {"sale_id", 1001},
        {"sale_code", "TRX-1001"},
        {"total", 17000.0},
        {"payment_method", "rfid"},
        {"created_at", "2024-05-01T07:45:00.000"},
        {"items", Json::array({Json{{"product_id", 1}, {"product_name", "Roti"}, {"qty", 2}, {"price", 5000.0}}})}};
    EXPECT_EQ(json::dump(TransactionModel::fromJson(sale).toJson()), json::dump(sale));
}

} // namespace
