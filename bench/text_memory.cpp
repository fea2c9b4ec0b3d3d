// Resident memory and the answer to a key with long texts from the server (--text-mib=M, 10
// unless given; --settle=S seconds, 30 unless given). The back-office is this program started
// again with --serve, a process of its own, so only the client is counted; it answers normal
// texts until it is told to send long ones.
//
// BM_CategoryPageLongName: "Kategori" with one category named "Kategori panjang " and a text
// of M MiB among 19 ordinary ones ("Kategori 2", ...). Figures (MiB over the resident size after
// the same page was opened and closed once with ordinary names):
//   load_ms        from making the page to its list painted (load_floor_ms: ordinary names)
//   loaded_mib     the page open, its list shown
//   key_ms         one key ("k": every row stays) typed into "Cari kategori..." until the
//                  list is drawn again (key_floor_ms: ordinary names)
//   open_settled_mib  the page still open, S seconds later
//   closed_mib     the page closed, one second later
// BM_SignInMessageThenLogout: a sign-in whose reply carries a message of M MiB, then the
// logout. Figures (MiB over the resident size after an ordinary sign-in and logout):
//   signed_in_mib  signed in
//   logged_out_mib logged out, S seconds later
// and, beside the resident sizes after, what the heap holds in use then (`*_heap_mib`).
#include "bench_client.h"
#include "bench_support.h"

#include "core/api_service.h"
#include "core/constants/api_constants.h"
#include "providers/auth_provider.h"
#include "screens/master/category_screen.h"
#include "support/fake_backoffice.h"

#include <QApplication>
#include <QCoroTask>
#include <QDir>
#include <QElapsedTimer>
#include <QKeyEvent>
#include <QLineEdit>
#include <QSslCertificate>
#include <QTemporaryDir>
#include <QTimer>
#include <QVBoxLayout>
#include <benchmark/benchmark.h>
#include <cstdio>
#include <malloc.h>
#include <memory>

namespace {

long g_textMiB = 10;
long g_settleSeconds = 30;

// ---------------------------------------------------------------- the back-office (--serve)

int serve(const QString &certDir) {
    auto server = std::make_unique<FakeBackOffice>();
    auto longTexts = std::make_shared<bool>(false);
    const std::string text(std::size_t(g_textMiB) * 1024 * 1024, 'n');
    server->on("POST", "bench/long-texts", [longTexts](const RecordedRequest &r) {
        *longTexts = r.formValue(QStringLiteral("on")) == QStringLiteral("1");
        return FakeReply::json(Json{{"success", true}});
    });
    server->on("GET", "products/categories", [longTexts, text](const RecordedRequest &) {
        Json list = Json::array();
        for (int i = 1; i <= 20; ++i)
            list.push_back(Json{{"category_id", i}, {"category_name", "Kategori " + std::to_string(i)}, {"is_active", 1}});
        if (*longTexts) list[0]["category_name"] = "Kategori panjang " + text;
        return FakeReply::json(Json{{"success", true}, {"data", list}});
    });
    server->on("POST", "auth/login", [longTexts, text](const RecordedRequest &) {
        const Json user{{"user_id", 1},   {"bump_user_id", 1}, {"id", 1},        {"branch_id", 1},
                        {"full_name", "Admin"}, {"username", "admin"}, {"role", "Admin"}, {"permissions", {"bump.terminal"}}};
        return FakeReply::json(Json{{"status", "success"},
                                    {"message", *longTexts ? text : std::string("Login berhasil")},
                                    {"token", "bench-token"},
                                    {"user", user}});
    });
    if (!server->start(0, certDir)) return 1;
    std::printf("%d\n", int(server->port()));
    std::fflush(stdout);
    return QCoreApplication::exec();
}

// ---------------------------------------------------------------- the client

// What the heap holds in use, in MiB (the rest of the resident size is free memory the
// allocator keeps, and the program's code and libraries).
double heapMiB() {
    const struct mallinfo2 heap = mallinfo2();
    return double(heap.uordblks + heap.hblkhd) / 1048576.0;
}

void askForLongTexts(bool on) {
    QCoro::waitFor(ApiService::instance().post(ApiConstants::apiBase() + QStringLiteral("bench/long-texts"),
                                               Json{{"on", on ? 1 : 0}}));
}

struct Page {
    std::unique_ptr<QWidget> window;
    CategoryScreen *screen = nullptr;
};

Page openCategories(double *loadMs = nullptr) {
    QElapsedTimer clock;
    clock.start();
    Page page;
    page.window = std::make_unique<QWidget>();
    page.window->resize(1280, 800);
    auto *layout = new QVBoxLayout(page.window.get());
    layout->setContentsMargins(0, 0, 0, 0);
    page.screen = new CategoryScreen(page.window.get());
    layout->addWidget(page.screen);
    page.window->show();
    QElapsedTimer limit;
    limit.start();
    while (page.screen->isLoading() && limit.elapsed() < 120000) QCoreApplication::processEvents(QEventLoop::WaitForMoreEvents, 5);
    QCoreApplication::processEvents();
    page.window->repaint();
    if (loadMs) *loadMs = bench::elapsedMs(clock);
    return page;
}

// Types one key into the page's search field: the time until the list is drawn again.
double typeKey(Page &page) {
    auto *search = page.screen->findChild<QLineEdit *>(QStringLiteral("categorySearch"));
    search->setFocus();
    QElapsedTimer key;
    key.start();
    QKeyEvent press(QEvent::KeyPress, Qt::Key_K, Qt::NoModifier, QStringLiteral("k"));
    QCoreApplication::sendEvent(search, &press);
    QCoreApplication::processEvents();
    page.window->repaint();
    return bench::elapsedMs(key);
}

void BM_CategoryPageLongName(benchmark::State &state) {
    for (auto _ : state) {
        askForLongTexts(false);
        {
            double loadMs = 0;
            Page ordinary = openCategories(&loadMs);
            state.counters["load_floor_ms"] = loadMs;
            state.counters["key_floor_ms"] = typeKey(ordinary);
        }
        bench::runEvents(1000);
        const double start = bench::residentMiB();
        const double startHeap = heapMiB();
        bench::resetPeak();

        askForLongTexts(true);
        double loadMs = 0;
        Page page = openCategories(&loadMs);
        state.counters["load_ms"] = loadMs;
        const double loaded = bench::residentMiB();
        const double keyMs = typeKey(page);
        bench::runEvents(int(g_settleSeconds) * 1000);
        const double openSettled = bench::residentMiB();
        page.window.reset();
        bench::runEvents(1000);
        const double closed = bench::residentMiB();
        state.counters["closed_heap_mib"] = heapMiB() - startHeap;

        state.counters["start_mib"] = start;
        state.counters["loaded_mib"] = loaded - start;
        state.counters["peak_mib"] = bench::peakMiB() - start;
        state.counters["key_ms"] = keyMs;
        state.counters["open_settled_mib"] = openSettled - start;
        state.counters["closed_mib"] = closed - start;
    }
    state.SetLabel(std::to_string(g_textMiB) + " MiB name, settled " + std::to_string(g_settleSeconds) + " s");
}
BENCHMARK(BM_CategoryPageLongName)->Unit(benchmark::kMillisecond)->UseRealTime()->Iterations(1);

void BM_SignInMessageThenLogout(benchmark::State &state) {
    for (auto _ : state) {
        AuthProvider auth;
        askForLongTexts(false);
        QCoro::waitFor(auth.login(QStringLiteral("admin"), QStringLiteral("admin123")));
        QCoro::waitFor(auth.logout());
        bench::runEvents(1000);
        const double start = bench::residentMiB();
        const double startHeap = heapMiB();

        askForLongTexts(true);
        const Json reply = QCoro::waitFor(auth.login(QStringLiteral("admin"), QStringLiteral("admin123")));
        if (!json::member(reply, "success") && !json::member(reply, "status")) state.SkipWithError("no sign-in reply");
        bench::runEvents(200);
        const double signedIn = bench::residentMiB();
        QCoro::waitFor(auth.logout());
        bench::runEvents(int(g_settleSeconds) * 1000);
        const double loggedOut = bench::residentMiB();
        state.counters["logged_out_heap_mib"] = heapMiB() - startHeap;

        state.counters["start_mib"] = start;
        state.counters["signed_in_mib"] = signedIn - start;
        state.counters["logged_out_mib"] = loggedOut - start;
    }
    state.SetLabel(std::to_string(g_textMiB) + " MiB message, settled " + std::to_string(g_settleSeconds) + " s");
}
BENCHMARK(BM_SignInMessageThenLogout)->Unit(benchmark::kMillisecond)->UseRealTime()->Iterations(1);

} // namespace

int main(int argc, char **argv) {
    g_textMiB = std::max(1L, bench::takeNumber(argc, argv, "text-mib", 10));
    g_settleSeconds = std::max(0L, bench::takeNumber(argc, argv, "settle", 30));
    if (argc >= 3 && QByteArray(argv[1]) == "--serve") {
        QCoreApplication app(argc, argv);
        return serve(QString::fromLocal8Bit(argv[2]));
    }
    if (!qEnvironmentVariableIsSet("QT_QPA_PLATFORM")) qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    QTemporaryDir dir;
    const QString certDir = dir.filePath(QStringLiteral("cert"));
    bench::ServerProcess server(QCoreApplication::applicationFilePath(),
                                {QStringLiteral("--serve"), certDir, QStringLiteral("--text-mib=%1").arg(g_textMiB)});
    if (!server.ok()) return 1;
    const int port = server.readLine().trimmed().toInt();

    bench::Client client(QStringLiteral("https://127.0.0.1:%1/").arg(port),
                         QSslCertificate::fromPath(QDir(certDir).filePath(QStringLiteral("server.crt"))),
                         dir.filePath(QStringLiteral("bench.db")));

    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
