// Form-encoding a 100-line sale (the body of POST "transactions").

#include <benchmark/benchmark.h>

#include "core/form_encoder.h"

namespace {

// Builds the sale once as a Json tree before the timed loop, so the loop measures form::encodeBody
// alone, with its result's allocation and release. The registered argument sets how many item
// lines the tree holds.
Json sale(int lines) {
    Json items = Json::array();
    for (int i = 0; i < lines; ++i) {
        Json item = Json::object();
        item["product_id"] = 1000 + i;
        // i = 5 gives 5 and i = 6 null, so both kinds are encoded.
        item["variant_id"] = i % 5 == 0 ? Json(i) : Json(nullptr);
        item["qty"] = 1 + i % 4;
        item["price"] = 1500.0 + double(i) * 250.5;
        items.push_back(std::move(item));
    }
    Json s = Json::object();
    s["items"] = std::move(items);
    s["payment_method"] = "cash";
    s["payment_method_id"] = 1;
    s["customer_type"] = "santri";
    s["customer_id"] = 512;
    s["customer_name"] = "Muhammad Rizki Pratama";
    s["discount"] = 0.0;
    s["total_amount"] = 1234567.5;
    s["cash_received"] = 1300000.0;
    s["shift_id"] = 77;
    return s;
}

void BM_FormEncodeSale(benchmark::State &state) {
    const Json body = sale(int(state.range(0)));
    size_t bytes = 0;
    for (auto _ : state) {
        QByteArray encoded = form::encodeBody(body);
        // Outlives the loop's buffer, so the counter can report the last size.
        bytes = size_t(encoded.size());
        benchmark::DoNotOptimize(encoded.data());
    }
    state.counters["body_bytes"] = double(bytes);
}
BENCHMARK(BM_FormEncodeSale)->Arg(100)->Unit(benchmark::kMicrosecond);

} // namespace

BENCHMARK_MAIN();
