// Cashier terminal with N products (--products=N, 20,000 unless given):
//   - from the creation of the page to the first painted grid, with the products coming from
//     the fake back-office (request, parsing, writing them into the local store, model, paint)
//     and, without a network, from the local store;
//   - one search keystroke to the filtered grid (filter and paint), typing a character into
//     an empty field (the whole list is filtered) and into a field that already narrows it.
// The first-paint figures are taken with the connection to the back-office already open.
// The fake back-office runs on a thread of its own with its replies prepared in advance, so
// only the client's work is measured. Targets: under 300 ms and under 30 ms.
#include "bench_server.h"
#include "core/api_service.h"
#include "core/constants/api_constants.h"
#include "core/platform_access.h"
#include "core/preferences.h"
#include "core/tls_config.h"
#include "providers/auth_provider.h"
#include "providers/cart_provider.h"
#include "screens/terminal/product_grid.h"
#include "screens/terminal/terminal_screen.h"
#include "services/sync/sync_service.h"
#include "support/fake_backoffice.h"
#include "support/fake_connectivity.h"
#include "support/fake_preferences.h"
#include "support/fake_secure_store.h"

#include <QApplication>
#include <QCoroTask>
#include <QElapsedTimer>
#include <QEventLoop>
#include <QKeyEvent>
#include <QLineEdit>
#include <QTemporaryDir>
#include <QTimer>
#include <QVBoxLayout>
#include <benchmark/benchmark.h>

#include "bench_support.h"

namespace {

int g_products = 20000; // --products

Json productRecord(int i) {
    Json p = Json::object();
    p["product_id"] = i;
    p["product_name"] = QStringLiteral("Produk Contoh Nomor %1 Rasa Coklat").arg(i).toStdString();
    p["product_code"] = QStringLiteral("BRG-%1").arg(i, 6, 10, QLatin1Char('0')).toStdString();
    p["purchase_price"] = 1500.0 + i;
    p["selling_price"] = 2000.0 + i;
    p["stock"] = 1 + i % 50;
    p["min_stock"] = 5;
    p["product_image"] = nullptr;
    p["category_id"] = 1 + i % 12;
    p["category_name"] = QStringLiteral("Kategori %1").arg(i % 12).toStdString();
    p["shelf_location"] = QStringLiteral("Rak %1").arg(i % 30).toStdString();
    p["description"] = QStringLiteral("Barang dagangan koperasi pondok nomor %1").arg(i).toStdString();
    p["is_active"] = 1;
    p["product_type"] = "regular";
    return p;
}

Json catalogue() {
    Json list = Json::array();
    for (int i = 1; i <= g_products; ++i) list.push_back(productRecord(i));
    return list;
}

QByteArray okBody(const Json &data) {
    return json::dumpBytes(Json{{"success", true}, {"status", "success"}, {"data", data}});
}

// The routes of the fake back-office (on a thread of its own, see bench_server.h).
std::function<void(FakeBackOffice &)> routes(QByteArray products) {
    return [products](FakeBackOffice &s) {
        s.on("GET", "products/simple",
             [products](const RecordedRequest &) { return FakeReply::text(products, 200, "application/json"); });
        s.on("GET", "products/categories", [](const RecordedRequest &) {
            Json list = Json::array();
            for (int i = 1; i <= 12; ++i)
                list.push_back(Json{{"category_id", i}, {"category_name", "Kategori " + std::to_string(i)}});
            return FakeReply::text(okBody(list), 200, "application/json");
        });
        s.on("GET", "shifts/dashboard", [](const RecordedRequest &) {
            return FakeReply::text(okBody(Json{{"active_shift", Json{{"shift_id", 1}}}}), 200, "application/json");
        });
        s.on("GET", "sync/device-status",
             [](const RecordedRequest &) { return FakeReply::text("{\"success\":false}", 200, "application/json"); });
    };
}

FakeConnectivity *g_connectivity = nullptr;
AuthProvider *g_auth = nullptr;
CartProvider *g_cart = nullptr;

// Runs the event loop until the terminal's grid shows the products (shown) or the whole load,
// the local store written, has ended.
void waitFor(TerminalScreen *t, bool shown) {
    QElapsedTimer limit;
    limit.start();
    while ((shown ? t->isLoading() : t->isBusy()) && limit.elapsed() < 60000)
        QCoreApplication::processEvents(QEventLoop::WaitForMoreEvents, 5);
}

struct Page {
    std::unique_ptr<QWidget> window;
    TerminalScreen *terminal = nullptr;
};

// Creates the page in a shown window and waits for the first painted grid.
Page openTerminal(QElapsedTimer *clock) {
    Page page;
    page.window = std::make_unique<QWidget>();
    page.window->resize(1280, 800);
    auto *layout = new QVBoxLayout(page.window.get());
    layout->setContentsMargins(0, 0, 0, 0);
    page.window->show();
    if (clock) clock->start();
    page.terminal = new TerminalScreen([](int) {}, g_auth, g_cart, page.window.get());
    layout->addWidget(page.terminal);
    waitFor(page.terminal, true);
    page.terminal->productGrid()->viewport()->repaint();
    return page;
}

void BM_TerminalFirstPaint(benchmark::State &state) {
    const bool offline = state.range(0) == 1;
    g_connectivity->kinds = offline ? QStringList{QStringLiteral("none")} : QStringList{QStringLiteral("wifi")};
    int shown = 0;
    {
        // One page first: the connection to the back-office is open when a cashier opens the
        // terminal (the sign-in used it), so the TLS handshake is not counted.
        Page warm = openTerminal(nullptr);
        waitFor(warm.terminal, false);
    }
    for (auto _ : state) {
        QElapsedTimer clock;
        Page page = openTerminal(&clock);
        state.SetIterationTime(double(clock.nsecsElapsed()) / 1e9);
        shown = page.terminal->productModel()->rowCount();
        // The write into the local store ends before the next page (not measured).
        waitFor(page.terminal, false);
        page.window.reset();
        QCoreApplication::processEvents();
    }
    if (shown != g_products) state.SkipWithError("the grid did not show every product");
    state.counters["products"] = shown;
    state.SetLabel(offline ? "from the local store" : "from the back-office");
}
BENCHMARK(BM_TerminalFirstPaint)->Arg(0)->Arg(1)->UseManualTime()->Unit(benchmark::kMillisecond)->Iterations(5);

void BM_SearchKeystroke(benchmark::State &state) {
    g_connectivity->kinds = QStringList{QStringLiteral("none")};
    Page page = openTerminal(nullptr);
    auto *field = page.terminal->findChild<QLineEdit *>(QStringLiteral("searchField"));
    const QString prefix = state.range(0) == 0 ? QString() : QStringLiteral("1");
    const QString typed = state.range(0) == 0 ? QStringLiteral("7") : QStringLiteral("9");
    int shown = 0;
    for (auto _ : state) {
        field->setText(prefix);
        page.terminal->productGrid()->viewport()->repaint();
        QElapsedTimer clock;
        clock.start();
        QKeyEvent press(QEvent::KeyPress, typed.at(0).unicode(), Qt::NoModifier, typed);
        QCoreApplication::sendEvent(field, &press);
        page.terminal->productGrid()->viewport()->repaint();
        state.SetIterationTime(double(clock.nsecsElapsed()) / 1e9);
        shown = page.terminal->productModel()->rowCount();
    }
    state.counters["shown"] = shown;
    state.SetLabel(state.range(0) == 0 ? "first character (all " + std::to_string(g_products) + " filtered)" : "second character");
}
BENCHMARK(BM_SearchKeystroke)->Arg(0)->Arg(1)->UseManualTime()->Unit(benchmark::kMillisecond)->Iterations(50);

} // namespace

int main(int argc, char **argv) {
    g_products = int(bench::takeNumber(argc, argv, "products", 20000));
    if (!qEnvironmentVariableIsSet("QT_QPA_PLATFORM")) qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    QTemporaryDir dir;
    const Json products = catalogue();
    ServerThread server(routes(okBody(products)));
    if (!server.ok()) return 1;

    FakePreferences preferences;
    FakeSecureStore secureStore;
    FakeConnectivity connectivity;
    g_connectivity = &connectivity;
    platform::Services services;
    services.secureStore = &secureStore;
    services.connectivity = &connectivity;
    platform::setServices(&services);
    preferences::setStoreForTesting(&preferences);
    ApiConstants::setBaseUrlForTesting(server.baseUrl());
    tls::setExtraCaCertificatesForTesting({server.certificate()});
    QCoro::waitFor(ApiService::init());
    SyncService::setDatabasePathForTesting(dir.filePath(QStringLiteral("bench.db")));
    QCoro::waitFor(SyncService::init());

    // The caches the terminal's gate asks for, and a signed-in cashier with an open shift.
    SyncService &sync = SyncService::instance();
    QCoro::waitFor(sync.storeProducts(products, true));
    QCoro::waitFor(sync.storeCustomers({Json{{"id", 1}, {"name", "Santri"}, {"owner_type", "santri"}}}));
    QCoro::waitFor(sync.storeStaff(Json::array({Json{{"bump_user_id", 1}, {"username", "kasir"}}})));
    secureStore.entries.insert(QStringLiteral("auth_token"), QStringLiteral("bench-token"));
    preferences.values.insert(QStringLiteral("user_data"),
                              QStringLiteral("{\"user_id\":1,\"branch_id\":1,\"permissions\":[\"bump.terminal\"]}"));
    AuthProvider auth;
    QCoro::waitFor(auth.restoreSession());
    CartProvider cart;
    g_auth = &auth;
    g_cart = &cart;

    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    g_auth = nullptr;
    SyncService::resetInstanceForTesting();
    return 0;
}
