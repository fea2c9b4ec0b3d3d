// The report table card with 5,000 rows:
//   - from the reply's bytes to the painted table: JSON parse, the report value functions, the
//     cell texts, a fresh card with its model and view, layout and the first paint;
//   - one page of scrolling: the table moved down by one page and painted again.
// Targets: under 150 ms and under 16 ms.
#include <QApplication>
#include <benchmark/benchmark.h>

#include "report_table_bench.h"
#include "core/json.h"
#include "core/utils/formatters.h"
#include "screens/reports/report_table.h"
#include "screens/reports/report_utils.h"

using namespace reports;

namespace {

constexpr int kRows = 5000;

QByteArray replyBytes() {
    Json rows = Json::array();
    for (int i = 0; i < kRows; ++i)
        rows.push_back(Json{{"date", QDate(2020, 1, 1).addDays(i).toString(Qt::ISODate).toStdString()},
                            {"trx", i % 3 ? Json(i % 97) : Json(std::to_string(i % 97))},
                            {"revenue", 15000.0 * (i % 113)},
                            {"profit", std::to_string(4200 * (i % 57))}});
    return json::dumpBytes(Json{{"success", true}, {"data", Json{{"daily", rows}}}});
}

ReportTableCard *buildCard(const QByteArray &bytes) {
    const Json reply = json::parse(bytes).value_or(Json::object());
    const Json rows = asList(json::member(extractMap(reply), "daily"));
    QList<ReportRow> shown;
    shown.reserve(qsizetype(rows.size()));
    for (const Json &r : rows)
        shown.append({{formatDateTime(*json::member(r, "date")), QString::number(parseInt(json::member(r, "trx"))),
                       Formatters::currency(parseNum(json::member(r, "revenue"))),
                       Formatters::currency(parseNum(json::member(r, "profit")))},
                      {}});
    ReportTableCard::Options o;
    o.reload = []() -> QCoro::Task<> { co_return; };
    auto *card = new ReportTableCard({{"Tanggal"}, {"Transaksi", true}, {"Omzet", true}, {"Laba", true}}, o);
    card->setRows(std::move(shown));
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
