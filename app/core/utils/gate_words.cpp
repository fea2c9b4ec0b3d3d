#include "core/utils/gate_words.h"

#include <set>

#include "core/write_verdict.h"

namespace gates {

namespace {

constexpr std::size_t kMaxWordChars = 64;
// No status word of a gate, blanks and all, is anywhere near this long: a longer text is read
// no further and stands without a word, as a status that is no text does.
constexpr std::size_t kMaxStatusChars = 4 * kMaxWordChars;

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

DeviceStanding deviceStandingOf(const Json &reply) {
    static const std::set<std::string> barring = {"revoked",  "blocked",  "suspended",   "inactive",   "disabled",
                                                  "banned",   "deleted",  "deactivated", "terminated", "dicabut",
                                                  "diblokir", "nonaktif", "tidakaktif",  "ditangguhkan"};
    static const std::set<std::string> good = {"active",  "aktif", "ok",       "success",     "sukses",
                                               "berhasil", "valid", "approved", "provisioned", "enabled"};
    const Json *data = json::member(reply, "data");
    const bool serverOwn = json::member(reply, "success") || data;
    DeviceStanding out = DeviceStanding::Good;
    for (const Json *map : {&reply, data && data->is_object() ? data : nullptr}) {
        if (!map) continue;
        const Status status = statusOf(*map);
        if (!status.present) continue;
        const std::string word = status.word.value_or(std::string());
        const bool failure = writes::isFailureWord(word) && (map != &reply || serverOwn);
        if (barring.count(word) || failure) return DeviceStanding::Barred;
        if (!status.word || !good.count(word)) out = DeviceStanding::Unknown;
    }
    return out;
}

} // namespace gates
