// A stand-in for the program in the reliability tests: SyncService on a given
// database file, talking to a given (fake) back-office. The test kills it in the
// middle of its work and starts it again.
//
//   sync_push_child DB BASE_URL CERT_PEM queue N     queue N sales, print each uuid once stored
//   sync_push_child DB BASE_URL CERT_PEM queue-forever
//   sync_push_child DB BASE_URL CERT_PEM push        one push, print its result

#include <QCoreApplication>
#include <QDir>
#include <QThread>
#include <QFile>
#include <QSslCertificate>
#include <cstdio>

#include "core/api_service.h"
#include "core/constants/api_constants.h"
#include "core/platform_access.h"
#include "core/preferences.h"
#include "core/tls_config.h"
#include "services/sync/sync_service.h"
#include "support/fake_preferences.h"
#include "support/fake_secure_store.h"
#include "sync_wait.h"

namespace {

Json sale(int n) {
    Json item = Json::object();
    item["product_id"] = 100 + n;
    item["variant_id"] = nullptr;
    item["qty"] = 1;
    item["price"] = 1000 * n;
    Json s = Json::object();
    s["items"] = Json::array({item});
    s["payment_method"] = "cash";
    s["payment_method_id"] = 1;
    s["customer_type"] = "santri";
    s["customer_id"] = nullptr;
    s["customer_name"] = "Pembeli " + std::to_string(n);
    s["discount"] = 0;
    s["total_amount"] = 1000 * n;
    s["cash_received"] = 1000 * n;
    s["shift_id"] = 1;
    return s;
}

// Threads of this process.
qsizetype threadCount() {
    return QDir(QStringLiteral("/proc/self/task")).entryList(QDir::Dirs | QDir::NoDotAndDotDot).size();
}

// Ends the server client and waits until its network thread has gone too, so that nothing of
// it (OpenSSL's per-thread state) is still being torn down while the process ends.
void endNetwork(qsizetype threadsBefore) {
    ApiService::shutdown();
    for (int i = 0; i < 400 && threadCount() > threadsBefore; ++i) QThread::msleep(5);
}

void line(const QString &text) {
    std::printf("%s\n", qPrintable(text));
    std::fflush(stdout);
}

} // namespace

int main(int argc, char **argv) {
    QCoreApplication app(argc, argv);
    const QStringList args = app.arguments();
    if (args.size() < 5) {
        std::fprintf(stderr, "usage: sync_push_child DB BASE_URL CERT_PEM queue N|queue-forever|push\n");
        return 2;
    }
    QFile pem(args[3]);
    if (!pem.open(QIODevice::ReadOnly)) return 2;

    FakePreferences preferences;
    FakeSecureStore secureStore;
    platform::Services services;
    services.secureStore = &secureStore;
    platform::setServices(&services);
    preferences::setStoreForTesting(&preferences);
    ApiConstants::setBaseUrlForTesting(args[2]);
    tls::setExtraCaCertificatesForTesting(QSslCertificate::fromData(pem.readAll(), QSsl::Pem));
    SyncService::setDatabasePathForTesting(args[1]);

    try {
        sync_test::wait(ApiService::init());
        SyncService &sync = SyncService::instance();
        sync_test::wait(SyncService::init());

        const QString command = args[4];
        if (command == QLatin1String("queue") || command == QLatin1String("queue-forever")) {
            const int count = command == QLatin1String("queue") && args.size() > 5 ? args[5].toInt() : 1 << 30;
            for (int i = 1; i <= count; ++i) {
                const Json r = sync_test::wait(sync.saveOfflineTransaction(sale(i)));
                line(json::textOf(r, "uuid"));
            }
            return 0;
        }
        if (command == QLatin1String("push")) {
            const qsizetype threadsBefore = threadCount();
            const Json r = sync_test::wait(sync.syncTransactions());
            line(json::dump(r));
            endNetwork(threadsBefore);
            return 0;
        }
    } catch (const std::exception &e) {
        std::fprintf(stderr, "sync_push_child: %s\n", e.what());
        return 1;
    }
    return 2;
}
