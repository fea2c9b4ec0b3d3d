// Demo data of the settings page: the health address of the connection test and device
// provisioning. Provisioning sets the offline PIN of the named cashier in the world's staff
// copy (a bcrypt verifier), so the next staff pull carries it and that cashier can sign in
// with card and new PIN while the server is away.
//
// The push answering "conflict" for queued sales is a start setting of the demo program,
// BREVOLAN_DEMO_PUSH_CONFLICT=1 (tests/support/demo_sync.cpp).

#include <QDateTime>
#include <crypt.h>

#include <cstring>
#include <memory>
#include <optional>

#include "demo_data.h"
#include "demo_world.h"
#include "fake_backoffice.h"

namespace demo_settings {
namespace {

// A bcrypt verifier of `plain` (cost 4 keeps the demo quick; the client accepts any cost).
std::optional<std::string> bcrypt(const QString &plain) {
    char salt[CRYPT_GENSALT_OUTPUT_SIZE];
    if (!crypt_gensalt_rn("$2b$", 4, nullptr, 0, salt, sizeof salt)) return std::nullopt;
    auto data = std::make_unique<crypt_data>();
    std::memset(data.get(), 0, sizeof(crypt_data));
    const QByteArray phrase = plain.toUtf8();
    const char *hash = crypt_r(phrase.constData(), salt, data.get());
    if (!hash || hash[0] == '*') return std::nullopt;
    return std::string(hash);
}

FakeReply refused(const char *message, int status = 422) {
    return FakeReply::json(Json{{"success", false}, {"message", message}}, status);
}

Json *staffEntry(demo::World &world, qint64 id) {
    for (Json &s : world.staff)
        if (s.value("bump_user_id", Json(0)).is_number_integer() && s["bump_user_id"].get<qint64>() == id) return &s;
    return nullptr;
}

} // namespace
} // namespace demo_settings

void installDemoSettings(FakeBackOffice &server, const DemoWorld &world) {
    using namespace demo_settings;
    server.on("GET", "/api/v2/health", FakeReply::json(Json{{"success", true}, {"status", "success"},
                                                            {"message", "Brevolan demo back-office"}}));

    server.on("POST", "auth/provision-device", [world](const RecordedRequest &r) {
        if (!world->accountByBearer(r.header("Authorization"))) return refused("Sesi tidak valid. Login ulang.", 401);
        const Json body = r.json();
        const Json *staff = json::member(body, "staff");
        const Json *branch = json::member(body, "branch_id");
        if (!branch || !branch->is_number_integer() || !world->branch(branch->get<qint64>()))
            return refused("Cabang tidak dikenal.");
        if (!staff || !staff->is_array() || staff->empty()) return refused("Daftar kasir kosong.");
        // Every cashier is checked before any PIN changes.
        for (const Json &cashier : *staff) {
            const Json *id = json::member(cashier, "bump_user_id");
            const Json *pin = json::member(cashier, "pin");
            if (!id || !id->is_number_integer() || !staffEntry(*world, id->get<qint64>()))
                return refused("Kasir tidak ditemukan di cabang ini.");
            if (!pin || !pin->is_string() || pin->get_ref<const std::string &>().size() < 4)
                return refused("PIN offline minimal 4 karakter.");
        }
        for (const Json &cashier : *staff) {
            const std::optional<std::string> verifier = bcrypt(json::textOf(cashier, "pin"));
            if (!verifier) return refused("PIN tidak dapat disimpan.", 500);
            Json *entry = staffEntry(*world, cashier["bump_user_id"].get<qint64>());
            (*entry)["offline_pin_verifier"] = *verifier;
            (*entry)["offline_enrolled"] = true;
        }
        const std::string expires = demo::stamp(QDateTime::currentDateTime().addDays(30));
        return FakeReply::json(Json{{"success", true},
                                    {"message", "Perangkat siap offline"},
                                    {"data", Json{{"device_id", body.value("device_id", Json(""))},
                                                  {"branch_id", *branch},
                                                  {"credential_expires_at", expires}}}});
    });
}
