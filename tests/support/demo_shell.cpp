// Demo data of the shell: the notification centre and the profile.
//
//   GET  notifications/list     persistent notifications per user id: every severity (danger,
//                               warning, info, none, an unknown one), some already read
//   GET  notifications          alerts per user name: low stock (from the catalogue), consignment
//                               and settlement (the card sales waiting for it) with amounts
//   POST notifications/read     marks one notification of the user read (it stays read)
//   POST notifications/read-all marks all of them read
//   POST bump/profile/save      the signed-in user's (by bearer token) photo, full name or password,
//                               kept in the world's account, so a new sign-in returns them
//   GET  staff/photo/<id>       the photo saved for that user (a known bearer token needed)

#include <QByteArray>
#include <QDateTime>
#include <map>
#include <memory>

#include "demo_sales.h"
#include "demo_world.h"
#include "fake_backoffice.h"

namespace demo_shell {
namespace {

using demo::nowText;

// The state that all handlers below share. `world` is reached through a pointer, so a profile
// change made here is seen by whatever else holds the same world, while `notifications` belongs to
// this area alone and carries the read marks between requests.
struct DemoShell {
    DemoWorld world;
    // A user has no entry until `notificationsOf` is first called for that id.
    std::map<qint64, Json> notifications;  // by user id
};

// A null `severity` leaves the key out of the object instead of sending null or an empty text.
// `created_at` is the moment of this call, so a user's list is dated by the first request for it.
Json notification(int id, const char *type, const char *severity, const char *title, const char *message, int isRead) {
    Json n{{"notification_id", id}, {"type", type}};
    if (severity) n["severity"] = severity;
    n["title"] = title;
    n["message"] = message;
    n["is_read"] = isRead;
    n["created_at"] = nowText();
    return n;
}

// The notifications a user starts with.
Json startingNotifications(qint64 userId) {
    // Blocks of 100 keep the ids of different users apart: user 7 gets 701 to 705, user 8 starts
    // at 801. This holds while a user has fewer than 100 notifications.
    const int base = int(userId) * 100;
    return Json::array({
        notification(base + 1, "shift", "danger", "Shift kemarin belum ditutup",
                     "Tutup shift kemarin sebelum membuka shift baru.", 0),
        notification(base + 2, "low_stock", "warning", "Stok menipis", "Keripik Singkong tinggal 3 bungkus.", 0),
        notification(base + 3, "settlement", "info", "Settlement cashless selesai",
                     "Settlement minggu lalu sudah dicairkan ke rekening koperasi.", 1),
        notification(base + 4, "general", nullptr, "Jadwal libur koperasi",
                     "Koperasi tutup pada hari Jumat pekan depan.", 0),
        notification(base + 5, "system", "maintenance", "Pemeliharaan server",
                     "Server diperbarui Minggu pukul 22.00.", 1),
    });
}

// Returns the user's list, filling it on first use. The reference points into the map, so callers
// change the stored list through it, and it stays valid when other users are added. The id is not
// checked here.
Json &notificationsOf(DemoShell &demo, qint64 userId) {
    auto it = demo.notifications.find(userId);
    if (it == demo.notifications.end()) it = demo.notifications.emplace(userId, startingNotifications(userId)).first;
    return it->second;
}

int unreadCount(const Json &list) {
    int n = 0;
    // An item without `is_read` counts as unread. A fresh list gives 3, as two of its five items
    // start as read.
    for (const Json &item : list)
        if (item.value("is_read", Json(0)) == Json(0)) ++n;
    return n;
}

// Builds the alerts anew from the world on each call, so stock lowered by a sale or a sale that
// gets settled shows in the next answer. Nothing is stored, and there is no read mark for alerts.
Json alertsFor(const DemoShell &demo) {
    Json alerts = Json::array();
    for (const Json &p : demo.world->products) {
        const qint64 stock = json::intOf(p, "stock");
        // A stock of 5 still gives an alert, 6 does not; 0 is "danger" and 1 to 5 are "warning".
        if (stock > 5) continue;
        alerts.push_back(Json{{"type", "low_stock"},
                              {"severity", stock == 0 ? "danger" : "warning"},
                              {"title", "Stok " + p.value("product_name", std::string("produk"))},
                              {"message", "Sisa stok " + std::to_string(stock) + "."}});
    }
    // This alert is always present, and its amount is a JSON number, unlike the text amount of the
    // settlement alert below.
    alerts.push_back(Json{{"type", "consignment"},
                          {"severity", "info"},
                          {"title", "Konsinyasi siap diselesaikan"},
                          {"message", "Titipan CV Berkah Jaya sudah terjual 80%."},
                          {"amount", 1250000}});
    // The card sales waiting for their settlement, as a numeric text.
    double unsettled = 0;
    for (const Json &sale : demo.world->sales)
        if (demo::awaitsSettlement(*demo.world, sale)) unsettled += json::doubleOf(sale, "total");
    // The format 'f' with 0 decimals writes 1250000 as "1250000", where the default number format
    // would turn to an exponent. With no sale waiting the alert is still sent, with the amount
    // "0".
    alerts.push_back(Json{{"type", "settlement"},
                          {"severity", "warning"},
                          {"title", "Settlement cashless tertunda"},
                          {"message", "Ada transaksi kartu yang belum diselesaikan."},
                          {"amount", QString::number(unsettled, 'f', 0).toStdString()}});
    return alerts;
}

// Without `data` the answer has no "data" key at all.
Json ok(const char *message, Json data = nullptr) {
    Json out{{"success", true}, {"status", "success"}, {"message", message}};
    if (!data.is_null()) out["data"] = std::move(data);
    return out;
}

// The default status is 200, so a refusal may be told by `success` in the body alone; callers pass
// a 4xx status where the HTTP level should show it too.
FakeReply refused(const char *message, int status = 200) {
    return FakeReply::json(Json{{"success", false}, {"status", "error"}, {"message", message}}, status);
}

// A missing, empty or non-numeric field gives 0, which the handlers treat as no valid id.
qint64 formInt(const RecordedRequest &r, const char *key) {
    return r.formValue(QString::fromLatin1(key)).value_or(QString()).toLongLong();
}

} // namespace
} // namespace demo_shell

void installDemoShell(FakeBackOffice &server, const DemoWorld &world) {
    using namespace demo_shell;
    // Each handler captures this pointer by value, which keeps the state alive after this function
    // returns and makes a mark set by one request visible to the next.
    auto demo = std::make_shared<DemoShell>();
    demo->world = world;

    server.on("GET", "notifications/list", [demo](const RecordedRequest &r) {
        const qint64 userId = r.queryValue(QStringLiteral("user_id")).value_or(QString()).toLongLong();
        // Checked before the lookup, since `notificationsOf` would otherwise create a list for
        // user 0.
        if (userId <= 0) return refused("Pengguna tidak dikenal.", 422);
        const Json &list = notificationsOf(*demo, userId);
        return FakeReply::json(ok("OK", Json{{"notifications", list}, {"unread_count", unreadCount(list)}}));
    });

    server.on("GET", "notifications", [demo](const RecordedRequest &r) {
        // The name must be present but does not select anything: the alerts are the same for each
        // user.
        if (r.queryValue(QStringLiteral("username")).value_or(QString()).isEmpty()) return refused("Username kosong.", 422);
        const Json alerts = alertsFor(*demo);
        return FakeReply::json(Json{{"success", true}, {"count", alerts.size()}, {"alerts", alerts}});
    });

    server.on("POST", "notifications/read", [demo](const RecordedRequest &r) {
        const qint64 userId = formInt(r, "user_id");
        const qint64 id = formInt(r, "notification_id");
        bool found = false;
        for (Json &item : notificationsOf(*demo, userId))
            if (item.value("notification_id", Json(0)) == Json(id)) {
                // Marking an item that is already read counts as found, so repeating the request
                // succeeds again.
                item["is_read"] = 1;
                found = true;
            }
        if (!found) return refused("Notifikasi tidak ditemukan.");
        return FakeReply::json(ok("Notifikasi ditandai sudah dibaca"));
    });

    server.on("POST", "notifications/read-all", [demo](const RecordedRequest &r) {
        const qint64 userId = formInt(r, "user_id");
        if (userId <= 0) return refused("Pengguna tidak dikenal.", 422);
        for (Json &item : notificationsOf(*demo, userId)) item["is_read"] = 1;
        return FakeReply::json(ok("Semua notifikasi ditandai sudah dibaca"));
    });

    server.on("POST", "bump/profile/save", [demo](const RecordedRequest &r) {
        demo::Account *account = demo->world->accountByBearer(r.header("Authorization"));
        if (!account) return refused("Sesi tidak valid. Silakan login ulang.", 401);
        const auto items = r.formItems();
        // One request changes one field. Several fields, none, or a field without a value are
        // refused before anything is changed.
        if (items.size() != 1 || !items[0].second) return refused("Data profil tidak valid.", 422);
        const QString key = items[0].first;
        const QString value = *items[0].second;
        Json &user = account->user;
        if (key == QLatin1String("full_name")) {
            const QString name = value.trimmed();
            if (name.isEmpty()) return refused("Nama tidak boleh kosong.", 422);
            // The three name keys are set together, so a reader of any of them gets the new name.
            user["full_name"] = name.toStdString();
            user["name"] = name.toStdString();
            user["display_name"] = name.toStdString();
            return FakeReply::json(ok("Nama berhasil diperbarui", Json{{"full_name", user["full_name"]}}));
        }
        if (key == QLatin1String("password")) {
            // The password is not trimmed, so spaces count towards the six characters.
            if (value.size() < 6) return refused("Password minimal 6 karakter.", 422);
            account->password = value.toStdString();
            return FakeReply::json(ok("Password berhasil diubah"));
        }
        if (key == QLatin1String("profile_photo")) {
            // "data:image/<kind>;base64,<bytes>"
            const qsizetype comma = value.indexOf(QLatin1Char(','));
            // Without a comma `left(-1)` yields the whole text, which the `comma < 0` test below
            // then refuses.
            const QString head = value.left(comma);
            if (comma < 0 || !head.startsWith(QLatin1String("data:image/")) || !head.endsWith(QLatin1String(";base64")))
                return refused("Format foto tidak dikenali.", 422);
            // Decoding skips characters outside the base64 alphabet, so the check that follows
            // catches just a result with no bytes.
            const QByteArray bytes = QByteArray::fromBase64(value.mid(comma + 1).toLatin1());
            if (bytes.isEmpty()) return refused("Foto kosong.", 422);
            // Cuts the kind out between "data:image/" (11 characters) and ";base64" (7):
            // "data:image/PNG;base64" has 21 characters, which leaves 3, stored as "png".
            account->photoType = head.mid(11, head.size() - 11 - 7).toLower();
            account->photo = bytes;
            const std::string name = "staff_" + std::to_string(json::intOf(user, "user_id")) + "." +
                                     account->photoType.toStdString();
            // The user record holds just a name such as "staff_5.png"; the bytes stay in the
            // account and are served by the photo handler below.
            user["profile_photo"] = name;
            user["updated_date"] = nowText();
            return FakeReply::json(ok("Foto profil berhasil diperbarui", Json{{"profile_photo", name}}));
        }
        return refused("Data profil tidak dikenal.", 422);
    });

    server.on("GET", "staff/photo/*", [demo](const RecordedRequest &r) {
        if (!demo->world->accountByBearer(r.header("Authorization"))) return refused("Tidak diizinkan.", 401);
        // The rest of the path is the user id, "12" in "staff/photo/12"; text that is no number
        // becomes 0 in the lookup.
        const QString id = r.apiPath().mid(QStringLiteral("staff/photo/").size());
        demo::Account *account = demo->world->accountByUserId(id.toLongLong());
        if (!account || account->photo.isEmpty()) return refused("Foto tidak ditemukan.", 404);
        // The registered media type is "image/jpeg", so a photo saved as "jpg" is renamed here;
        // other kinds pass unchanged, as "png" to "image/png".
        const QByteArray type = account->photoType == QLatin1String("jpg") ? QByteArray("jpeg") : account->photoType.toLatin1();
        return FakeReply{200, account->photo, "image/" + type};
    });
}
