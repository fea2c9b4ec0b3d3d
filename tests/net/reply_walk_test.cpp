// The whole reply decides whether a write gave something: every reader that books a sale,
// takes a money or stock write as done, removes an outbox row, or opens or closes a shift takes
// only what it knows for a yes. Starting from every sound yes reply the suite knows, no
// reply with a failure marker put at any depth, with a yes word swapped for one the reader
// does not know, or answered with a server error status reads as a yes (nor a server error
// as a clean no). Then the exact replies that were taken wrongly, with their outcome.

#include <functional>
#include <gtest/gtest.h>

#include "core/api_service.h"
#include "core/ui/resend_guard.h"
#include "core/unknown_writes.h"
#include "core/write_verdict.h"
#include "providers/auth_provider.h"
#include "services/sync/sync_service.h"
#include "support/api_fixture.h"
#include "support/reply_mutants.h"

namespace {

using writes::Outcome;

Json j(const char *text) {
    std::optional<Json> v = json::parse(QString::fromUtf8(text));
    if (!v) ADD_FAILURE() << "not JSON: " << text;
    return v.value_or(Json());
}

constexpr const char *kUuid = "7f1c2a9e-5b3d-4c61-9a2e-0d4b8e6f1a33";

// ---- the readers ----

enum ReaderBit : unsigned {
    Sale = 1,        // the sale's booking
    FlagWrite = 2,   // a guarded write taken on `success` true (the return)
    StatusWrite = 4, // ... on `status` "success" (the purchase)
    EitherWrite = 8, // ... on either (income, expense, stock adjustment, transfer, count, settlement)
    ShiftOpen = 16,
    ShiftClose = 32,
    Push = 64, // an outbox row under kUuid leaves the outbox
};

struct Reader {
    ReaderBit bit;
    const char *name;
    std::function<Outcome(const Json &)> read;
    // Whether it has a clean no at all (a push row is removed or not; it has no refusal).
    bool refuses = true;
};

Outcome guarded(const Json &reply, writes::Rule rule) {
    writes::UnknownWrites memory;
    ui::ResendGuard guard(QStringLiteral("expense"), QStringLiteral("Pengeluaran"), memory);
    const Json body{{"amount", 75000}};
    const Outcome outcome = guard.judge(body, reply, rule).outcome;
    // The guard remembers exactly the writes whose outcome it does not know.
    EXPECT_EQ(memory.isPending(QStringLiteral("expense"), body), outcome == Outcome::Unknown);
    return outcome;
}

const std::vector<Reader> &readers() {
    static const std::vector<Reader> all = {
        {Sale, "sale", [](const Json &r) { return writes::verdictOf(r, writes::Silence::Booking).outcome; }},
        {FlagWrite, "guarded write (success)", [](const Json &r) { return guarded(r, &ApiService::flagTest); }},
        {StatusWrite, "guarded write (status)", [](const Json &r) { return guarded(r, &ApiService::statusTest); }},
        {EitherWrite, "guarded write (either)", [](const Json &r) { return guarded(r, &ApiService::eitherTest); }},
        {ShiftOpen, "shift open", [](const Json &r) { return AuthProvider::openVerdict(r).outcome; }},
        {ShiftClose, "shift close", [](const Json &r) { return AuthProvider::closeVerdict(r).outcome; }},
        {Push, "outbox push",
         [](const Json &r) {
             return SyncService::processedSales(r).contains(QString::fromLatin1(kUuid)) ? Outcome::Done
                                                                                        : Outcome::Unknown;
         },
         false},
    };
    return all;
}

// ---- the sound yes replies the suite knows ----
//
// Each with the readers that must take it (the fake back-office's own replies among them).

struct YesReply {
    const char *name;
    const char *json;
    unsigned readers;
};

constexpr unsigned kAnyWrite = Sale | FlagWrite | StatusWrite | EitherWrite | ShiftClose;

const YesReply kYesReplies[] = {
    {"sale booked", R"({"success":true,"status":"success","message":"Transaksi berhasil",
        "data":{"sale_id":9010,"sale_code":"TRX-20261217-0010","total":15000}})", kAnyWrite},
    {"sale booked before", R"({"success":true,"status":"success","message":"Transaksi sudah pernah diproses",
        "data":{"sale_id":9010,"sale_code":"TRX-10","total":15000}})", kAnyWrite},
    {"bare yes", R"({"success":true,"message":"Tersimpan"})", Sale | FlagWrite | EitherWrite | ShiftClose},
    {"status yes in other case", R"({"status":" Success "})", Sale},
    {"expense", R"({"success":true,"status":"success","message":"Pengeluaran berhasil disimpan",
        "data":{"expense_id":41,"expense_name":"Listrik","amount":75000}})", kAnyWrite},
    {"income", R"({"success":true,"status":"success","message":"Pemasukan berhasil disimpan"})", kAnyWrite},
    {"stock adjustment", R"({"success":true,"status":"success","message":"Stok berhasil disesuaikan",
        "data":{"product_id":12,"stock":40}})", kAnyWrite},
    {"transfer made", R"({"success":true,"status":"success","message":"Transfer berhasil dibuat",
        "data":{"transfer_id":3,"transfer_code":"TRF-0003"}})", kAnyWrite},
    {"transfer received", R"({"success":true,"status":"success","message":"Transfer berhasil diterima",
        "data":{"transfer_id":3,"status":"received","items":[{"product_id":12,"qty":5}]}})", kAnyWrite},
    {"count finalised", R"({"success":true,"status":"success","message":"Pemeriksaan berhasil difinalisasi",
        "data":{"opname_id":8,"status":"finalized"}})", kAnyWrite},
    {"count session", R"({"success":true,"status":"success","message":"Sesi pemeriksaan berhasil dibuat",
        "data":{"opname_id":8,"status":"draft"}})", kAnyWrite},
    {"settlement", R"({"success":true,"status":"success","message":"Settlement berhasil dibuat",
        "data":{"consignment_settlement_id":5,"settlement_code":"SET-20261217-105","payment_method":"cash",
        "status":"active","total_amount":120000,"notes":"","items":[{"sale_item_id":1}]}})", kAnyWrite},
    {"purchase", R"({"success":true,"status":"success","message":"Pembelian berhasil disimpan",
        "data":{"purchase_id":77,"purchase_code":"PO-77"}})", kAnyWrite},
    {"return", R"({"success":true,"status":"success","message":"Retur RTR-20261217-0001 berhasil diproses."})",
     kAnyWrite},
    {"record with its active flag", R"({"success":true,"data":{"id":5,"status":"0","is_active":1}})",
     Sale | FlagWrite | EitherWrite | ShiftClose},
    {"shift opened", R"({"success":true,"status":"success","message":"Shift berhasil dibuka",
        "data":{"shift":{"shift_id":31,"shift_code":"SH-20261217-31","opened_at":"2026-12-17 07:00:00",
        "opening_cash":200000,"branch_id":1}}})", ShiftOpen},
    {"shift closed", R"({"success":true,"status":"success","message":"Shift berhasil ditutup"})", kAnyWrite},
    {"push processed", R"({"success":true,"status":"success","data":{"details":[{"transaction_uuid":
        "7f1c2a9e-5b3d-4c61-9a2e-0d4b8e6f1a33","sync_status":"processed","conflict_reason":null,
        "sale_code":"TRX-1","message":"Transaksi diproses"}]}})", Push},
    {"push processed before, beside another sale's conflict", R"({"success":true,"data":{"details":[
        {"transaction_uuid":"7f1c2a9e-5b3d-4c61-9a2e-0d4b8e6f1a33","sync_status":"processed",
         "message":"Transaksi sudah pernah diproses"},
        {"transaction_uuid":"other","sync_status":"conflict","conflict_reason":"Stok tidak cukup",
         "message":"Transaksi bentrok dengan data server"}]}})", Push},
};

// A push's verdict on another sale is that sale's: a failure there leaves this one alone.
bool inAnotherSalesVerdict(const Json &reply, const reply_mutants::Pointer &at) {
    static const reply_mutants::Pointer details("/data/details");
    for (reply_mutants::Pointer p = at; !p.empty(); p = p.parent_pointer())
        if (p.parent_pointer() == details)
            return reply[p].is_object() && json::textOf(reply[p], "transaction_uuid") != QLatin1String(kUuid);
    return false;
}

TEST(ReplyWalkProperty, NoReaderTakesAMutantOfAYesAsAYes) {
    using namespace reply_mutants;
    for (const YesReply &yes : kYesReplies) {
        const Json reply = j(yes.json);
        const auto anotherSales = [&](const Pointer &at) { return inAnotherSalesVerdict(reply, at); };
        const std::vector<Mutant> markers = withFailureMarkers(reply, anotherSales);
        const std::vector<Mutant> words = withYesWordsReplaced(reply, true, anotherSales);
        for (const Reader &reader : readers()) {
            if (!(yes.readers & reader.bit)) continue;
            SCOPED_TRACE(std::string(reader.name) + " / " + yes.name);
            // The reply itself is a yes: the mutants below start from a yes.
            ASSERT_EQ(int(reader.read(reply)), int(Outcome::Done)) << json::dump(reply).toStdString();
            for (const auto *family : {&markers, &words})
                for (const Mutant &m : *family)
                    EXPECT_NE(int(reader.read(m.reply)), int(Outcome::Done)) << m.how << "\n" << json::dump(m.reply).toStdString();
            for (const int status : serverErrorStatuses()) {
                for (const bool asText : {false, true}) {
                    const Mutant m = withServerError(reply, status, asText);
                    const Outcome outcome = reader.read(m.reply);
                    EXPECT_NE(int(outcome), int(Outcome::Done)) << m.how << "\n" << json::dump(m.reply).toStdString();
                    if (reader.refuses)
                        EXPECT_NE(int(outcome), int(Outcome::Refused)) << m.how << "\n" << json::dump(m.reply).toStdString();
                }
            }
        }
    }
}

// The other half: every sound yes, decorated as a real back-office decorates it (its own
// sentences, the states of the records it echoes, records beside the verdict), stays a yes for
// every reader that takes it.
TEST(ReplyWalkProperty, EveryReaderTakesAnOrdinarySuccessAsASuccess) {
    using namespace reply_mutants;
    for (const YesReply &yes : kYesReplies) {
        const Json reply = j(yes.json);
        for (const Reader &reader : readers()) {
            if (!(yes.readers & reader.bit)) continue;
            SCOPED_TRACE(std::string(reader.name) + " / " + yes.name);
            for (const Mutant &m : ordinaryDecorations(reply, reader.bit == ShiftClose, reader.bit == Push)) {
                // A `status` 200 is no `status` "success".
                if (reader.bit == StatusWrite && m.how == "status 200 beside success") continue;
                EXPECT_EQ(int(reader.read(m.reply)), int(Outcome::Done)) << m.how << "\n" << json::dump(m.reply).toStdString();
            }
        }
    }
}

// The walk's depth bound, on both sides: a yes whose deepest record stands at the bound is a
// yes; one level deeper and the reply is past the bound, for every reader.
TEST(ReplyWalkProperty, TheDepthBoundHoldsOnBothSides) {
    for (const int deepest : {writes::kMaxWalkDepth, writes::kMaxWalkDepth + 1}) {
        Json chain{{"note", "x"}};
        for (int level = deepest; level > 1; --level) chain = Json{{"a", std::move(chain)}};
        Json reply{{"success", true}, {"status", "success"}, {"data", std::move(chain)}};
        const Outcome expected = deepest <= writes::kMaxWalkDepth ? Outcome::Done : Outcome::Unknown;
        for (const Reader &reader : readers()) {
            if (reader.bit == Push) continue;
            EXPECT_EQ(int(reader.read(reply)), int(expected)) << reader.name << " at depth " << deepest;
        }
    }
}

// The replies that were taken wrongly, as the server sends them, with what each reader makes
// of them: U unknown (a sale to the outbox, a write into the guard, a shift left as it is),
// R a clean refusal, D done (for the push: the row leaves the outbox), - not read by it.
// `shown`: the server's words the user sees beside the warning of an unknown outcome.
struct KnownReply {
    const char *name;
    FakeReply reply;
    const char *outcomes; // one letter per reader, in the order of readers()
    const char *shown = "";
};

class ReplyWalkTable : public ApiFixture {};

TEST_F(ReplyWalkTable, TheRepliesTakenWronglyBefore) {
    const auto body = [](const char *text) { return FakeReply::text(QByteArray(text), 200, "application/json"); };
    const auto failed = [](const char *text, int status) { return FakeReply::text(QByteArray(text), status, "application/json"); };
    const auto push = [](const char *details) {
        return FakeReply::text(QByteArray(R"({"success":true,"data":{"details":[)") + details + "]}}", 200,
                               "application/json");
    };
    // Readers: sale, success, status, either, shift open, shift close, push.
    const KnownReply cases[] = {
        // A server error never says that a write was not done, whatever its body.
        {"500 Server Error", failed(R"({"message":"Server Error"})", 500), "UUUUUU-", "Server Error"},
        {"502 Bad Gateway", failed(R"({"message":"Bad Gateway"})", 502), "UUUUUU-", "Bad Gateway"},
        {"503 without a body", FakeReply::text("", 503), "UUUUUU-"},
        {"504 gateway time-out", failed(R"({"message":"Endpoint request timed out"})", 504), "UUUUUU-",
         "Endpoint request timed out"},
        {"504 page sent as JSON", failed("<html><body>504 Gateway Time-out</body></html>", 504), "UUUUUU-"},
        {"500 saying it was saved", failed(R"({"success":true,"message":"Tersimpan"})", 500), "UUUUUU-", "Tersimpan"},
        {"500 saying the sale was booked", failed(R"({"success":true,"message":"Transaksi berhasil","data":{"sale_id":1}})", 500),
         "UUUUUU-", "Transaksi berhasil"},
        {"408", failed(R"({"message":"Request Timeout"})", 408), "UUUUUU-", "Request Timeout"},
        // A failure one level further in, in a list, or in other words.
        {"data.data.status failed", body(R"({"success":true,"data":{"data":{"status":"failed"}}})"), "UUUUUU-"},
        {"data.result failed", body(R"({"success":true,"data":{"result":"failed"}})"), "UUUUUU-"},
        {"a failed record in a list", body(R"({"success":true,"data":[{"status":"failed"}]})"), "UUUUUU-"},
        {"status declined", body(R"({"success":true,"status":"declined"})"), "UUUUUU-"},
        {"data.status canceled", body(R"({"success":true,"data":{"status":"canceled"}})"), "UUUUUU-"},
        {"status pending", body(R"({"success":true,"status":"pending"})"), "UUUUUU-"},
        {"Not allowed", body(R"({"success":true,"message":"Not allowed"})"), "UUUUUU-", "Not allowed"},
        {"insufficient stock", body(R"({"success":true,"message":"insufficient stock"})"), "UUUUUU-", "insufficient stock"},
        {"Transaksi dibatalkan", body(R"({"status":"success","message":"Transaksi dibatalkan"})"), "UUUUUU-",
         "Transaksi dibatalkan"},
        {"levels that disagree", body(R"({"success":false,"message":"Gagal kirim struk",
            "data":{"status":"success","sale_id":9010,"sale_code":"TRX-10"}})"), "UUUUUU-", "Gagal kirim struk"},
        {"Stok dikunci", body(R"({"success":false,"status":"success","message":"Stok dikunci"})"), "UUUUUU-",
         "Stok dikunci"},
        {"a shift close that says error", body(R"({"success":true,"status":"error","message":"Shift tidak dapat ditutup"})"),
         "UUUUUU-", "Shift tidak dapat ditutup"},
        // A record's own state says nothing of the write (a sale, a return booked with a shift
        // "open"); only the close reads its shift still open as no close.
        {"a shift still open", body(R"({"success":true,"data":{"status":"open"}})"), "DDUD-U-"},
        {"a shift still open under data.shift", body(R"({"success":true,"data":{"shift":{"status":"open"}}})"), "DDUD-U-"},
        {"Shift masih terbuka", body(R"({"success":true,"message":"Shift masih terbuka"})"), "DDUD-U-", "Shift masih terbuka"},
        {"a shift closed", body(R"({"success":true,"message":"Shift berhasil ditutup","data":{"shift":{"shift_id":31,
            "status":"closed"}}})"), "DDUDDD-"},
        // Each yes word of the envelope's status, alone.
        {"status success", body(R"({"status":"success"})"), "DUDDDU-"},
        {"status ok", body(R"({"status":"ok"})"), "DUUUDU-"},
        {"status sukses", body(R"({"status":"sukses"})"), "DUUUDU-"},
        {"status berhasil", body(R"({"status":"berhasil"})"), "DUUUDU-"},
        {"success true, status 200", body(R"({"success":true,"status":200})"), "DDUDDD-"},
        {"status 201 alone", body(R"({"status":201})"), "UUUUUU-"},
        {"a message that says it waits", body(R"({"success":true,"message":"Transaksi tertunda"})"), "UUUUUU-",
         "Transaksi tertunda"},
        {"a sale removed", body(R"({"success":true,"message":"Transaksi dihapus"})"), "UUUUUU-", "Transaksi dihapus"},
        {"a failure counted", body(R"({"success":true,"message":"0 berhasil, 1 gagal"})"), "UUUUUU-", "0 berhasil, 1 gagal"},
        // A member is read by its word: a no under another spelling counts; a yes makes no
        // envelope's yes but under the name the reader knows.
        {"a failure under another spelling", body(R"({"success":true,"status":"success","Status":"failed"})"), "UUUUUU-"},
        {"a yes under another spelling only", body(R"({"Success":true,"STATUS":"success"})"), "UUUUUU-"},
        // Clean refusals stay refusals.
        {"422 refusal", failed(R"({"success":false,"message":"Stok habis"})", 422), "RRRRRR-"},
        {"refusal", body(R"({"success":false,"status":"error","message":"Stok habis"})"), "RRRRRR-"},
        // The push: processed, and only when nothing beside it says otherwise.
        {"push processed", push(R"({"transaction_uuid":"7f1c2a9e-5b3d-4c61-9a2e-0d4b8e6f1a33","sync_status":"processed"})"),
         "------D"},
        {"processed beside success false",
         push(R"({"transaction_uuid":"7f1c2a9e-5b3d-4c61-9a2e-0d4b8e6f1a33","sync_status":"processed","success":false})"),
         "------U"},
        {"processed beside status failed",
         push(R"({"transaction_uuid":"7f1c2a9e-5b3d-4c61-9a2e-0d4b8e6f1a33","sync_status":"processed","status":"failed"})"),
         "------U"},
        {"processed beside an error",
         push(R"({"transaction_uuid":"7f1c2a9e-5b3d-4c61-9a2e-0d4b8e6f1a33","sync_status":"processed","error":"Stok"})"),
         "------U"},
        {"processed beside a conflict reason",
         push(R"({"transaction_uuid":"7f1c2a9e-5b3d-4c61-9a2e-0d4b8e6f1a33","sync_status":"processed",
                  "conflict_reason":"Stok tidak cukup"})"),
         "------U"},
        {"processed beside its data failed",
         push(R"({"transaction_uuid":"7f1c2a9e-5b3d-4c61-9a2e-0d4b8e6f1a33","sync_status":"processed",
                  "data":{"status":"failed"}})"),
         "------U"},
        {"the same sale processed, then failed",
         push(R"({"transaction_uuid":"7f1c2a9e-5b3d-4c61-9a2e-0d4b8e6f1a33","sync_status":"processed"},
                 {"transaction_uuid":"7f1c2a9e-5b3d-4c61-9a2e-0d4b8e6f1a33","sync_status":"failed"})"),
         "------U"},
        {"the same sale failed, then processed",
         push(R"({"transaction_uuid":"7f1c2a9e-5b3d-4c61-9a2e-0d4b8e6f1a33","sync_status":"failed"},
                 {"transaction_uuid":"7f1c2a9e-5b3d-4c61-9a2e-0d4b8e6f1a33","sync_status":"processed"})"),
         "------U"},
        {"processed, the sale's own status paid",
         push(R"({"transaction_uuid":"7f1c2a9e-5b3d-4c61-9a2e-0d4b8e6f1a33","sync_status":"processed","status":"paid",
                  "message":"Transaksi berhasil disinkronkan"})"),
         "------D"},
        {"processed beside a message of failure",
         push(R"({"transaction_uuid":"7f1c2a9e-5b3d-4c61-9a2e-0d4b8e6f1a33","sync_status":"processed",
                  "message":"Gagal menyimpan item"})"),
         "------U"},
        {"a push answered 408", failed(R"({"success":true,"data":{"details":[{"transaction_uuid":
            "7f1c2a9e-5b3d-4c61-9a2e-0d4b8e6f1a33","sync_status":"processed"}]}})", 408), "UUUUUUU"},
        {"envelope data.data.status failed",
         body(R"({"success":true,"data":{"data":{"status":"failed"},"details":[
              {"transaction_uuid":"7f1c2a9e-5b3d-4c61-9a2e-0d4b8e6f1a33","sync_status":"processed"}]}})"),
         "------U"},
        {"envelope data.result failed",
         body(R"({"success":true,"data":{"result":"failed","details":[
              {"transaction_uuid":"7f1c2a9e-5b3d-4c61-9a2e-0d4b8e6f1a33","sync_status":"processed"}]}})"),
         "------U"},
        {"envelope status declined",
         body(R"({"success":true,"status":"declined","data":{"details":[
              {"transaction_uuid":"7f1c2a9e-5b3d-4c61-9a2e-0d4b8e6f1a33","sync_status":"processed"}]}})"),
         "------U"},
        {"envelope Sinkronisasi gagal",
         body(R"({"success":true,"message":"Sinkronisasi gagal","data":{"details":[
              {"transaction_uuid":"7f1c2a9e-5b3d-4c61-9a2e-0d4b8e6f1a33","sync_status":"processed"}]}})"),
         "------U"},
    };
    const std::vector<Reader> &all = readers();
    for (const KnownReply &c : cases) {
        SCOPED_TRACE(c.name);
        server.clearScript();
        server.enqueue("POST", "probe", c.reply);
        const Json reply = awaitTask(ApiService::instance().post(ApiConstants::apiBase() + QStringLiteral("probe"), Json{{"a", 1}}));
        ASSERT_EQ(std::strlen(c.outcomes), all.size());
        for (std::size_t i = 0; i < all.size(); ++i) {
            const char expected = c.outcomes[i];
            if (expected == '-') continue;
            const Outcome outcome = all[i].read(reply);
            const char got = outcome == Outcome::Done ? 'D' : outcome == Outcome::Refused ? 'R' : 'U';
            EXPECT_EQ(got, expected) << all[i].name << ": " << json::dump(reply).toStdString();
        }
        if (*c.shown) {
            const QString words = QString::fromUtf8(c.shown);
            writes::UnknownWrites memory;
            ui::ResendGuard guard(QStringLiteral("adjust"), QStringLiteral("Penyesuaian stok"), memory);
            const writes::Verdict write = guard.judge(Json{{"qty", 1}}, reply, &ApiService::eitherTest);
            EXPECT_TRUE(guard.unknownMessage(write).contains(words)) << guard.unknownMessage(write).toStdString();
            const QString closing = AuthProvider::closeUnknownMessage(AuthProvider::closeVerdict(reply));
            EXPECT_TRUE(closing.contains(words)) << closing.toStdString();
        }
    }
}

} // namespace
