#pragma once
// Whether a write was done, read from its reply in one place.
//
// A write is done only when its reply is a JSON object, none of its markers says failure and
// at least one says success. The markers: `success` (the boolean true says success; false, 0,
// "false" or a failure word says failure), `status` (compared without letter case or spaces:
// "success", "ok", "sukses", "berhasil" say success; "error", "failed", "denied" and the other
// failure words of kFailureWords say failure; a number of 400 or more says failure), `error`
// (true or a text says failure) and `message` "OK" (a success word of the product save's).
// Any marker that says failure wins, whatever the others say.
//
// The server client (ApiService) adds members of its own that no server can send (it strips
// them from the server's objects): kListMember on a list reply it wrapped for the readers of
// lists (a list is never a write's answer), and kUnknownMember when the write may have reached
// the server without an answer coming back ("no_answer") or its answer could not be read
// ("unreadable").

#include <QString>

#include "core/json.h"

namespace writes {

// Client-only members of a reply (never sent by a server, never shown).
inline constexpr const char *kListMember = "_list";
inline constexpr const char *kUnknownMember = "_unknown";
inline constexpr const char *kNoAnswer = "no_answer";
inline constexpr const char *kUnreadable = "unreadable";

enum class Outcome { Done, Refused, Unknown };

// What a reply object without any marker means for a write, and how strictly the rest is read.
enum class Silence {
    Refused, // not done (the default)
    Done,    // done: the write's reply may be a bare object
    Unknown, // a write that moves money or stock: an object without markers, or a list without
             // a refusal, leaves its outcome unknown
    Booking, // a sale: anything that cannot be read as a booking or a refusal is unknown (a
             // list, an object without markers or message, an unreadable reply, no answer)
};

struct Verdict {
    Outcome outcome = Outcome::Refused;
    // The server's message (or the failure's); empty when there is none.
    QString message;
    // Unknown because no answer came (otherwise: because the answer could not be read).
    bool noAnswer = false;

    bool done() const { return outcome == Outcome::Done; }
    bool refused() const { return outcome == Outcome::Refused; }
    bool unknown() const { return outcome == Outcome::Unknown; }
    // The message, or `fallback` when there is none.
    QString messageOr(const QString &fallback) const { return message.isEmpty() ? fallback : message; }
};

Verdict verdictOf(const Json &reply, Silence silence = Silence::Refused);

// The markers one by one (for readers that are not writes but gate on a reply).
bool saysFailure(const Json &reply);
bool saysSuccess(const Json &reply);
// Whether `word` (in lower case, without blanks, underscores or hyphens) is one of the failure
// words a `status` marker is read for ("error", "failed", "denied", "gagal", ...).
bool isFailureWord(const std::string &word);

// Whether `reply` carries a client-only member (kListMember or kUnknownMember).
bool isClientMember(const std::string &key);

} // namespace writes
