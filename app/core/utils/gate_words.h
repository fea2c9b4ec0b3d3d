#pragma once
// Flags and status words of the replies and records that decide whether someone or something
// may go on (a card, a staff entry, a device, a limit check). Read strictly: a gate passes only
// on a value it knows for a yes.

#include <optional>
#include <string>

#include "core/json.h"

namespace gates {

// A flag in the shapes servers write it: true for true, 1 and the texts "1", "true", "yes",
// "ya"; false for false, 0 and the texts "0", "false" and ""; none for anything else (null,
// other numbers and texts, lists, maps). Texts are read without letter case and without the
// blanks around them.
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

// What the `status` words of a reply about this device (its status, its provisioning) say of
// it, at the top level and inside `data`: barred when a word says it may not work (revoked,
// blocked, suspended, inactive, disabled, ... or a failure word), good when every status there
// is absent or a known good word (active, ok, success, approved, ...), unknown otherwise. The
// server client's own failure replies carry the status "error" too, alone beside their message
// (a time-out, no connection, an error status): a failure word at the top level bars only
// beside the server's own `success` or `data`, since a server out of reach says nothing about
// the device.
enum class DeviceStanding { Good, Unknown, Barred };
DeviceStanding deviceStandingOf(const Json &reply);

} // namespace gates
