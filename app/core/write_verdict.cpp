#include "core/write_verdict.h"

#include <array>
#include <string_view>

namespace writes {
namespace {

const QString kUnreadableMessage = QStringLiteral("Format respons tidak valid.");

// A marker's word: lower case, without spaces, underscores or hyphens ("Not Found" and
// "not_found" are one word).
std::string wordOf(const std::string &text) {
    std::string out;
    out.reserve(text.size());
    for (const char c : text) {
        if (c == ' ' || c == '\t' || c == '\n' || c == '\r' || c == '_' || c == '-') continue;
        out.push_back(c >= 'A' && c <= 'Z' ? char(c - 'A' + 'a') : c);
    }
    return out;
}

constexpr std::array<std::string_view, 4> kSuccessWords = {"success", "ok", "sukses", "berhasil"};
constexpr std::array<std::string_view, 22> kFailureWords = {
    "error",   "errors",   "failed", "fail",         "failure",   "denied",  "rejected", "refused",
    "invalid", "false",    "0",      "unauthorized", "forbidden", "notfound", "gagal",   "ditolak",
    "galat",   "exception", "fatal", "expired",      "blocked",   "cancelled"};

bool isOneOf(const std::string &word, auto const &words) {
    for (const std::string_view w : words)
        if (word == w) return true;
    return false;
}

// -1: says failure, 1: says success, 0: says neither.
int successMarker(const Json &reply) {
    const Json *v = json::member(reply, "success");
    if (!v || v->is_null()) return 0;
    if (v->is_boolean()) return v->get<bool>() ? 1 : -1;
    if (v->is_number()) return v->get<double>() == 0 ? -1 : 0;
    if (v->is_string()) {
        const std::string word = wordOf(v->get_ref<const std::string &>());
        if (isOneOf(word, kFailureWords)) return -1;
    }
    return 0;
}

int statusMarker(const Json &reply) {
    const Json *v = json::member(reply, "status");
    if (!v || v->is_null()) return 0;
    if (v->is_boolean()) return v->get<bool>() ? 0 : -1;
    if (v->is_number()) return v->get<double>() >= 400 ? -1 : 0;
    if (!v->is_string()) return 0;
    const std::string word = wordOf(v->get_ref<const std::string &>());
    if (isOneOf(word, kFailureWords)) return -1;
    if (isOneOf(word, kSuccessWords)) return 1;
    return 0;
}

bool errorMarker(const Json &reply) {
    const Json *v = json::member(reply, "error");
    if (!v) return false;
    if (v->is_boolean()) return v->get<bool>();
    if (v->is_string()) return !QString::fromStdString(v->get_ref<const std::string &>()).trimmed().isEmpty();
    return false;
}

bool messageSaysOk(const Json &reply) {
    const Json *v = json::member(reply, "message");
    return v && v->is_string() && wordOf(v->get_ref<const std::string &>()) == "ok";
}

QString messageOf(const Json &reply) {
    for (const char *key : {"message", "error"}) {
        const Json *v = json::member(reply, key);
        if (!v || !v->is_string()) continue; // a message of another kind says nothing
        const QString text = json::boundedText(*v).trimmed();
        if (!text.isEmpty()) return text;
    }
    return {};
}

// The refusal a list reply carries: the message of its first object that says failure.
QString listRefusal(const Json &reply) {
    const Json *data = json::member(reply, "data");
    if (!data || !data->is_array()) return {};
    for (const Json &element : *data) {
        if (!element.is_object()) break;
        if (saysFailure(element)) return messageOf(element);
        break;
    }
    return {};
}

} // namespace

bool saysFailure(const Json &reply) {
    if (!reply.is_object()) return false;
    return successMarker(reply) < 0 || statusMarker(reply) < 0 || errorMarker(reply);
}

bool saysSuccess(const Json &reply) {
    if (!reply.is_object()) return false;
    return successMarker(reply) > 0 || statusMarker(reply) > 0 || messageSaysOk(reply);
}

bool isFailureWord(const std::string &word) { return isOneOf(word, kFailureWords); }

bool isClientMember(const std::string &key) { return key == kListMember || key == kUnknownMember; }

Verdict verdictOf(const Json &reply, Silence silence) {
    Verdict v;
    const bool booking = silence == Silence::Booking;
    if (!reply.is_object()) {
        v.outcome = booking ? Outcome::Unknown : Outcome::Refused;
        v.message = kUnreadableMessage;
        return v;
    }
    if (const Json *unknown = json::member(reply, kUnknownMember); unknown && !unknown->is_null()) {
        v.outcome = Outcome::Unknown;
        v.noAnswer = unknown->is_string() && unknown->get_ref<const std::string &>() == kNoAnswer;
        v.message = messageOf(reply);
        if (v.message.isEmpty() && !v.noAnswer) v.message = kUnreadableMessage;
        return v;
    }
    if (const Json *list = json::member(reply, kListMember); list && !list->is_null()) {
        // A list is no write's answer, whatever it holds. Unless it carries a refusal, a sale or
        // a write that moves money or stock may have been booked all the same.
        const QString refusal = listRefusal(reply);
        const bool unsure = booking || silence == Silence::Unknown;
        v.outcome = unsure && refusal.isEmpty() ? Outcome::Unknown : Outcome::Refused;
        v.message = refusal.isEmpty() ? kUnreadableMessage : refusal;
        return v;
    }
    v.message = messageOf(reply);
    if (saysFailure(reply)) {
        v.outcome = Outcome::Refused;
        return v;
    }
    if (saysSuccess(reply)) {
        v.outcome = Outcome::Done;
        return v;
    }
    switch (silence) {
    case Silence::Done: v.outcome = Outcome::Done; break;
    case Silence::Refused: v.outcome = Outcome::Refused; break;
    case Silence::Unknown: v.outcome = Outcome::Unknown; break;
    // A sale the server answered with its own words and no booking was refused; without
    // them nothing says whether it was booked.
    case Silence::Booking: v.outcome = v.message.isEmpty() ? Outcome::Unknown : Outcome::Refused; break;
    }
    return v;
}

} // namespace writes
