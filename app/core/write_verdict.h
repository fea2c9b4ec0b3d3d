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
#include <optional>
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
    // Unknown because no answer came.
    bool noAnswer = false;
    // Unknown because the answer could not be read (not a map, a list, past the walk's bounds);
    // with neither, the answer was read but did not say one thing.
    bool unreadable = false;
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
// "Server mengalami gangguan (500)" for a 5xx or a 408, "Jawaban server tidak dapat dibaca" for
// an answer that could not be read, else that the answer was not clear.
QString unknownReason(const Verdict &verdict);
// The server's own words in a verdict, to show beside the warning of an unknown outcome; empty
// when it said none (the client's own texts of a failure are none: no answer, an unreadable
// reply, "Server error: " and its status).
QString serverWords(const Verdict &verdict);
// The warning of a write whose outcome is unknown: why (unknownReason), then `what` may have
// happened and what to do, then the server's own words after `separator` where it said any.
QString unknownWarning(const Verdict &verdict, const QString &what, const QString &separator = QStringLiteral(" "));

// The markers of one object (for readers that are not writes but gate on a reply; `data` is
// not looked into: a reader that takes it applies these to it too).
bool saysFailure(const Json &reply);
// A failure marker of the envelope or of `data` (messages aside): for a reply whose verdicts
// are its own lists (the outbox push).
bool marksFailure(const Json &reply);
// Whether a message says failure: a word or phrase that always means failure or refusal, as a
// word of its own ("Transaksi gagal: stok habis", "Stok tidak cukup", "Not allowed"), not
// denied nor counted zero ("1 berhasil, 0 gagal", "Tidak ada yang gagal"); a negation alone is
// no failure ("Limit tidak terlampaui").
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
// closed). Readers differ only in their Vocabulary: the writes' (Vocabulary::writes()) and what
// a reader adds to it (the push's per-sale verdict, each gate's in gate_words.h).
//
// 1. The HTTP status first (`httpStatus`, else the reply's kHttpMember, else a success status):
//    a 5xx or a 408 never says that a write did not happen, whatever the body: not a yes and
//    not a clean no. Any other status outside 2xx is a clean no.
// 2. Then every member of every object, at any depth, and every element of every list. A
//    member's name is read as its word (wordOf: "Status", "_status_" and "sta-tus" are
//    `status`). The reader's verdict stands at known places (`places`: the envelope of a
//    write; the device's own record; a push entry): there a verdict member says yes only with
//    a known yes word or the boolean true, and a word that is neither yes nor failure is
//    unplaced. Everywhere else (the server's other records: the sale, its items, a customer,
//    a shift, a branch, features, permissions) members keep their own states and flags: only
//    a clear no counts there (a failure or cancellation word, `success` false, a set `error`,
//    a status of 400 or more, a mark of out where the reader knows one); a yes word there
//    still counts as a yes somewhere, so that levels that disagree are not a clean no.
// 3. A `message` (anywhere) is shown, never a yes. Words that always mean failure
//    (textSaysFailure, with the vocabulary's `messageNoWords`) make the reply no yes: a gate's
//    no, a write's unplaced (a message alone is no clean refusal of a write); so do words that
//    say the write is waiting ("tertunda", "queued").
// 4. Yes: a success status, a yes of the envelope (under the name as the vocabulary spells
//    it: one of `needs` when it names any), no no anywhere and nothing unplaced. Clean no: a no
//    with no yes anywhere. Anything else (levels that disagree, an unknown word at a verdict
//    place, a message of a failure beside a yes, a reply past the walk's bounds, no answer, an
//    unreadable one, a list) is not a yes.
//
// What each member said is kept apart (Marks): a gate passes on a reply read through
// (Reading::whole) in which nothing says no and nothing is unplaced, and tells a standing that
// failed in the envelope from one below it, a no from a mark of out, and a no to going on.

// A flag in the shapes servers write it: true for true, 1 and the texts "1", "true", "yes",
// "ya"; false for false, 0 and the texts "0", "false" and ""; none for anything else (null,
// other numbers and texts, lists, maps). Texts are read without letter case and without the
// blanks around them.
std::optional<bool> flagOf(const Json &value);

// A member whose value carries a verdict, and how it is read.
struct VerdictMember {
    enum class Kind {
        True,  // yes only when clearly true: the boolean true (with `loose`, also what flagOf
               // reads as true); a clear false is a no (false, 0, "0", "false" or a failure word;
               // with `loose`, what flagOf reads as false); anything else is `doubt`
        False, // the other way round: yes only when clearly false (`revoked`, `is_blocked`)
        Word,  // a standing: null and a success status (200-299) say nothing; one of `yes` or
               // `asks` (compared as wordOf) says yes; one of `out` marks out; a failure word
               // (isFailureWord, or a cancellation), false or a number of 400 or more is a no;
               // anything else is unplaced
        Blank, // says nothing when absent, null, false, 0, a blank text or an empty list or map;
               // anything else is a no (`error`, `errors`, `conflict_reason`)
        Unset, // a time: says nothing when null or a blank text; anything else, a number (an
               // epoch) included, is a no (`revoked_at`, `deleted_at`)
    };
    // What the member's no says.
    enum class Sense {
        No,         // a marker says no (`success` false, an `error`)
        Failed,     // a standing failed (told apart in the envelope and below it)
        Out,        // the device or the person is marked out
        NotAllowed, // no leave to go on (`can_proceed`, `allowed`)
    };
    // What a True or False member says of a value that is neither a clear yes nor a clear no.
    enum class Doubt {
        Unplaced,  // nothing the walk can place, null included (`success`: null, 1, "yes")
        No,        // the member's no, null included (`is_active`: anything but a clear yes)
        NoButNull, // the member's no, but null is unplaced (`revoked`: "maybe" marks out)
    };
    // Where the member is read as the reader's verdict (the readings above); elsewhere only a
    // clear no counts: a Word's failure or cancellation word, a word of `out` or a status of
    // 400 or more; a True's false (Sense::No members only: another record's active flag says
    // nothing); a False's true (with `outAnywhere`); a Blank as above; an Unset says nothing.
    enum class Reach {
        Places,     // at the vocabulary's places
        Everywhere, // wherever it stands (`can_proceed`)
    };
    std::string name;
    Kind kind = Kind::Word;
    std::vector<std::string> yes;
    Reach reach = Reach::Places;
    bool loose = false;
    Sense sense = Sense::No;
    Doubt doubt = Doubt::Unplaced;
    // Word: words that mark out ("revoked", "nonaktif").
    std::vector<std::string> out;
    // Word: yes words that let the reader on only with more (the limit check's "pinrequired":
    // the sale goes on once the PIN is given); noted in Marks::asked.
    std::vector<std::string> asks;
    // Also every member whose name's word ends in this one's and is longer ("device_status" is
    // a `status`), read for its no's only, wherever it stands (`pin_status`, `shift_status`
    // are no reader's own).
    bool suffix = false;
    // False: marks out wherever it stands when clearly true (`revoked`, `is_blocked`).
    bool outAnywhere = false;
};

// What a reader reads: its verdict members and their yeses, in one value a reader can extend.
struct Vocabulary {
    std::vector<VerdictMember> members;
    // Where the reader's verdict stands: paths of member words from the top ({} is the
    // envelope itself). A place is never inside a list.
    std::vector<std::vector<std::string>> places = {{}};
    // Members of the envelope, as spelled, one of which must say yes (none: any verdict member
    // under its own name).
    std::vector<std::string> needs;
    // Members the reader reads by itself (the push's per-sale `details`): not walked.
    std::vector<std::string> aside;
    // Words, beside the failure words, that make a message of this reader's say no (a sale
    // "dihapus" is no booking).
    std::vector<std::string> messageNoWords;
    // Words of a message that mark the device or the person out ("dicabut", "revoked").
    std::vector<std::string> outWords;

    // The writes' vocabulary: a sale, a money or stock write, a shift.
    static const Vocabulary &writes();
    // This vocabulary with `member` added (or in place of the member of its name).
    Vocabulary with(VerdictMember member) const;
    // This vocabulary reading messages for `words` that mark out.
    Vocabulary markingMessages(std::vector<std::string> words) const;
    // This vocabulary with `words` as the message words that say no beside the failure words.
    Vocabulary sayingNoWith(std::vector<std::string> words) const;
    // This vocabulary with the envelope's needed members set.
    Vocabulary needing(std::vector<std::string> names) const;
    // This vocabulary with `names` left to the reader.
    Vocabulary leaving(std::vector<std::string> names) const;
    // This vocabulary with its verdict standing at `paths` (of member names).
    Vocabulary standingAt(std::vector<std::vector<std::string>> paths) const;
    // The member a member of that name is read as (its word, or a suffix member's), or nullptr.
    const VerdictMember *member(const std::string &name) const;
};

enum class Answer { Yes, CleanNo, NotYes };

// What the members of a reply said, each kind apart.
struct Marks {
    bool yesOfEnvelope = false; // a needed member of the envelope said yes
    bool yesAnywhere = false;   // any member said yes
    bool no = false;            // a member of Sense::No said no, or a Marked message a failure word
    bool failedTop = false;     // a standing of the envelope failed
    bool failedBelow = false;   // a standing below the envelope failed
    bool out = false;           // a member, or a Marked message, marks out
    bool notAllowed = false;    // a member of Sense::NotAllowed said no
    bool asked = false;         // a standing said one of its `asks`
    bool unplaced = false;      // a member the walk could not place
    bool pastBounds = false;    // deeper than kMaxWalkDepth, or more than kMaxWalkMembers members

    // Whether anything said no, in any sense.
    bool saysNo() const { return no || failedTop || failedBelow || out || notAllowed; }
};

struct Reading {
    Answer answer = Answer::NotYes;
    // The server's message (or the client's text of the failure); empty when there is none.
    QString message;
    // Not a yes because no answer came (a time-out, a connection lost after sending).
    bool noAnswer = false;
    // The HTTP status the walk read (0: none known, a reply made without one).
    int httpStatus = 0;
    // What the members said.
    Marks marks;
    // Read through as an answer: an object (no list), an answer that came and could be read,
    // a success status (or none), within the walk's bounds.
    bool whole = false;
    // The answer could not be read: no map, a list, past the walk's bounds, or unreadable to
    // the server client.
    bool unreadable = false;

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

// Whether `text` holds one of `words` (lower case) as a word of its own.
bool textHoldsWord(const QString &text, const std::vector<std::string> &words);

// A write's verdict from the walk with `vocabulary` (verdictOf above reads a sale and a money or
// stock write with Vocabulary::writes()): done on a yes the rule takes, refused on a clean no,
// and otherwise unknown for a sale and a money or stock write (Silence::Booking,
// Silence::Unknown) and refused for a plain write.
Verdict verdictOf(const Json &reply, Silence silence, Rule rule, const Vocabulary &vocabulary);

} // namespace writes
