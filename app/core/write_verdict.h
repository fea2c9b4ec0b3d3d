#pragma once
// Whether a write was done, read from its reply in one place.
//
// A write is done only when its reply is a JSON object whose envelope says success and
// nothing at any level says otherwise. The markers of the envelope: `success` (the boolean
// true says success; false, 0, "false" or a failure word says failure), `status` (compared
// without letter case or spaces: "success", "ok", "sukses", "berhasil" say success; "error",
// "failed", "denied" and the other failure words of kFailureWords say failure; a number of
// 400 or more says failure), `error` (true or a text says failure), `errors` (a list or an
// object with anything in it, a text, true or a number other than 0 say failure) and
// `message` "OK" (a success word of the product save's, for the plain saves only).
// Inside `data`, when it is an object, the same markers say failure too (a `status` of "0",
// "false" or false there is a record's own flag, not a verdict). So does a message, at either
// level, that holds a failure word ("Transaksi gagal: stok habis", "Data tidak valid").
//
// What a reply that says both means depends on the write (Silence): a plain save is refused,
// a write that moves money or stock and a sale are left unknown (the server may have booked
// them). A write with a test of its own (the purchase takes only `status` "success") passes
// it to verdictOf: a yes that the test does not take is half a yes, read the same way.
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
    Refused, // not done (the default); a reply that says yes and no is refused
    Done,    // done: the write's reply may be a bare object
    Unknown, // a write that moves money or stock: an object without markers, a list without a
             // refusal, a reply whose markers or message disagree, or half a yes leave its
             // outcome unknown
    Booking, // a sale: done only on a clear yes, refused only on a failure marker with no yes
             // beside it; anything else is unknown (a list, an object without markers, a
             // message alone, markers or a message that disagree, success written as 1 or
             // "true", the product save's "OK", an unreadable reply, no answer)
};

// A write's own test of a yes, beside the markers (ApiService::flagTest, statusTest,
// eitherTest); none: the markers alone.
using Rule = bool (*)(const Json &reply);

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

Verdict verdictOf(const Json &reply, Silence silence = Silence::Refused, Rule rule = nullptr);

// The markers of one object (for readers that are not writes but gate on a reply; `data` is
// not looked into: a reader that takes it applies these to it too).
bool saysFailure(const Json &reply);
bool saysSuccess(const Json &reply);
// A failure marker of the envelope or of `data` (messages aside): for a reply whose verdicts
// are its own lists (the outbox push).
bool marksFailure(const Json &reply);
// Whether a text holds a failure word as a word of its own ("Transaksi gagal: stok habis"
// does, "Transaksi berhasil" does not).
bool textSaysFailure(const QString &text);

// A marker's word: `text` in lower case, without spaces, underscores or hyphens ("Not Found"
// and "not_found" are one word).
std::string wordOf(const std::string &text);

// Whether `word` (in lower case, without blanks, underscores or hyphens) is one of the failure
// words a `status` marker is read for ("error", "failed", "denied", "gagal", ...).
bool isFailureWord(const std::string &word);

// Whether `reply` carries a client-only member (kListMember or kUnknownMember).
bool isClientMember(const std::string &key);

} // namespace writes
