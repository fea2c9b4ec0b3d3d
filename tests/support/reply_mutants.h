#pragma once
// Mutants of a yes reply that no reader of a write may take as a yes: a failure marker put at
// each depth, a yes word swapped for one no reader knows, the body answered with a server error
// status. Shared by the property test of the reply walk and its fuzz harness.

#include <QRegularExpression>
#include <QString>
#include <algorithm>
#include <functional>
#include <string>
#include <vector>

#include "core/api_service.h"
#include "core/json.h"
#include "core/write_verdict.h"

namespace reply_mutants {

using Pointer = Json::json_pointer;

struct Mutant {
    std::string how;
    Json reply;
};

inline void structuredNodes(const Json &value, const Pointer &at, std::vector<Pointer> &out) {
    if (!value.is_structured()) return;
    out.push_back(at);
    if (value.is_object())
        for (const auto &[key, v] : value.items()) structuredNodes(v, at / key, out);
    else
        for (std::size_t i = 0; i < value.size(); ++i) structuredNodes(value[i], at / i, out);
}

inline void leaves(const Json &value, const Pointer &at, std::vector<Pointer> &out) {
    if (value.is_object())
        for (const auto &[key, v] : value.items()) leaves(v, at / key, out);
    else if (value.is_array())
        for (std::size_t i = 0; i < value.size(); ++i) leaves(value[i], at / i, out);
    else
        out.push_back(at);
}

inline std::string where(const Pointer &at) { return at.empty() ? std::string("/") : at.to_string(); }

// The failure markers: a verdict member that says no, a message with a failure sense.
inline const std::vector<std::pair<const char *, Json>> &failureMarkers() {
    static const std::vector<std::pair<const char *, Json>> markers = {
        {"status", "failed"},  {"status", "declined"}, {"success", false}, {"error", "Stok dikunci"},
        {"errors", Json::array({"qty"})}, {"result", "failed"}, {"state", "canceled"}, {"ok", false},
        {"message", "Transaksi dibatalkan"}, {"message", "Not allowed"}, {"message", "insufficient stock"},
    };
    return markers;
}

// (a) A failure marker at each depth: as a member of every object (beside what is there, or in
// place of a member of its name), one level further in (in an object and in a list), and as
// the first and the last element of every list. Nodes `skip` names are left alone.
inline std::vector<Mutant> withFailureMarkers(const Json &reply,
                                              const std::function<bool(const Pointer &)> &skip = {}) {
    std::vector<Pointer> nodes;
    structuredNodes(reply, Pointer(), nodes);
    std::vector<Mutant> out;
    for (const Pointer &at : nodes) {
        if (skip && skip(at)) continue;
        for (const auto &[key, value] : failureMarkers()) {
            const Json marker{{key, value}};
            const std::string what = std::string(key) + " " + value.dump();
            if (reply[at].is_object()) {
                Json m = reply;
                m[at][key] = value;
                out.push_back({"member " + what + " at " + where(at), std::move(m)});
                Json inner = reply;
                inner[at]["extra"] = marker;
                out.push_back({"object with " + what + " in " + where(at), std::move(inner)});
                Json list = reply;
                list[at]["extra"] = Json::array({marker});
                out.push_back({"list with " + what + " in " + where(at), std::move(list)});
            } else {
                Json last = reply;
                last[at].push_back(marker);
                out.push_back({"element with " + what + " last in " + where(at), std::move(last)});
                Json first = reply;
                first[at].insert(first[at].begin(), marker);
                out.push_back({"element with " + what + " first in " + where(at), std::move(first)});
            }
        }
    }
    return out;
}

// Whether a word standing between `before` and `after` (the texts on either side of it) may be
// counted zero or denied, as a message is read: a zero count right after it, or a zero count or
// a denial among the three words before it. Words are taken as the reader takes them; clauses
// are not told apart (read more widely than the reader does), so that what the reader denies is
// always found.
inline bool deniedAround(const QString &before, const QString &after) {
    // A word as the reader takes it: a run of letters and digits, a figure's separators between
    // two digits inside it ("e0,1", "50.000").
    static const QRegularExpression wordRun(QStringLiteral("(?:[\\p{L}\\p{N}]|(?<=\\p{N})[.,](?=\\p{N}))+"));
    static const QStringList denials = {QStringLiteral("tidak"), QStringLiteral("tanpa"), QStringLiteral("bukan"),
                                        QStringLiteral("no"),    QStringLiteral("without"), QStringLiteral("never"),
                                        QStringLiteral("nothing"), QStringLiteral("nol"), QStringLiteral("zero")};
    const auto zero = [](QString w) {
        w.remove(QLatin1Char('.')).remove(QLatin1Char(','));
        return !w.isEmpty() && std::all_of(w.begin(), w.end(), [](QChar c) { return c == QLatin1Char('0'); });
    };
    const auto wordsOf = [](const QString &text) {
        QStringList out;
        for (auto it = wordRun.globalMatch(text.toLower()); it.hasNext();) out << it.next().captured();
        return out;
    };
    const QStringList next = wordsOf(after);
    if (!next.isEmpty() && zero(next.first())) return true;
    const QStringList words = wordsOf(before);
    for (qsizetype back = 1; back <= 3 && back <= words.size(); ++back) {
        const QString &w = words[words.size() - back];
        if (zero(w) || denials.contains(w)) return true;
    }
    return false;
}

// (b) Each yes word where the verdict stands replaced by one no reader knows: a verdict's word
// ("success", "processed", ...), a true, and a success word of a message replaced by one that
// says the write waits.
// `pushVerdicts`: also the push's per-sale verdicts (`sync_status`), which only the push's
// reader reads; for any other reader a sale row's `sync_status` is the record's own. Values
// `skip` names are left alone.
inline std::vector<Mutant> withYesWordsReplaced(const Json &reply, bool pushVerdicts = true,
                                                const std::function<bool(const Pointer &)> &skip = {}) {
    static const std::vector<std::string> yesWords = {"success", "ok", "sukses", "berhasil", "processed"};
    static const std::vector<std::pair<QString, QString>> messageWords = {
        {QStringLiteral("berhasil"), QStringLiteral("tertunda")},
        {QStringLiteral("diproses"), QStringLiteral("ditahan")},
        {QStringLiteral("Tersimpan"), QStringLiteral("Antre")},
        {QStringLiteral("disimpan"), QStringLiteral("diantrekan")},
    };
    std::vector<Pointer> all;
    leaves(reply, Pointer(), all);
    std::vector<Mutant> out;
    // Only a member where the verdict stands says yes with its word or its true: a member of the
    // envelope, or a push entry's `sync_status` (one of the envelope's own is no entry's). The
    // same word below (a record's "success" state, a flag "" true) is the record's, and a record
    // keeps its own states.
    static const std::vector<std::string> verdictMembers = {"success", "ok", "status", "state", "result"};
    for (const Pointer &at : all) {
        if (skip && skip(at)) continue;
        const Json &v = reply[at];
        const bool verdictMember =
            !at.empty() && ((at.parent_pointer().empty() &&
                             std::find(verdictMembers.begin(), verdictMembers.end(), at.back()) != verdictMembers.end()) ||
                            (pushVerdicts && at.back() == "sync_status" && at.to_string().rfind("/data/details/", 0) == 0));
        if (verdictMember && v.is_boolean() && v.get<bool>()) {
            for (const Json &other : {Json("sure"), Json(2), Json("yes please")}) {
                Json m = reply;
                m[at] = other;
                out.push_back({"true at " + where(at) + " as " + other.dump(), std::move(m)});
            }
        }
        if (!v.is_string()) continue;
        if (verdictMember && v.get_ref<const std::string &>().size() <= 64) {
            const std::string word = writes::wordOf(v.get_ref<const std::string &>());
            if (std::find(yesWords.begin(), yesWords.end(), word) != yesWords.end()) {
                for (const char *other : {"queued", "pending", "partial", "accepted_later"}) {
                    Json m = reply;
                    m[at] = other;
                    out.push_back({"yes word at " + where(at) + " as " + other, std::move(m)});
                }
            }
        }
        if (!at.empty() && at.back() == "message") {
            // A word is swapped where a reader reads it as a word: a whole word (not a part of
            // one, "berhasils"), in a token without a digit (one with a digit, "TRX-10",
            // "6diproses", is a code and says nothing).
            const QString text = QString::fromStdString(v.get_ref<const std::string &>());
            for (const auto &[yes, other] : messageWords) {
                const QRegularExpression whole(QStringLiteral("(?<![\\p{L}\\p{N}])") + yes + QStringLiteral("(?![\\p{L}\\p{N}])"),
                                               QRegularExpression::CaseInsensitiveOption);
                QString swapped;
                qsizetype from = 0;
                bool any = false;
                for (auto it = whole.globalMatch(text); it.hasNext();) {
                    const QRegularExpressionMatch match = it.next();
                    // (Within what a reader reads of a message: texts are bounded to 4,096 characters.)
                    if (match.capturedEnd() > 4000) break;
                    // The whitespace token that holds it, which must hold no digit.
                    qsizetype start = match.capturedStart(), end = match.capturedEnd();
                    while (start > 0 && !text.at(start - 1).isSpace()) --start;
                    while (end < text.size() && !text.at(end).isSpace()) ++end;
                    const QStringView token = QStringView(text).mid(start, end - start);
                    if (std::any_of(token.begin(), token.end(), [](QChar c) { return c.isDigit(); })) continue;
                    // A word counted zero or denied says nothing ("0 tertunda", "tidak ditahan").
                    if (deniedAround(text.left(match.capturedStart()), text.mid(match.capturedEnd()))) continue;
                    swapped += text.mid(from, match.capturedStart() - from) + other;
                    from = match.capturedEnd();
                    any = true;
                }
                swapped += text.mid(from);
                if (!any) continue;
                Json m = reply;
                m[at] = swapped.toStdString();
                out.push_back({"message at " + where(at) + " with " + other.toStdString(), std::move(m)});
            }
        }
    }
    return out;
}

// ---- The other half: ordinary success stays a yes ----
//
// A real back-office writes its own sentences beside its yes and echoes what it saved, with the
// states and flags of its records. None of that carries a verdict.

// Success sentences in the shop's words, Indonesian and English: amounts, codes, names of
// products, branches and suppliers, counts of nothing failed, negations that deny nothing.
inline const std::vector<const char *> &successSentences() {
    static const std::vector<const char *> texts = {
        "Transaksi berhasil",
        "Transaksi berhasil. Kembalian Rp 0",
        "Berhasil menyimpan transaksi",
        "Pembayaran diterima, struk siap dicetak",
        "Pembayaran berhasil, sisa saldo Rp 45.000",
        "Terima kasih! Transaksi TRX-20261217-0001 tersimpan",
        "Berhasil menyimpan data",
        "Data berhasil ditambahkan ke buku kas hari ini",
        "Pemasukan Rp 50.000 berhasil dicatat",
        "Stok Teh Botol berhasil dikurangi",
        "Retur tercatat (uji 20)",
        "Transfer ke Cabang Putri sedang dikirim",
        "Transfer TRF-0004 dibuat dengan status pending",
        "Pembelian dari CV Sumber Rejeki berhasil disimpan",
        "Settlement konsinyasi Toko Berkah lunas",
        "Sesi pemeriksaan stok dimulai",
        "Shift berhasil ditutup",
        "Selisih kas Rp 0",
        "Sinkronisasi berhasil",
        "1 transaksi berhasil disinkronkan",
        "1 berhasil, 0 gagal",
        "Tidak ada yang gagal",
        "Tidak ada masalah",
        "Limit tidak terlampaui",
        "Tersimpan di server pusat",
        "Penjualan TRX-20261217-0001 sebesar Rp 15.000 berhasil",
        "Kembalian Rp 5.000",
        "Saldo santri Ahmad Fauzi kini Rp 120.000",
        "Pengeluaran listrik bulan Desember dicatat",
        "Stok Roti Coklat kini habis",
        "Hutang belum lunas: Rp 10.000",
        "Struk dapat dicetak ulang dari riwayat",
        "Transaksi hari ini: 12",
        "Barang diterima di Cabang Putra",
        "Terima kasih sudah berbelanja di Koperasi Pondok",
        "Transaksi TRX-20261217-0002 selesai tanpa error",
        "Berhasil! Tidak ada selisih stok",
        "OK",
        "Sukses",
        "Disimpan oleh kasir Rina pada 17/12/2026 07:15",
        "Data sudah ada, tidak ada perubahan",
        "Gagal: 0, Berhasil: 1",
        "Transaction saved successfully",
        "Transaction synced",
        "Payment received. Change: Rp 0",
        "Sale TRX-20261217-0001 recorded for branch Pusat",
        "Income of Rp 50.000 added to today's cash book",
        "Stock adjusted for Teh Botol (-2)",
        "Purchase PO-77 from supplier CV Maju created",
        "Return RTR-20261217-0001 processed",
        "Shift closed. Difference: Rp 0",
        "No errors",
        "0 failed, 3 processed",
        "All good, nothing failed",
        "Thank you!",
        "Saved. Note: stock of Air Mineral is low",
        "Transfer TRF-0003 is in transit to Cabang Putri",
        "Consignment settled with Toko Berkah",
        "Operasi selesai dalam 120 ms",
    };
    return texts;
}

// The state words the records of a reply carry: a payment's, a return's, a transfer's, a
// purchase's, a consignment's, a stock count's, a shift's, a customer's.
inline const std::vector<const char *> &recordStates() {
    static const std::vector<const char *> words = {
        "paid",     "lunas",     "unpaid",   "pending",   "Pending",    "approved",   "Selesai",   "in_transit",
        "Dikirim",  "ordered",   "partial",  "settled",   "in_progress", "draft",     "shipped",   "received",
        "completed", "finalized", "active",  "aktif",     "open",       "closed",     "registered", "processing",
        "Menunggu", "belum lunas", "success", "0",        "1"};
    return words;
}

// A state word that says a shift is still open (a close's answer with its shift so is no close).
inline bool saysOpen(const char *word) {
    const std::string w = writes::wordOf(word);
    return w == "open";
}

// `reply` as a back-office decorates its yes: the envelope's message replaced by each success
// sentence; the echoed record (`data`) given each state word; records beside the verdict (items,
// a customer, a branch, a shift, features and permissions with `enabled`/`allowed` false, a
// payment still pending, `warnings`, `errors` empty in each form); record flags true as true, 1
// and "1"; a `status` 200 beside a `success` true. `shiftClose`: no shift standing open; `push`:
// the push entries get the same (their message, their sale's own `status`).
inline std::vector<Mutant> ordinaryDecorations(const Json &reply, bool shiftClose = false, bool push = false) {
    std::vector<Mutant> out;
    if (!reply.is_object()) return out;
    const Json *data = json::member(reply, "data");
    const bool dataMap = !data || data->is_object();
    for (const char *sentence : successSentences()) {
        Json m = reply;
        m["message"] = sentence;
        out.push_back({std::string("message ") + sentence, std::move(m)});
    }
    if (dataMap) {
        for (const char *state : recordStates()) {
            if (shiftClose && saysOpen(state)) continue;
            Json m = reply;
            m["data"]["status"] = state;
            out.push_back({std::string("data.status ") + state, std::move(m)});
            Json items = reply;
            items["data"]["items"] = Json::array({Json{{"product_id", 12}, {"qty", 1}, {"status", state}}});
            out.push_back({std::string("data.items[0].status ") + state, std::move(items)});
        }
        const std::vector<std::pair<const char *, Json>> beside = {
            {"customer", Json::parse(R"({"name":"Ahmad Fauzi","status":"aktif","is_active":true,"is_blocked":false})")},
            {"customer", Json::parse(R"({"name":"Ahmad Fauzi","status":"active","is_active":1,"active":"1"})")},
            {"santri", Json::parse(R"({"name":"Ahmad Fauzi","status":"aktif","balance":45000})")},
            {"branch", Json::parse(R"({"branch_name":"Cabang Putra","status":"open","is_active":"1"})")},
            {"shift", Json::parse(shiftClose ? R"({"shift_code":"SH-1","status":"closed"})"
                                             : R"({"shift_code":"SH-1","status":"open"})")},
            {"features", Json::parse(R"({"bluetooth_printer":{"enabled":false},"pdf":{"enabled":true}})")},
            {"permissions", Json::parse(R"([{"key":"bump.terminal","allowed":false},{"key":"bump.shifts","allowed":true}])")},
            {"payment", Json::parse(R"({"method":"cash","status":"pending","amount":15000})")},
            {"user", Json::parse(R"({"full_name":"Rina Kasir","is_active":"1","mfa":{"enabled":false}})")},
            {"items", Json::parse(R"([{"product_name":"Teh Botol","qty":2,"is_active":1,"status":"ok"}])")},
        };
        for (const auto &[key, value] : beside) {
            Json m = reply;
            m["data"][key] = value;
            out.push_back({std::string("data.") + key + " " + value.dump(), std::move(m)});
        }
    }
    for (const Json &errors : {Json::array(), Json::object(), Json(nullptr)}) {
        Json m = reply;
        m["errors"] = errors;
        out.push_back({"errors " + errors.dump(), std::move(m)});
    }
    {
        Json m = reply;
        m["warnings"] = Json::array({Json{{"message", "Stok menipis"}, {"product_id", 12}}});
        out.push_back({"warnings", std::move(m)});
    }
    if (!json::member(reply, "status") && json::member(reply, "success")) {
        Json m = reply;
        m["status"] = 200;
        out.push_back({"status 200 beside success", std::move(m)});
    }
    if (push && data && data->is_object()) {
        const Json *details = json::member(*data, "details");
        for (std::size_t i = 0; details && details->is_array() && i < details->size(); ++i) {
            if (!(*details)[i].is_object()) continue;
            for (const char *sentence : successSentences()) {
                Json m = reply;
                m["data"]["details"][i]["message"] = sentence;
                out.push_back({std::string("entry message ") + sentence, std::move(m)});
            }
            for (const char *state : {"paid", "lunas", "completed", "pending", "Selesai"}) {
                Json m = reply;
                m["data"]["details"][i]["status"] = state;
                out.push_back({std::string("entry status ") + state, std::move(m)});
            }
        }
    }
    return out;
}

// The statuses of (c): a 408 and every 5xx.
inline std::vector<int> serverErrorStatuses() {
    std::vector<int> statuses = {408};
    for (int s = 500; s <= 599; ++s) statuses.push_back(s);
    return statuses;
}

// (c) The body answered with `status`, as the server client gives it to a write: decoded as
// JSON, or as text.
inline Mutant withServerError(const Json &reply, int status, bool asText) {
    RequestFailure failure;
    failure.kind = RequestFailureKind::BadResponse;
    failure.statusCode = status;
    if (asText) failure.textBody = QString::fromUtf8(json::dumpBytes(reply));
    else failure.jsonBody = reply;
    return {"HTTP " + std::to_string(status) + (asText ? " (text)" : ""), ApiService::failedReply(failure, true)};
}

} // namespace reply_mutants
