// Demo data of the synchronisation: the product catalogue, students and teachers with
// their RFID cards, the cashier staff with bcrypt verifiers for offline sign-in, the
// outbox push (each pushed sale booked into the world's sales once per uuid, so it lowers
// the stock and shows in the history; a uuid booked before, by a post or a push, is not
// booked again), the server's sync status, conflict actions and the device status.
//
// Offline sign-in of the demo staff: card "RFID-KASIR-0001" with PIN "123456" (kasir1),
// card "RFID-KASIR-0002" with PIN "654321" (kasir2); "admin" is revoked.
//
// Started with BREVOLAN_DEMO_PUSH_CONFLICT=1 the push answers every sale not booked yet with
// "conflict" and a `conflict_reason`, so the settings page's conflict dialog fills; a sale
// sent with "force_process" counts as processed by the server, one sent with "discard" is
// dropped.

#include <QDateTime>
#include <QRegularExpression>
#include <QSet>
#include <algorithm>
#include <map>
#include <memory>

#include "demo_data.h"
#include "demo_world.h"
#include "fake_backoffice.h"

namespace demo_sync {
namespace {

// What the synchronisation adds to the demo world.
struct DemoSync {
    DemoWorld world;
    int processed = 0; // pushed sales answered as processed
    bool conflictOnPush = false; // BREVOLAN_DEMO_PUSH_CONFLICT
    QSet<QString> forced;        // uuids the server was told to process anyway
    QString lastPushAt;
};

using demo::ok;
using demo::stamp;

int queryInt(const RecordedRequest &r, const char *key, int fallback) {
    bool ok = false;
    const int value = r.queryValue(QString::fromLatin1(key)).value_or(QString()).toInt(&ok);
    return ok ? value : fallback;
}

} // namespace
} // namespace demo_sync

void padDemoCatalogue(demo::World &world, int count) {
    static const char *const kinds[] = {"Roti", "Susu", "Buku Tulis", "Pulpen", "Sabun", "Air Mineral", "Mi Instan", "Kaos"};
    qint64 next = 1;
    for (const Json &p : world.products) next = std::max<qint64>(next, json::intOf(p, "product_id") + 1);
    for (int n = int(world.products.size()); n < count; ++n, ++next) {
        const std::string name = std::string(kinds[next % 8]) + " Varian " + std::to_string(next);
        const std::string code = "BRG-" + std::to_string(100000 + next);
        const int category = int(1 + next % 6);
        world.products.push_back(demo::product(int(next), name.c_str(), code.c_str(), 2000.0 + double(next % 500) * 100,
                                               1500.0 + double(next % 500) * 80, int(next % 60), category, "Umum"));
    }
}

void installDemoSync(FakeBackOffice &server, const DemoWorld &world) {
    using namespace demo_sync;
    auto demo = std::make_shared<DemoSync>();
    demo->world = world;
    demo->conflictOnPush = !qEnvironmentVariableIsEmpty("BREVOLAN_DEMO_PUSH_CONFLICT");

    server.on("GET", "sync/products", [demo](const RecordedRequest &) {
        return FakeReply::json(ok(Json{{"products", demo->world->products}, {"sync_timestamp", stamp(QDateTime::currentDateTime())}}));
    });

    server.on("GET", "sync/customers", [demo](const RecordedRequest &r) {
        const int page = std::max(1, queryInt(r, "page", 1));
        const int perPage = std::clamp(queryInt(r, "per_page", 200), 1, 500);
        Json list = Json::array();
        int santri = 0, asatidz = 0;
        for (const Json &c : demo->world->customers) (c["owner_type"] == "santri" ? santri : asatidz)++;
        const int from = (page - 1) * perPage;
        for (int i = from; i < int(demo->world->customers.size()) && i < from + perPage; ++i) list.push_back(demo->world->customers[i]);
        return FakeReply::json(ok(Json{{"customers", list},
                                       {"pagination", {{"page", page}, {"per_page", perPage}, {"santri_total", santri}, {"asatidz_total", asatidz}}}}));
    });

    server.on("GET", "sync/staff", [demo](const RecordedRequest &) {
        return FakeReply::json(ok(Json{{"staff", demo->world->staff}, {"sync_timestamp", stamp(QDateTime::currentDateTime())}}));
    });

    server.on("POST", "sync/push", [demo](const RecordedRequest &r) {
        // transactions[i][uuid], transactions[i][transaction_data][key],
        // transactions[i][transaction_data][items][j][key]
        static const QRegularExpression uuidKey(QStringLiteral("^transactions\\[(\\d+)\\]\\[uuid\\]$"));
        static const QRegularExpression itemKey(
            QStringLiteral("^transactions\\[(\\d+)\\]\\[transaction_data\\]\\[items\\]\\[(\\d+)\\]\\[(\\w+)\\]$"));
        static const QRegularExpression fieldKey(
            QStringLiteral("^transactions\\[(\\d+)\\]\\[transaction_data\\]\\[(\\w+)\\]$"));
        std::map<int, QString> uuids;
        std::map<int, demo::SaleForm> forms;
        for (const auto &[key, value] : r.formItems()) {
            const QString text = value.value_or(QString());
            if (const auto m = uuidKey.match(key); m.hasMatch()) uuids[m.captured(1).toInt()] = text;
            else if (const auto m = itemKey.match(key); m.hasMatch())
                forms[m.captured(1).toInt()].items[m.captured(2).toInt()][m.captured(3)] = text;
            else if (const auto m = fieldKey.match(key); m.hasMatch()) forms[m.captured(1).toInt()].fields[m.captured(2)] = text;
        }
        const QString operatorId = r.formValue(QStringLiteral("operator_user_id")).value_or(QString());
        const Json userId = operatorId.isEmpty() ? Json(nullptr) : Json(operatorId.toLongLong());
        Json details = Json::array();
        for (const auto &[index, uuid] : uuids) {
            if (uuid.isEmpty()) continue;
            if (demo->conflictOnPush && !demo->forced.contains(uuid) && !demo->world->saleByUuid(uuid)) {
                details.push_back(Json{{"transaction_uuid", uuid.toStdString()},
                                       {"sync_status", "conflict"},
                                       {"conflict_reason", "Stok di server tidak mencukupi untuk transaksi ini (demo)"},
                                       {"message", "Transaksi bentrok dengan data server"}});
                continue;
            }
            const demo::Booking booking = demo->world->bookSale(forms[index], uuid, userId);
            if (booking.sale.is_null()) {
                details.push_back(Json{{"transaction_uuid", uuid.toStdString()},
                                       {"sync_status", "conflict"},
                                       {"conflict_reason", booking.error.toStdString()},
                                       {"message", booking.error.toStdString()}});
                continue;
            }
            ++demo->processed;
            details.push_back(Json{{"transaction_uuid", uuid.toStdString()},
                                   {"sync_status", "processed"},
                                   {"conflict_reason", nullptr},
                                   {"sale_code", booking.sale["sale_code"]},
                                   {"message", booking.again ? "Transaksi sudah pernah diproses" : "Transaksi diproses"}});
        }
        demo->lastPushAt = QDateTime::currentDateTime().toString(QStringLiteral("yyyy-MM-dd HH:mm:ss"));
        return FakeReply::json(ok(Json{{"details", details}}));
    });

    server.on("GET", "sync/status", [demo](const RecordedRequest &) {
        return FakeReply::json(ok(Json{{"pending_count", 0},
                                       {"conflict_count", 0},
                                       {"failed_count", 0},
                                       {"processed_count", demo->processed},
                                       {"last_sync_at", demo->lastPushAt.isEmpty() ? Json(nullptr) : Json(demo->lastPushAt.toStdString())}}));
    });

    server.on("POST", "sync/resolve-conflict", [demo](const RecordedRequest &r) {
        const QString uuid = r.formValue(QStringLiteral("transaction_uuid")).value_or(QString());
        const QString action = r.formValue(QStringLiteral("action")).value_or(QString());
        if (uuid.isEmpty() || (action != QLatin1String("force_process") && action != QLatin1String("discard")))
            return FakeReply::json(Json{{"success", false}, {"message", "Aksi tidak dikenal"}}, 422);
        if (action == QLatin1String("force_process")) demo->forced.insert(uuid);
        return FakeReply::json(ok(Json{{"transaction_uuid", uuid.toStdString()}, {"action", action.toStdString()}}));
    });

    server.on("GET", "sync/device-status", [](const RecordedRequest &r) {
        return FakeReply::json(ok(Json{{"device_id", r.queryValue(QStringLiteral("device_id")).value_or(QString()).toStdString()},
                                       {"provisioned", true},
                                       {"branch_id", 1},
                                       {"credential_expires_at", stamp(QDateTime::currentDateTime().addDays(30))}}));
    });
}
