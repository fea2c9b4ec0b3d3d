// Resident memory around the start-up product pull of N products (--products=N, 20,000
// unless given): the demo back-office (fake-backoffice --demo --products N) runs as a process
// of its own, so only this process's memory is counted. Figures (MiB):
//   empty_mib    resident after the store and the server client are up, before the pull
//   peak_mib     the highest resident size during the pull
//   after_mib    resident when the pull has ended (rows stored, counts refreshed)
//   settled_mib  resident --settle=S seconds later (20 unless given), the event loop running
//   settled_over_empty_mib, peak_over_empty_mib
//   heap_in_use_mib  what the heap holds in use then, sqlite_mib what SQLite holds of it
// and pull_ms, the time from asking for the pull to the rows stored.
#include "services/sync/sync_service.h"

#include "bench_client.h"
#include "bench_support.h"

#include <QCoreApplication>
#include <QCoroTask>
#include <QElapsedTimer>
#include <QSslCertificate>
#include <QTemporaryDir>
#include <QTimer>
#include <benchmark/benchmark.h>
#include <malloc.h>
#include <sqlite3.h>

namespace {

int g_products = 20000;
int g_settleSeconds = 20;

void BM_StartupPullMemory(benchmark::State &state) {
    SyncService &sync = SyncService::instance();
    for (auto _ : state) {
        bench::runEvents(1000);
        const double empty = bench::residentMiB();
        bench::resetPeak();
        QElapsedTimer clock;
        clock.start();
        const Json r = QCoro::waitFor(sync.syncProducts());
        const double pullMs = bench::elapsedMs(clock);
        if (json::intOf(r, "synced") != g_products || sync.cachedProductCount() != g_products)
            state.SkipWithError("the pull did not store every product");
        const double peak = bench::peakMiB();
        const double after = bench::residentMiB();
        bench::runEvents(g_settleSeconds * 1000);
        const double settled = bench::residentMiB();
        const struct mallinfo2 heap = mallinfo2();
        state.counters["pull_ms"] = pullMs;
        state.counters["empty_mib"] = empty;
        state.counters["peak_mib"] = peak;
        state.counters["after_mib"] = after;
        state.counters["settled_mib"] = settled;
        state.counters["peak_over_empty_mib"] = peak - empty;
        state.counters["settled_over_empty_mib"] = settled - empty;
        state.counters["heap_in_use_mib"] = double(heap.uordblks + heap.hblkhd) / 1048576.0;
        state.counters["sqlite_mib"] = double(sqlite3_memory_used()) / 1048576.0;
    }
    state.SetLabel(std::to_string(g_products) + " products, settled after " + std::to_string(g_settleSeconds) + " s");
}
BENCHMARK(BM_StartupPullMemory)->Unit(benchmark::kMillisecond)->UseRealTime()->Iterations(1);

} // namespace

int main(int argc, char **argv) {
    g_products = int(bench::takeNumber(argc, argv, "products", 20000));
    g_settleSeconds = int(std::max(0L, bench::takeNumber(argc, argv, "settle", 20)));
    QCoreApplication app(argc, argv);
    QTemporaryDir dir;

    bench::DemoServer server({QStringLiteral("--products"), QString::number(g_products)});
    if (!server.ok()) return 1;
    bench::Client client(server.baseUrl(), server.certificates(), dir.filePath(QStringLiteral("brevolan_local.db")));

    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
