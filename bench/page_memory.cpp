// Memory per page opened: the shell signed in as the demo admin opens every page of its menu in
// turn, --rounds=R rounds (10 unless given), against the demo back-office's ordinary replies
// (fake-backoffice --demo, a process of its own, so that only this process's memory is
// counted). Each opening builds the page anew, as a tap on the menu does, and waits for its
// loads. After each round the event loop runs --settle=S seconds (2 unless given) and the
// round's figures are printed:
//   resident_mib  resident size (VmRSS)
//   heap          what the heap holds in use, and what it holds from the system, over every
//                 thread's arena (malloc_info)
//   objects       QObjects alive under the window (widgets, models, timers, ...)
// The counters give round 1 and the last round, and the growth from the end of round 1 to
// the end of the last: `resident_growth_mib`, `heap_growth_mib` (target: within a few MiB)
// and `heap_kib_per_opening` (the heap's growth over the openings after round 1).
// --size=1600 (the default) or --size=1024 for the smallest window; --pages=1 prints the
// figures after every opening too.
#include <QApplication>
#include <QFile>
#include <QFileInfo>
#include <QTest>
#include <benchmark/benchmark.h>
#include <malloc.h>

#include <cstdio>

#include "bench_client.h"
#include "bench_support.h"
#include "core/ui/assets.h"
#include "stage.h"
#include "widgets/layout/page_table.h"

namespace {

int g_rounds = 10;
int g_settleSeconds = 2;
int g_width = 1600;
bool g_perPage = false;
QString g_serverUrl;
QString g_certificate;

// The heap over every arena (the UI thread's and the other threads'), from malloc_info's
// totals: what it holds from the system, and of that what is in use.
struct Heap {
    double systemMiB = 0, inUseMiB = 0;
};

Heap heap() {
    char *text = nullptr;
    size_t size = 0;
    FILE *out = open_memstream(&text, &size);
    if (!out) return {};
    malloc_info(0, out);
    std::fclose(out);
    const QByteArray xml(text, qsizetype(size));
    std::free(text);
    // The totals follow the last arena: <total type="fast" .../> <total type="rest" .../>
    // <total type="mmap" .../> <system type="current" size="..."/>.
    const qsizetype totals = xml.lastIndexOf("</heap>");
    const auto sizeOf = [&](const char *tag) {
        const qsizetype at = xml.indexOf(tag, totals);
        if (at < 0) return 0.0;
        const qsizetype from = xml.indexOf("size=\"", at) + 6;
        return xml.mid(from, xml.indexOf('"', from) - from).toDouble() / 1048576.0;
    };
    const double system = sizeOf("<system type=\"current\"");
    const double mapped = sizeOf("<total type=\"mmap\"");
    const double free = sizeOf("<total type=\"fast\"") + sizeOf("<total type=\"rest\"");
    return {system + mapped, system - free + mapped};
}

struct Round {
    double resident = 0;
    Heap heap;
    qsizetype objects = 0;
};

void BM_EveryPageOpenedAgain(benchmark::State &state) {
    for (auto _ : state) {
        const QSize size = g_width <= 1024 ? QSize(1024, 768) : QSize(1600, 900);
        gallery::Stage stage({size, false, g_serverUrl, g_certificate});
        if (const QString error = stage.start(); !error.isEmpty()) {
            state.SkipWithError(qPrintable(error));
            return;
        }
        stage.settle();
        std::vector<Round> rounds;
        int openings = 0;
        for (int round = 1; round <= g_rounds; ++round) {
            for (const PageEntry &page : pages::table()) {
                if (!stage.showPage(page.index)) {
                    state.SkipWithError(qPrintable(QStringLiteral("page %1 did not settle").arg(page.index)));
                    return;
                }
                ++openings;
                if (g_perPage) {
                    const Heap h = heap();
                    std::printf("  page %2d %-28s resident %.1f MiB, heap %.1f MiB in use of %.1f MiB\n", page.index,
                                page.title, bench::residentMiB(), h.inUseMiB, h.systemMiB);
                }
            }
            QTest::qWait(g_settleSeconds * 1000);
            const Round r{bench::residentMiB(), heap(), stage.window()->findChildren<QObject *>().size()};
            rounds.push_back(r);
            std::printf("round %2d: %d openings, resident %.1f MiB, heap %.1f MiB in use of %.1f MiB, %lld objects\n",
                        round, openings, r.resident, r.heap.inUseMiB, r.heap.systemMiB, qint64(r.objects));
            std::fflush(stdout);
        }
        const Round &first = rounds.front(), &last = rounds.back();
        const int later = openings - int(pages::table().size());
        state.counters["round1_resident_mib"] = first.resident;
        state.counters["last_resident_mib"] = last.resident;
        state.counters["resident_growth_mib"] = last.resident - first.resident;
        state.counters["round1_heap_mib"] = first.heap.inUseMiB;
        state.counters["heap_growth_mib"] = last.heap.inUseMiB - first.heap.inUseMiB;
        state.counters["heap_held_growth_mib"] = last.heap.systemMiB - first.heap.systemMiB;
        state.counters["heap_kib_per_opening"] =
            later > 0 ? (last.heap.inUseMiB - first.heap.inUseMiB) * 1024.0 / later : 0.0;
        state.counters["object_growth"] = double(last.objects - first.objects);
        state.SetLabel(std::to_string(pages::table().size()) + " pages, " + std::to_string(g_rounds) + " rounds at " +
                       std::to_string(size.width()) + "x" + std::to_string(size.height()));
    }
}
BENCHMARK(BM_EveryPageOpenedAgain)->Unit(benchmark::kSecond)->UseRealTime()->Iterations(1);

} // namespace

int main(int argc, char **argv) {
    g_rounds = int(std::max(2L, bench::takeNumber(argc, argv, "rounds", 10)));
    g_settleSeconds = int(std::max(0L, bench::takeNumber(argc, argv, "settle", 2)));
    g_width = int(bench::takeNumber(argc, argv, "size", 1600));
    g_perPage = bench::takeNumber(argc, argv, "pages", 0) != 0;
    if (!qEnvironmentVariableIsSet("QT_QPA_PLATFORM")) qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    // The fonts, the icon font and the pictures: the folder that holds assets/.
    const QString assets = qEnvironmentVariable("BREVOLAN_BENCH_ASSETS", QStringLiteral(BREVOLAN_SOURCE_ASSETS));
    ui::setAssetRoot(QFileInfo(assets).absolutePath());
    bench::DemoServer server;
    if (!server.ok()) return 1;
    g_serverUrl = server.baseUrl();
    g_certificate = server.certificateFile();

    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
