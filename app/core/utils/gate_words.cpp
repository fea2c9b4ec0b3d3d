#include "core/utils/gate_words.h"

#include "core/write_verdict.h"

namespace gates {

namespace {

// No status word of a gate, blanks and all, is anywhere near this long: a longer text is read
// no further and stands without a word, as a status that is no text does.
constexpr std::size_t kMaxStatusChars = 256;

using Member = writes::VerdictMember;
using Kind = Member::Kind;
using Sense = Member::Sense;
using Doubt = Member::Doubt;

// Standing words that mark a device or a person out.
const std::vector<std::string> kOutWords = {
    "revoked",    "blocked",  "suspended",     "inactive",     "disabled", "banned",    "deleted",   "deactivated",
    "terminated", "locked",   "notactive",     "nonactive",    "dicabut",  "diblokir",  "terblokir", "nonaktif",
    "tidakaktif", "dinonaktifkan", "ditangguhkan", "dihapus",  "dibekukan", "revoke"};
// The same as words of a message.
const std::vector<std::string> kOutTextWords = {
    "revoked",   "blocked",  "suspended",     "inactive",     "deactivated", "banned",  "dicabut", "diblokir",
    "terblokir", "nonaktif", "dinonaktifkan", "ditangguhkan", "dibekukan",   "deleted", "dihapus"};
// Members that mark out unless clearly false (null is unknown) where the device's or the
// person's standing is read; the first ones also wherever they stand, when clearly true.
constexpr const char *kOutFlagsAnywhere[] = {"revoked", "is_revoked", "blocked",   "is_blocked",
                                             "banned",  "is_banned",  "suspended", "is_suspended"};
constexpr const char *kOutFlags[] = {"deleted",     "is_deleted",     "disabled", "is_disabled", "deactivated",
                                     "is_deactivated", "locked",      "is_locked", "terminated", "is_terminated"};
// Members that mark out unless clearly true (only where the standing is read: another record's
// `enabled` false, a feature's, says nothing of the device).
constexpr const char *kActiveFlags[] = {"is_active", "active", "enabled", "is_enabled"};
// Members that mark out when they hold anything but null or a blank text.
constexpr const char *kOutTimes[] = {"revoked_at",     "deleted_at", "blocked_at",  "suspended_at",
                                     "deactivated_at", "banned_at",  "disabled_at", "terminated_at"};

// The writes' vocabulary with a gate's standings (their yes words `yes`, and `asks`, yes words
// that ask for more) read at `places`, the members that mark out, and those that say no to
// going on wherever they stand (`permissions`); messages are read for the words that mark out
// and the failure words.
writes::Vocabulary gateVocabulary(const std::vector<std::string> &yes, const std::vector<std::string> &asks,
                                  std::vector<std::vector<std::string>> places,
                                  std::initializer_list<const char *> permissions) {
    writes::Vocabulary v = writes::Vocabulary::writes().markingMessages(kOutTextWords).sayingNoWith({}).standingAt(
        std::move(places));
    for (const char *name : {"status", "state", "result"})
        v = v.with({.name = name, .kind = Kind::Word, .yes = yes, .sense = Sense::Failed, .out = kOutWords, .asks = asks,
                    .suffix = std::string_view(name) == "status"});
    for (const char *name : kOutFlagsAnywhere)
        v = v.with({.name = name, .kind = Kind::False, .loose = true, .sense = Sense::Out, .doubt = Doubt::NoButNull,
                    .outAnywhere = true});
    for (const char *name : kOutFlags)
        v = v.with({.name = name, .kind = Kind::False, .loose = true, .sense = Sense::Out, .doubt = Doubt::NoButNull});
    for (const char *name : kActiveFlags)
        v = v.with({.name = name, .kind = Kind::True, .loose = true, .sense = Sense::Out, .doubt = Doubt::No});
    for (const char *name : kOutTimes) v = v.with({.name = name, .kind = Kind::Unset, .sense = Sense::Out});
    for (const char *name : permissions)
        v = v.with({.name = name, .kind = Kind::True, .reach = Member::Reach::Everywhere, .loose = true,
                    .sense = Sense::NotAllowed, .doubt = Doubt::No});
    return v;
}

// Each gate's vocabulary: its yes words and where its standing is read, here only.
//   Device: the envelope, `data`, `data.device` and `data.user` (who signs in on it);
//   Person: the staff entry and its `user`;
//   Limit:  the envelope and `data`; `allowed` is the check's own wherever it stands.
const writes::Vocabulary &vocabularyOf(Gate gate) {
    static const writes::Vocabulary device = gateVocabulary(
        {"active", "aktif", "ok", "success", "sukses", "berhasil", "valid", "approved", "provisioned", "enabled",
         "registered", "terdaftar"},
        {}, {{}, {"data"}, {"data", "device"}, {"data", "user"}}, {"can_proceed"});
    static const writes::Vocabulary person = gateVocabulary({"active", "aktif"}, {}, {{}, {"user"}}, {"can_proceed"});
    static const writes::Vocabulary limit = gateVocabulary({"ok", "success", "sukses", "berhasil", "withinlimit"},
                                                           {"pinrequired"}, {{}, {"data"}}, {"can_proceed", "allowed"});
    switch (gate) {
    case Gate::Device: return device;
    case Gate::Person: return person;
    case Gate::Limit: return limit;
    }
    return device;
}

} // namespace

std::optional<bool> flag(const Json &value) { return writes::flagOf(value); }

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
    const writes::Reading whole = writes::readReply(value, vocabularyOf(gate));
    const writes::Marks &m = whole.marks;
    Reading r;
    r.out = m.out;
    r.failedStanding = m.failedBelow;
    r.failedTop = m.failedTop;
    r.no = m.no;
    r.notAllowed = m.notAllowed;
    r.unknown = m.unplaced || !whole.whole;
    r.pinRequired = m.asked;
    return r;
}

int httpStatusOf(const Json &reply) {
    const Json *status = json::member(reply, writes::kHttpMember);
    return status && status->is_number_integer() ? status->get<int>() : 0;
}

DeviceStanding deviceStandingOf(const Json &reply) {
    const Reading r = readWhole(reply, Gate::Device);
    const bool serverOwn = json::member(reply, "success") || json::member(reply, "data");
    if (r.out || r.failedStanding || (r.failedTop && serverOwn)) return DeviceStanding::Barred;
    // A failed reply is not read through: never good.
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
    static const std::vector<std::string> words = {"berhasil", "sukses", "success", "successful", "successfully", "succeeded", "ok"};
    return writes::textHoldsWord(text, words);
}

} // namespace gates
