#pragma once
// Flags and status words of the replies and records that decide whether someone or something
// may go on (a card, a staff entry, a device, a limit check). Read strictly, by the one walk of a
// whole reply (writes::readReply, write_verdict.h) with each gate's vocabulary: a gate passes
// only when every member of every object and every element of every list, at any depth, says
// yes or nothing.

#include <QString>
#include <optional>
#include <string>

#include "core/json.h"

namespace gates {

// A flag in the shapes servers write it (writes::flagOf): true for true, 1 and the texts "1",
// "true", "yes", "ya"; false for false, 0 and the texts "0", "false" and ""; none for anything
// else (null, other numbers and texts, lists, maps). Texts are read without letter case and
// without the blanks around them.
std::optional<bool> flag(const Json &value);

// A member's `status`: absent (missing or null), or standing with its word when it is a text:
// lower case without blanks, underscores or hyphens ("Pin Required", "PIN_REQUIRED" and
// "pin-required" are one word). A status that is no text, or a text far longer than any gate's
// word, stands without a word.
struct Status {
    bool present = false;
    std::optional<std::string> word;
};
Status statusOf(const Json &map);

// The gates, each with its own yes words for the members that carry a standing (`status`,
// `state`, `result`) and the places where the standing is read:
//   Device  a reply about this device or about who signs in on it (the device status, the card
//           sign-in, the provisioning), read at the envelope, `data`, `data.device` and
//           `data.user`: "active", "aktif", "ok", "success", "sukses", "berhasil", "valid",
//           "approved", "provisioned", "enabled", "registered", "terdaftar";
//   Person  a staff entry of the local copy, read at the entry and its `user`: "active", "aktif";
//   Limit   the card limit check, read at the envelope and `data`: "ok", "success", "sukses",
//           "berhasil", "within_limit", and "pin_required", which lets the sale on once the PIN
//           is given.
enum class Gate { Device, Person, Limit };

// What the whole of a reply or record says, member by member (readWhole): the one walk with
// the gate's vocabulary, which is the writes' (`success`, `ok`, `error`, `errors`) with these.
// Members are named by their word (without letter case, blanks, underscores or hyphens).
// Where the gate's standing is read:
//  - a standing: absent when null; a yes word of the gate says yes; a word that marks the
//    device or the person out ("revoked", "blocked", "suspended", "inactive", "nonaktif",
//    "dicabut", ...) says out; a failure word, false or a number of 400 or more says failed;
//    anything else (another word, another number, a list, a map) is unknown;
//  - `revoked`, `blocked`, `is_blocked`, `banned`, `suspended`, `deleted`, `disabled`,
//    `deactivated`, `locked`, `terminated` (and their `is_` forms): out unless clearly false
//    (flag), and null is unknown;
//  - `is_active`, `active`, `enabled`, `is_enabled`: out unless clearly true, null included;
//  - `revoked_at`, `deleted_at` and the other times of an end: out unless null or a blank text;
//  - `success`, `ok`: true says nothing more; false, 0, "0", "false" or a failure word says no;
//    anything else (null, 1, "yes") is unknown.
// Anywhere else in the reply (the server's other records: a branch, a feature, a shift, a
// permission, a staff list, a customer) only a clear no counts: a standing's failure or
// cancellation word or a word that marks out, `revoked`, `blocked`, `banned` or `suspended`
// (and `is_` forms) clearly true, `success` or `ok` false; another record's `is_active` or
// `enabled` false, and names that only end in "status" (`pin_status`, `shift_status`), say no
// more than that. Wherever they stand:
//  - `error`, `errors`: anything in them (true, a number other than 0, a text, a list or map
//    that is not empty) says no;
//  - `can_proceed` (and for the limit check `allowed`): anything but a clear yes (null
//    included) says no to going on;
//  - `message` (a text, or the texts of a small list or map of them; anything else there is
//    unknown): a word that marks out ("dicabut", "diblokir", "revoked", ...) says out, a
//    failure word or phrase ("gagal", "tidak dapat", "denied", ...; writes::textSaysFailure)
//    says no; a negation alone ("Tidak ada shift aktif") says nothing.
// A reply that is no object (a list, a value), one past the walk's bounds (writes::kMaxWalkDepth,
// writes::kMaxWalkMembers), one with an HTTP status outside 2xx, and one that did not come or
// could not be read is unknown.
struct Reading {
    bool out = false;          // the device or the person is marked out
    bool failedStanding = false; // a standing below the top says failed
    bool failedTop = false;    // the top level's own standing says failed
    bool no = false;           // a marker says no (success, ok, error, errors, a message)
    bool notAllowed = false;   // can_proceed or allowed is no clear yes
    bool unknown = false;      // a member the gate cannot place, or a reply not read through
    bool pinRequired = false;  // Limit: a standing asks for the PIN

    // Whether nothing but yes was read.
    bool clean() const { return !out && !failedStanding && !failedTop && !no && !notAllowed && !unknown; }
};
Reading readWhole(const Json &value, Gate gate);

// What a reply about this device (its status, a card sign-in, its provisioning) says of it:
// barred when any member marks the device or the person out, or a standing says failed (the
// top level's only beside the server's own `success` or `data`: the server client's own
// failure replies carry the status "error" alone beside their message, and a server out of
// reach says nothing about the device); good when everything read is a yes of the Device gate;
// unknown otherwise (a failed reply, of an HTTP status outside 2xx, among them: it bars only
// when it says so).
enum class DeviceStanding { Good, Unknown, Barred };
DeviceStanding deviceStandingOf(const Json &reply);

// The same for the reply of the device status, whose HTTP status comes first: a 403 or a 410
// bars (the server refuses this device whatever the body says); a 401 bars only when the reply
// says so (a 401 of a sign-in token that expired says nothing about the device; one whose
// message says the device is revoked does).
DeviceStanding deviceStatusStandingOf(const Json &reply);

// Whether a reply of the device status renews what it grants (the offline credential's expiry,
// the provisioning): `success` true, `data` a map, and good throughout.
bool deviceStatusRenews(const Json &reply);

// The HTTP status the server client saw for a failed reply; 0 for a reply of a success status
// (or one made without a status).
int httpStatusOf(const Json &reply);

// Whether a staff entry is marked out: anything in it, at any depth, that is no clear yes of
// the Person gate (revoked not clearly false, a revocation or deletion time that is set, an
// `is_active` or `active` that is not clearly true, a status that is no active word, a block
// not clearly false, ...).
bool staffMarkedOut(const Json &entry);

// Whether a message reads as a success ("Login berhasil", "Transaksi sukses", "OK"): it is then
// never shown as a refusal.
bool textSaysSuccess(const QString &text);

} // namespace gates
