#pragma once
// Whether a write was done, read from its reply in one place.
//
// A sale and a write that moves money or stock are read by the walk of the whole reply
// (readReply, below, with Vocabulary::writes()): done only on a whole yes, refused only on a
// clean no (a refusal status, or a failure marker with no yes anywhere), and otherwise unknown:
// the server may have booked them (a 5xx or a 408 among them, whatever its body). A write with
// a test of its own (the purchase takes only `status` "success") passes it to verdictOf: a yes
// that the test does not take is half a yes, unknown too.
//
// A plain save (a product, a category, a supplier, a staff entry) is read by the markers of
// its envelope and of `data`: `success` (the boolean true says success; false, 0, "false" or a
// failure word says failure), `status` (compared without letter case or spaces: "success",
// "ok", "sukses", "berhasil" say success; "error", "failed", "denied" and the other failure
// words say failure; a number of 400 or more says failure), `error` (true or a text says
// failure), `errors` (anything in it says failure) and `message` "OK" (the product save's
// success word); a message in failure words says failure too ("Transaksi gagal: stok habis").
// It is done on a yes that nothing contradicts and refused otherwise (Silence).
//
// The server client (ApiService) adds members of its own that no server can send (it strips
// them from the server's objects): kListMember on a list reply it wrapped for the readers of
// lists (a list is never a write's answer), kUnknownMember when the write may have reached the
// server without an answer coming back ("no_answer") or its answer could not be read
// ("unreadable"), and kHttpMember with the error status a failed reply came with.

#include <QString>
#include <string>
#include <vector>

#include "core/json.h"

namespace writes {

// Client-only members of a reply (never sent by a server, never shown).
inline constexpr const char *kListMember = "_list";
inline constexpr const char *kUnknownMember = "_unknown";
inline constexpr const char *kNoAnswer = "no_answer";
inline constexpr const char *kUnreadable = "unreadable";
// The HTTP status of a failed reply (a number), as the server client saw it.
inline constexpr const char *kHttpMember = "_http";

enum class Outcome { Done, Refused, Unknown };

// What a reply object without any marker means for a write, and how strictly the rest is read.
enum class Silence {
    Refused, // not done (the default); a reply that says yes and no is refused
    Done,    // done: the write's reply may be a bare object
    Unknown, // a write that moves money or stock: read by the walk; not a yes and not a clean
             // no is unknown
    Booking, // a sale: the same reading
};

// A write's own test of a yes, beside the markers (ApiService::flagTest, statusTest,
// eitherTest); none: the markers alone.
using Rule = bool (*)(const Json &reply);

struct Verdict {
    Outcome outcome = Outcome::Refused;
    // The server's message (or the failure's); empty when there is none.
    QString message;
    // Unknown because no answer came (otherwise: because the answer could not be read, or did
    // not say one thing).
    bool noAnswer = false;
    // The HTTP status of the reply (0: none known).
    int httpStatus = 0;

    bool done() const { return outcome == Outcome::Done; }
    bool refused() const { return outcome == Outcome::Refused; }
    bool unknown() const { return outcome == Outcome::Unknown; }
    // The message, or `fallback` when there is none.
    QString messageOr(const QString &fallback) const { return message.isEmpty() ? fallback : message; }
};

Verdict verdictOf(const Json &reply, Silence silence = Silence::Refused, Rule rule = nullptr);

// Why the outcome of a write is unknown, in the user's words: "Tidak ada jawaban dari server",
// "Server mengalami gangguan (500)" for a 5xx or a 408, else "Jawaban server tidak dapat dibaca".
QString unknownReason(const Verdict &verdict);
// The server's own words in a verdict, to show beside the warning of an unknown outcome; empty
// when it said none (the client's own texts of a failure are none: no answer, an unreadable
// reply, "Server error: " and its status).
QString serverWords(const Verdict &verdict);

// The markers of one object (for readers that are not writes but gate on a reply; `data` is
// not looked into: a reader that takes it applies these to it too).
bool saysFailure(const Json &reply);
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

// Whether `reply` carries a client-only member (kListMember, kUnknownMember or kHttpMember).
bool isClientMember(const std::string &key);

// ---- The walk of a whole reply ----
//
// One reading of a reply for every reader that gives something (a booking, a done write, an
// outbox row removed, a gate passed, a credential renewed, a person let in, a shift opened or
// closed). A reader knows its yeses; anything the walk cannot place is not a yes.
//
// 1. The HTTP status first (`httpStatus`, else the reply's kHttpMember, else a success status):
//    a 5xx or a 408 never says that a write did not happen, whatever the body: not a yes and
//    not a clean no. Any other status outside 2xx is a clean no.
// 2. Then every member that carries a verdict (the vocabulary's: `success`, `status`,
//    `result`, `state`, `error`, `errors`, `ok`, and each gate's own) at any depth, in objects
//    and in lists, and every `message`. Each says yes, no, nothing (absent, or a blank `error`)
//    or something the walk cannot place (not a yes).
// 3. Yes: a success status, a yes of the envelope (one of `needs` when it names any), no no
//    anywhere, nothing unplaced, and every message in words the walk knows for a success (a
//    message alone never makes a yes). Clean no: a no with no yes anywhere. Anything else
//    (levels that disagree, an unknown word, a message with words of another sense, a reply
//    past the walk's bounds, no answer, an unreadable one, a list) is not a yes.
//
// A record's own fields are not read as verdicts: below the envelope a `status` or `state`
// word the member lists as a record's own (a transfer "received", a stock count "draft") says
// nothing, and so does a record's active flag (true, false, 1, 0, "1", "0").

// A member whose value carries a verdict, and how it is read.
struct VerdictMember {
    enum class Kind {
        True,  // yes only when true (the boolean; with `loose` also 1, "1", "true", "yes", "ya");
               // false (0, "0", "false" with `loose`) is a no; null and anything else is unplaced
        False, // the other way round: yes only when clearly false (`revoked`, `is_blocked`)
        Word,  // yes on one of `yes` (compared as wordOf); a failure word (isFailureWord) or a
               // number of 400 or more is a no; below the envelope one of `own` (and with
               // `ownFlags` a record's active flag) says nothing; null says nothing; anything
               // else is unplaced
        Blank, // says nothing when absent, null, false, 0, a blank text or an empty list or map;
               // anything else is a no (`error`, `errors`, `conflict_reason`, `revoked_at`)
    };
    std::string name;
    Kind kind = Kind::Word;
    std::vector<std::string> yes;
    std::vector<std::string> own;
    bool ownFlags = false;
    bool loose = false;
};

// What a reader reads: its verdict members and their yeses, in one value a gate can extend.
struct Vocabulary {
    std::vector<VerdictMember> members;
    // Members of the envelope one of which must say yes (none: any verdict member).
    std::vector<std::string> needs;
    // Members the reader reads by itself (the push's per-sale `details`): not walked.
    std::vector<std::string> aside;
    // Words, beside the walk's own, a message of this reader's yes may hold ("login", ...).
    std::vector<std::string> messageWords;

    // The writes' vocabulary: a sale, a money or stock write, a shift, a plain save.
    static const Vocabulary &writes();
    // This vocabulary with `member` added (or in place of the member of its name).
    Vocabulary with(VerdictMember member) const;
    // This vocabulary with `words` added to the known words of a message.
    Vocabulary withMessageWords(std::vector<std::string> words) const;
    // This vocabulary with the envelope's needed members set.
    Vocabulary needing(std::vector<std::string> names) const;
    // This vocabulary with `names` left to the reader.
    Vocabulary leaving(std::vector<std::string> names) const;
    // The member of that name, or nullptr.
    const VerdictMember *member(const std::string &name) const;
};

enum class Answer { Yes, CleanNo, NotYes };

struct Reading {
    Answer answer = Answer::NotYes;
    // The server's message (or the client's text of the failure); empty when there is none.
    QString message;
    // Not a yes because no answer came (a time-out, a connection lost after sending).
    bool noAnswer = false;
    // The HTTP status the walk read (0: none known, a reply made without one).
    int httpStatus = 0;

    bool yes() const { return answer == Answer::Yes; }
    bool cleanNo() const { return answer == Answer::CleanNo; }
    // A 5xx or a 408.
    bool serverError() const { return httpStatus == 408 || (httpStatus >= 500 && httpStatus <= 599); }
};

// The walk of `reply` (an object from the server client, or any JSON value) with `vocabulary`.
// `httpStatus` 0: the reply's kHttpMember, else none (a success status).
Reading readReply(const Json &reply, const Vocabulary &vocabulary = Vocabulary::writes(), int httpStatus = 0);

// Bounds of the walk: deeper, or more members, and the reply is not a yes.
inline constexpr int kMaxWalkDepth = 32;
inline constexpr int kMaxWalkMembers = 4096;

// Whether every word of `text` is one a message of a yes may hold (the walk's own words and
// `extra`): a success word, a word that says nothing of the outcome, or a code or figure.
bool messageReadsAsYes(const QString &text, const std::vector<std::string> &extra = {});

// A write's verdict from the walk with `vocabulary` (verdictOf above reads a sale and a money or
// stock write with Vocabulary::writes()): done on a yes the rule takes, refused on a clean no,
// and otherwise unknown for a sale and a money or stock write (Silence::Booking,
// Silence::Unknown) and refused for a plain write.
Verdict verdictOf(const Json &reply, Silence silence, Rule rule, const Vocabulary &vocabulary);

} // namespace writes
