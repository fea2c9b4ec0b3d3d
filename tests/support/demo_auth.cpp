// Demo data of the sign-in: users for the password, card and second-factor roads, and shifts.
// The dashboard's figures are in demo_reports.cpp.
//
//   admin   / admin123      password user with every permission key
//   kasir1  / kasir123      cashier Siti Aminah; card "RFID-KASIR-0001" with PIN "123456"
//   kasir2  / kasir123      cashier Rizki Ramadhan; card "RFID-KASIR-0002" with PIN "654321"
//   manager / manager123    asks for a second factor: OTP "123456" (e-mail or WhatsApp),
//                           or card token "MFA-0001"
// The users live in the demo world (demo_world.cpp); the cards are the ones its staff copy
// enrols for offline sign-in.

#include <QDate>
#include <QDateTime>
#include <map>
#include <memory>

#include "demo_sales.h"
#include "demo_world.h"
#include "fake_backoffice.h"

namespace demo_auth {
namespace {

using demo::nowText;
using demo::stamp;

// What the sign-in adds to the demo world.
struct DemoAuth {
    // Dereferencing it gives the demo::World whose accounts, tokens, sales and shifts the handlers
    // below read and change.
    DemoWorld world;
    // One counter numbers both bearer tokens and session ids, so a number never appears twice
    // across the two kinds.
    int tokens = 0;
    // A single slot: a later login that needs a second factor overwrites it, and auth/verify-mfa
    // completes the latest one.
    QString pendingSecondFactor;             // username waiting for the second factor
};

// A null `data` leaves the key out altogether, while an empty array or object is still sent.
Json ok(const char *message, Json data = nullptr) {
    Json out{{"success", true}, {"status", "success"}, {"message", message}};
    if (!data.is_null()) out["data"] = std::move(data);
    return out;
}

// Builds only the body; the caller picks the HTTP status when wrapping it in FakeReply::json, as
// shifts/open does with 422.
Json refused(const char *message) { return Json{{"success", false}, {"status", "error"}, {"message", message}}; }

// A new bearer token, remembered in the world for the user it was handed to.
std::string newToken(DemoAuth &demo, const std::string &username) {
    // The counter is raised before it is read, so numbering starts at 1.
    const std::string token = "demo-token-" + std::to_string(++demo.tokens);
    demo.world->tokens[token] = username;
    return token;
}

// The figures of a shift from the sales booked under it: totals split into cash taken into
// the drawer and everything else (student cards), the count and the latest sales.
struct ShiftSales {
    // Equals cash plus nonCash, because each sale is added to exactly one of the two.
    double total = 0;
    double cash = 0;
    double nonCash = 0;
    int count = 0;
    // Newest booking first, cut to five entries once all sales are counted.
    Json recent = Json::array();
};

// Scans the whole sales list on each call and keeps no running totals, so shifts/close and
// shifts/dashboard get the same figures for the same shift.
ShiftSales salesOfShift(const demo::World &world, const Json &shift) {
    ShiftSales out;
    const QString id = json::textOf(shift, "shift_id");
    for (const Json &sale : world.sales) {
        // Without the isEmpty test, a shift lacking an id would match every sale that has no
        // shift_id, since both read as empty text.
        if (id.isEmpty() || json::textOf(sale, "shift_id") != id) continue;
        // A sale without a total adds 0 to the sums but still counts as a transaction.
        const double total = json::doubleOf(sale, "total", 0.0);
        out.total += total;
        (demo::isCashSale(sale) ? out.cash : out.nonCash) += total;
        ++out.count;
        // Inserting at the front reverses booking order: seven sales end up as 7, 6, 5, 4, 3, 2,
        // 1, and the trim below leaves 7 to 3.
        out.recent.insert(out.recent.begin(), Json{{"sale_code", sale.value("sale_code", Json(""))},
                                                   {"grand_total", total},
                                                   {"method_name", demo::isCashSale(sale) ? "Tunai" : "Kartu Santri"},
                                                   {"created_date", sale.value("created_at", Json(""))}});
    }
    // Trimming waits until after the loop so that the sums cover every sale; the size test keeps
    // begin() + 5 inside the array.
    if (out.recent.size() > 5) out.recent.erase(out.recent.begin() + 5, out.recent.end());
    return out;
}

} // namespace
} // namespace demo_auth

// Registers the sign-in and shift routes. A login either hands out a token at once or parks the
// username until auth/verify-mfa; shifts/open files a shift under its user, shifts/dashboard reads
// it, and shifts/close moves its figures into the history.
void installDemoAuth(FakeBackOffice &server, const DemoWorld &world) {
    using namespace demo_auth;
    // Handlers capture this pointer by value, so they share one state that outlives this function.
    auto demo = std::make_shared<DemoAuth>();
    demo->world = world;

    server.on("POST", "auth/login", [demo](const RecordedRequest &r) {
        // The identifier is trimmed, but the password is compared exactly as posted.
        const std::string identifier = r.formValue(QStringLiteral("identifier")).value_or(QString()).trimmed().toStdString();
        const std::string password = r.formValue(QStringLiteral("password")).value_or(QString()).toStdString();
        auto it = demo->world->accounts.find(identifier);
        // The end() test must come first, because `it` may not be dereferenced for an unknown
        // user. Both cases give the same message.
        if (it == demo->world->accounts.end() || it->second.password != password)
            return FakeReply::json(Json{{"status", "error"}, {"message", "ID pengguna atau password salah."}}, 401);
        // Drawn before the branch because both replies carry it. On a fresh demo, kasir1 gets
        // demo-session-1 and then demo-token-2.
        const std::string session = "demo-session-" + std::to_string(++demo->tokens);
        // No token is issued on this road; the client gets one from auth/verify-mfa.
        if (it->second.needsSecondFactor) {
            demo->pendingSecondFactor = QString::fromStdString(identifier);
            return FakeReply::json(Json{{"status", "mfa_required"},
                                        {"message", "Verifikasi tambahan diperlukan."},
                                        {"user", it->second.user},
                                        {"methods", Json::array({"rfid", "email", "phone"})},
                                        {"session_id", session}});
        }
        return FakeReply::json(Json{{"status", "success"},
                                    {"message", "Login berhasil"},
                                    {"token", newToken(*demo, identifier)},
                                    {"user", it->second.user},
                                    {"session_id", session}});
    });

    // Reads a JSON body, unlike the form fields of auth/login, and returns the token inside
    // `data`. Card and PIN must belong to the same account.
    server.on("POST", "auth/login-rfid", [demo](const RecordedRequest &r) {
        const Json body = r.json();
        const QString card = json::textOf(body, "rfid").trimmed();
        const QString pin = json::textOf(body, "pin");
        for (const auto &[name, account] : demo->world->accounts) {
            // The isEmpty test keeps accounts without a card out, as an empty posted card would
            // otherwise equal theirs.
            if (account.card.isEmpty() || account.card != card || account.pin != pin) continue;
            const std::string expires = stamp(QDateTime::currentDateTime().addDays(7));
            return FakeReply::json(Json{{"success", true},
                                        {"message", "Login RFID berhasil"},
                                        {"data", Json{{"token", newToken(*demo, name)},
                                                      {"user", account.user},
                                                      {"credential_expires_at", expires}}}});
        }
        return FakeReply::json(Json{{"success", false}, {"message", "Kartu atau PIN tidak dikenal."}}, 401);
    });

    // Nothing is sent or stored, so the handler captures no state; auth/verify-mfa compares with a
    // fixed code.
    server.on("POST", "auth/send-otp", [](const RecordedRequest &r) {
        const QString method = r.formValue(QStringLiteral("method")).value_or(QString());
        // "rfid" is refused here although auth/login lists it: the card token goes straight to
        // auth/verify-mfa and needs no code.
        if (method != QLatin1String("email") && method != QLatin1String("phone"))
            return FakeReply::json(Json{{"status", "error"}, {"message", "Metode tidak tersedia."}});
        return FakeReply::json(Json{{"status", "success"},
                                    {"message", method == QLatin1String("email") ? "Kode OTP dikirim ke email (demo: 123456)."
                                                                                 : "Kode OTP dikirim via WhatsApp (demo: 123456)."},
                                    {"cooldown", 30}});
    });

    // Either factor is enough by itself; a missing field reads as empty and matches neither value.
    server.on("POST", "auth/verify-mfa", [demo](const RecordedRequest &r) {
        const QString code = r.formValue(QStringLiteral("otp_code")).value_or(QString());
        const QString card = r.formValue(QStringLiteral("rfid_token")).value_or(QString());
        const bool passed = code == QLatin1String("123456") || card == QLatin1String("MFA-0001");
        if (!passed) return FakeReply::json(Json{{"status", "error"}, {"message", "Kode verifikasi salah."}});
        // Falls back to "manager" when no login has been parked, so the route can be called by
        // itself.
        const std::string who = demo->pendingSecondFactor.isEmpty() ? "manager" : demo->pendingSecondFactor.toStdString();
        // accounts[who] would add an empty account for an unknown name, so `who` has to be an
        // existing key; a parked name is one, because auth/login found it.
        return FakeReply::json(Json{{"status", "success"},
                                    {"message", "Verifikasi berhasil"},
                                    {"token", newToken(*demo, who)},
                                    {"user", demo->world->accounts[who].user}});
    });

    server.on("POST", "auth/logout", FakeReply::json(Json{{"status", "success"}, {"message", "Logout berhasil"}}));

    // Open shifts are keyed by user id, which limits each user to one at a time.
    server.on("POST", "shifts/open", [demo](const RecordedRequest &r) {
        // Missing or non-numeric text converts to 0, which the next check refuses.
        const qint64 userId = r.formValue(QStringLiteral("user_id")).value_or(QString()).toLongLong();
        if (userId <= 0) return FakeReply::json(refused("Pengguna tidak dikenal."), 422);
        if (demo->world->openShifts.count(userId)) return FakeReply::json(refused("Shift masih terbuka."));
        // Taken after both checks, so a refused request uses up no shift id.
        const int id = demo->world->nextShiftId++;
        const double opening = r.formValue(QStringLiteral("starting_balance")).value_or(QString()).toDouble();
        // The code joins the day and the id: id 7 gives "SH-", the date as yyyyMMdd, then "-7".
        Json shift{{"shift_id", id},
                   {"shift_code", QStringLiteral("SH-%1-%2").arg(QDate::currentDate().toString(QStringLiteral("yyyyMMdd"))).arg(id).toStdString()},
                   {"opened_at", nowText()},
                   {"opening_cash", opening},
                   {"branch_id", 1}};
        demo->world->openShifts[userId] = shift;
        return FakeReply::json(ok("Shift berhasil dibuka", Json{{"shift", shift}}));
    });

    // Finds the shift by its own id; the owner comes from the map key, so no user id is needed.
    server.on("POST", "shifts/close", [demo](const RecordedRequest &r) {
        const QString shiftId = r.formValue(QStringLiteral("shift_id")).value_or(QString());
        for (auto it = demo->world->openShifts.begin(); it != demo->world->openShifts.end(); ++it) {
            if (json::textOf(it->second, "shift_id") != shiftId) continue;
            // operator[] creates a null entry at a user's first closing, which the next line turns
            // into an array.
            Json &history = demo->world->shiftHistory[it->first];
            if (!history.is_array()) history = Json::array();
            // Has to run while the shift is still in openShifts, because it reads the shift
            // through `it`.
            const ShiftSales sold = salesOfShift(*demo->world, it->second);
            // Goes in at the front, so the history runs newest first. The ending balance is the
            // posted amount, not one worked out from the sales.
            history.insert(history.begin(),
                           Json{{"shift_code", it->second["shift_code"]},
                                {"opened_at", it->second["opened_at"]},
                                {"closed_at", nowText()},
                                {"total_sales", sold.total},
                                {"total_transactions", sold.count},
                                {"ending_balance", r.formValue(QStringLiteral("ending_balance")).value_or(QString()).toDouble()}});
            // Erasing invalidates `it`; returning right after keeps the loop from advancing it.
            demo->world->openShifts.erase(it);
            return FakeReply::json(ok("Shift berhasil ditutup"));
        }
        return FakeReply::json(refused("Shift tidak ditemukan."));
    });

    // Answers for users without an open shift too: active_shift is null, the figures are zero and
    // the lists of sales and history may be empty.
    server.on("GET", "shifts/dashboard", [demo](const RecordedRequest &r) {
        const qint64 userId = r.queryValue(QStringLiteral("user_id")).value_or(QString()).toLongLong();
        Json data = Json::object();
        auto open = demo->world->openShifts.find(userId);
        const bool isOpen = open != demo->world->openShifts.end();
        const ShiftSales sold = isOpen ? salesOfShift(*demo->world, open->second) : ShiftSales();
        data["active_shift"] = isOpen ? open->second : Json(nullptr);
        data["shift_summary"] = Json{{"total_sales", sold.total}, {"cash_sales", sold.cash}, {"non_cash_sales", sold.nonCash}};
        data["shift_trx_count"] = sold.count;
        data["recent_sales"] = sold.recent;
        // A fixed row, independent of the catalogue's stock.
        data["low_stock_items"] = Json::array({Json{{"product_name", "Keripik Singkong"}, {"stock", 3}, {"min_stock", 5}}});
        auto history = demo->world->shiftHistory.find(userId);
        data["shift_history"] = history == demo->world->shiftHistory.end() ? Json::array() : history->second;
        return FakeReply::json(ok("OK", data));
    });
}
