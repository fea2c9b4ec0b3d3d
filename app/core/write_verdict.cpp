#include "core/write_verdict.h"

#include <algorithm>
#include <array>
#include <string_view>
#include <QRegularExpression>
#include <climits>

namespace writes {
namespace {

const QString kUnreadableMessage = QStringLiteral("Format respons tidak valid.");

constexpr std::array<std::string_view, 4> kSuccessWords = {"success", "ok", "sukses", "berhasil"};
constexpr std::array<std::string_view, 22> kFailureWords = {
    "error",   "errors",   "failed", "fail",         "failure",   "denied",  "rejected", "refused",
    "invalid", "false",    "0",      "unauthorized", "forbidden", "notfound", "gagal",   "ditolak",
    "galat",   "exception", "fatal", "expired",      "blocked",   "cancelled"};

bool isOneOf(const std::string &word, auto const &words) {
    for (const std::string_view w : words)
        if (word == w) return true;
    return false;
}

// Whether `text` holds one of `words` (lower case) as a word of its own: a run of letters and
// digits. A run longer than any word of a list (64 characters) is passed over.
bool holdsWordOf(const QString &text, auto const &words) {
    constexpr qsizetype kMaxWordChars = 64;
    qsizetype start = -1;
    for (qsizetype i = 0; i <= text.size(); ++i) {
        const bool inWord = i < text.size() && text.at(i).isLetterOrNumber();
        if (inWord && start < 0) start = i;
        if (inWord || start < 0) continue;
        const qsizetype from = start;
        start = -1;
        if (i - from > kMaxWordChars) continue;
        if (isOneOf(text.mid(from, i - from).toLower().toStdString(), words)) return true;
    }
    return false;
}

// -1: says failure, 1: says success, 0: says neither.
int successMarker(const Json &reply) {
    const Json *v = json::member(reply, "success");
    if (!v || v->is_null()) return 0;
    if (v->is_boolean()) return v->get<bool>() ? 1 : -1;
    if (v->is_number()) return v->get<double>() == 0 ? -1 : 0;
    if (v->is_string()) {
        const std::string word = wordOf(v->get_ref<const std::string &>());
        if (isOneOf(word, kFailureWords)) return -1;
    }
    return 0;
}

// `inData`: the status of an object under `data`, where false, "0" and "false" are a record's
// own flag (an inactive record) rather than a verdict.
int statusMarker(const Json &reply, bool inData = false) {
    const Json *v = json::member(reply, "status");
    if (!v || v->is_null()) return 0;
    if (v->is_boolean()) return v->get<bool>() || inData ? 0 : -1;
    if (v->is_number()) return v->get<double>() >= 400 ? -1 : 0;
    if (!v->is_string()) return 0;
    const std::string word = wordOf(v->get_ref<const std::string &>());
    if (inData && (word == "0" || word == "false")) return 0;
    if (isOneOf(word, kFailureWords)) return -1;
    if (isOneOf(word, kSuccessWords)) return 1;
    return 0;
}

bool hasText(const Json &v) {
    return v.is_string() && !QString::fromStdString(v.get_ref<const std::string &>()).trimmed().isEmpty();
}

bool errorMarker(const Json &reply) {
    const Json *v = json::member(reply, "error");
    if (!v) return false;
    if (v->is_boolean()) return v->get<bool>();
    if (v->is_number()) return v->get<double>() != 0;
    return hasText(*v);
}

// `errors` with anything in it: a list or object that is not empty, a text, true, a count.
bool errorsMarker(const Json &reply) {
    const Json *v = json::member(reply, "errors");
    if (!v || v->is_null()) return false;
    if (v->is_array() || v->is_object()) return !v->empty();
    if (v->is_boolean()) return v->get<bool>();
    if (v->is_number()) return v->get<double>() != 0;
    return hasText(*v);
}

bool messageSaysOk(const Json &reply) {
    const Json *v = json::member(reply, "message");
    return v && v->is_string() && wordOf(v->get_ref<const std::string &>()) == "ok";
}

// The object under `data`, or nullptr.
const Json *dataObject(const Json &reply) {
    const Json *data = json::member(reply, "data");
    return data && data->is_object() ? data : nullptr;
}

bool dataSaysFailure(const Json &reply) {
    const Json *data = dataObject(reply);
    return data && (successMarker(*data) < 0 || statusMarker(*data, true) < 0 || errorMarker(*data) || errorsMarker(*data));
}

// Whether the message of the reply, or of its `data`, holds a failure word.
bool messagesSayFailure(const Json &reply) {
    for (const Json *level : {&reply, dataObject(reply)}) {
        if (!level) continue;
        const Json *v = json::member(*level, "message");
        if (v && v->is_string() && textSaysFailure(json::boundedText(*v))) return true;
    }
    return false;
}

QString messageIn(const Json &reply) {
    for (const char *key : {"message", "error"}) {
        const Json *v = json::member(reply, key);
        if (!v || !v->is_string()) continue; // a message of another kind says nothing
        const QString text = json::boundedText(*v).trimmed();
        if (!text.isEmpty()) return text;
    }
    return {};
}

// The reply's message, else its data's.
QString messageOf(const Json &reply) {
    QString text = messageIn(reply);
    if (text.isEmpty())
        if (const Json *data = dataObject(reply)) text = messageIn(*data);
    return text;
}

// The refusal a list reply carries: the message of its first object that says failure.
QString listRefusal(const Json &reply) {
    const Json *data = json::member(reply, "data");
    if (!data || !data->is_array()) return {};
    for (const Json &element : *data) {
        if (!element.is_object()) break;
        if (saysFailure(element)) return messageOf(element);
        break;
    }
    return {};
}

} // namespace

bool saysFailure(const Json &reply) {
    if (!reply.is_object()) return false;
    return successMarker(reply) < 0 || statusMarker(reply) < 0 || errorMarker(reply) || errorsMarker(reply);
}

bool marksFailure(const Json &reply) { return saysFailure(reply) || dataSaysFailure(reply); }

std::string wordOf(const std::string &text) {
    std::string out;
    out.reserve(text.size());
    for (const char c : text) {
        if (c == ' ' || c == '\t' || c == '\n' || c == '\r' || c == '_' || c == '-') continue;
        out.push_back(c >= 'A' && c <= 'Z' ? char(c - 'A' + 'a') : c);
    }
    return out;
}

bool isFailureWord(const std::string &word) { return isOneOf(word, kFailureWords); }

bool isClientMember(const std::string &key) { return key == kListMember || key == kUnknownMember || key == kHttpMember; }

Verdict verdictOf(const Json &reply, Silence silence, Rule rule) {
    const bool plain = silence == Silence::Refused || silence == Silence::Done;
    // A sale and a write that moves money or stock: the walk of the whole reply.
    if (!plain) return verdictOf(reply, silence, rule, Vocabulary::writes());
    // A plain save, read as it always was: by the markers of the envelope and of `data`.
    Verdict v;
    if (const Json *status = json::member(reply, kHttpMember); status && status->is_number_integer())
        v.httpStatus = int(std::clamp<qint64>(status->get<qint64>(), 0, 999));
    if (!reply.is_object()) {
        v.outcome = Outcome::Refused;
        v.message = kUnreadableMessage;
        v.unreadable = true;
        return v;
    }
    if (const Json *unknown = json::member(reply, kUnknownMember); unknown && !unknown->is_null()) {
        v.outcome = Outcome::Unknown;
        v.noAnswer = unknown->is_string() && unknown->get_ref<const std::string &>() == kNoAnswer;
        v.unreadable = !v.noAnswer;
        v.message = messageOf(reply);
        if (v.message.isEmpty() && !v.noAnswer) v.message = kUnreadableMessage;
        return v;
    }
    if (const Json *list = json::member(reply, kListMember); list && !list->is_null()) {
        // A list is no write's answer, whatever it holds.
        const QString refusal = listRefusal(reply);
        v.outcome = Outcome::Refused;
        v.message = refusal.isEmpty() ? kUnreadableMessage : refusal;
        return v;
    }
    v.message = messageOf(reply);
    // A no anywhere: a marker of the envelope or of `data`, or a message in failure words.
    const bool markedNo = marksFailure(reply);
    const bool toldNo = messagesSayFailure(reply);
    // A yes only from the envelope, or the product save's "OK".
    const bool yes = successMarker(reply) > 0 || statusMarker(reply) > 0 || messageSaysOk(reply);
    // A yes the write's own test does not take is no yes.
    if (markedNo || toldNo) v.outcome = Outcome::Refused;
    else if (yes) v.outcome = !rule || rule(reply) ? Outcome::Done : Outcome::Refused;
    else v.outcome = silence == Silence::Done ? Outcome::Done : Outcome::Refused;
    return v;
}

} // namespace writes

// ---- The walk of a whole reply ----

namespace writes {
namespace {

// The yes words of the verdict members, from the server's own replies.
const std::vector<std::string> kYesWords = {"success", "ok", "sukses", "berhasil"};

// The words of a standing that say a record failed or was called off, wherever it stands (a
// sale "declined", a payment "failed", an item "void"). Any other word of a record's own
// ("paid", "pending", "open", "in_transit", "Selesai") says nothing there.
const std::vector<std::string> kNoWords = {
    "failed",  "fail",      "failure",   "error",     "errors", "gagal",      "declined", "rejected",
    "refused", "ditolak",   "canceled",  "cancelled", "dibatalkan", "batal",  "void",     "voided",
    "denied",  "limitexceeded", "exceeded"};

// ---- Sentences ----
//
// A message is the server's sentence: shown, never a yes. It says no only by a word or phrase
// that always means failure or refusal, or that the write is still waiting; a negation alone
// ("Limit tidak terlampaui") is none, nor a failure counted zero or denied ("1 berhasil, 0
// gagal", "Tidak ada yang gagal").

const std::vector<std::vector<std::string>> kFailurePhrases = {
    {"gagal"}, {"failed"}, {"fail"}, {"failure"}, {"error"}, {"errors"}, {"galat"}, {"kesalahan"},
    {"ditolak"}, {"rejected"}, {"refused"}, {"declined"}, {"dibatalkan"}, {"cancelled"}, {"canceled"},
    {"denied"}, {"insufficient"}, {"invalid"}, {"exception"}, {"fatal"}, {"unauthorized"}, {"forbidden"},
    {"cannot"}, {"unable"},
    {"tidak", "dapat"}, {"tidak", "bisa"}, {"tidak", "cukup"}, {"tidak", "diizinkan"}, {"tidak", "berhasil"},
    {"tidak", "valid"}, {"tidak", "ditemukan"}, {"not", "allowed"}, {"not", "enough"}, {"not", "found"},
};
const std::vector<std::vector<std::string>> kWaitingPhrases = {
    {"tertunda"}, {"ditahan"}, {"antre"}, {"diantrekan"}, {"queued"}, {"on", "hold"},
};
// Words before a failure word that deny it or count it zero.
const std::vector<std::string> kDenials = {"tidak", "tanpa", "bukan", "no", "without", "never", "nothing", "nol", "zero"};

// The words of a message, clause by clause (a comma, a full stop and the like end a clause; a
// colon does not: "Gagal: 0"). A word is a run of letters or digits, in lower case; a run
// longer than any word of the lists is kept as a blank word that matches nothing.
std::vector<std::vector<QString>> clausesOf(const QString &text) {
    constexpr qsizetype kMaxWordChars = 64;
    std::vector<std::vector<QString>> clauses(1);
    qsizetype start = -1;
    for (qsizetype i = 0; i <= text.size(); ++i) {
        const QChar c = i < text.size() ? text.at(i) : QChar(u' ');
        // A figure's separators ("50.000", "1,5") are part of it, not the end of a clause.
        const bool inFigure = (c == u'.' || c == u',') && i > 0 && i + 1 < text.size() && text.at(i - 1).isDigit() &&
                              text.at(i + 1).isDigit();
        const bool inWord = c.isLetterOrNumber() || inFigure;
        if (inWord && start < 0) start = i;
        if (inWord) continue;
        if (start >= 0) {
            clauses.back().push_back(i - start > kMaxWordChars ? QString() : text.mid(start, i - start).toLower());
            start = -1;
        }
        if (c == u',' || c == u'.' || c == u';' || c == u'!' || c == u'?' || c == u'\n' || c == u'(' || c == u')')
            if (!clauses.back().empty()) clauses.emplace_back();
    }
    return clauses;
}

// A word that is a figure ("0", "12", "50.000"): its value; nullopt for any other word.
std::optional<double> countOf(QString word) {
    word.remove(QLatin1Char('.')).remove(QLatin1Char(','));
    if (word.isEmpty()) return std::nullopt;
    for (const QChar c : word)
        if (!c.isDigit()) return std::nullopt;
    bool ok = false;
    const double n = word.toDouble(&ok);
    return ok ? std::optional<double>(n) : std::nullopt;
}

// Whether the phrase at `at` (of `length` words) in `words` is counted zero or denied: a count
// right after it decides ("Gagal: 0", "gagal 2"); else a zero count or a denial among the three
// words before it ("0 gagal", "0 transaksi gagal", "Tidak ada yang gagal", "tanpa error").
bool deniedAt(const std::vector<QString> &words, std::size_t at, std::size_t length) {
    if (at + length < words.size())
        if (const std::optional<double> n = countOf(words[at + length])) return *n == 0;
    for (std::size_t back = 1; back <= 3 && back <= at; ++back) {
        const QString &w = words[at - back];
        if (const std::optional<double> n = countOf(w)) return *n == 0;
        if (isOneOf(w.toStdString(), kDenials)) return true;
    }
    return false;
}

bool holdsPhrase(const std::vector<QString> &words, const std::vector<std::vector<std::string>> &phrases,
                 const std::vector<std::string> &extra, bool deniable) {
    for (std::size_t i = 0; i < words.size(); ++i) {
        const auto matches = [&](const std::vector<std::string> &phrase) {
            if (i + phrase.size() > words.size()) return false;
            for (std::size_t k = 0; k < phrase.size(); ++k)
                if (words[i + k] != QLatin1String(phrase[k].data(), qsizetype(phrase[k].size()))) return false;
            return true;
        };
        for (const std::vector<std::string> &phrase : phrases)
            if (matches(phrase) && !(deniable && deniedAt(words, i, phrase.size()))) return true;
        for (const std::string &word : extra)
            if (matches({word}) && !(deniable && deniedAt(words, i, 1))) return true;
    }
    return false;
}

// What a vocabulary's reader hears in a message.
enum class Sentence { Nothing, Failure, Waiting };

Sentence sentenceOf(const QString &text, const std::vector<std::string> &noWords) {
    if (text.size() > 4096) return Sentence::Nothing; // read as far as a message goes: bounded
    for (const std::vector<QString> &words : clausesOf(text)) {
        if (holdsPhrase(words, kFailurePhrases, noWords, true)) return Sentence::Failure;
        if (holdsPhrase(words, kWaitingPhrases, {}, true)) return Sentence::Waiting;
    }
    return Sentence::Nothing;
}

bool isWordOf(const std::string &word, const std::vector<std::string> &words) {
    return std::find(words.begin(), words.end(), word) != words.end();
}

// What one member says.
enum class Says { Nothing, Yes, No, Out, Unplaced };

// A True or False member's reading without `loose`: only the boolean says true; false, 0, "0",
// "false" and a failure word say false; anything else is neither.
std::optional<bool> strictFlagOf(const Json &v) {
    if (v.is_boolean()) return v.get<bool>();
    if (v.is_number()) return v.get<double>() == 0 ? std::optional<bool>(false) : std::nullopt;
    if (v.is_string()) {
        const std::string w = wordOf(v.get_ref<const std::string &>());
        if (w == "false" || w == "0" || isFailureWord(w)) return false;
    }
    return std::nullopt;
}

bool isBlank(const Json &v) {
    if (v.is_null()) return true;
    if (v.is_boolean()) return !v.get<bool>();
    if (v.is_number()) return v.get<double>() == 0;
    if (v.is_string()) return QString::fromStdString(v.get_ref<const std::string &>()).trimmed().isEmpty();
    return v.empty();
}

bool isBlankText(const Json &v) {
    return v.is_string() && QString::fromStdString(v.get_ref<const std::string &>()).trimmed().isEmpty();
}

// A standing's word: a yes word (or one that asks for more) says yes, one of `out` marks out, a
// failure or cancellation word says no. Any other word is unplaced where the verdict stands
// (`placed`: there the failure words of a marker count too) and the record's own elsewhere.
Says wordSays(const VerdictMember &m, const std::string &text, bool placed, bool &asked) {
    const Says other = placed ? Says::Unplaced : Says::Nothing;
    if (text.size() > 256) return other; // no verdict's word is that long
    const std::string word = wordOf(text);
    if (isWordOf(word, m.yes)) return Says::Yes;
    if (isWordOf(word, m.asks)) {
        asked = true;
        return Says::Yes;
    }
    if (isWordOf(word, m.out)) return Says::Out;
    if (isWordOf(word, kNoWords) || (placed && isFailureWord(word))) return Says::No;
    return other;
}

// A verdict member where the reader's verdict stands: only a known yes is a yes, anything the
// walk cannot place is unplaced. `asked`: set when a standing says one of its `asks`.
Says placedSays(const VerdictMember &m, const Json &v, bool &asked) {
    using Kind = VerdictMember::Kind;
    switch (m.kind) {
    case Kind::True:
    case Kind::False: {
        const std::optional<bool> f = m.loose ? flagOf(v) : strictFlagOf(v);
        if (f) return *f == (m.kind == Kind::True) ? Says::Yes : Says::No;
        switch (m.doubt) {
        case VerdictMember::Doubt::Unplaced: return Says::Unplaced;
        case VerdictMember::Doubt::No: return Says::No;
        case VerdictMember::Doubt::NoButNull: return v.is_null() ? Says::Unplaced : Says::No;
        }
        return Says::Unplaced;
    }
    case Kind::Blank: return isBlank(v) ? Says::Nothing : Says::No;
    case Kind::Unset: return v.is_null() || isBlankText(v) ? Says::Nothing : Says::No;
    case Kind::Word: break;
    }
    if (v.is_null()) return Says::Nothing;
    if (v.is_number()) {
        // An HTTP status echoed in the body: a success status says nothing, an error one no.
        const double n = v.get<double>();
        if (n >= 200 && n <= 299) return Says::Nothing;
        return n >= 400 ? Says::No : Says::Unplaced;
    }
    if (!v.is_string()) return v.is_boolean() && !v.get<bool>() ? Says::No : Says::Unplaced;
    return wordSays(m, v.get_ref<const std::string &>(), true, asked);
}

// A member anywhere else (a record's own, beside or below the verdict): only a clear no counts.
// A yes word still says yes (levels that disagree are not a clean no); any other word or flag
// is the record's and says nothing.
Says elsewhereSays(const VerdictMember &m, const Json &v, bool &asked) {
    using Kind = VerdictMember::Kind;
    switch (m.kind) {
    case Kind::True:
        if (m.sense != VerdictMember::Sense::No) return Says::Nothing; // another record's active flag
        if (v.is_boolean() && v.get<bool>()) return Says::Yes;
        return strictFlagOf(v) == std::optional<bool>(false) ? Says::No : Says::Nothing;
    case Kind::False: return m.outAnywhere && flagOf(v) == std::optional<bool>(true) ? Says::Out : Says::Nothing;
    case Kind::Blank: return isBlank(v) ? Says::Nothing : Says::No;
    case Kind::Unset: return Says::Nothing;
    case Kind::Word: break;
    }
    if (v.is_number()) return v.get<double>() >= 400 ? Says::No : Says::Nothing;
    if (!v.is_string()) return Says::Nothing;
    return wordSays(m, v.get_ref<const std::string &>(), false, asked);
}

struct Walker {
    const Vocabulary &vocabulary;
    Marks marks;
    int members = 0;
    // The message to show: the shallowest `message`, else the shallowest `error` text.
    QString message;
    int messageRank = INT_MAX;
    // The member words from the top to the object walked now; `onPath`: no list crossed on the
    // way (a verdict place is never inside a list).
    std::vector<std::string> path;
    bool onPath = true;

    bool atPlace() const {
        if (!onPath) return false;
        return std::find(vocabulary.places.begin(), vocabulary.places.end(), path) != vocabulary.places.end();
    }

    void noteMessage(const Json &v, int depth, bool isError) {
        if (!v.is_string()) return;
        const int rank = depth * 2 + (isError ? 1 : 0);
        if (rank >= messageRank) return;
        const QString text = json::boundedText(v).trimmed();
        if (text.isEmpty()) return;
        message = text;
        messageRank = rank;
    }

    void readText(const QString &text) {
        if (!vocabulary.outWords.empty() && holdsWordOf(text, vocabulary.outWords)) {
            marks.out = true;
            return;
        }
        switch (sentenceOf(text, vocabulary.messageNoWords)) {
        case Sentence::Nothing: return;
        // A gate's failure message says no; a write's leaves the reply unplaced (a message alone
        // is no clean refusal: only the markers make one).
        case Sentence::Failure: (vocabulary.outWords.empty() ? marks.unplaced : marks.no) = true; return;
        case Sentence::Waiting: marks.unplaced = true; return;
        }
    }

    // A message's words: a text's, a figure's (which say nothing), or those of every text in a
    // list or map of them (a few, not deep); anything else there is unplaced.
    void readMessage(const Json &v, int level = 0) {
        if (v.is_null() || v.is_number()) return;
        if (v.is_string()) return readText(json::boundedText(v));
        if (!v.is_structured() || v.size() > 16 || level >= 3) {
            marks.unplaced = true;
            return;
        }
        for (const Json &part : v) readMessage(part, level + 1);
    }

    void note(const VerdictMember &m, Says says, const std::string &key, int depth) {
        switch (says) {
        case Says::Nothing: return;
        case Says::Yes:
            marks.yesAnywhere = true;
            if (depth == 0 && (vocabulary.needs.empty() ? key == m.name : isWordOf(key, vocabulary.needs)))
                marks.yesOfEnvelope = true;
            return;
        case Says::Out: marks.out = true; return;
        case Says::Unplaced: marks.unplaced = true; return;
        case Says::No: break;
        }
        switch (m.sense) {
        case VerdictMember::Sense::No: marks.no = true; break;
        case VerdictMember::Sense::Failed: (depth == 0 ? marks.failedTop : marks.failedBelow) = true; break;
        case VerdictMember::Sense::Out: marks.out = true; break;
        case VerdictMember::Sense::NotAllowed: marks.notAllowed = true; break;
        }
    }

    // One member of an object at `depth`: read as what its name's word names, as a verdict
    // where the reader's verdict stands (a member matched only by the end of its name, such
    // as `pin_status`, is never the reader's own), for its no's elsewhere.
    void readMember(const std::string &key, const Json &v, int depth, bool place) {
        const std::string word = wordOf(key);
        if (word == "message") {
            noteMessage(v, depth, false);
            readMessage(v);
            return;
        }
        const VerdictMember *m = vocabulary.member(key);
        if (!m) return;
        if (word == "error") noteMessage(v, depth, true);
        const bool own = word == wordOf(m->name);
        const bool strict = own && (m->reach == VerdictMember::Reach::Everywhere ||
                                    (m->reach == VerdictMember::Reach::Places && place));
        note(*m, strict ? placedSays(*m, v, marks.asked) : elsewhereSays(*m, v, marks.asked), key, depth);
    }

    void walk(const Json &value, int depth) {
        if (marks.pastBounds) return;
        if (depth > kMaxWalkDepth) {
            marks.pastBounds = true;
            return;
        }
        if (value.is_array()) {
            const bool was = onPath;
            onPath = false;
            for (const Json &element : value) {
                if (++members > kMaxWalkMembers) {
                    marks.pastBounds = true;
                    break;
                }
                if (element.is_structured()) walk(element, depth + 1);
            }
            onPath = was;
            return;
        }
        if (!value.is_object()) return;
        const bool place = atPlace();
        for (const auto &[key, v] : value.items()) {
            if (++members > kMaxWalkMembers) {
                marks.pastBounds = true;
                return;
            }
            // A client-only member is no verdict (none holds a map or list; one that does is
            // walked all the same).
            if (!isClientMember(key)) {
                if (isWordOf(wordOf(key), vocabulary.aside)) continue;
                readMember(key, v, depth, place);
            }
            if (!v.is_structured()) continue;
            path.push_back(wordOf(key));
            walk(v, depth + 1);
            path.pop_back();
        }
    }
};

bool isServerError(int status) { return status == 408 || (status >= 500 && status <= 599); }

std::vector<std::string> wordsOf(std::vector<std::string> texts) {
    for (std::string &t : texts) t = wordOf(t);
    return texts;
}

} // namespace

bool textSaysFailure(const QString &text) { return sentenceOf(text, {}) == Sentence::Failure; }

std::optional<bool> flagOf(const Json &value) {
    if (value.is_boolean()) return value.get<bool>();
    if (value.is_number()) {
        const double n = value.get<double>();
        if (n == 1) return true;
        if (n == 0) return false;
        return std::nullopt;
    }
    if (!value.is_string()) return std::nullopt;
    const std::string &text = value.get_ref<const std::string &>();
    if (text.size() > 64) return std::nullopt; // no flag's word is that long
    const QString t = QString::fromStdString(text).trimmed().toLower();
    if (t == QLatin1String("1") || t == QLatin1String("true") || t == QLatin1String("yes") || t == QLatin1String("ya"))
        return true;
    if (t.isEmpty() || t == QLatin1String("0") || t == QLatin1String("false")) return false;
    return std::nullopt;
}

const Vocabulary &Vocabulary::writes() {
    using K = VerdictMember::Kind;
    using S = VerdictMember::Sense;
    static const Vocabulary v = [] {
        Vocabulary w;
        w.members = {
            {.name = "success", .kind = K::True},
            {.name = "ok", .kind = K::True},
            {.name = "status", .kind = K::Word, .yes = kYesWords, .sense = S::Failed},
            {.name = "state", .kind = K::Word, .yes = kYesWords, .sense = S::Failed},
            {.name = "result", .kind = K::Word, .yes = kYesWords, .sense = S::Failed},
            {.name = "error", .kind = K::Blank},
            {.name = "errors", .kind = K::Blank},
        };
        // A yes is the envelope's `success` or `status`: the other members may only say no.
        w.needs = {"success", "status"};
        // A sale or a write "removed" is no booking.
        w.messageNoWords = {"dihapus", "deleted", "removed"};
        return w;
    }();
    return v;
}

Vocabulary Vocabulary::with(VerdictMember m) const {
    Vocabulary out = *this;
    for (VerdictMember &own : out.members)
        if (wordOf(own.name) == wordOf(m.name)) {
            own = std::move(m);
            return out;
        }
    out.members.push_back(std::move(m));
    return out;
}

Vocabulary Vocabulary::markingMessages(std::vector<std::string> words) const {
    Vocabulary out = *this;
    out.outWords = std::move(words);
    return out;
}

Vocabulary Vocabulary::sayingNoWith(std::vector<std::string> words) const {
    Vocabulary out = *this;
    out.messageNoWords = std::move(words);
    return out;
}

Vocabulary Vocabulary::needing(std::vector<std::string> names) const {
    Vocabulary out = *this;
    out.needs = std::move(names);
    return out;
}

Vocabulary Vocabulary::leaving(std::vector<std::string> names) const {
    Vocabulary out = *this;
    for (std::string &n : wordsOf(std::move(names))) out.aside.push_back(std::move(n));
    return out;
}

Vocabulary Vocabulary::standingAt(std::vector<std::vector<std::string>> paths) const {
    Vocabulary out = *this;
    for (std::vector<std::string> &p : paths) p = wordsOf(std::move(p));
    out.places = std::move(paths);
    return out;
}

const VerdictMember *Vocabulary::member(const std::string &name) const {
    const std::string word = wordOf(name);
    for (const VerdictMember &m : members)
        if (wordOf(m.name) == word) return &m;
    for (const VerdictMember &m : members) {
        if (!m.suffix) continue;
        const std::string own = wordOf(m.name);
        if (word.size() > own.size() && word.ends_with(own)) return &m;
    }
    return nullptr;
}

bool textHoldsWord(const QString &text, const std::vector<std::string> &words) { return holdsWordOf(text, words); }

Reading readReply(const Json &reply, const Vocabulary &vocabulary, int httpStatus) {
    Reading r;
    if (httpStatus == 0)
        if (const Json *status = json::member(reply, kHttpMember); status && status->is_number_integer())
            httpStatus = int(std::clamp<qint64>(status->get<qint64>(), 0, 999));
    r.httpStatus = httpStatus;
    if (!reply.is_object() && !reply.is_array()) {
        r.message = kUnreadableMessage;
        r.unreadable = true;
        return r;
    }
    Walker w{vocabulary};
    const Json *list = json::member(reply, kListMember);
    const bool isList = reply.is_array() || (list && !list->is_null());
    if (reply.is_object() && isList) {
        // A list the server client wrapped: its `status` is the client's; only the list is read.
        w.onPath = false;
        if (const Json *data = json::member(reply, "data")) w.walk(*data, 1);
    } else {
        w.walk(reply, reply.is_array() ? 1 : 0);
    }
    r.message = w.message;
    r.marks = w.marks;
    const Marks &m = r.marks;
    const bool successStatus = httpStatus == 0 || (httpStatus >= 200 && httpStatus <= 299);
    const Json *unknown = json::member(reply, kUnknownMember);
    const bool answered = !unknown || unknown->is_null();
    r.whole = !isList && answered && successStatus && !m.pastBounds;
    r.unreadable = isList || m.pastBounds;
    if (!answered) {
        r.noAnswer = unknown->is_string() && unknown->get_ref<const std::string &>() == kNoAnswer;
        r.unreadable = !r.noAnswer;
        if (r.message.isEmpty() && !r.noAnswer) r.message = kUnreadableMessage;
        return r;
    }
    if (isServerError(httpStatus)) return r;
    if (httpStatus >= 400 && httpStatus <= 499) {
        r.answer = Answer::CleanNo;
        return r;
    }
    if (!successStatus || m.pastBounds) return r;
    if (m.saysNo() && !m.yesAnywhere) r.answer = Answer::CleanNo;
    else if (!isList && m.yesOfEnvelope && !m.saysNo() && !m.unplaced) r.answer = Answer::Yes;
    if (isList && r.answer != Answer::CleanNo) r.message = kUnreadableMessage;
    return r;
}

QString unknownReason(const Verdict &verdict) {
    if (verdict.noAnswer) return QStringLiteral("Tidak ada jawaban dari server");
    if (isServerError(verdict.httpStatus)) return QStringLiteral("Server mengalami gangguan (%1)").arg(verdict.httpStatus);
    if (verdict.unreadable) return QStringLiteral("Jawaban server tidak dapat dibaca");
    // The server answered, but not with one clear yes or no.
    return QStringLiteral("Jawaban server tidak jelas");
}

QString serverWords(const Verdict &verdict) {
    if (verdict.noAnswer || verdict.message == kUnreadableMessage ||
        verdict.message.startsWith(QLatin1String("Server error: ")))
        return {};
    return verdict.message;
}

QString unknownWarning(const Verdict &verdict, const QString &what, const QString &separator) {
    QString text = unknownReason(verdict) + QStringLiteral(": ") + what;
    if (const QString words = serverWords(verdict); !words.isEmpty()) text += separator + QStringLiteral("Pesan server: ") + words;
    return text;
}

Verdict verdictOf(const Json &reply, Silence silence, Rule rule, const Vocabulary &vocabulary) {
    const Reading reading = readReply(reply, vocabulary);
    Verdict v;
    v.message = reading.message;
    v.noAnswer = reading.noAnswer;
    v.unreadable = reading.unreadable;
    v.httpStatus = reading.httpStatus;
    const bool plain = silence == Silence::Refused || silence == Silence::Done;
    if (reading.yes()) v.outcome = !rule || rule(reply) ? Outcome::Done : plain ? Outcome::Refused : Outcome::Unknown;
    else if (reading.cleanNo() || plain) v.outcome = Outcome::Refused;
    else v.outcome = Outcome::Unknown;
    return v;
}

} // namespace writes
