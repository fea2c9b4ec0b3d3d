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

// (b) Each yes word replaced by one no reader knows: a verdict's word ("success", "processed",
// ...), a true, and a success word of a message.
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
    // Only a member that carries a verdict says yes with its word or its true: the same word in a
    // record's own member (a note "success", a flag "" true) is the record's and says nothing.
    static const std::vector<std::string> verdictMembers = {"success", "ok", "status", "state", "result"};
    for (const Pointer &at : all) {
        if (skip && skip(at)) continue;
        const Json &v = reply[at];
        const bool verdictMember =
            !at.empty() && (std::find(verdictMembers.begin(), verdictMembers.end(), at.back()) != verdictMembers.end() ||
                            (pushVerdicts && at.back() == "sync_status"));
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
            // A word is swapped where a reader reads it as a word: in a token without a digit
            // (one with a digit, "TRX-10", "6diproses", is a code and says nothing).
            static const QRegularExpression blanks(QStringLiteral("\\s+"));
            const QStringList tokens = QString::fromStdString(v.get_ref<const std::string &>()).split(blanks);
            for (const auto &[yes, other] : messageWords) {
                QStringList swapped = tokens;
                bool any = false;
                for (QString &token : swapped) {
                    if (!token.contains(yes) || std::any_of(token.begin(), token.end(), [](QChar c) { return c.isDigit(); }))
                        continue;
                    token.replace(yes, other);
                    any = true;
                }
                if (!any) continue;
                Json m = reply;
                m[at] = swapped.join(QLatin1Char(' ')).toStdString();
                out.push_back({"message at " + where(at) + " with " + other.toStdString(), std::move(m)});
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
