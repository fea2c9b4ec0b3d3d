/*
 * Pins the exact bytes form::encodeBody and form::encodeQuery produce, comparing whole strings so
 * that order, escaping and number format all count. The body test loops over a table of named
 * cases; the query test encodes one map of mixed values. Both expect the same flattening of nested
 * data, but nested keys get %5B and %5D in a body and plain brackets in a query.
 */
#include <gtest/gtest.h>

#include "core/form_encoder.h"

namespace {

struct Case {
    const char *name;
    Json input;
    const char *expected;
};

TEST(FormEncoder, BodyFollowsTheFormRules) {
    const Json saleItems =
        Json::array({Json{{"product_id", 5}, {"variant_id", nullptr}, {"qty", 2}, {"price", 15000.0}}});
    Json sale = Json::object();
    sale["items"] = saleItems;
    sale["payment_method"] = "cash";
    // A list of plain values repeats its key without an index, while the list of maps above gets
    // items[0] in its keys.
    sale["sale_item_ids"] = Json::array({7, 9});

    // 9007199254740993 is 2^53 + 1, which a double can't hold, so converting whole numbers through
    // floating point would fail that case.
    const std::vector<Case> cases = {
        {"sale example", sale,
         "items%5B0%5D%5Bproduct_id%5D=5&items%5B0%5D%5Bvariant_id%5D&items%5B0%5D%5Bqty%5D=2&items%5B0%5D%5Bprice%5D="
         "15000.0"
         "&payment_method=cash&sale_item_ids=7&sale_item_ids=9"},
        {"blank as plus", Json{{"note", "dua kotak"}}, "note=dua+kotak"},
        {"reserved characters", Json{{"k", "a&b=c/d?e+f%#"}}, "k=a%26b%3Dc%2Fd%3Fe%2Bf%25%23"},
        {"unreserved kept", Json{{"k", "AZaz09-._~"}}, "k=AZaz09-._~"},
        {"utf-8 upper-case hex", Json{{"nama", "Kopi é"}}, "nama=Kopi+%C3%A9"},
        {"booleans as words", Json{{"a", true}, {"b", false}}, "a=true&b=false"},
        {"reals keep a decimal point", Json{{"a", 0.1}, {"b", 12500.5}, {"c", -3.0}, {"d", 1e20}, {"e", 0.0}},
         "a=0.1&b=12500.5&c=-3.0&d=100000000000000000000.0&e=0.0"},
        {"whole numbers as digits", Json{{"a", 0}, {"b", -42}, {"c", 9007199254740993LL}},
         "a=0&b=-42&c=9007199254740993"},
        {"empty list and map write nothing", Json{{"a", Json::array()}, {"b", Json::object()}, {"c", 1}}, "c=1"},
        {"nested map", Json{{"customer", Json{{"id", 3}, {"name", "Ali"}}}},
         "customer%5Bid%5D=3&customer%5Bname%5D=Ali"},
        {"list of lists", Json{{"m", Json::array({Json::array({1, 2}), Json::array({3})})}},
         "m%5B0%5D=1&m%5B0%5D=2&m%5B1%5D=3"},
        {"key is encoded", Json{{"a b[", 1}}, "a+b%5B=1"},
        {"insertion order", Json{{"z", 1}, {"a", 2}, {"m", 3}}, "z=1&a=2&m=3"},
        {"empty text keeps =", Json{{"x", ""}}, "x="},
        {"absent value is bare key", Json{{"x", nullptr}, {"y", 1}}, "x&y=1"},
        {"empty map body", Json::object(), ""},
    };
    // EXPECT_EQ lets the loop continue after a mismatch, and c.name identifies the failing row.
    for (const Case &c : cases)
        EXPECT_EQ(form::encodeBody(c.input), QByteArray(c.expected)) << c.name;
}

TEST(FormEncoder, QueryUsesPlainBrackets) {
    Json q = Json::object();
    q["q"] = "kopi susu";
    q["page"] = 2;
    q["flag"] = true;
    // Null yields the bare key without =, whereas empty text keeps it.
    q["none"] = nullptr;
    q["f"] = Json{{"a", 1}};
    q["ids"] = Json::array({1, 2});
    q["rows"] = Json::array({Json{{"x", 1}}});
    EXPECT_EQ(form::encodeQuery(q), QByteArray("q=kopi+susu&page=2&flag=true&none&f[a]=1&ids=1&ids=2&rows[0][x]=1"));
}

} // namespace
