// Rendering the PDF receipt of 50 lines (target: under 100 ms). Fonts come from the
// assets folder given in BREVOLAN_BENCH_ASSETS, else from the source tree's assets.
#include "services/print/desktop_print_service.h"
#include "services/print/print_assets.h"

#include <QGuiApplication>
#include <benchmark/benchmark.h>

namespace {

ReceiptData fiftyLines() {
    std::vector<ReceiptItem> items;
    for (int i = 0; i < 50; ++i)
        items.emplace_back(QStringLiteral("Produk nomor %1 dengan nama panjang").arg(i + 1), i % 5 + 1, 12500, 12500.0 * (i % 5 + 1));
    // The totals must be kept in step with the loop by hand: the last item, i = 49, has quantity 5
    // and a line total of 62,500, and all fifty add up to 1,875,000.
    return ReceiptData(QStringLiteral("TRX/2026/000123"), QDateTime(QDate(2026, 12, 14), QTime(8, 30)),
                       QStringLiteral("Budi Santoso"), QStringLiteral("Tunai"), 1875000, 5000, 1870000, 1900000, 30000,
                       std::move(items));
}

void BM_PdfReceipt50Lines(benchmark::State &state) {
    const ReceiptData data = fiftyLines();
    // This call stands outside the timed loop, so one-time work of the first rendering doesn't
    // raise the average.
    benchmark::DoNotOptimize(DesktopPrintService::buildReceiptPdf(data));   // fonts registered once
    for (auto _ : state) benchmark::DoNotOptimize(DesktopPrintService::buildReceiptPdf(data));
}
BENCHMARK(BM_PdfReceipt50Lines)->Unit(benchmark::kMillisecond);

} // namespace

int main(int argc, char **argv) {
    // Has to come before QGuiApplication, which picks its platform plugin while being constructed;
    // a platform already set by the caller is kept.
    if (!qEnvironmentVariableIsSet("QT_QPA_PLATFORM")) qputenv("QT_QPA_PLATFORM", "offscreen");
    QGuiApplication app(argc, argv);
    const QString assets = qEnvironmentVariable("BREVOLAN_BENCH_ASSETS");
    // A variable that is set but empty counts as unset. The folder is given before the benchmarks
    // run, since they render at once.
    print_assets::setFolder(assets.isEmpty() ? QStringLiteral(BREVOLAN_SOURCE_ASSETS) : assets);
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
