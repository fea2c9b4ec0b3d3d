// Demo data of the synchronisation: the product catalogue, students and teachers with
// their RFID cards, the cashier staff with bcrypt verifiers for offline sign-in, the
// outbox push (each sale processed once, a sale pushed again recognised by its uuid),
// the server's sync status, conflict actions and the device status.
//
// Offline sign-in of the demo staff: card "RFID-KASIR-0001" with PIN "123456" (kasir1),
// card "RFID-KASIR-0002" with PIN "654321" (kasir2); "admin" is revoked.

#include <QDateTime>
#include <QRegularExpression>
#include <QSet>
#include <algorithm>
#include <memory>

#include "demo_data.h"
#include "fake_backoffice.h"

namespace {

struct DemoSync {
    Json products = Json::array();
    Json customers = Json::array();
    Json staff = Json::array();
    QSet<QString> processed; // sale uuids booked from pushes
    QString lastPushAt;
};

using demo::ok;
using demo::product;

std::string stamp(const QDateTime &at) { return at.toString(QStringLiteral("yyyy-MM-dd HH:mm:ss")).toStdString(); }

Json customer(int id, const char *kind, const char *name, const char *rfid, const char *identity, double balance,
              double debt, double transactionLimit, double dailyLimit, double spentToday, bool blocked = false) {
    Json c = Json::object();
    c["id"] = id;
    c["name"] = name;
    c["owner_type"] = kind;
    c["rfid_number"] = rfid;
    c["identity_number"] = identity;
    c["balance"] = balance;
    c["outstanding_debt"] = debt;
    c["is_blocked"] = blocked ? 1 : 0;
    c["transaction_limit"] = transactionLimit;
    c["daily_limit"] = dailyLimit;
    c["spent_today"] = spentToday;
    return c;
}

Json staffMember(int id, const char *username, const char *fullName, const char *role, bool revoked,
                 const char *cardVerifier, const char *pinVerifier) {
    Json s = Json::object();
    s["bump_user_id"] = id;
    s["username"] = username;
    s["full_name"] = fullName;
    s["role"] = role;
    s["branch_id"] = 1;
    s["revoked"] = revoked;
    s["offline_enrolled"] = true;
    s["rfid_token_verifier"] = cardVerifier;
    s["offline_pin_verifier"] = pinVerifier;
    return s;
}

void seed(DemoSync &demo) {
    demo.products = Json::array({
        product(1, "Roti Cokelat", "8990001000011", 5000.0, 3500.0, 40, 1, "Makanan"),
        product(2, "Nasi Bungkus Ayam", "8990001000028", 12000.0, 9000.0, 25, 1, "Makanan"),
        product(3, "Keripik Singkong", "8990001000035", 7000.0, 5000.0, 3, 1, "Makanan"),
        product(4, "Air Mineral 600ml", "8990002000010", 4000.0, 2500.0, 120, 2, "Minuman"),
        product(5, "Teh Manis Botol", "8990002000027", 6000.0, 4000.0, 60, 2, "Minuman"),
        product(6, "Susu UHT Cokelat", "8990002000034", 7500.0, 5500.0, 0, 2, "Minuman"),
        product(7, "Buku Tulis 38 Lembar", "8990003000019", 5000.0, 3200.0, 80, 3, "Alat Tulis"),
        product(8, "Pulpen Hitam", "8990003000026", 3000.0, 1800.0, 150, 3, "Alat Tulis"),
        product(9, "Pensil 2B", "8990003000033", 2500.0, 1500.0, 90, 3, "Alat Tulis"),
        product(10, "Kaos Santri", "8990004000018", 45000.0, 30000.0, 19, 4, "Pakaian"),
        product(11, "Peci Hitam", "8990004000025", 25000.0, 17000.0, 12, 4, "Pakaian"),
        product(12, "Sarung Tenun", "8990004000032", 85000.0, 60000.0, 7, 4, "Pakaian"),
        product(13, "Sabun Mandi", "8990005000017", 4500.0, 3000.0, 45, 5, "Kebutuhan Harian"),
        product(14, "Pasta Gigi Kecil", "8990005000024", 8000.0, 5600.0, 30, 5, "Kebutuhan Harian"),
    });

    demo.customers = Json::array({
        customer(101, "santri", "Ahmad Hidayat", "0004512301", "S-2024-001", 150000.0, 0.0, 50000.0, 75000.0, 0.0),
        customer(102, "santri", "Budi Santoso", "0004512302", "S-2024-002", 20000.0, 0.0, 25000.0, 40000.0, 15000.0),
        customer(103, "santri", "Citra Lestari", "0004512303", "S-2024-003", 5000.0, 12000.0, 30000.0, 50000.0, 0.0),
        customer(104, "santri", "Dewi Rahmawati", "0004512304", "S-2024-004", 250000.0, 0.0, 100000.0, 150000.0, 60000.0),
        customer(105, "santri", "Eko Prasetyo", "0004512305", "S-2024-005", 0.0, 0.0, 20000.0, 30000.0, 0.0, true),
        customer(106, "santri", "Fajar Nugroho", "0004512306", "S-2024-006", 80000.0, 0.0, 40000.0, 60000.0, 0.0),
        customer(107, "santri", "Gita Permata", "0004512307", "S-2024-007", 45000.0, 0.0, 25000.0, 50000.0, 10000.0),
        customer(108, "santri", "Hana Safitri", "0004512308", "S-2024-008", 120000.0, 5000.0, 50000.0, 75000.0, 0.0),
        customer(201, "asatidz", "Ustadz Ilham Maulana", "0009900101", "G-001", 500000.0, 0.0, 200000.0, 300000.0, 0.0),
        customer(202, "asatidz", "Ustadzah Jamilah", "0009900102", "G-002", 300000.0, 0.0, 150000.0, 250000.0, 20000.0),
    });

    // Verifiers: bcrypt (cost 10) of the card token and of the offline PIN.
    demo.staff = Json::array({
        staffMember(1, "kasir1", "Siti Aminah", "kasir", false,
                    "$2b$10$P88/8cw3LUfOLN7/KrfKYOJvnsZ27SrqiIc8Xr/cy9B2.LsW3R8gm",
                    "$2b$10$JjuOddBy94U1c0KjZ9mad.5W6e2OoxYDH40VlBIImWOuJTiWywRr2"),
        staffMember(2, "kasir2", "Rizki Ramadhan", "kasir", false,
                    "$2b$10$YWJh/jKeKQtwepfsNWZh5ewW5KNvUUu1UPACEnw4IPT8TY1YnQbNi",
                    "$2b$10$TFoTHoT.zFvTao0nX7jD5OpHYRxYmyauhuYXDw6Rn0v.RtQeWJu1W"),
        staffMember(3, "admin", "Admin Koperasi", "admin", true,
                    "$2b$10$fKVjhavd8L85tqRWeyHpfuUNYY0QUmBh7l21Uj79cUzqK/PVj4a8q",
                    "$2b$10$sZBNRR8GAOOquFaJFulsuOYL8nZNixROLE7UYAUAqrhHvYZ6XarVq"),
    });
}

int queryInt(const RecordedRequest &r, const char *key, int fallback) {
    bool ok = false;
    const int value = r.queryValue(QString::fromLatin1(key)).value_or(QString()).toInt(&ok);
    return ok ? value : fallback;
}

} // namespace

void installDemoSync(FakeBackOffice &server) {
    auto demo = std::make_shared<DemoSync>();
    seed(*demo);

    server.on("GET", "sync/products", [demo](const RecordedRequest &) {
        return FakeReply::json(ok(Json{{"products", demo->products}, {"sync_timestamp", stamp(QDateTime::currentDateTime())}}));
    });

    server.on("GET", "sync/customers", [demo](const RecordedRequest &r) {
        const int page = std::max(1, queryInt(r, "page", 1));
        const int perPage = std::clamp(queryInt(r, "per_page", 200), 1, 500);
        Json list = Json::array();
        int santri = 0, asatidz = 0;
        for (const Json &c : demo->customers) (c["owner_type"] == "santri" ? santri : asatidz)++;
        const int from = (page - 1) * perPage;
        for (int i = from; i < int(demo->customers.size()) && i < from + perPage; ++i) list.push_back(demo->customers[i]);
        return FakeReply::json(ok(Json{{"customers", list},
                                       {"pagination", {{"page", page}, {"per_page", perPage}, {"santri_total", santri}, {"asatidz_total", asatidz}}}}));
    });

    server.on("GET", "sync/staff", [demo](const RecordedRequest &) {
        return FakeReply::json(ok(Json{{"staff", demo->staff}, {"sync_timestamp", stamp(QDateTime::currentDateTime())}}));
    });

    server.on("POST", "sync/push", [demo](const RecordedRequest &r) {
        static const QRegularExpression uuidKey(QStringLiteral("^transactions\\[(\\d+)\\]\\[uuid\\]$"));
        Json details = Json::array();
        for (const auto &[key, value] : r.formItems()) {
            if (!uuidKey.match(key).hasMatch() || !value) continue;
            const bool again = demo->processed.contains(*value);
            demo->processed.insert(*value);
            details.push_back(Json{{"transaction_uuid", value->toStdString()},
                                   {"sync_status", "processed"},
                                   {"conflict_reason", nullptr},
                                   {"message", again ? "Transaksi sudah pernah diproses" : "Transaksi diproses"}});
        }
        demo->lastPushAt = QDateTime::currentDateTime().toString(QStringLiteral("yyyy-MM-dd HH:mm:ss"));
        return FakeReply::json(ok(Json{{"details", details}}));
    });

    server.on("GET", "sync/status", [demo](const RecordedRequest &) {
        return FakeReply::json(ok(Json{{"pending_count", 0},
                                       {"conflict_count", 0},
                                       {"failed_count", 0},
                                       {"processed_count", demo->processed.size()},
                                       {"last_sync_at", demo->lastPushAt.isEmpty() ? Json(nullptr) : Json(demo->lastPushAt.toStdString())}}));
    });

    server.on("POST", "sync/resolve-conflict", [](const RecordedRequest &r) {
        const QString uuid = r.formValue(QStringLiteral("transaction_uuid")).value_or(QString());
        const QString action = r.formValue(QStringLiteral("action")).value_or(QString());
        if (uuid.isEmpty() || (action != QLatin1String("force_process") && action != QLatin1String("discard")))
            return FakeReply::json(Json{{"success", false}, {"message", "Aksi tidak dikenal"}}, 422);
        return FakeReply::json(ok(Json{{"transaction_uuid", uuid.toStdString()}, {"action", action.toStdString()}}));
    });

    server.on("GET", "sync/device-status", [](const RecordedRequest &r) {
        return FakeReply::json(ok(Json{{"device_id", r.queryValue(QStringLiteral("device_id")).value_or(QString()).toStdString()},
                                       {"provisioned", true},
                                       {"branch_id", 1},
                                       {"credential_expires_at", stamp(QDateTime::currentDateTime().addDays(30))}}));
    });
}
