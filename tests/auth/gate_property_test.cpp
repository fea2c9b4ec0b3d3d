// The gates read the whole reply: starting from every sound yes of each gate (the device
// status, the card sign-in, a staff entry, the card limit check), no reply made from it by
// (a) a failure, revoked or inactive marker put at any depth (a member of any object, an
// element of any list), (b) a yes word replaced by one no gate knows, or (c) an HTTP status of
// an error, renews a credential, signs anyone in, or lets a card sale on.
#include <set>

#include "auth_fixture.h"
#include "core/api_service.h"
#include "core/constants/api_constants.h"
#include "core/utils/gate_words.h"
#include "core/write_verdict.h"
#include "services/auth_service.h"
#include "services/card_payment_rules.h"
#include "services/offline_auth.h"
#include "support/reply_mutants.h"

using namespace auth_test;

namespace {

const char *const kDeviceYes[] = {
    R"({"success":true,"data":{"provisioned":true,"credential_expires_at":"2030-01-31"}})",
    R"({"success":true,"message":"Perangkat aktif","status":"success","data":{"device_id":"D-1","branch_id":1,
        "status":"active","device":{"status":"Active","is_active":true,"revoked":false,"revoked_at":null},
        "credential_expires_at":"2099-12-31 23:59:59","branches":[{"branch_id":1,"active":1}]}})",
};
const char *const kSignInYes[] = {
    R"({"success":true,"message":"Login RFID berhasil","data":{"token":"tok-r","credential_expires_at":"2030-01-31",
        "user":{"bump_user_id":7,"branch_id":2,"permissions":["bump.terminal"]}}})",
    R"({"success":true,"message":"OK","data":{"token":"tok-r","credential_expires_at":"2030-01-31",
        "device":{"status":"active","revoked":false},"user":{"bump_user_id":7,"status":"aktif","is_active":1,
        "revoked":"0","deleted_at":null,"roles":[{"name":"kasir","active":true}]}}})",
};
// The members beside the verifiers of a staff entry.
const char *const kStaffYes[] = {
    R"({"bump_user_id":7,"username":"rina","full_name":"Rina Kasir","role":"Kasir","branch_id":2,"revoked":false})",
    R"({"bump_user_id":7,"full_name":"Rina Kasir","revoked":"0","revoked_at":"","deleted_at":null,"is_active":"1",
        "active":true,"status":"Active","is_blocked":0,"roles":[{"name":"kasir","status":"aktif"}]})",
};
// (A check that asks for the PIN is no yes: the sale goes on only with the PIN, which the server
// checks.)
const char *const kLimitYes[] = {
    R"({"success":true,"data":{"status":"ok","can_proceed":true,"remaining":50000}})",
    R"({"success":true,"status":"success","data":{"status":"OK","can_proceed":"1"}})",
    R"({"status":"sukses","message":"Limit cukup","data":{"status":"Success","allowed":true,
        "checks":[{"status":"ok","allowed":1}],"santri":{"is_blocked":false,"is_active":true}}})",
};

// What a gate gives from a reply: whether it passes (renews, signs in, lets in, lets the sale
// on) and whether it bars (ends the offline credential; the device gates only).
struct Outcome {
    bool passes = false;
    bool bars = false;
};

enum class Gate { DeviceStatus, SignIn, Staff, Limit };

const char *nameOf(Gate gate) {
    switch (gate) {
    case Gate::DeviceStatus: return "device status";
    case Gate::SignIn: return "card sign-in";
    case Gate::Staff: return "staff entry";
    case Gate::Limit: return "limit check";
    }
    return "";
}

const QString &cardVerifier() {
    static const QString v = bcryptHash(QStringLiteral("CARD-7"));
    return v;
}
const QString &pinVerifier() {
    static const QString v = bcryptHash(QStringLiteral("2468"));
    return v;
}

Outcome outcomeOf(Gate gate, const Json &reply) {
    switch (gate) {
    case Gate::DeviceStatus:
        return {gates::deviceStatusRenews(reply), gates::deviceStatusStandingOf(reply) == gates::DeviceStanding::Barred};
    case Gate::SignIn: {
        const gates::DeviceStanding standing = gates::deviceStandingOf(reply);
        return {standing == gates::DeviceStanding::Good, standing == gates::DeviceStanding::Barred};
    }
    case Gate::Staff: {
        Json entry = reply.is_object() ? reply : Json::object();
        entry["offline_enrolled"] = true;
        entry["rfid_token_verifier"] = cardVerifier().toStdString();
        entry["offline_pin_verifier"] = pinVerifier().toStdString();
        const std::vector<Json> staff = {entry};
        return {verifyStaffOffline(staff, QStringLiteral("CARD-7"), QStringLiteral("2468")).has_value(), false};
    }
    case Gate::Limit: {
        const Json customer = j(R"({"id":5,"owner_type":"santri","balance":100000})");
        const Json decision = evaluateOnlineRfidPayment(customer, limitCheckOf(reply), 5000, 100000);
        return {json::boolOf(decision, "ok"), false};
    }
    }
    return {};
}

std::vector<std::pair<Gate, Json>> yeses() {
    std::vector<std::pair<Gate, Json>> out;
    for (const char *r : kDeviceYes) out.emplace_back(Gate::DeviceStatus, j(r));
    for (const char *r : kSignInYes) out.emplace_back(Gate::SignIn, j(r));
    for (const char *r : kStaffYes) out.emplace_back(Gate::Staff, j(r));
    for (const char *r : kLimitYes) out.emplace_back(Gate::Limit, j(r));
    return out;
}

// Every object and list of `value`, as JSON pointers ("" is the value itself).
void structuredPaths(const Json &value, const std::string &at, std::vector<std::string> &out) {
    if (!value.is_structured()) return;
    out.push_back(at);
    if (value.is_object()) {
        for (auto it = value.begin(); it != value.end(); ++it) structuredPaths(it.value(), at + "/" + it.key(), out);
    } else {
        for (std::size_t i = 0; i < value.size(); ++i) structuredPaths(value[i], at + "/" + std::to_string(i), out);
    }
}

// Every member of every object whose name is one of `names`, as JSON pointers.
void memberPaths(const Json &value, const std::string &at, const std::set<std::string> &names, std::vector<std::string> &out) {
    if (value.is_object()) {
        for (auto it = value.begin(); it != value.end(); ++it) {
            if (names.count(it.key())) out.push_back(at + "/" + it.key());
            memberPaths(it.value(), at + "/" + it.key(), names, out);
        }
    } else if (value.is_array()) {
        for (std::size_t i = 0; i < value.size(); ++i) memberPaths(value[i], at + "/" + std::to_string(i), names, out);
    }
}

// Where each gate reads the standing of the device, the person or the limit (as JSON pointers):
// there a flag or a time of its own says no; elsewhere they are another record's.
const std::set<std::string> &placesOf(Gate gate) {
    static const std::set<std::string> device = {"", "/data", "/data/device", "/data/user"};
    static const std::set<std::string> person = {"", "/user"};
    static const std::set<std::string> limit = {"", "/data"};
    switch (gate) {
    case Gate::DeviceStatus:
    case Gate::SignIn: return device;
    case Gate::Staff: return person;
    case Gate::Limit: return limit;
    }
    return device;
}

// Markers that say failure, or that the device or the person is out. `out`: a device gate
// must bar on it, not only refuse to renew. `placed`: a mark of the gate's own record only
// (another record's `is_active` false, a feature's, says nothing of the device).
struct Marker {
    const char *name;
    const char *value;
    bool out;
    bool placed = false;
};
const Marker kMarkers[] = {
    {"status", R"("revoked")", true},          {"status", R"("Tidak Aktif")", true},
    {"state", R"("blocked")", true},           {"status", R"("failed")", true},
    {"result", R"("denied")", true},           {"status", R"("declined")", true},
    {"is_active", "false", true, true},        {"is_active", "null", false, true},
    {"active", "0", true, true},               {"revoked", "true", true},
    {"is_blocked", "1", true},                 {"suspended", R"("yes")", true},
    {"deleted_at", R"("2026-12-01")", true, true}, {"revoked_at", "1764547200", true, true},
    {"success", "false", false},               {"error", R"("Ditolak")", false},
    {"errors", R"(["Ditolak"])", false},       {"can_proceed", "false", false},
    {"message", R"("Perangkat dicabut")", true}, {"message", R"("Akses ditolak")", false},
};

// The verdict members of the yes replies where the gate reads them, each given a word no gate
// knows; `can_proceed` (and the limit's `allowed`) wherever they stand.
const std::set<std::string> kVerdictMembers = {"status", "state",     "result",  "success",     "ok",
                                               "is_active", "active", "revoked", "is_blocked", "can_proceed",
                                               "allowed"};

bool readWherever(Gate gate, const std::string &path) {
    const std::string name = path.substr(path.rfind('/') + 1);
    return name == "can_proceed" || (gate == Gate::Limit && name == "allowed");
}

} // namespace

TEST(GateProperty, NoMarkerAtAnyDepthAndNoUnknownWordPassesAGate) {
    for (const auto &[gate, yes] : yeses()) {
        SCOPED_TRACE(std::string(nameOf(gate)) + ": " + yes.dump());
        ASSERT_TRUE(outcomeOf(gate, yes).passes) << "a sound yes";

        // (a) a marker as a member of every object, and as an element of every list.
        std::vector<std::string> paths;
        structuredPaths(yes, "", paths);
        for (const std::string &path : paths) {
            for (const Marker &marker : kMarkers) {
                if (marker.placed && !placesOf(gate).count(path)) continue;
                Json mutant = yes;
                Json &node = mutant[Json::json_pointer(path)];
                if (node.is_object()) node[marker.name] = Json::parse(marker.value);
                else node.push_back(Json{{marker.name, Json::parse(marker.value)}});
                const Outcome out = outcomeOf(gate, mutant);
                EXPECT_FALSE(out.passes) << mutant.dump();
                if (marker.out && (gate == Gate::DeviceStatus || gate == Gate::SignIn))
                    EXPECT_TRUE(out.bars) << mutant.dump();
            }
        }

        // (b) each yes word replaced by a word the gate does not know.
        std::vector<std::string> members;
        memberPaths(yes, "", kVerdictMembers, members);
        for (const std::string &path : members) {
            if (!placesOf(gate).count(path.substr(0, path.rfind('/'))) && !readWherever(gate, path)) continue;
            for (const char *word : {"maintenance", "entah", "yes please", "2"}) {
                Json mutant = yes;
                mutant[Json::json_pointer(path)] = word;
                EXPECT_FALSE(outcomeOf(gate, mutant).passes) << mutant.dump();
            }
        }
    }
}

// The other half: every sound yes of each gate, decorated as a real back-office decorates it
// (its own sentences, records beside the gate's own with their states and flags), still
// passes, and bars nothing.
TEST(GateProperty, OrdinarySuccessPassesEveryGate) {
    std::vector<const char *> sentences = reply_mutants::successSentences();
    for (const char *s : {"Login berhasil. Tidak ada shift aktif, silakan buka shift", "Perangkat terdaftar",
                          "Limit aman, tidak melebihi batas harian", "Limit tidak terlampaui", "tidak ada perubahan",
                          "Perangkat aktif di Cabang Putra"})
        sentences.push_back(s);
    // Records beside the gate's own, under the map that holds them: `data` for a reply, the
    // entry itself for a staff entry.
    const std::vector<std::pair<const char *, const char *>> beside = {
        {"features", R"({"bluetooth_printer":{"enabled":false},"pdf":{"enabled":true,"is_active":0}})"},
        {"branch", R"({"branch_name":"Cabang Putra","status":"open","is_active":0})"},
        {"staff", R"([{"bump_user_id":8,"is_active":0,"status":"cuti"},{"bump_user_id":9,"is_active":1}])"},
        {"active_shift", R"({"shift_code":"SH-1","status":"open"})"},
        {"shift", R"({"shift_code":"SH-0","status":"closed"})"},
        {"mfa", R"({"enabled":false})"},
        {"customer", R"({"name":"Ahmad Fauzi","status":"aktif","is_active":"1"})"},
        {"santri", R"({"name":"Ahmad Fauzi","status":"active","is_active":true,"is_blocked":false})"},
        {"pin_status", R"("set")"},
        {"shift_status", R"("closed")"},
        {"transfer", R"({"transfer_code":"TRF-0003","status":"in_transit","deleted_at":null})"},
    };
    const std::vector<std::pair<const char *, const char *>> permissions = {
        {"permissions", R"([{"key":"bump.terminal","allowed":false},{"key":"bump.shifts","allowed":true}])"},
    };
    for (const auto &[gate, yes] : yeses()) {
        SCOPED_TRACE(std::string(nameOf(gate)) + ": " + yes.dump());
        std::vector<std::pair<std::string, Json>> decorated;
        for (const char *sentence : sentences) {
            Json m = yes;
            m["message"] = sentence;
            decorated.emplace_back(std::string("message ") + sentence, std::move(m));
        }
        const bool entry = gate == Gate::Staff;
        // The limit's `allowed` is its own wherever it stands.
        for (const auto *list : {&beside, &permissions}) {
            if (gate == Gate::Limit && list == &permissions) continue;
            for (const auto &[key, value] : *list) {
                Json m = yes;
                (entry ? m : m["data"])[key] = Json::parse(value);
                decorated.emplace_back(std::string(key) + " " + value, std::move(m));
            }
        }
        if (gate == Gate::DeviceStatus || gate == Gate::SignIn) {
            for (const char *standing : {"registered", "terdaftar", "active"}) {
                Json m = yes;
                m["data"]["status"] = standing;
                decorated.emplace_back(std::string("data.status ") + standing, std::move(m));
            }
            Json m = yes;
            m["data"]["user"]["mfa"] = Json::parse(R"({"enabled":false})");
            m["data"]["user"]["is_active"] = 1;
            decorated.emplace_back("user.mfa disabled", std::move(m));
        }
        if (gate == Gate::Limit) {
            Json m = yes;
            m["data"]["status"] = "within_limit";
            decorated.emplace_back("data.status within_limit", std::move(m));
        }
        for (const auto &[how, m] : decorated) {
            const Outcome out = outcomeOf(gate, m);
            EXPECT_TRUE(out.passes) << how << "\n" << m.dump();
            EXPECT_FALSE(out.bars) << how << "\n" << m.dump();
        }
    }
}

// The device status's own marks, each on its own: a `revoked` null is no clear standing (not
// renewed, not barred); an active flag that is no clear yes bars; so do a 403 and a 410, and a
// 401 only when its reply says the device is out.
TEST(GateProperty, TheDeviceStatusOwnMarks) {
    struct Case {
        const char *reply;
        bool renews, bars;
    };
    const Case cases[] = {
        {R"({"success":true,"data":{"credential_expires_at":"2030-01-31","revoked":null}})", false, false},
        {R"({"success":true,"data":{"credential_expires_at":"2030-01-31","device":{"revoked":null}}})", false, false},
        {R"({"success":true,"data":{"credential_expires_at":"2030-01-31","revoked":false}})", true, false},
        {R"({"success":true,"data":{"credential_expires_at":"2030-01-31","is_active":"maybe"}})", false, true},
        {R"({"success":true,"data":{"credential_expires_at":"2030-01-31","device":{"is_active":null}}})", false, true},
        {R"({"success":true,"data":{"credential_expires_at":"2030-01-31","device":{"is_active":"1"}}})", true, false},
        {R"({"success":true,"data":{"credential_expires_at":"2030-01-31"},"_http":410})", false, true},
        {R"({"success":true,"data":{"credential_expires_at":"2030-01-31"},"_http":403})", false, true},
        {R"({"message":"Unauthenticated.","_http":401})", false, false},
        {R"({"message":"Perangkat dicabut","_http":401})", false, true},
    };
    for (const Case &c : cases) {
        const Json reply = j(c.reply);
        EXPECT_EQ(gates::deviceStatusRenews(reply), c.renews) << c.reply;
        EXPECT_EQ(gates::deviceStatusStandingOf(reply) == gates::DeviceStanding::Barred, c.bars) << c.reply;
    }
}

// Replies the gates read as the writes read them: a standing false fails, `success` and `ok` say
// yes only as true, a message's texts are read in a list too, and a list is no answer.
TEST(GateProperty, EveryGateReadsTheReplyAsTheWritesReadIt) {
    struct Case {
        Gate gate;
        const char *reply;
        bool bars;
    };
    const Case cases[] = {
        {Gate::DeviceStatus, R"({"success":true,"data":{"credential_expires_at":"2030-01-31","device":{"status":false}}})", true},
        {Gate::SignIn, R"({"success":true,"ok":1,"data":{"token":"tok-r","credential_expires_at":"2030-01-31"}})", false},
        {Gate::DeviceStatus, R"({"success":true,"message":["Perangkat dicabut"],"data":{"credential_expires_at":"2030-01-31"}})",
         true},
        {Gate::SignIn, R"({"status":"success","data":[{"status":"active"}],"_list":true})", false},
        {Gate::Limit, R"({"success":null,"data":{"status":"ok","can_proceed":true}})", false},
        {Gate::Staff, R"({"revoked":false,"message":true})", false},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(std::string(nameOf(c.gate)) + ": " + c.reply);
        const Outcome out = outcomeOf(c.gate, j(c.reply));
        EXPECT_FALSE(out.passes);
        EXPECT_EQ(out.bars, c.bars);
    }
}

namespace {

class GatePropertyTest : public AuthFixture {};

const int kErrorStatuses[] = {400, 401, 403, 404, 405, 408, 409, 410, 422, 429, 500, 502, 503, 504};

} // namespace

// (c) The sound yes of each gate, answered with an error status, through the server client as
// the program receives it.
TEST_F(GatePropertyTest, NoYesAnsweredWithAnErrorStatusPassesAGate) {
    for (const auto &[gate, yes] : yeses()) {
        for (const int status : kErrorStatuses) {
            SCOPED_TRACE(std::string(nameOf(gate)) + " " + std::to_string(status) + ": " + yes.dump());
            Json reply;
            switch (gate) {
            case Gate::DeviceStatus: {
                // An expired credential is not renewed.
                const QString before = QStringLiteral("2025-03-01 00:00:00");
                wait(sync().setMeta(QStringLiteral("credential_expires_at"), before));
                server.enqueue("GET", "sync/device-status", FakeReply::json(yes, status));
                reply = wait(sync().fetchDeviceStatus());
                EXPECT_NE(sync().getMeta(QStringLiteral("credential_expires_at")), std::optional<QString>(QStringLiteral("2030-01-31")));
                EXPECT_NE(sync().getMeta(QStringLiteral("credential_expires_at")),
                          std::optional<QString>(QStringLiteral("2099-12-31 23:59:59")));
                EXPECT_FALSE(sync().getMeta(QStringLiteral("device_status_checked_at")));
                break;
            }
            case Gate::SignIn: {
                server.enqueue("POST", "auth/login-rfid", FakeReply::json(yes, status));
                reply = wait(AuthService::instance().loginRfid(QStringLiteral("D-1"), QStringLiteral("2468"), QStringLiteral("CARD-7")));
                EXPECT_NE(json::textOf(reply, "status"), QStringLiteral("success"));
                EXPECT_TRUE(!json::member(reply, "credential_expires_at") || reply["credential_expires_at"].is_null());
                break;
            }
            case Gate::Staff: {
                Json entry = yes;
                entry["offline_enrolled"] = true;
                entry["rfid_token_verifier"] = cardVerifier().toStdString();
                entry["offline_pin_verifier"] = pinVerifier().toStdString();
                wait(sync().storeStaff(Json::array()));
                server.enqueue("GET", "sync/staff", FakeReply::json(Json{{"success", true}, {"data", {{"staff", Json::array({entry})}}}}, status));
                (void)wait(sync().syncStaff());
                EXPECT_FALSE(verifyStaffOffline(sync().staffCache(), QStringLiteral("CARD-7"), QStringLiteral("2468")).has_value());
                break;
            }
            case Gate::Limit: {
                server.enqueue("POST", "terminal/check-santri-limits", FakeReply::json(yes, status));
                reply = wait(ApiService::instance().post(ApiConstants::terminalCheckSantriLimits(), Json{{"santri_id", 5}, {"amount", 5000}}));
                EXPECT_FALSE(outcomeOf(Gate::Limit, reply).passes) << reply.dump();
                break;
            }
            }
        }
    }
}

// A card sign-in in the server's own words, echoing the records it keeps beside the user (its
// second factor switched off, the shift still open, a message that tells what to do next)
// signs in, renews the offline credential and leaves the one stored alone.
TEST_F(GatePropertyTest, CardSignInInTheServersOwnWordsSignsInAndRenews) {
    const char *const replies[] = {
        R"({"success":true,"message":"Login berhasil. Tidak ada shift aktif, silakan buka shift",
            "data":{"token":"tok-r","credential_expires_at":"2030-01-31","user":{"bump_user_id":9}}})",
        R"({"success":true,"message":"Login berhasil","data":{"token":"tok-r","credential_expires_at":"2030-01-31",
            "user":{"bump_user_id":9,"status":"active","mfa":{"enabled":false}}}})",
        R"({"success":true,"data":{"token":"tok-r","credential_expires_at":"2030-01-31","active_shift":{"status":"open"},
            "branch":{"status":"open"},"user":{"bump_user_id":9,"permissions":[{"key":"x","allowed":false}]}}})",
    };
    for (const char *text : replies) {
        SCOPED_TRACE(text);
        wait(sync().setMeta(QStringLiteral("credential_expires_at"), QStringLiteral("2029-01-01")));
        server.enqueue("POST", "auth/login-rfid", FakeReply::json(j(text)));
        const Json reply = wait(AuthService::instance().loginRfid(QStringLiteral("dev-1"), QStringLiteral("0042"), QStringLiteral("CARD-9")));
        EXPECT_EQ(reply["status"], "success") << reply.dump();
        EXPECT_EQ(reply["credential_expires_at"], "2030-01-31") << reply.dump();
        EXPECT_EQ(sync().getMeta(QStringLiteral("credential_expires_at")),
                  std::optional<QString>(QStringLiteral("2029-01-01")));
    }
}
