// Client-side searches of the audit pages, on their real widgets:
//   - the customer debt report with 5,000 debtors: one applied search (the end of the search
//     wait) to the repainted list and cards, a search that keeps most rows and one that keeps
//     a few;
//   - the returns history with 5,000 returns: one search keystroke to the repainted table, the
//     first character (every row passes) and a second one that narrows the list.
// The lists come from the fake back-office once; only the search is measured. Target: under
// 30 ms each.
#include <QApplication>
#include <QElapsedTimer>
#include <QKeyEvent>
#include <QLineEdit>
#include <QTableView>
#include <QVBoxLayout>
#include <benchmark/benchmark.h>

#include "core/api_service.h"
#include "core/constants/api_constants.h"
#include "core/platform_access.h"
#include "core/preferences.h"
#include "core/tls_config.h"
#include "screens/reports/customer_debt_report_screen.h"
#include "screens/reports/report_table.h"
#include "screens/reports/returns_management_screen.h"
#include "support/fake_backoffice.h"
#include "support/fake_preferences.h"
#include "support/fake_secure_store.h"

namespace {

// Times how long two report pages take to filter and repaint a long list. main starts a local
// server with two canned replies and points the client at it; each benchmark then opens its page
// in a Window, waits for the rows to arrive and repeats a reset followed by one timed search.
// Every reply holds kRows rows, and the benchmarks compare the loaded row count with it
// afterwards.
constexpr int kRows = 5000;

QDateTime benchNow() { return QDateTime(QDate(2025, 3, 28), QTime(15, 0)); }

Json debtors() {
    Json items = Json::array();
    // Balances come as numbers or as text: i = 4 gives 4000.0, while i = 3, a multiple of three,
    // gives "1500".
    for (int i = 0; i < kRows; ++i)
        items.push_back(Json{{"name", QStringLiteral("Santri Nomor %1 Putra").arg(i).toStdString()},
                             {"identity_number", QStringLiteral("S-2024-%1").arg(i, 5, 10, QLatin1Char('0')).toStdString()},
                             {"rfid_number", QStringLiteral("00A1%1").arg(i * 37, 6, 16, QLatin1Char('0')).toUpper().toStdString()},
                             {"balance", i % 3 ? Json(1000.0 * (i % 70)) : Json(std::to_string(500 * (i % 40)))},
                             {"outstanding_debt", 2500.0 * (1 + i % 30)}});
    return Json{{"success", true}, {"data", Json{{"items", items}, {"total_outstanding", 123456789.0}}}};
}

Json returnsList() {
    const char *statuses[] = {"Pending", "Disetujui", "Ditolak", "Selesai"};
    Json rows = Json::array();
    // The remainders keep each date valid: days stay within 1 to 28 and hours within 8 to 17, so i
    // = 29 gives 2 March, 17:29, with the status "Disetujui".
    for (int i = 0; i < kRows; ++i)
        rows.push_back(Json{{"return_id", i},
                            {"return_code", QStringLiteral("RTR-202503-%1").arg(i, 5, 10, QLatin1Char('0')).toStdString()},
                            {"created_at", QDateTime(QDate(2025, 3, 1 + i % 28), QTime(8 + i % 10, i % 60)).toString(QStringLiteral("yyyy-MM-dd HH:mm:ss")).toStdString()},
                            {"return_type", i % 3 ? "sales" : "purchase"},
                            {"reference_code", QStringLiteral("TRX-%1").arg(100000 + i).toStdString()},
                            {"total_refund", 1500.0 * (i % 40)},
                            {"operator_name", i % 2 ? "Admin Demo" : "Manajer Demo"},
                            {"status", statuses[i % 4]},
                            {"reason", "Barang rusak saat diterima, kemasan sobek dan isi tumpah"}});
    return Json{{"success", true}, {"data", rows}};
}

struct Window {
    std::unique_ptr<QWidget> window;
    // The layout makes the page a child of the new window, so the Window object owns it and the
    // returned pointer is valid only while that object lives. A second call destroys the earlier
    // window with its page. The window has to be shown, as repaint() does nothing on a hidden
    // widget.
    template <class T> T *open(T *page) {
        window = std::make_unique<QWidget>();
        window->resize(1280, 800);
        auto *layout = new QVBoxLayout(window.get());
        layout->setContentsMargins(0, 0, 0, 0);
        layout->addWidget(page);
        window->show();
        return page;
    }
};

// Runs the event loop so that the page's request can complete, for at most about a minute. A
// timeout is not reported here; the callers' row count check catches it after their loops.
template <class Page> void waitIdle(Page *p) {
    QElapsedTimer limit;
    limit.start();
    while (p->isLoading() && limit.elapsed() < 60000) QCoreApplication::processEvents(QEventLoop::WaitForMoreEvents, 5);
    // One more pass handles what is still queued when loading ends, before anything is timed.
    QCoreApplication::processEvents();
}

void BM_DebtAppliedSearch(benchmark::State &state) {
    Window w;
    auto *screen = w.open(new CustomerDebtReportScreen(nullptr, benchNow));
    waitIdle(screen);
    // Ignoring case, "putra" occurs in all 5,000 names, "nomor 49" in 111: number 49, 490 to 499
    // and 4900 to 4999.
    const QString text = state.range(0) == 0 ? QStringLiteral("putra") : QStringLiteral("nomor 49");
    int shown = 0;
    for (auto _ : state) {
        // Clears the search and paints the full list before the clock starts, so each pass begins
        // from the same state and the reset is not counted.
        screen->applySearch(QString());
        screen->repaint();
        QElapsedTimer clock;
        clock.start();
        screen->applySearch(text);
        screen->repaint(); // the cards and the list, painted
        // Manual time is given in seconds: 12,000,000 ns becomes 0.012.
        state.SetIterationTime(double(clock.nsecsElapsed()) / 1e9);
        shown = int(screen->filtered().size());
    }
    // Without this check a failed load would pass for a very fast search over an empty list.
    if (screen->rows().size() != kRows) state.SkipWithError("the report did not load");
    state.counters["shown"] = shown;
    state.SetLabel(state.range(0) == 0 ? "every row passes" : "a few rows pass");
}
BENCHMARK(BM_DebtAppliedSearch)->Arg(0)->Arg(1)->UseManualTime()->Unit(benchmark::kMillisecond)->Iterations(30);

void BM_ReturnsSearchKeystroke(benchmark::State &state) {
    Window w;
    auto *screen = w.open(new ReturnsManagementScreen(nullptr, nullptr, benchNow));
    waitIdle(screen);
    auto *field = screen->findChild<QLineEdit *>(QStringLiteral("returnsSearch"));
    // The codes are padded to five digits, so the prefix ending in 0 fits all 5,000; typing 1
    // after it leaves 01000 to 01999, which is 1,000 codes.
    const QString prefix = state.range(0) == 0 ? QString() : QStringLiteral("rtr-202503-0");
    const QString typed = state.range(0) == 0 ? QStringLiteral("r") : QStringLiteral("1");
    int shown = 0;
    for (auto _ : state) {
        // setText also puts the cursor at the end, so the key typed below is appended to the
        // prefix.
        field->setText(prefix);
        screen->table()->view()->viewport()->repaint();
        QElapsedTimer clock;
        clock.start();
        QKeyEvent press(QEvent::KeyPress, typed.at(0).unicode(), Qt::NoModifier, typed);
        // sendEvent delivers the key before it returns, so the field's direct reaction falls
        // within the timing. The line edit inserts the event's text, its last argument.
        QCoreApplication::sendEvent(field, &press);
        screen->table()->view()->viewport()->repaint();
        state.SetIterationTime(double(clock.nsecsElapsed()) / 1e9);
        shown = screen->table()->model()->rowCount();
    }
    if (screen->rows().size() != kRows) state.SkipWithError("the list did not load");
    state.counters["shown"] = shown;
    state.SetLabel(state.range(0) == 0 ? "first character (every row passes)" : "a character that narrows the list");
}
BENCHMARK(BM_ReturnsSearchKeystroke)->Arg(0)->Arg(1)->UseManualTime()->Unit(benchmark::kMillisecond)->Iterations(30);

} // namespace

int main(int argc, char **argv) {
    // Must precede QApplication, which picks its platform plugin when constructed; a value already
    // set in the environment wins.
    if (!qEnvironmentVariableIsSet("QT_QPA_PLATFORM")) qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    FakeBackOffice server;
    server.on("GET", "reports/customer-debt", FakeReply::json(debtors()));
    server.on("GET", "returns", FakeReply::json(returnsList()));
    if (!server.start()) return 1;

    FakePreferences preferences;
    FakeSecureStore secureStore;
    // Works on a copy with only the secure store replaced. The copy and the doubles are locals of
    // main, so they outlive every benchmark run below.
    platform::Services services = platform::services();
    services.secureStore = &secureStore;
    platform::setServices(&services);
    preferences::setStoreForTesting(&preferences);
    // The address and certificate are taken from the server once it has started, and both are in
    // place before ApiService::init() runs.
    ApiConstants::setBaseUrlForTesting(server.baseUrl());
    tls::setExtraCaCertificatesForTesting({server.certificate()});
    QCoro::waitFor(ApiService::init());

    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
