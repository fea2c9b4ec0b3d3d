// Reading a 20,000-product "products/simple" reply: JSON text to ProductModel records, its texts
// bounded as the server client reads a reply (/1) and, for comparison, taken as they are (/0).

#include <benchmark/benchmark.h>

#include "core/api_service.h"
#include "repositories/product_repository.h"

namespace {

// Composes the reply as text before any timing, then measures two stretches of the same path: one
// benchmark goes from the bytes through json::parse and ApiService::parseResponse to the records,
// the other starts from a parsed tree and times ProductRepository::productsFromReply alone. The
// gap between them is roughly the cost of the parsing and parseResponse.
QByteArray productsReply(int count) {
    Json data = Json::array();
    for (int i = 1; i <= count; ++i) {
        Json p = Json::object();
        p["product_id"] = i;
        p["product_name"] = "Produk nomor " + std::to_string(i);
        p["product_code"] = std::to_string(8990000000000LL + i);
        p["purchase_price"] = std::to_string(1000 + i % 500) + ".00"; // servers often send numeric text
        p["selling_price"] = 1500.0 + double(i % 700);
        // Mixes two forms of the same field: i = 3 gives the text "3", i = 4 the number 4, so the
        // records are read from both.
        p["stock"] = i % 3 == 0 ? Json(std::to_string(i % 90)) : Json(i % 90);
        p["min_stock"] = 5;
        p["product_image"] = i % 4 == 0 ? Json(nullptr) : Json("img/" + std::to_string(i) + ".png");
        p["category_id"] = i % 12;
        p["category_name"] = "Kategori " + std::to_string(i % 12);
        p["shelf_location"] = "Rak " + std::to_string(i % 30);
        p["description"] = "";
        p["is_active"] = "1";
        p["product_type"] = "regular";
        // Every 50th product gets two variants, so 20,000 products hold 400 such lists; product 50
        // has the variant ids 501 and 502.
        if (i % 50 == 0)
            p["variants"] = Json::array({Json{{"variant_id", i * 10 + 1}, {"variant_name", "S"}, {"selling_price", "2000"}, {"stock", 3}},
                                         Json{{"variant_id", i * 10 + 2}, {"variant_name", "M"}, {"selling_price", 2100.0}, {"stock", 4}}});
        data.push_back(std::move(p));
    }
    return json::dumpBytes(Json{{"success", true}, {"data", data}});
}

void BM_ParseProductsSimpleReply(benchmark::State &state) {
    const QByteArray body = productsReply(int(state.range(0)));
    const json::Texts texts = state.range(1) ? json::Texts::Bounded : json::Texts::Whole;
    for (auto _ : state) {
        // Parsing stays inside the loop because its cost is part of the measurement, unlike the
        // building of the body.
        const Json reply = ApiService::parseResponse(json::parse(body, nullptr, texts), std::nullopt);
        std::vector<ProductModel> products = ProductRepository::productsFromReply(reply);
        benchmark::DoNotOptimize(products.data());
    }
    state.SetItemsProcessed(state.iterations() * state.range(0));
    state.counters["reply_bytes"] = double(body.size());
}
BENCHMARK(BM_ParseProductsSimpleReply)->Args({20000, 1})->Args({20000, 0})->Unit(benchmark::kMillisecond);

void BM_ProductRecordsOnly(benchmark::State &state) {
    // Dereferencing needs a successful parse; the text comes straight from json::dumpBytes.
    const Json reply = *json::parse(productsReply(int(state.range(0))));
    for (auto _ : state) {
        std::vector<ProductModel> products = ProductRepository::productsFromReply(reply);
        benchmark::DoNotOptimize(products.data());
    }
    state.SetItemsProcessed(state.iterations() * state.range(0));
}
BENCHMARK(BM_ProductRecordsOnly)->Arg(20000)->Unit(benchmark::kMillisecond);

} // namespace

BENCHMARK_MAIN();
