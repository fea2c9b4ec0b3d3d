// The student-card rules over records and replies from outside: the input, read as a reply is
// read (texts bounded), is the customer record of the offline and online decisions and the
// reply of the server's limit check. A card whose block is not clearly no is never sold; a
// figure of the record (a limit, the balance, the debt, the spending of today) that stands but
// does not read as money, or a day of spending that stands but does not read, refuses the
// offline sale; an accepted sale keeps within every limit that reads, its debt within the sale;
// the record after it holds figures; a limit check passes nothing that a reply's marker refuses,
// nor a reply that is no object or carries limit data that is no map, nor a reply that does not
// say yes where the check stands or says no anywhere (a standing that is no yes word there, a
// permission to go on that is no clear yes, a card or owner marked out). The input is also a
// reply of the device status or of a card sign-in, and a staff entry: none renews the offline
// credential or is let in unless it says yes where its standing is read and nothing in it, at
// any depth, says no (passesOnItsTerms).

#include "fuzz_support.h"

#include <cmath>
#include <algorithm>
#include <set>
#include <vector>

#include "core/write_verdict.h"
#include "core/json.h"
#include "core/utils/amount_parsers.h"
#include "core/utils/gate_words.h"
#include "services/card_payment_rules.h"

namespace {

const QDate kToday(2026, 12, 16);
const char *const kFigures[] = {"transaction_limit", "daily_limit", "balance", "outstanding_debt", "spent_today"};

// The figure as money is read elsewhere, within the largest figure carried: absent (nullopt
// inside), read, or unreadable (false).
bool readsAsMoney(const Json &record, const char *key, std::optional<double> &value) {
    value.reset();
    const Json *member = json::member(record, key);
    if (!member || member->is_null()) return true;
    value = amounts::readAmount(*member);
    if (value && std::abs(*value) > amounts::kMaxWhole) value.reset();
    return value.has_value();
}

void checkOffline(const Json &customer, double amount, double spent) {
    const Json decision = evaluateOfflineRfidPayment(customer, amount, spent, kToday);
    fuzz::check(decision.is_object() && json::member(decision, "ok") && decision["ok"].is_boolean(),
                "an offline decision is no decision");
    const Json *block = json::member(customer, "is_blocked");
    const bool blocked = block && !block->is_null() && gates::flag(*block) != false;
    bool unreadable = spendingDayOf(customer, kToday) == SpendingDay::Unreadable;
    std::optional<double> figure[std::size(kFigures)];
    for (std::size_t i = 0; i < std::size(kFigures); ++i) unreadable = !readsAsMoney(customer, kFigures[i], figure[i]) || unreadable;
    if (blocked) {
        fuzz::check(!decision["ok"].get<bool>(), "a card not clearly free sold offline");
        return;
    }
    if (unreadable) {
        fuzz::check(decision == Json{{"ok", false}, {"message", json::str(kUnreadableCardFigures)}},
                    "an offline sale decided on a figure that does not read");
        return;
    }
    if (!decision["ok"].get<bool>()) return;
    const double debt = json::doubleOf(decision, "debt_amount", std::nan(""));
    fuzz::check(std::isfinite(debt) && debt >= 0 && debt <= amount + 0.005, "an offline debt outside the sale");
    if (figure[0] && *figure[0] > 0) fuzz::check(amount <= *figure[0], "an offline sale past its per-sale limit");
    if (figure[1] && *figure[1] > 0) {
        double counted = spent;
        if (counted <= 0 && figure[4] && spendingDayOf(customer, kToday) == SpendingDay::Today) counted = *figure[4];
        fuzz::check(counted + amount <= *figure[1], "an offline sale past its daily limit");
    }
    // The record after the sale holds figures only.
    const Json after = applyLocalRfidSale(customer, amount, debt, kToday);
    for (const char *key : {"balance", "outstanding_debt", "spent_today"}) {
        const Json *value = json::member(after, key);
        fuzz::check(value && value->is_number() && std::isfinite(value->get<double>()), "a card record left without a figure");
    }
    fuzz::check(after["balance"].get<double>() >= 0, "a card balance below zero");
}

// What a gate may pass, read on its own terms. Where the gate reads its standing (`places`, as
// member words from the top; never inside a list): a standing (`status`, `state`, `result`) that
// is absent or one of `yes`; `is_active`, `active` clearly true; `revoked`, `is_blocked` clearly
// false; a revocation or deletion time unset. Anywhere: no standing that says failure, a
// cancellation or out, nor a status of 400 and more; no `revoked`, `blocked`, `banned` or
// `suspended` (or their `is_` forms) that is clearly true; `success` and `ok` not false; a
// `can_proceed` (and for the limit check an `allowed`) clearly true.
struct GateTerms {
    std::set<std::string> yes;
    std::vector<std::vector<std::string>> places;
    bool limit = false;
};

const std::set<std::string> kNoAnywhere = {
    "failed",  "fail",     "failure",  "error",     "errors",  "gagal",    "declined",   "rejected", "refused",
    "ditolak", "canceled", "cancelled", "dibatalkan", "batal", "void",     "voided",     "denied",   "limitexceeded",
    "exceeded", "revoked", "blocked",  "suspended", "inactive", "disabled", "banned",     "deleted",  "nonaktif",
    "tidakaktif", "dicabut", "diblokir"};

bool passesOnItsTerms(const Json &value, const GateTerms &terms, std::vector<std::string> &path, bool onPath, int depth = 0) {
    if (!value.is_structured()) return true;
    if (depth > writes::kMaxWalkDepth) return false;
    if (value.is_array()) {
        for (const Json &element : value)
            if (!passesOnItsTerms(element, terms, path, false, depth + 1)) return false;
        return true;
    }
    const bool place = onPath && std::find(terms.places.begin(), terms.places.end(), path) != terms.places.end();
    for (auto it = value.begin(); it != value.end(); ++it) {
        const std::string key = writes::wordOf(it.key());
        const Json &v = it.value();
        if (key == "status" || key == "state" || key == "result") {
            if (place && !v.is_null() && !(v.is_string() && terms.yes.count(writes::wordOf(v.get<std::string>())))) return false;
            if (v.is_string() && v.get_ref<const std::string &>().size() <= 256 &&
                kNoAnywhere.count(writes::wordOf(v.get<std::string>())))
                return false;
            if (v.is_number() && v.get<double>() >= 400) return false;
        } else if (key == "canproceed" || (terms.limit && key == "allowed")) {
            if (gates::flag(v) != true) return false;
        } else if (key == "success" || key == "ok") {
            if (v == false) return false;
        } else if (place && (key == "isactive" || key == "active")) {
            if (gates::flag(v) != true) return false;
        } else if (place && (key == "revokedat" || key == "deletedat")) {
            if (!v.is_null() && !(v.is_string() && json::text(v).trimmed().isEmpty())) return false;
        }
        for (const char *out : {"revoked", "blocked", "banned", "suspended"})
            if (key == out || key == std::string("is") + out) {
                if (gates::flag(v) == true) return false;
                if (place && gates::flag(v) != false) return false;
            }
        path.push_back(key);
        const bool ok = passesOnItsTerms(v, terms, path, onPath, depth + 1);
        path.pop_back();
        if (!ok) return false;
    }
    return true;
}

bool passesOnItsTerms(const Json &value, const GateTerms &terms) {
    std::vector<std::string> path;
    return passesOnItsTerms(value, terms, path, true);
}

const GateTerms kLimitTerms = {{"ok", "success", "sukses", "berhasil", "withinlimit", "pinrequired"}, {{}, {"data"}}, true};
const GateTerms kDeviceTerms = {{"active", "aktif", "ok", "success", "sukses", "berhasil", "valid", "approved", "provisioned",
                                 "enabled", "registered", "terdaftar"},
                                {{}, {"data"}, {"data", "device"}, {"data", "user"}}};
const GateTerms kPersonTerms = {{"active", "aktif"}, {{}, {"user"}}};

// The other gates over the same input: a device status that renews the offline credential, a
// card sign-in that renews it, and a staff entry let in, each only on a yes throughout; a 403
// or 410 of the device status never renews.
void checkDeviceAndPerson(const Json &input) {
    if (gates::deviceStatusRenews(input)) {
        fuzz::check(passesOnItsTerms(input, kDeviceTerms), "a device status renewed on a reply that is not a yes where it stands");
        const Json *data = json::member(input, "data");
        fuzz::check(data && data->is_object(), "a device status renewed without its data");
    }
    if (gates::deviceStandingOf(input) == gates::DeviceStanding::Good)
        fuzz::check(passesOnItsTerms(input, kDeviceTerms), "a card sign-in renewed on a reply that is not a yes where it stands");
    if (!gates::staffMarkedOut(input))
        fuzz::check(input.is_object() && passesOnItsTerms(input, kPersonTerms), "a staff entry let in that is marked out");
    for (const int status : {401, 403, 410, 500}) {
        Json failed = input.is_object() ? input : Json::object();
        failed[writes::kHttpMember] = status;
        fuzz::check(!gates::deviceStatusRenews(failed), "a device status renewed on an error status");
        if (status != 401 && status != 500)
            fuzz::check(gates::deviceStatusStandingOf(failed) == gates::DeviceStanding::Barred,
                        "a device refused by the server not barred");
    }
}

void checkLimitCheck(const Json &reply, const Json &customer) {
    const Json limit = limitCheckOf(reply);
    fuzz::check(limit.is_object(), "a limit check that is no map");
    const QString status = json::textOf(limit, "status");
    const Json *data = json::member(reply, "data");
    const bool refusedByShape = !reply.is_object() || (data && data->is_array());
    const bool marked = writes::saysFailure(reply) || (data && data->is_object() && writes::saysFailure(*data));
    if (refusedByShape || (marked && status != QLatin1String("pin_required")))
        fuzz::check(status == QLatin1String("error"), "a limit check passed what the reply refused");
    const CardFigure balance = cardFigure(customer, "balance");
    const double live = balance.unreadable() ? std::nan("") : balance.valueOr(0.0);
    const Json decision = evaluateOnlineRfidPayment(customer, limit, 1000, live);
    if (json::boolOf(decision, "ok")) {
        fuzz::check(status != QLatin1String("error"), "an online sale accepted over a refused limit check");
        fuzz::check(!balance.unreadable(), "an online sale accepted on a balance that does not read");
        const Json *own = json::member(limit, "status");
        fuzz::check(!own || own->is_null() || status == QLatin1String("ok") || status == QLatin1String("success") ||
                        status == QLatin1String("pin_required"),
                    "an online sale accepted on a status that is no yes");
        for (const Json *map : {&limit, &reply}) {
            if (map == &reply && !(data && data->is_object())) continue;
            for (const char *key : {"can_proceed", "allowed"}) {
                const Json *v = json::member(*map, key);
                fuzz::check(!v || v->is_null() || gates::flag(*v) == true, "an online sale accepted past a no to go on");
            }
        }
        const Json *block = json::member(customer, "is_blocked");
        fuzz::check(!block || block->is_null() || gates::flag(*block) == false, "a card not clearly free sold online");
        // The whole reply said yes, at every depth, with its limit data a map or absent.
        fuzz::check(!data || data->is_object(), "an online sale accepted on limit data that is no map");
        fuzz::check(passesOnItsTerms(reply, kLimitTerms), "an online sale accepted on a reply that is not a yes where it stands");
    }
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size) {
    const std::optional<Json> input = json::parse(fuzz::bytes(data, size), nullptr, json::Texts::Bounded);
    if (!input) return 0;
    const Json customer = input->is_object() ? *input : Json::object();
    for (const double amount : {0.5, 1000.0, 15000.0, 40000.0, 1e9})
        for (const double spent : {0.0, 18000.0}) checkOffline(customer, amount, spent);
    checkLimitCheck(*input, customer);
    checkDeviceAndPerson(*input);
    (void)isSpendingDate(json::textOf(customer, "spent_today_date"), kToday);
    return 0;
}
