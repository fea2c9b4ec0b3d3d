// Cashier terminal with N products (--products=N, 20,000 unless given):
//   - from the creation of the page to the first painted grid, with the products coming from
//     the fake back-office (request, parsing, writing them into the local store, model, paint)
//     and, without a network, from the local store;
//   - one search keystroke to the filtered grid (filter and paint), typing a character into
//     an empty field (the whole list is filtered) and into a field that already narrows it.
//   - from the press of the sign-in to the terminal's grid painted: the sign-in with the
//     requests it makes, the shell built and painted, then the terminal opened in it and its
//     grid painted; beside the floor, an empty window shown to its first paint.
// The first-paint figures are taken with the connection to the back-office already open.
// The fake back-office runs on a thread of its own with its replies prepared in advance, so
// only the client's work is measured. Targets: under 300 ms and under 30 ms.
#include "support/server_thread.h"
#include "core/api_service.h"
#include "core/constants/api_constants.h"
#include "core/platform_access.h"
#include "core/preferences.h"
#include "core/tls_config.h"
#include "providers/auth_provider.h"
#include "providers/cart_provider.h"
#include "widgets/layout/main_layout.h"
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
#include <QPaintEvent>
#include <QPointer>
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

// The routes of the fake back-office (on a thread of its own, see support/server_thread.h).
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
        s.on("POST", "auth/login", [](const RecordedRequest &) {
            const Json user{{"user_id", 1},       {"bump_user_id", 1},       {"id", 1},
                            {"branch_id", 1},     {"full_name", "Kasir"},    {"username", "kasir"},
                            {"role", "Kasir"},    {"portal", "BUMP"},        {"permissions", {"bump.terminal", "bump.shifts"}}};
            return FakeReply::text(json::dumpBytes(Json{{"status", "success"}, {"token", "bench-token"}, {"user", user}}), 200,
                                   "application/json");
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

// The time of the first paint of a widget after arm(), taken when the paint is done.
class PaintClock final : public QObject {
public:
    explicit PaintClock(QWidget *widget, std::function<bool()> counts = {}) : m_widget(widget), m_counts(std::move(counts)) {
        widget->installEventFilter(this);
    }
    ~PaintClock() override {
        if (m_widget) m_widget->removeEventFilter(this);
    }
    bool painted() const { return m_paintedAt >= 0; }
    double paintedAtMs() const { return m_paintedAt; } // on the clock given to arm()
    void arm(const QElapsedTimer *clock) {
        m_clock = clock;
        m_paintedAt = -1;
    }

protected:
    bool eventFilter(QObject *watched, QEvent *event) override {
        if (event->type() != QEvent::Paint || !m_clock || painted() || (m_counts && !m_counts())) return false;
        watched->removeEventFilter(this);
        watched->event(event);
        watched->installEventFilter(this);
        m_paintedAt = bench::elapsedMs(*m_clock);
        return true;
    }

private:
    QPointer<QWidget> m_widget;
    std::function<bool()> m_counts;
    const QElapsedTimer *m_clock = nullptr;
    double m_paintedAt = -1;
};

template <typename Done> bool spinUntil(Done done, int limitMs = 60000) {
    QElapsedTimer limit;
    limit.start();
    while (!done() && limit.elapsed() < limitMs) QCoreApplication::processEvents(QEventLoop::WaitForMoreEvents, 5);
    return done();
}

QCoro::Task<> signIn(AuthProvider *auth, bool *signedIn) {
    const Json reply = co_await auth->login(QStringLiteral("kasir"), QStringLiteral("rahasia"));
    *signedIn = json::textOf(reply, "status") == QLatin1String("success");
}

// An empty window from show() to its first paint: the floor of the paint figures.
double emptyWindowMs() {
    QWidget window;
    window.resize(1280, 800);
    QElapsedTimer clock;
    PaintClock paint(&window);
    clock.start();
    paint.arm(&clock);
    window.show();
    spinUntil([&] { return paint.painted(); });
    return paint.paintedAtMs();
}

void BM_SignInToTerminalGrid(benchmark::State &state) {
    const bool offline = state.range(0) == 1;
    std::vector<double> signInMs, shellMs, terminalMs, totalMs, floorMs;
    bool complete = true;
    for (auto _ : state) {
        g_connectivity->kinds = QStringList{QStringLiteral("wifi")};
        AuthProvider auth;
        CartProvider cart;
        QWidget window;
        window.resize(1280, 800);
        auto *layout = new QVBoxLayout(&window);
        layout->setContentsMargins(0, 0, 0, 0);
        window.show();
        spinUntil([&] { return window.isVisible(); }, 1000);
        QCoreApplication::processEvents();

        QElapsedTimer clock;
        clock.start();
        bool signedIn = false;
        QCoro::Task<> task = signIn(&auth, &signedIn);
        spinUntil([&] { return task.isReady(); });
        const double signedInAt = bench::elapsedMs(clock);
        // What the login screen opens: the shell, with its first page.
        auto *shell = new MainLayout(&auth, &cart);
        PaintClock shellPaint(shell);
        shellPaint.arm(&clock);
        layout->addWidget(shell);
        spinUntil([&] { return shellPaint.painted(); });
        // The cashier's first click: the terminal, its grid filled and painted.
        if (offline) g_connectivity->kinds = QStringList{QStringLiteral("none")};
        const double openedAt = bench::elapsedMs(clock);
        shell->_handleNavigate(1);
        auto *terminal = shell->pageWidget(1) ? shell->pageWidget(1)->findChild<TerminalScreen *>() : nullptr;
        if (!terminal) terminal = qobject_cast<TerminalScreen *>(shell->pageWidget(1));
        if (!signedIn || !terminal) {
            complete = false;
            break;
        }
        PaintClock gridPaint(terminal->productGrid()->viewport(),
                             [terminal] { return terminal->productModel()->rowCount() == g_products; });
        gridPaint.arm(&clock);
        spinUntil([&] { return gridPaint.painted(); });
        if (!gridPaint.painted()) complete = false;
        const double total = gridPaint.paintedAtMs();
        state.SetIterationTime(total / 1000.0);
        signInMs.push_back(signedInAt);
        shellMs.push_back(shellPaint.paintedAtMs() - signedInAt);
        terminalMs.push_back(total - openedAt);
        totalMs.push_back(total);
        // The local store's write of what the server sent ends before the next round.
        waitFor(terminal, false);
        floorMs.push_back(emptyWindowMs());
    }
    if (!complete) state.SkipWithError("no sign-in, or the grid did not show every product");
    state.counters["sign_in_ms"] = bench::median(signInMs);
    state.counters["shell_painted_ms"] = bench::median(shellMs);
    state.counters["terminal_grid_ms"] = bench::median(terminalMs);
    state.counters["total_ms"] = bench::median(totalMs);
    state.counters["empty_window_ms"] = bench::median(floorMs);
    state.SetLabel(offline ? "grid from the local store" : "grid from the back-office");
}
BENCHMARK(BM_SignInToTerminalGrid)->Arg(0)->Arg(1)->UseManualTime()->Unit(benchmark::kMillisecond)->Iterations(5);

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
