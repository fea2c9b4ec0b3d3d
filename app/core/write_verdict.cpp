#include "core/write_verdict.h"

#include <array>
#include <string_view>

namespace writes {
namespace {

const QString kUnreadableMessage = QStringLiteral("Format respons tidak valid.");

constexpr std::array<std::string_view, 4> kSuccessWords = {"success", "ok", "sukses", "berhasil"};
constexpr std::array<std::string_view, 22> kFailureWords = {
    "error",   "errors",   "failed", "fail",         "failure",   "denied",  "rejected", "refused",
    "invalid", "false",    "0",      "unauthorized", "forbidden", "notfound", "gagal",   "ditolak",
    "galat",   "exception", "fatal", "expired",      "blocked",   "cancelled"};

// Words that say a write failed when a message holds one of them as a word of its own. Only
// words a message of a write taken would not use: not "habis" ("stok kini habis"), "belum"
// ("hutang belum lunas") or "kurang", which a sale booked on debt may well say, nor "salah",
// which a message may quote from the user's own note ("salah hitung").
constexpr std::array<std::string_view, 20> kFailureTextWords = {
    "gagal",    "ditolak",   "tidak",     "kesalahan", "galat",        "error",     "errors",
    "failed",   "fail",      "failure",   "invalid",   "denied",       "rejected",  "refused",
    "exception", "fatal",    "unauthorized", "forbidden", "cannot",    "unable"};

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

// `inData`: the status of an object under `data`, where false, "0" and "false" are a record's
// own flag (an inactive record) rather than a verdict.
int statusMarker(const Json &reply, bool inData = false) {
    const Json *v = json::member(reply, "status");
    if (!v || v->is_null()) return 0;
    if (v->is_boolean()) return v->get<bool>() || inData ? 0 : -1;
    if (v->is_number()) return v->get<double>() >= 400 ? -1 : 0;
    if (!v->is_string()) return 0;
    const std::string word = wordOf(v->get_ref<const std::string &>());
    if (inData && (word == "0" || word == "false")) return 0;
    if (isOneOf(word, kFailureWords)) return -1;
    if (isOneOf(word, kSuccessWords)) return 1;
    return 0;
}

bool hasText(const Json &v) {
    return v.is_string() && !QString::fromStdString(v.get_ref<const std::string &>()).trimmed().isEmpty();
}

bool errorMarker(const Json &reply) {
    const Json *v = json::member(reply, "error");
    if (!v) return false;
    if (v->is_boolean()) return v->get<bool>();
    if (v->is_number()) return v->get<double>() != 0;
    return hasText(*v);
}

// `errors` with anything in it: a list or object that is not empty, a text, true, a count.
bool errorsMarker(const Json &reply) {
    const Json *v = json::member(reply, "errors");
    if (!v || v->is_null()) return false;
    if (v->is_array() || v->is_object()) return !v->empty();
    if (v->is_boolean()) return v->get<bool>();
    if (v->is_number()) return v->get<double>() != 0;
    return hasText(*v);
}

bool messageSaysOk(const Json &reply) {
    const Json *v = json::member(reply, "message");
    return v && v->is_string() && wordOf(v->get_ref<const std::string &>()) == "ok";
}

// The object under `data`, or nullptr.
const Json *dataObject(const Json &reply) {
    const Json *data = json::member(reply, "data");
    return data && data->is_object() ? data : nullptr;
}

bool dataSaysFailure(const Json &reply) {
    const Json *data = dataObject(reply);
    return data && (successMarker(*data) < 0 || statusMarker(*data, true) < 0 || errorMarker(*data) || errorsMarker(*data));
}

// Whether the message of the reply, or of its `data`, holds a failure word.
bool messagesSayFailure(const Json &reply) {
    for (const Json *level : {&reply, dataObject(reply)}) {
        if (!level) continue;
        const Json *v = json::member(*level, "message");
        if (v && v->is_string() && textSaysFailure(json::boundedText(*v))) return true;
    }
    return false;
}

QString messageIn(const Json &reply) {
    for (const char *key : {"message", "error"}) {
        const Json *v = json::member(reply, key);
        if (!v || !v->is_string()) continue; // a message of another kind says nothing
        const QString text = json::boundedText(*v).trimmed();
        if (!text.isEmpty()) return text;
    }
    return {};
}

// The reply's message, else its data's.
QString messageOf(const Json &reply) {
    QString text = messageIn(reply);
    if (text.isEmpty())
        if (const Json *data = dataObject(reply)) text = messageIn(*data);
    return text;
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
    return successMarker(reply) < 0 || statusMarker(reply) < 0 || errorMarker(reply) || errorsMarker(reply);
}

bool saysSuccess(const Json &reply) {
    if (!reply.is_object()) return false;
    return successMarker(reply) > 0 || statusMarker(reply) > 0 || messageSaysOk(reply);
}

bool marksFailure(const Json &reply) { return saysFailure(reply) || dataSaysFailure(reply); }

bool textSaysFailure(const QString &text) {
    qsizetype start = -1;
    for (qsizetype i = 0; i <= text.size(); ++i) {
        const bool inWord = i < text.size() && text.at(i).isLetterOrNumber();
        if (inWord && start < 0) start = i;
        if (inWord || start < 0) continue;
        const QString word = text.mid(start, i - start).toLower();
        start = -1;
        if (word.size() <= 12 && isOneOf(word.toStdString(), kFailureTextWords)) return true;
    }
    return false;
}

std::string wordOf(const std::string &text) {
    std::string out;
    out.reserve(text.size());
    for (const char c : text) {
        if (c == ' ' || c == '\t' || c == '\n' || c == '\r' || c == '_' || c == '-') continue;
        out.push_back(c >= 'A' && c <= 'Z' ? char(c - 'A' + 'a') : c);
    }
    return out;
}

bool isFailureWord(const std::string &word) { return isOneOf(word, kFailureWords); }

bool isClientMember(const std::string &key) { return key == kListMember || key == kUnknownMember; }

Verdict verdictOf(const Json &reply, Silence silence, Rule rule) {
    Verdict v;
    const bool plain = silence == Silence::Refused || silence == Silence::Done;
    if (!reply.is_object()) {
        v.outcome = silence == Silence::Booking ? Outcome::Unknown : Outcome::Refused;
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
        v.outcome = !plain && refusal.isEmpty() ? Outcome::Unknown : Outcome::Refused;
        v.message = refusal.isEmpty() ? kUnreadableMessage : refusal;
        return v;
    }
    v.message = messageOf(reply);
    // A no anywhere: a marker of the envelope or of `data`, or a message in failure words.
    const bool markedNo = marksFailure(reply);
    const bool toldNo = messagesSayFailure(reply);
    // A yes only from the envelope; the product save's "OK" only for a plain save.
    const bool yes = successMarker(reply) > 0 || statusMarker(reply) > 0 || (plain && messageSaysOk(reply));
    // A yes the write's own test does not take is half a yes.
    const bool wholeYes = yes && (!rule || rule(reply));
    if (plain) {
        if (markedNo || toldNo) v.outcome = Outcome::Refused;
        else if (yes) v.outcome = wholeYes ? Outcome::Done : Outcome::Refused;
        else v.outcome = silence == Silence::Done ? Outcome::Done : Outcome::Refused;
        return v;
    }
    // A sale, or a write that moves money or stock: refused only on a no that nothing
    // contradicts, done only on a whole yes that nothing contradicts; the server may have
    // booked anything between.
    if (markedNo && !yes) v.outcome = Outcome::Refused;
    else if (wholeYes && !markedNo && !toldNo) v.outcome = Outcome::Done;
    else v.outcome = Outcome::Unknown;
    return v;
}

} // namespace writes
