// The consignment report's table with 10,000 sold lines:
//   - from the reply's bytes to the painted table: JSON parse, the report value functions, the
//     page's cell texts (chip, quantities as sent, coloured margins), a fresh card with its
//     model and view, layout and the first paint;
//   - one page of scrolling: the table moved down by one page and painted again.
// Targets: under 300 ms and under 16 ms.
#include <QApplication>
#include <benchmark/benchmark.h>

#include "report_table_bench.h"
#include "core/json.h"
#include "screens/reports/consignment_report_screen.h"
#include "screens/reports/report_table.h"
#include "screens/reports/report_utils.h"

using namespace reports;

namespace {

constexpr int kLines = 10000;

QByteArray replyBytes() {
    static const char *const products[] = {"Kue Lapis Bu Ani", "Risoles Sayur", "Keripik Tempe Pak Darto", "Jilbab Instan",
                                           "Madu Hutan 250ml"};
    static const char *const suppliers[] = {"Bu Ani Catering", "UD Darto Snack", "Konveksi Barokah", "Lebah Nusantara"};
    Json lines = Json::array();
    for (int i = 0; i < kLines; ++i)
        lines.push_back(Json{{"sale_code", "TRX-20250301-" + std::to_string(10000 + i)},
                             {"product_name_snapshot", products[i % 5]},
                             {"supplier_name", suppliers[i % 4]},
                             {"qty", i % 7 ? Json(1 + i % 9) : Json(2.5)},
                             {"margin", i % 11 ? Json(1500.0 * (i % 13)) : Json(std::to_string(-700 * (i % 5)))}});
    return json::dumpBytes(Json{{"success", true},
                                {"data", Json{{"total_revenue", 1.0e8}, {"total_cost", 8.0e7}, {"total_margin", 2.0e7},
                                              {"transactions", lines}}}});
}

ReportTableCard *buildCard(const QByteArray &bytes) {
    const Json reply = json::parse(bytes).value_or(Json::object());
    const Json lines = asList(json::member(extractMap(reply), "transactions"));
    ReportTableCard::Options o;
    o.reload = []() -> QCoro::Task<> { co_return; };
    o.minTableWidth = 760;
    auto *card = new ReportTableCard(ConsignmentReportScreen::columns(), o);
    card->setRows(ConsignmentReportScreen::tableRows(lines));
    card->resize(1100, 700);
    card->show();
    card->grab(); // the first paint of the whole card
    return card;
}

void BM_ReplyToPaintedTable(benchmark::State &state) { bench::replyToPaintedTable(state, replyBytes(), buildCard); }
BENCHMARK(BM_ReplyToPaintedTable)->UseManualTime()->Unit(benchmark::kMillisecond)->Iterations(10);

void BM_ScrollOnePage(benchmark::State &state) { bench::scrollOnePage(state, buildCard(replyBytes())); }
BENCHMARK(BM_ScrollOnePage)->UseManualTime()->Unit(benchmark::kMillisecond)->Iterations(100);

} // namespace

int main(int argc, char **argv) {
    if (!qEnvironmentVariableIsSet("QT_QPA_PLATFORM")) qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
