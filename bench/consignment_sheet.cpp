// The open-items sheet of a consignor with 5,000 open items, served by the fake back-office on
// a thread of its own:
//   - from the tap on the supplier card to the sheet painted: the request, the reply parsed,
//     the items read, the sheet built, laid out and painted;
//   - "Pilih Semua": every item selected (or all cleared again), the ticks, the count and the
//     settlement total updated and the visible rows painted.
// Targets: under 300 ms and under 50 ms.

#include <QApplication>
#include <QCheckBox>
#include <QCoroTask>
#include <QElapsedTimer>
#include <QLabel>
#include <QListView>
#include <QVBoxLayout>
#include <benchmark/benchmark.h>

#include "support/server_thread.h"
#include "core/api_service.h"
#include "core/constants/api_constants.h"
#include "core/platform_access.h"
#include "core/preferences.h"
#include "core/tls_config.h"
#include "core/ui/bottom_sheet.h"
#include "screens/purchasing/consignment_screen.h"
#include "screens/purchasing/consignment_state.h"
#include "screens/purchasing/open_items_sheet.h"
#include "support/fake_backoffice.h"
#include "support/fake_preferences.h"
#include "support/fake_secure_store.h"

namespace {

constexpr int kItems = 5000;

QByteArray okBody(const Json &data) {
    return json::dumpBytes(Json{{"success", true}, {"status", "success"}, {"data", data}});
}

QByteArray openItems() {
    static const char *const products[] = {"Kue Lapis Bu Ani", "Risoles Sayur", "Kacang Bawang Curah (kg)", "Es Lilin Kacang Hijau",
                                           "Keripik Tempe Pak Darto"};
    Json items = Json::array();
    for (int i = 0; i < kItems; ++i)
        items.push_back(Json{{"sale_item_id", 10000 + i},
                             {"product_name_snapshot", products[i % 5]},
                             {"sale_code", "TRX-20250301-" + std::to_string(20000 + i)},
                             {"paid_at", "2025-03-01 10:15:00"},
                             {"qty", i % 7 ? Json(1 + i % 9) : Json(2.5)},
                             {"consignment_unit_cost", i % 3 ? Json(2200.0) : Json("1800")}});
    return okBody(Json{{"items", items}});
}

// The routes of the fake back-office (on a thread of its own, see support/server_thread.h).
std::function<void(FakeBackOffice &)> routes() {
    const QByteArray items = openItems();
    const QByteArray summary = okBody(Json{{"summary", Json::array({Json{{"supplier_id", 5}, {"supplier_name", "Bu Ani Catering"},
                                                                         {"total_payable", 1.0e7}, {"total_items", kItems},
                                                                         {"total_qty", 20000}}})},
                                           {"total_payable", 1.0e7},
                                           {"total_suppliers", 1}});
    return [items, summary](FakeBackOffice &s) {
        s.on("GET", "purchases/consignment/open-items",
             [items](const RecordedRequest &) { return FakeReply::text(items, 200, "application/json"); });
        s.on("GET", "purchases/consignment/summary",
             [summary](const RecordedRequest &) { return FakeReply::text(summary, 200, "application/json"); });
        s.on("GET", "purchases/consignment/settlements", [](const RecordedRequest &) {
            return FakeReply::text(okBody(Json{{"settlements", Json::array()}}), 200, "application/json");
        });
    };
}

QWidget *g_window = nullptr;
ConsignmentScreen *g_screen = nullptr;

// The benchmarks run outside QApplication::exec(), where processEvents() never deletes what
// deleteLater() queued (a closed sheet would stay behind): those deletions are sent here.
template <class Done> void runUntil(Done done) {
    QElapsedTimer limit;
    limit.start();
    while (!done() && limit.elapsed() < 60000) {
        QCoreApplication::processEvents(QEventLoop::WaitForMoreEvents, 2);
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    }
}

consignment::OpenItemsSheet *shownSheet() {
    auto *sheet = g_window->findChild<consignment::OpenItemsSheet *>();
    return sheet && sheet->isVisible() && sheet->model()->rowCount() == kItems ? sheet : nullptr;
}

// Taps the card and waits for the sheet with every item; the sheet is then painted.
consignment::OpenItemsSheet *openSheet() {
    (void)g_screen->openSupplierModal(5, QStringLiteral("Bu Ani Catering"), 1.0e7);
    runUntil([] { return shownSheet() != nullptr; });
    consignment::OpenItemsSheet *sheet = shownSheet();
    if (sheet) ui::BottomSheet::of(sheet)->grab();
    return sheet;
}

void closeSheet(consignment::OpenItemsSheet *sheet) {
    if (!sheet) return;
    ui::BottomSheet::of(sheet)->closeWith(nullptr);
    runUntil([] { return g_window->findChild<consignment::OpenItemsSheet *>() == nullptr; });
}

void BM_ReplyToPaintedSheet(benchmark::State &state) {
    int rows = 0;
    for (auto _ : state) {
        QElapsedTimer clock;
        clock.start();
        consignment::OpenItemsSheet *sheet = openSheet();
        state.SetIterationTime(double(clock.nsecsElapsed()) / 1e9);
        if (!sheet) {
            state.SkipWithError("the sheet did not open");
            break;
        }
        rows = sheet->model()->rowCount();
        closeSheet(sheet);
    }
    state.counters["rows"] = rows;
}
BENCHMARK(BM_ReplyToPaintedSheet)->UseManualTime()->Unit(benchmark::kMillisecond)->Iterations(10);

void BM_SelectAllWithTotal(benchmark::State &state) {
    consignment::OpenItemsSheet *sheet = openSheet();
    if (!sheet) {
        state.SkipWithError("the sheet did not open");
        return;
    }
    auto *all = sheet->findChild<QCheckBox *>(QStringLiteral("sheetSelectAll"));
    auto *total = sheet->findChild<QLabel *>(QStringLiteral("sheetTotal"));
    int selected = 0;
    for (auto _ : state) {
        QElapsedTimer clock;
        clock.start();
        all->click();
        sheet->view()->viewport()->grab(); // the ticks of the rows in view, painted
        total->grab();
        state.SetIterationTime(double(clock.nsecsElapsed()) / 1e9);
        selected = std::max(selected, int(g_screen->state()->selectedIds().size()));
    }
    state.counters["selected"] = selected;
    closeSheet(sheet);
}
BENCHMARK(BM_SelectAllWithTotal)->UseManualTime()->Unit(benchmark::kMillisecond)->Iterations(50);

} // namespace

int main(int argc, char **argv) {
    if (!qEnvironmentVariableIsSet("QT_QPA_PLATFORM")) qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    ServerThread server(routes());
    if (!server.ok()) return 1;

    FakePreferences preferences;
    FakeSecureStore secureStore;
    platform::Services services;
    services.secureStore = &secureStore;
    platform::setServices(&services);
    preferences::setStoreForTesting(&preferences);
    ApiConstants::setBaseUrlForTesting(server.baseUrl());
    tls::setExtraCaCertificatesForTesting({server.certificate()});
    QCoro::waitFor(ApiService::init());

    QWidget window;
    window.resize(1280, 800);
    auto *layout = new QVBoxLayout(&window);
    g_window = &window;
    g_screen = new ConsignmentScreen;
    layout->addWidget(g_screen);
    window.show();
    runUntil([] { return !g_screen->isLoading() && !g_screen->state()->suppliers().empty(); });
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    delete g_screen;
    // The network objects go while the application and its TLS backend are still there.
    ApiService::resetNetworkForTesting();
    tls::setExtraCaCertificatesForTesting({});
    preferences::setStoreForTesting(nullptr);
    return 0;
}
