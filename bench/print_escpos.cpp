// Building the ESC/POS stream of a 50-line receipt (target: under 1 ms).
#include "services/print/escpos_receipts.h"

#include <QCoreApplication>
#include <benchmark/benchmark.h>

namespace {

ReceiptData fiftyLines() {
    std::vector<ReceiptItem> items;
    for (int i = 0; i < 50; ++i)
        items.emplace_back(QStringLiteral("Produk nomor %1 dengan nama panjang").arg(i + 1), i % 5 + 1, 12500, 12500.0 * (i % 5 + 1));
    // These amounts are constants, not summed from the items. Quantities run 1 to 5 ten times, 150
    // units at 12,500, which gives 1,875,000; less 5,000 is 1,870,000, and 1,900,000 paid leaves
    // 30,000. A new line count or price needs new figures here.
    return ReceiptData(QStringLiteral("TRX/2026/000123"), QDateTime(QDate(2026, 12, 14), QTime(8, 30)),
                       QStringLiteral("Budi Santoso"), QStringLiteral("Tunai"), 1875000, 5000, 1870000, 1900000, 30000,
                       std::move(items));
}

void BM_UsbReceipt50Lines(benchmark::State &state) {
    // Built ahead of the loop, so that making the 50 items is not timed.
    const ReceiptData data = fiftyLines();
    for (auto _ : state) benchmark::DoNotOptimize(escpos_receipts::usbReceipt(data));
}
BENCHMARK(BM_UsbReceipt50Lines)->Unit(benchmark::kMicrosecond);

void BM_BluetoothReceipt50Lines(benchmark::State &state) {
    const ReceiptData data = fiftyLines();
    // DoNotOptimize counts as a use of the stream, which is otherwise dropped, so the compiler
    // can't discard the work being measured.
    for (auto _ : state) benchmark::DoNotOptimize(escpos_receipts::bluetoothReceipt(data));
}
BENCHMARK(BM_BluetoothReceipt50Lines)->Unit(benchmark::kMicrosecond);

} // namespace

int main(int argc, char **argv) {
    QCoreApplication app(argc, argv);
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
