/*
 * Spoils the replies of a fake back office so that tests can see how a client copes. install()
 * puts a filter on the server. For the read variants it runs bend(), which parses a JSON body,
 * lets bendValue() walk the tree and writes it out again; for the write variants it swaps or
 * decorates the replies to requests that isWrite() accepts. name() and fromName() translate
 * between variants and their texts.
 */
#include "hostile_replies.h"

#include <atomic>
#include <cmath>
#include <memory>

#include "fake_backoffice.h"
#include "reply_mutants.h"

namespace hostile {

namespace {

constexpr qsizetype kLongText = 10'000'000;
// The lengths of the other texts, in turn: long ones, and the 60 to 120 characters of a real
// product's long name.
constexpr qsizetype kLongOthers[] = {2'000, 118, 64, 4'000, 90};
// Caps the growth of a body. 14 MiB is 14,680,064 bytes; the one huge text leaves 4,680,064,
// enough for 746 rounds of the five other lengths at 6,272 bytes a round.
constexpr qsizetype kLongBudget = 14 * 1024 * 1024;
constexpr int kManyMarks = 100'000;
constexpr int kSomeMarks = 1'000;
// A mark takes two bytes, so 12 MiB covers 62 texts of 100,000 marks at 200,000 bytes each. The 3
// MiB below then cover 1,572 texts of 1,000 marks.
constexpr qsizetype kMarksBudget = 12 * 1024 * 1024;
constexpr qsizetype kSomeMarksBudget = 3 * 1024 * 1024;
// Stands for 2^64 in the tree; written as the number itself once the text is made (no JSON
// library value holds it).
constexpr const char *kWideMark = "\x01wide\x01";

// State of one walk over one body. It is passed by reference through the recursion, so budgets and
// turns run across the whole tree and not per object.
struct Bending {
    Variant variant;
    bool longGiven = false;
    qsizetype budget = 0;       // bytes the long texts or the many marks may still add
    qsizetype smallBudget = 0;  // bytes the few marks may still add
    int prices = 0;             // prices bent so far
    int lengthened = 0;         // texts lengthened to one of kLongOthers so far
};

// What the prices variant puts in place of a price, in turn.
const Json &unreadablePrice(int n) {
    static const Json kinds[] = {nullptr, "abc", "5.000", "1.500.000", -5000, "", true};
    // Seven kinds in turn: the eighth price (n = 7) is null again.
    return kinds[n % int(std::size(kinds))];
}

// "abc " repeated (the text's own words, or a stand-in) to `size` bytes.
std::string lengthened(const std::string &text, qsizetype size) {
    const std::string unit = (text.empty() ? std::string("Teks") : text) + ' ';
    std::string out;
    out.reserve(size_t(size));
    while (qsizetype(out.size()) + qsizetype(unit.size()) <= size) out += unit;
    // Fills the rest with the head of one more unit, so the size is exact: "Susu" to 12 bytes is
    // two units of 5 and then "Su", giving "Susu Susu Su". A text longer than `size` skips the
    // loop and is cut here.
    out.append(unit, 0, size_t(size) - out.size());
    return out;
}

std::string withMarks(const std::string &text, int marks) {
    std::string out = text.empty() ? std::string("Teks") : text;
    out.reserve(out.size() + size_t(marks) * 2);
    // The marks all follow the last character and combine with it, so the text grows in bytes and
    // code points but hardly in visible characters.
    for (int i = 0; i < marks; ++i) out += "\xCC\x81"; // U+0301 COMBINING ACUTE ACCENT
    return out;
}

// 5000 -> "5.000", 1.5 -> "1,5", 12 -> "abc": a text no reader should take for the number.
std::string asWrongText(const Json &number) {
    const double value = number.get<double>();
    if (!std::isfinite(value)) return "abc";
    // Fractions get two decimals: 2.5 becomes "2,50".
    if (value != std::floor(value)) return QString::number(value, 'f', 2).replace(QLatin1Char('.'), QLatin1Char(',')).toStdString();
    // Below 1000 there would be no thousands point, and the text would read as the plain number.
    if (std::fabs(value) < 1000) return "abc";
    QString digits = QString::number(std::fabs(value), 'f', 0);
    // Works from the right, so earlier insertions do not shift the places still to come: 1234567
    // becomes "1234.567", then "1.234.567". The sign is added afterwards and cannot disturb the
    // grouping.
    for (qsizetype at = digits.size() - 3; at > 0; at -= 3) digits.insert(at, QLatin1Char('.'));
    return ((value < 0 ? QStringLiteral("-") : QString()) + digits).toStdString();
}

// "id" and "product_id" match; "paid" does not, nor does a bare "_id".
bool isIdKey(const std::string &key) { return key == "id" || (key.size() > 3 && key.compare(key.size() - 3, 3, "_id") == 0); }

// Changes the tree in place. Containers are walked, not replaced, and array elements inherit the
// array's key, so the numbers in a "prices" list are still judged as prices.
void bendValue(Json &value, const std::string &key, Bending &b) {
    if (value.is_object()) {
        for (auto it = value.begin(); it != value.end(); ++it) bendValue(it.value(), it.key(), b);
        return;
    }
    if (value.is_array()) {
        for (Json &element : value) bendValue(element, key, b);
        return;
    }
    if (b.variant == Variant::Prices) {
        // Stands before the null test below, so a price that was null gets its turn as well. The
        // key matches anywhere, as in "selling_price".
        if (key.find("price") != std::string::npos) value = unreadablePrice(b.prices++);
        return;
    }
    if (value.is_null()) return;
    switch (b.variant) {
    case Variant::Long:
        // A status is a word from the server's fixed set, not a text: a longer one is another
        // status, and the actions of the real one would be missing from the page.
        if (!value.is_string() || key == "status") return;
        // The first eligible text gets the huge length, the rest take the other lengths in turn.
        // The turn advances only when the budget covers it: with 1,152 bytes left and 2,000 due,
        // this text and the following ones stay as they are.
        if (!b.longGiven && b.budget >= kLongText) {
            b.longGiven = true;
            b.budget -= kLongText;
            value = lengthened(value.get<std::string>(), kLongText);
        } else if (const qsizetype size = kLongOthers[b.lengthened % int(std::size(kLongOthers))]; b.budget >= size) {
            ++b.lengthened;
            b.budget -= size;
            value = lengthened(value.get<std::string>(), size);
        }
        return;
    case Variant::Marks:
        if (!value.is_string()) return;
        // Many marks go to the first texts until their budget is spent, then few marks to the next
        // ones; texts after that are left alone.
        if (b.budget >= kManyMarks * 2) {
            b.budget -= kManyMarks * 2;
            value = withMarks(value.get<std::string>(), kManyMarks);
        } else if (b.smallBudget >= kSomeMarks * 2) {
            b.smallBudget -= kSomeMarks * 2;
            value = withMarks(value.get<std::string>(), kSomeMarks);
        }
        return;
    case Variant::Nulls:
        value = nullptr;
        return;
    case Variant::Types:
        // Each type turns into another: the number 5000 into "5.000", a string into a number and,
        // as containers and nulls were dealt with above, a boolean into "ya".
        if (value.is_number()) value = asWrongText(value);
        else if (value.is_string()) value = 12345;
        else value = "ya";
        return;
    case Variant::Max:
    case Variant::Min:
    case Variant::Wide:
        if (!value.is_number()) return;
        if (b.variant == Variant::Wide) value = kWideMark;
        else value = b.variant == Variant::Max ? 1e308 : -1e308;
        return;
    case Variant::Negative:
        // Ids keep their values, so records can still be matched with each other.
        if (!value.is_number() || isIdKey(key)) return;
        if (value.is_number_float()) value = value.get<double>() == 0 ? -1.0 : -std::fabs(value.get<double>());
        else value = value.is_number_unsigned() ? -qint64(std::min<quint64>(value.get<quint64>(), quint64(INT64_MAX)))
                                                : -std::abs(value.get<qint64>());
        // Negating an integer zero leaves zero, so it becomes -1; the float branch has seen to its
        // own zero.
        if (value == 0) value = -1;
        return;
    default:
        return;
    }
}

// The ordinary reply of a write as a back-office decorates its yes (write-decorated), to the
// `index`th write: another sentence and record state each time.
void decorate(FakeReply &reply, int index) {
    std::optional<Json> parsed = json::parse(reply.body);
    // A body that is not a JSON object has no place for the fields and stays as it was.
    if (!parsed || !parsed->is_object()) return;
    Json &root = *parsed;
    const std::vector<const char *> &sentences = reply_mutants::successSentences();
    root["message"] = sentences[std::size_t(index) % sentences.size()];
    static const char *const states[] = {"pending", "paid", "Selesai", "in_transit", "approved", "ordered", "settled",
                                         "in_progress", "closed", "Pending"};
    // Adds a record state only where the data has none, so a real one is not overwritten. The ten
    // states repeat from the eleventh write on.
    if (const auto data = root.find("data"); data != root.end() && data->is_object() && !data->contains("status"))
        (*data)["status"] = states[std::size_t(index) % std::size(states)];
    root["warnings"] = Json::array({Json{{"message", "Stok menipis"}}});
    root["errors"] = Json::array();
    if (!json::member(root, "status") && json::member(root, "success")) root["status"] = 200;
    reply.body = json::dumpBytes(root);
}

// The reply a write variant gives in place of the ordinary one, to the `index`th write since
// it was installed (from 0).
FakeReply writeReply(Variant variant, int index) {
    // Shared by the two list variants below, which send the same JSON and differ in the content
    // type.
    const Json refusal{{"success", false}, {"message", kWriteRefusal}};
    switch (variant) {
    case Variant::WriteList: return FakeReply::json(Json::array());
    case Variant::WriteFailedList: return FakeReply::json(Json::array({refusal}));
    case Variant::WriteHtmlList: return FakeReply::text(json::dumpBytes(Json::array({refusal})), 200, "text/html");
    case Variant::WriteRefused:
        return FakeReply::json(Json{{"success", false}, {"status", "success"}, {"message", kWriteRefusal}});
    case Variant::WriteRefusedStatus:
        return FakeReply::json(Json{{"success", true}, {"status", "error"}, {"message", kWriteRefusal}});
    case Variant::WriteError:
        return FakeReply::json(Json{{"status", "error"}, {"message", "Terjadi kesalahan pada server"}}, 500);
    case Variant::WriteEmpty: return FakeReply::json(Json::object());
    case Variant::WriteDataFailed:
        return FakeReply::json(Json{{"success", true}, {"data", Json{{"status", "failed"}, {"message", kWriteRefusal}}}});
    case Variant::WriteErrors:
        return FakeReply::json(Json{{"success", true}, {"errors", Json{{"items", Json::array({kWriteRefusal})}}}});
    case Variant::WriteFailedMessage:
        return FakeReply::json(Json{{"success", true}, {"status", "success"}, {"message", "Transaksi gagal: stok habis"}});
    case Variant::WriteLooseYes:
        // Alternates between two loose forms of yes: writes 0, 1 and 2 get 1, "true" and 1.
        return FakeReply::json(Json{{"success", index % 2 == 0 ? Json(1) : Json("true")}, {"message", "Tersimpan"}});
    case Variant::WriteHalfYes: return FakeReply::json(Json{{"status", "Sukses"}, {"message", "Tersimpan"}});
    // A server error whose body says yes: what an exception after the commit may send.
    case Variant::WriteServerErrorYes:
        return FakeReply::json(Json{{"success", true}, {"status", "success"}, {"message", "Tersimpan"}}, 500);
    case Variant::WriteDeepFailed:
        return FakeReply::json(Json{{"success", true}, {"data", Json{{"data", Json::array({Json{{"status", "failed"}}})}}}});
    case Variant::WriteLate: {
        // A gate nobody opens: the reply waits until the client hangs up.
        FakeReply late = FakeReply::json(Json{{"success", true}, {"status", "success"}});
        late.gate = std::make_shared<ReplyGate>();
        return late;
    }
    default: return {};
    }
}

} // namespace

const QList<Variant> &variants() {
    static const QList<Variant> all = {Variant::Long, Variant::Marks, Variant::Nulls, Variant::Types,
                                       Variant::Max,  Variant::Min,   Variant::Wide,  Variant::Negative,
                                       Variant::Prices};
    return all;
}

const QList<Variant> &writeVariants() {
    // isWriteVariant() looks here, so a new write variant must be added to this list: otherwise
    // install() would treat it as a read variant and fromName() would not find it.
    static const QList<Variant> all = {
        Variant::WriteList,       Variant::WriteFailedList, Variant::WriteHtmlList,      Variant::WriteRefused,
        Variant::WriteRefusedStatus, Variant::WriteError,  Variant::WriteEmpty,         Variant::WriteLate,
        Variant::WriteDataFailed, Variant::WriteErrors,     Variant::WriteFailedMessage, Variant::WriteLooseYes,
        Variant::WriteHalfYes,    Variant::WriteServerErrorYes, Variant::WriteDeepFailed, Variant::WriteDecorated};
    return all;
}

bool isWriteVariant(Variant variant) { return writeVariants().contains(variant); }

bool isWrite(const RecordedRequest &request) {
    if (request.method == "GET" || request.method == "HEAD") return false;
    const QString path = request.apiPath();
    // "auth/" excludes every path under it, the other only that exact path. Any other method than
    // GET and HEAD counts as a write.
    return !path.startsWith(QLatin1String("auth/")) && path != QLatin1String("terminal/check-santri-limits");
}

QString name(Variant variant) {
    // There is no default case, so a compiler that checks enum switches can point out a variant
    // without a name.
    switch (variant) {
    case Variant::Long: return QStringLiteral("long");
    case Variant::Marks: return QStringLiteral("marks");
    case Variant::Nulls: return QStringLiteral("nulls");
    case Variant::Types: return QStringLiteral("types");
    case Variant::Max: return QStringLiteral("max");
    case Variant::Min: return QStringLiteral("min");
    case Variant::Wide: return QStringLiteral("wide");
    case Variant::Negative: return QStringLiteral("negative");
    case Variant::Prices: return QStringLiteral("prices");
    case Variant::WriteList: return QStringLiteral("write-list");
    case Variant::WriteFailedList: return QStringLiteral("write-failed-list");
    case Variant::WriteHtmlList: return QStringLiteral("write-html-list");
    case Variant::WriteRefused: return QStringLiteral("write-refused");
    case Variant::WriteRefusedStatus: return QStringLiteral("write-refused-status");
    case Variant::WriteError: return QStringLiteral("write-error");
    case Variant::WriteEmpty: return QStringLiteral("write-empty");
    case Variant::WriteLate: return QStringLiteral("write-late");
    case Variant::WriteDataFailed: return QStringLiteral("write-data-failed");
    case Variant::WriteErrors: return QStringLiteral("write-errors");
    case Variant::WriteFailedMessage: return QStringLiteral("write-failed-message");
    case Variant::WriteLooseYes: return QStringLiteral("write-loose-yes");
    case Variant::WriteHalfYes: return QStringLiteral("write-half-yes");
    case Variant::WriteServerErrorYes: return QStringLiteral("write-server-error-yes");
    case Variant::WriteDeepFailed: return QStringLiteral("write-deep-failed");
    case Variant::WriteDecorated: return QStringLiteral("write-decorated");
    }
    return {};
}

std::optional<Variant> fromName(const QString &text) {
    // Compares with what name() gives, so the texts are kept in one place; the match is exact,
    // case included.
    for (const QList<Variant> *all : {&variants(), &writeVariants()})
        for (Variant v : *all)
            if (name(v) == text) return v;
    return std::nullopt;
}

// Undoes lengthened() for a text of one word. "Susu Susu Su" splits into "Susu ", "Susu " and
// "Su", each a beginning of the first unit, and gives "Susu". "Susu Kopi" fails at its second
// piece and comes back whole.
QString unlengthened(const QString &text) {
    const qsizetype space = text.indexOf(QLatin1Char(' '));
    if (space <= 0) return text;
    const QStringView unit = QStringView(text).left(space + 1);
    for (qsizetype at = 0; at < text.size(); at += unit.size())
        if (!unit.startsWith(QStringView(text).mid(at, unit.size()))) return text;
    return text.left(space);
}

QByteArray bend(const QByteArray &body, Variant variant) {
    if (isWriteVariant(variant)) return body;
    std::optional<Json> parsed = json::parse(body);
    // Text that is not JSON, or a lone scalar, is passed on byte for byte.
    if (!parsed || !(parsed->is_object() || parsed->is_array())) return body;
    Bending b{variant};
    b.budget = variant == Variant::Long ? kLongBudget : kMarksBudget;
    b.smallBudget = kSomeMarksBudget;
    Json &root = *parsed;
    if (root.is_object()) {
        // The envelope stays: the reply is still a success.
        for (auto it = root.begin(); it != root.end(); ++it)
            if (it.key() != "status" && it.key() != "success") bendValue(it.value(), it.key(), b);
    } else {
        bendValue(root, std::string(), b);
    }
    QByteArray out = json::dumpBytes(root);
    // The mark is searched for in its written form, quotes and escapes included, so the number
    // that replaces it stands bare in the JSON. It is one more than an unsigned 64-bit integer can
    // hold.
    if (variant == Variant::Wide)
        out.replace(json::dumpBytes(Json(kWideMark)), QByteArrayLiteral("18446744073709551616"));
    return out;
}

void install(FakeBackOffice &server, std::optional<Variant> variant) {
    if (!variant) {
        server.setReplyFilter(nullptr);
        return;
    }
    if (isWriteVariant(*variant)) {
        // Shared, because a std::function must be copyable and an atomic is not; copies of the
        // filter thus count together. Each install starts again from 0.
        auto count = std::make_shared<std::atomic<int>>(0);
        server.setReplyFilter([v = *variant, count](const RecordedRequest &request, FakeReply &reply) {
            // Returns before the counter is touched, so reads between two writes do not shift the
            // index.
            if (!isWrite(request)) return;
            if (v == Variant::WriteDecorated) decorate(reply, count->fetch_add(1));
            else reply = writeReply(v, count->fetch_add(1));
        });
        return;
    }
    server.setReplyFilter([v = *variant](const RecordedRequest &, FakeReply &reply) {
        // Dropped replies and other content types pass unchanged; the prefix test also accepts
        // "application/json; charset=utf-8". The request is not looked at, so replies to writes
        // are bent too.
        if (!reply.drop && reply.contentType.startsWith("application/json")) reply.body = bend(reply.body, v);
    });
}

} // namespace hostile
