// The count sheet of a stock count with 20,000 lines from the fake back-office:
//   - from the tap on the count's row to the sheet's first page painted (request, parsing,
//     sorting the lines, the page's rows);
//   - one keystroke in the sheet's search (the lines filtered in memory, the page rebuilt and
//     painted), into an empty field (every line tested) and into a field that already narrows.
// The line inputs are texts kept by line id: only the rows of the page on view hold editors
// (checked). The fake back-office runs on a thread of its own with its replies prepared in
// advance, so only the client's work is measured. Targets: under 500 ms and under 30 ms.
// The peak resident memory of the process is reported as the counter "peak_rss_mb".
#include "support/server_thread.h"
#include "core/api_service.h"
#include "core/constants/api_constants.h"
#include "core/platform_access.h"
#include "core/preferences.h"
#include "core/tls_config.h"
#include "core/ui/digits_field.h"
#include "providers/auth_provider.h"
#include "screens/inventory/stock_opname_screen.h"
#include "screens/inventory/stock_opname_sheet.h"
#include "support/fake_backoffice.h"
#include "support/fake_preferences.h"
#include "support/fake_secure_store.h"

#include <QApplication>
#include <QCoroTask>
#include <QElapsedTimer>
#include <QEventLoop>
#include <QKeyEvent>
#include <QLineEdit>
#include <QMouseEvent>
#include <QScrollArea>
#include <QVBoxLayout>
#include <benchmark/benchmark.h>
#include <sys/resource.h>

namespace {

constexpr int kLines = 20000;

QByteArray okBody(const Json &data) { return json::dumpBytes(Json{{"success", true}, {"status", "success"}, {"data", data}}); }

QByteArray countBody() {
    static const char *const words[] = {"Gula", "Teh", "Kopi", "Susu", "Roti", "Beras", "Minyak", "Sabun", "Pulpen", "Buku"};
    Json lines = Json::array();
    for (int i = 0; i < kLines; ++i) {
        Json line = Json::object();
        line["opname_detail_id"] = 100000 + i;
        line["product_id"] = i + 1;
        line["product_name"] = QStringLiteral("%1 Ukuran %2 Varian %3").arg(QLatin1String(words[(i * 7) % 10])).arg(i % 97).arg(i).toStdString();
        line["product_code"] = QStringLiteral("BRG-%1").arg(i, 6, 10, QLatin1Char('0')).toStdString();
        line["system_qty"] = i % 50;
        line["physical_qty"] = i % 3 == 0 ? Json(i % 50) : Json(nullptr);
        line["difference_qty"] = i % 3 == 0 ? Json(0) : Json(nullptr);
        lines.push_back(std::move(line));
    }
    const Json header{{"opname_id", 1}, {"opname_code", "OPN-BENCH-001"}, {"status", "draft"}};
    return okBody(Json{{"header", header}, {"details", lines}});
}

// The routes of the fake back-office (on a thread of its own, see support/server_thread.h).
std::function<void(FakeBackOffice &)> routes(QByteArray list, QByteArray detail) {
    return [list, detail](FakeBackOffice &s) {
        s.on("GET", "stock/opname", [list](const RecordedRequest &) { return FakeReply::text(list, 200, "application/json"); });
        s.on("GET", "stock/opname/1",
             [detail](const RecordedRequest &) { return FakeReply::text(detail, 200, "application/json"); });
    };
}

AuthProvider *g_auth = nullptr;

template <class F>
bool spinUntil(F done) {
    QElapsedTimer limit;
    limit.start();
    while (!done() && limit.elapsed() < 60000) QCoreApplication::processEvents(QEventLoop::WaitForMoreEvents, 5);
    return done();
}

struct Page {
    std::unique_ptr<QWidget> window;
    StockOpnameScreen *screen = nullptr;
};

Page openList() {
    Page page;
    page.window = std::make_unique<QWidget>();
    page.window->resize(1280, 800);
    auto *layout = new QVBoxLayout(page.window.get());
    layout->setContentsMargins(0, 0, 0, 0);
    page.window->show();
    page.screen = new StockOpnameScreen(g_auth, page.window.get());
    layout->addWidget(page.screen);
    spinUntil([&] { return !page.screen->isLoading() && !page.screen->sessions().empty(); });
    return page;
}

QWidget *firstRow(QWidget *window) {
    for (QWidget *w : window->findChildren<QWidget *>(QStringLiteral("opnameRow")))
        if (w->isVisible()) return w;
    return nullptr;
}

void tap(QWidget *w) {
    const QPointF at = QPointF(w->rect().center());
    QMouseEvent press(QEvent::MouseButtonPress, at, w->mapToGlobal(at), Qt::LeftButton, Qt::LeftButton, Qt::NoModifier);
    QMouseEvent release(QEvent::MouseButtonRelease, at, w->mapToGlobal(at), Qt::LeftButton, Qt::NoButton, Qt::NoModifier);
    QCoreApplication::sendEvent(w, &press);
    QCoreApplication::sendEvent(w, &release);
}

// Opens the count (from the tap to the painted first page).
void openSheet(Page &page) {
    tap(firstRow(page.window.get()));
    spinUntil([&] { return page.screen->isSheetShown(); });
    page.screen->sheet()->findChild<QScrollArea *>(QStringLiteral("opnameLines"))->viewport()->repaint();
}

int editors(QWidget *sheet) { return int(sheet->findChildren<ui::DigitsField *>(QStringLiteral("opnameLineInput")).size()); }

double peakRssMb() {
    rusage usage{};
    getrusage(RUSAGE_SELF, &usage);
    return double(usage.ru_maxrss) / 1024.0;
}

void BM_TapToFirstPage(benchmark::State &state) {
    {
        // The connection to the back-office is open when a user taps a count (the list used it).
        Page warm = openList();
        openSheet(warm);
    }
    int lines = 0, inputs = 0;
    for (auto _ : state) {
        state.PauseTiming();
        Page page = openList();
        state.ResumeTiming();
        QElapsedTimer clock;
        clock.start();
        openSheet(page);
        state.SetIterationTime(double(clock.nsecsElapsed()) / 1e9);
        lines = page.screen->sheet()->count().totalItems();
        inputs = editors(page.screen->sheet());
        page.window.reset();
        QCoreApplication::processEvents();
    }
    if (lines != kLines) state.SkipWithError("the sheet did not hold every line");
    if (inputs > 50) state.SkipWithError("rows off the page hold editors");
    state.counters["lines"] = lines;
    state.counters["editors"] = inputs;
    state.counters["peak_rss_mb"] = peakRssMb();
}
BENCHMARK(BM_TapToFirstPage)->UseManualTime()->Unit(benchmark::kMillisecond)->Iterations(5);

void BM_SheetSearchKeystroke(benchmark::State &state) {
    Page page = openList();
    openSheet(page);
    inventory::StockOpnameSheet *sheet = page.screen->sheet();
    auto *field = sheet->findChild<QLineEdit *>(QStringLiteral("opnameSheetSearch"));
    auto *lines = sheet->findChild<QScrollArea *>(QStringLiteral("opnameLines"));
    const QString prefix = state.range(0) == 0 ? QString() : QStringLiteral("gula");
    const QString typed = state.range(0) == 0 ? QStringLiteral("k") : QStringLiteral(" ");
    int shown = 0;
    for (auto _ : state) {
        field->setText(prefix);
        lines->viewport()->repaint();
        field->setCursorPosition(int(prefix.size()));
        QElapsedTimer clock;
        clock.start();
        QKeyEvent press(QEvent::KeyPress, typed.at(0).unicode(), Qt::NoModifier, typed);
        QCoreApplication::sendEvent(field, &press);
        lines->viewport()->repaint();
        state.SetIterationTime(double(clock.nsecsElapsed()) / 1e9);
        shown = int(sheet->count().filtered().size());
    }
    state.counters["matching"] = shown;
    state.counters["editors"] = editors(sheet);
    state.counters["peak_rss_mb"] = peakRssMb();
    state.SetLabel(state.range(0) == 0 ? "first character (20,000 lines tested)" : "a character after \"gula\"");
}
BENCHMARK(BM_SheetSearchKeystroke)->Arg(0)->Arg(1)->UseManualTime()->Unit(benchmark::kMillisecond)->Iterations(50);

} // namespace

int main(int argc, char **argv) {
    if (!qEnvironmentVariableIsSet("QT_QPA_PLATFORM")) qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    const Json list = Json::array({Json{{"opname_id", 1}, {"opname_code", "OPN-BENCH-001"}, {"status", "draft"},
                                        {"created_date", "2025-03-05 14:20:00"}, {"creator_name", "Admin"}}});
    ServerThread server(routes(okBody(list), countBody()));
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
    AuthProvider auth;
    g_auth = &auth;

    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    g_auth = nullptr;
    return 0;
}
