#include "core/utils/gate_words.h"

#include <array>
#include <string_view>

#include "core/write_verdict.h"

namespace gates {

namespace {

constexpr std::size_t kMaxWordChars = 64;
// No status word of a gate, blanks and all, is anywhere near this long: a longer text is read
// no further and stands without a word, as a status that is no text does.
constexpr std::size_t kMaxStatusChars = 4 * kMaxWordChars;
// No member name a gate reads is longer.
constexpr std::size_t kMaxKeyChars = 64;

template <std::size_t N>
bool isOneOf(std::string_view word, const std::array<std::string_view, N> &words) {
    for (const std::string_view w : words)
        if (word == w) return true;
    return false;
}

constexpr std::array<std::string_view, 10> kDeviceYes = {"active",   "aktif", "ok",       "success",     "sukses",
                                                         "berhasil", "valid", "approved", "provisioned", "enabled"};
constexpr std::array<std::string_view, 2> kPersonYes = {"active", "aktif"};
constexpr std::array<std::string_view, 4> kLimitYes = {"ok", "success", "sukses", "berhasil"};
constexpr std::string_view kPinRequired = "pinrequired";

// Standing words that mark a device or a person out.
constexpr std::array<std::string_view, 22> kOutWords = {
    "revoked",   "blocked",     "suspended",  "inactive", "disabled",     "banned",      "deleted",   "deactivated",
    "terminated", "locked",     "notactive",  "nonactive", "dicabut",     "diblokir",    "terblokir", "nonaktif",
    "tidakaktif", "dinonaktifkan", "ditangguhkan", "dihapus", "dibekukan", "revoke"};
// The same as words of a message.
constexpr std::array<std::string_view, 15> kOutTextWords = {
    "revoked",  "blocked",   "suspended", "inactive", "deactivated", "banned",       "dicabut",  "diblokir",
    "terblokir", "nonaktif", "dinonaktifkan", "ditangguhkan", "dibekukan", "deleted", "dihapus"};

// Members named so say out unless null (unknown) or clearly false.
constexpr std::array<std::string_view, 18> kOutFlags = {
    "revoked",    "isrevoked",   "blocked",   "isblocked",   "banned",        "isbanned",
    "suspended",  "issuspended", "deleted",   "isdeleted",   "disabled",      "isdisabled",
    "deactivated", "isdeactivated", "locked", "islocked",    "terminated",    "isterminated"};
// Members named so say out unless clearly true.
constexpr std::array<std::string_view, 4> kActiveFlags = {"isactive", "active", "enabled", "isenabled"};
// Members named so say out when they hold anything but null or a blank text.
constexpr std::array<std::string_view, 8> kOutTimes = {"revokedat",     "deletedat", "blockedat",  "suspendedat",
                                                       "deactivatedat", "bannedat",  "disabledat", "terminatedat"};
constexpr std::array<std::string_view, 3> kStandings = {"status", "state", "result"};
constexpr std::array<std::string_view, 2> kPermissions = {"canproceed", "allowed"};

bool isYes(std::string_view word, Gate gate) {
    switch (gate) {
    case Gate::Device: return isOneOf(word, kDeviceYes);
    case Gate::Person: return isOneOf(word, kPersonYes);
    case Gate::Limit: return isOneOf(word, kLimitYes) || word == kPinRequired;
    }
    return false;
}

bool isStanding(std::string_view key) {
    return isOneOf(key, kStandings) || (key.size() > 6 && key.ends_with("status"));
}

bool blankText(const Json &v) { return v.is_string() && json::boundedText(v).trimmed().isEmpty(); }

// Anything in an `error` or `errors` member.
bool holdsSomething(const Json &v) {
    if (v.is_null()) return false;
    if (v.is_boolean()) return v.get<bool>();
    if (v.is_number()) return v.get<double>() != 0;
    if (v.is_string()) return !blankText(v);
    return !v.empty();
}

bool textHasOneOf(const QString &text, auto const &words) {
    qsizetype start = -1;
    for (qsizetype i = 0; i <= text.size(); ++i) {
        const bool inWord = i < text.size() && text.at(i).isLetterOrNumber();
        if (inWord && start < 0) start = i;
        if (inWord || start < 0) continue;
        const qsizetype length = i - start;
        const qsizetype from = start;
        start = -1;
        if (length > qsizetype(kMaxWordChars)) continue;
        if (isOneOf(std::string_view(text.mid(from, length).toLower().toStdString()), words)) return true;
    }
    return false;
}

class Walk {
public:
    explicit Walk(Gate gate) : m_gate(gate) {}
    Reading reading;

    void value(const Json &v, int depth) {
        m_members += v.is_structured() ? v.size() : 1;
        if (m_members > kMaxWalkMembers || depth > kMaxWalkDepth) {
            reading.unknown = true;
            return;
        }
        if (v.is_object()) {
            for (auto it = v.begin(); it != v.end(); ++it) {
                member(it.key(), it.value(), depth);
                if (it.value().is_structured()) value(it.value(), depth + 1);
            }
        } else if (v.is_array()) {
            for (const Json &element : v)
                if (element.is_structured()) value(element, depth + 1);
        }
    }

private:
    void member(const std::string &name, const Json &v, int depth) {
        if (writes::isClientMember(name)) return;
        // Read as a word first: blanks, underscores and hyphens may pad a member's name far
        // beyond its word ("statu______s" is a status).
        const std::string key = writes::wordOf(name);
        if (key.size() > kMaxKeyChars) return;
        if (isStanding(key)) return standing(v, depth);
        if (isOneOf(key, kOutFlags)) {
            if (v.is_null()) reading.unknown = true;
            else if (flag(v) != false) reading.out = true;
            return;
        }
        if (isOneOf(key, kActiveFlags)) {
            if (flag(v) != true) reading.out = true;
            return;
        }
        if (isOneOf(key, kOutTimes)) {
            if (!v.is_null() && !blankText(v)) reading.out = true;
            return;
        }
        if (isOneOf(key, kPermissions)) {
            if (flag(v) != true) reading.notAllowed = true;
            return;
        }
        if (key == "success" || key == "ok") {
            if (v.is_null()) return;
            if (v.is_boolean()) {
                if (!v.get<bool>()) reading.no = true;
                return;
            }
            if (v.is_number() && v.get<double>() == 0) reading.no = true;
            else if (v.is_string() && writes::isFailureWord(writes::wordOf(json::boundedText(v).toStdString())))
                reading.no = true;
            else if (!(key == "ok" && flag(v) == true)) reading.unknown = true;
            return;
        }
        if (key == "error" || key == "errors") {
            if (holdsSomething(v)) reading.no = true;
            return;
        }
        if (key == "message" && v.is_string()) {
            const QString text = json::boundedText(v);
            if (textHasOneOf(text, kOutTextWords)) reading.out = true;
            else if (writes::textSaysFailure(text)) reading.no = true;
        }
    }

    void standing(const Json &v, int depth) {
        if (v.is_null()) return;
        const bool top = depth == 0;
        const auto failed = [&] { (top ? reading.failedTop : reading.failedStanding) = true; };
        if (v.is_number()) {
            if (v.get<double>() >= 400) failed();
            else reading.unknown = true;
            return;
        }
        if (!v.is_string() || v.get_ref<const std::string &>().size() > kMaxStatusChars) {
            reading.unknown = true;
            return;
        }
        const std::string word = writes::wordOf(v.get_ref<const std::string &>());
        if (isYes(word, m_gate)) {
            if (word == kPinRequired) reading.pinRequired = true;
            return;
        }
        if (isOneOf(word, kOutWords)) reading.out = true;
        else if (writes::isFailureWord(word)) failed();
        else reading.unknown = true;
    }

    Gate m_gate;
    std::size_t m_members = 0;
};

} // namespace

std::optional<bool> flag(const Json &value) {
    if (value.is_boolean()) return value.get<bool>();
    if (value.is_number()) {
        const double n = value.get<double>();
        if (n == 1) return true;
        if (n == 0) return false;
        return std::nullopt;
    }
    if (!value.is_string()) return std::nullopt;
    const std::string &text = value.get_ref<const std::string &>();
    if (text.size() > kMaxWordChars) return std::nullopt; // no flag's word is that long
    const QString t = QString::fromStdString(text).trimmed().toLower();
    if (t == QLatin1String("1") || t == QLatin1String("true") || t == QLatin1String("yes") || t == QLatin1String("ya"))
        return true;
    if (t.isEmpty() || t == QLatin1String("0") || t == QLatin1String("false")) return false;
    return std::nullopt;
}

Status statusOf(const Json &map) {
    Status out;
    const Json *v = json::member(map, "status");
    if (!v || v->is_null()) return out;
    out.present = true;
    if (v->is_string() && v->get_ref<const std::string &>().size() <= kMaxStatusChars)
        out.word = writes::wordOf(v->get_ref<const std::string &>());
    return out;
}

Reading readWhole(const Json &value, Gate gate) {
    Walk walk(gate);
    walk.value(value, 0);
    // A reply that is no map or list holds nothing a gate could take for a yes.
    if (!value.is_structured()) walk.reading.unknown = true;
    return walk.reading;
}

int httpStatusOf(const Json &reply) {
    const Json *status = json::member(reply, writes::kHttpMember);
    return status && status->is_number_integer() ? status->get<int>() : 0;
}

DeviceStanding deviceStandingOf(const Json &reply) {
    const int http = httpStatusOf(reply);
    const Reading r = readWhole(reply, Gate::Device);
    const bool serverOwn = json::member(reply, "success") || json::member(reply, "data");
    if (r.out || r.failedStanding || (r.failedTop && serverOwn)) return DeviceStanding::Barred;
    if (http != 0 && (http < 200 || http > 299)) return DeviceStanding::Unknown;
    return r.clean() ? DeviceStanding::Good : DeviceStanding::Unknown;
}

DeviceStanding deviceStatusStandingOf(const Json &reply) {
    const int http = httpStatusOf(reply);
    if (http == 403 || http == 410) return DeviceStanding::Barred;
    return deviceStandingOf(reply);
}

bool deviceStatusRenews(const Json &reply) {
    const Json *success = json::member(reply, "success");
    const Json *data = json::member(reply, "data");
    return success && success->is_boolean() && success->get<bool>() && data && data->is_object() &&
           deviceStatusStandingOf(reply) == DeviceStanding::Good;
}

bool staffMarkedOut(const Json &entry) { return !entry.is_object() || !readWhole(entry, Gate::Person).clean(); }

bool textSaysSuccess(const QString &text) {
    static constexpr std::array<std::string_view, 7> words = {"berhasil",   "sukses", "success", "successful",
                                                              "successfully", "succeeded", "ok"};
    return textHasOneOf(text, words);
}

} // namespace gates
