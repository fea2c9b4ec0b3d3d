#include "core/json.h"
#include "core/json_stream.h"
#include "support/await_task.h"

#include <QThreadPool>
#include <gtest/gtest.h>

#include <any>
#include <atomic>
#include <cmath>
#include <limits>
#include <mutex>

TEST(Json, TextFormKeepsNumberKinds) {
    const struct { Json in; const char *out; } cases[] = {
        {Json("abc"), "abc"}, {Json(1), "1"}, {Json(15000.0), "15000.0"}, {Json(12.5), "12.5"},
        {Json(true), "true"}, {Json(nullptr), ""},
    };
    for (const auto &c : cases) EXPECT_EQ(json::text(c.in), QString::fromUtf8(c.out)) << c.in.dump();
    EXPECT_EQ(json::text(Json::parse(R"([1,"a"])")), QStringLiteral("[1,\"a\"]"));
    EXPECT_EQ(json::text(Json::parse(R"({"k":2})")), QStringLiteral("{\"k\":2}"));

    // A list or object where a text is wanted (a code sent as an object) is written out no longer
    // than a reply's texts may be, although each of its members is within the bound.
    const std::string member(json::kMaxTextChars - 10, 'x');
    for (const Json &compound : {Json::array({member, member, member}), Json{{"a", member}, {"b", member}}}) {
        const QString shown = json::text(compound);
        EXPECT_EQ(shown.size(), qsizetype(json::kMaxTextChars)) << compound.type_name();
        EXPECT_TRUE(shown.endsWith(QChar(0x2026))) << compound.type_name();
    }
}

TEST(Json, LenientNumbers) {
    EXPECT_EQ(json::toInt(Json(" 12 ")), 12);
    EXPECT_EQ(json::toInt(Json("12.7")), 12);
    EXPECT_EQ(json::toInt(Json("x"), -1), -1);
    EXPECT_EQ(json::toInt(Json(3.9)), 3);
    EXPECT_DOUBLE_EQ(json::toDouble(Json("15000.5")), 15000.5);
    EXPECT_DOUBLE_EQ(json::toDouble(Json(nullptr), 7.0), 7.0);
    EXPECT_EQ(json::strictInt(Json(" 42 ")), 42);
    EXPECT_EQ(json::strictInt(Json(42)), 42);
    EXPECT_FALSE(json::strictInt(Json("12.5")));
    EXPECT_FALSE(json::strictInt(Json(12.5)));
}

TEST(Json, ConversionsToWholeNumbersStayWithinRange) {
    struct Case {
        const char *json;
        std::optional<qint64> toInt; // nullopt: the fallback
        std::optional<qint64> strict;
        std::optional<qint64> key;
    };
    const Case cases[] = {
        {"7", 7, 7, 7},
        {"\"7\"", 7, 7, 7},
        {"0", 0, 0, std::nullopt},
        {"\"0\"", 0, 0, std::nullopt},
        {"-5", -5, -5, std::nullopt},
        {"9223372036854775807", INT64_MAX, INT64_MAX, INT64_MAX},
        {"9223372036854775808", std::nullopt, std::nullopt, std::nullopt},
        {"18446744073709551615", std::nullopt, std::nullopt, std::nullopt},
        {"\"18446744073709551615\"", std::nullopt, std::nullopt, std::nullopt},
        {"-9223372036854775808", INT64_MIN, INT64_MIN, std::nullopt},
        {"1e308", std::nullopt, std::nullopt, std::nullopt},
        {"-1e308", std::nullopt, std::nullopt, std::nullopt},
        {"\"1e308\"", std::nullopt, std::nullopt, std::nullopt},
        {"9.3e18", std::nullopt, std::nullopt, std::nullopt},
        {"-9.2e18", -9200000000000000000LL, std::nullopt, std::nullopt},
        {"12.9", 12, std::nullopt, std::nullopt},
    };
    for (const Case &c : cases) {
        const Json value = Json::parse(c.json);
        EXPECT_EQ(json::toInt(value, -1), c.toInt.value_or(-1)) << c.json;
        EXPECT_EQ(json::strictInt(value), c.strict) << c.json;
        EXPECT_EQ(json::positiveKey(value), c.key) << c.json;
    }
    EXPECT_EQ(json::toInt(Json(std::nan("")), -1), -1);
    EXPECT_EQ(json::toInt(Json(std::numeric_limits<double>::infinity()), -1), -1);
    EXPECT_EQ(json::truncated(-9223372036854775808.0), INT64_MIN);
    EXPECT_EQ(json::truncated(9223372036854775808.0), std::nullopt);
}

TEST(Json, OrderAndRealsSurviveRoundTrip) {
    Json sale = Json::object();
    sale["items"] = Json::array({Json{{"product_id", 5}, {"price", 15000.0}}});
    sale["payment_method"] = "cash";
    const QString text = json::dump(sale);
    EXPECT_EQ(text, QStringLiteral(R"({"items":[{"product_id":5,"price":15000.0}],"payment_method":"cash"})"));
    auto back = json::parse(text);
    ASSERT_TRUE(back);
    EXPECT_TRUE((*back)["items"][0]["price"].is_number_float());
    EXPECT_FALSE(json::parse(QByteArray("{oops")));
}

TEST(Json, FirstPresentSkipsNull) {
    Json j = {{"a", nullptr}, {"b", 2}};
    ASSERT_NE(json::firstPresent(j, {"a", "b"}), nullptr);
    EXPECT_EQ(*json::firstPresent(j, {"a", "b"}), 2);
    EXPECT_EQ(json::firstPresent(j, {"c"}), nullptr);
}

TEST(Json, DateTimes) {
    EXPECT_EQ(json::parseDateTime(QStringLiteral("2026-12-14 08:30:00")),
              QDateTime(QDate(2026, 12, 14), QTime(8, 30)));
    EXPECT_EQ(json::parseDateTime(QStringLiteral("2026-12-14")).date(), QDate(2026, 12, 14));
    EXPECT_FALSE(json::parseDateTime(QStringLiteral("nope")).isValid());
}

TEST(Json, ReplyTextIsPlainAndHidesSecrets) {
    const Json reply = Json::parse(R"({"status":"error","message":"Gagal","session_id":"abc123","data":
        {"token":"t0k3n","user":{"new_password":"rahasia1","Password":"x","name":"Ani"},"list":[1,2.5,null,true]},
        "tokens":3})");
    EXPECT_EQ(json::replyText(reply),
              "{status: error, message: Gagal, session_id: ***, data: {token: ***, user: {new_password: ***, "
              "Password: ***, name: Ani}, list: [1, 2.5, null, true]}, tokens: 3}");
    EXPECT_EQ(json::replyText(Json::array()), "[]");
    EXPECT_EQ(json::replyText(Json("teks")), "teks");
}

// ---------------------------------------------------------------- text from outside

namespace {

// `depth` lists, one inside the other, around `inner`.
std::string nested(int depth, const std::string &inner = "") {
    return std::string(std::size_t(depth), '[') + inner + std::string(std::size_t(depth), ']');
}

struct Streamed {
    std::optional<Json> rest;
    std::vector<Json> elements;
    json::ParseError error = json::ParseError::None;
};

// The text through the streamed parser, fed in pieces of `piece` bytes, its list at
// data.products.
Streamed streamInPieces(const std::string &text, std::size_t piece) {
    auto out = std::make_shared<Streamed>();
    auto mutex = std::make_shared<std::mutex>();
    json::ListStream::Sink sink;
    sink.onListStart = [out, mutex] {
        std::lock_guard lock(*mutex);
        out->elements.clear();
    };
    sink.onBatch = [out, mutex](std::any &&batch) {
        std::lock_guard lock(*mutex);
        for (Json &e : std::any_cast<std::vector<Json> &>(batch)) out->elements.push_back(std::move(e));
    };
    json::ListStream stream({"data", "products"}, std::move(sink), 2);
    for (std::size_t at = 0; at < text.size(); at += piece)
        stream.feed(QByteArray(text.data() + at, qsizetype(std::min(piece, text.size() - at))));
    stream.finish();
    out->rest = awaitTask(stream.result());
    out->error = stream.error();
    return *out;
}

} // namespace

// The whole-reply parser and the streamed one take exactly the same texts, and refuse a NUL
// byte and deep nesting for the same reason, wherever they stand.
TEST(Json, WholeAndStreamedParsersTakeTheSameTexts) {
    using E = json::ParseError;
    const std::string reply = R"({"success":true,"data":{"products":[{"id":1},{"id":2,"tags":["a"]},3]}})";
    const std::string empty = R"({"success":true,"data":{"products":[]}})";
    const std::string hidden = R"({"success":true,"data":{"products":[{"id":99}]}})";
    const int room = json::kMaxDepth - 3; // levels left to an element under root, data and the list
    const auto withElement = [](const std::string &element) {
        return R"({"data":{"products":[1,)" + element + R"(]}})";
    };
    const std::string deepMember = std::string("{\"x\":") + nested(100000) + "}";
    struct Case {
        const char *name;
        std::string text;
        E error; // None: taken
    };
    const Case cases[] = {
        {"a reply", reply, E::None},
        {"blanks around", " \r\n\t" + reply + " \n", E::None},
        {"a byte order mark", "\xEF\xBB\xBF" + reply, E::None},
        {"an escaped NUL in a text", R"({"data":{"products":["a\u0000b"]}})", E::None},
        {"a NUL, then a second reply", empty + std::string(1, '\0') + hidden, E::NulByte},
        {"a NUL inside the list", R"({"data":{"products":[{"id":1},)" + std::string(1, '\0') + R"({"id":2}]}})", E::NulByte},
        {"a NUL inside a text", R"({"data":{"products":["a)" + std::string(1, '\0') + R"(b"]}})", E::NulByte},
        {"a second reply", empty + hidden, E::Syntax},
        {"a second reply after a number", "5 " + hidden, E::Syntax},
        {"a second reply after a text", "\"x\"" + hidden, E::Syntax},
        {"a word after the reply", reply + "x", E::Syntax},
        {"half a byte order mark", "\xEF\xBB" + reply, E::Syntax},
        {"a list never closed", R"({"data":{"products":[1,2)", E::Syntax},
        {"a comma too many", R"({"data":{"products":[1,]}})", E::Syntax},
        {"an element as deep as allowed", withElement(nested(room)), E::None},
        {"an element a level deeper", withElement(nested(room + 1)), E::TooDeep},
        {"an element 100,000 deep", withElement("{\"name\":" + nested(100000) + "}"), E::TooDeep},
        {"a member beside the list 100,000 deep", R"({"data":{"products":[1],"x":)" + nested(100000) + "}}", E::TooDeep},
        {"a reply 100,000 deep", nested(100000), E::TooDeep},
        {"deep after the reply", reply + deepMember, E::Syntax},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        E wholeError = E::None;
        const std::optional<Json> whole = json::parse(QByteArray::fromStdString(c.text), &wholeError);
        EXPECT_EQ(whole.has_value(), c.error == E::None);
        EXPECT_EQ(wholeError, c.error);
        for (const std::size_t piece : {std::size_t(1), std::size_t(7), std::size_t(4096)}) {
            SCOPED_TRACE(piece);
            const Streamed streamed = streamInPieces(c.text, piece);
            EXPECT_EQ(streamed.rest.has_value(), c.error == E::None);
            // A second value is refused as soon as it starts, before the parse of the rest.
            if (c.error != E::Syntax) EXPECT_EQ(streamed.error, c.error);
            if (!whole || !streamed.rest) continue;
            // The streamed tree is the whole one with the list handed out element by element.
            Json rebuilt = *streamed.rest;
            rebuilt["data"]["products"] = Json(streamed.elements);
            EXPECT_EQ(rebuilt, *whole);
        }
    }
}

// The streamed parser holds no element, and nothing outside the list, past its limit: such a
// text is refused as it arrives, while a list of any length of small elements is taken whole.
TEST(Json, StreamedPiecesAreBounded) {
    using E = json::ParseError;
    const std::size_t limit = json::ListStream::kMaxPieceBytes;
    const std::string element = R"({"id":1,"name":")" + std::string(200, 'n') + R"("})";
    std::string wide = "0"; // a list of small values past the limit
    while (wide.size() <= limit) wide += ",0";
    std::string many; // four times the limit, in small elements
    while (many.size() < 4 * limit) many += (many.empty() ? "" : ",") + element;
    struct Case {
        const char *name;
        std::string text;
        E error; // None: taken
    };
    const Case cases[] = {
        {"a list four times the limit", R"({"data":{"products":[)" + many + "]}}", E::None},
        {"an element just within", R"({"data":{"products":[")" + std::string(limit - 2, 'x') + R"("]}})", E::None},
        {"an element past the limit", R"({"data":{"products":[1,")" + std::string(limit, 'x') + R"("]}})", E::TooLarge},
        {"an element of many small values past the limit", R"({"data":{"products":[[)" + wide + "]]}}", E::TooLarge},
        {"a message before the list past the limit", R"({"message":")" + std::string(limit, 'y') + R"(","data":{"products":[]}})",
         E::TooLarge},
        {"a member after the list past the limit", R"({"data":{"products":[1],"x":")" + std::string(limit, 'y') + R"("}})",
         E::TooLarge},
        {"a reply without the list past the limit", R"({"x":")" + std::string(limit, 'y') + R"("})", E::TooLarge},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        const Streamed streamed = streamInPieces(c.text, 64 * 1024);
        EXPECT_EQ(streamed.rest.has_value(), c.error == E::None);
        EXPECT_EQ(streamed.error, c.error);
    }
}

// No value nests deeper than the limit, so the deepest one taken is copied, written and walked
// on a pool thread (a smaller stack than the main one's) without trouble.
TEST(Json, TheDeepestValueTakenIsSafeEverywhere) {
    const std::string deepest = nested(json::kMaxDepth, "\"x\"");
    std::optional<Json> value = json::parse(QByteArray::fromStdString(deepest));
    ASSERT_TRUE(value);
    EXPECT_FALSE(json::parse(QByteArray::fromStdString(nested(json::kMaxDepth + 1))));
    std::atomic<bool> done{false};
    QThreadPool::globalInstance()->start([&] {
        const Json copy = *value;
        EXPECT_EQ(json::dumpBytes(copy).toStdString(), deepest);
        EXPECT_EQ(json::replyText(copy).size(), qsizetype(2 * json::kMaxDepth + 1));
        done = true;
    });
    QThreadPool::globalInstance()->waitForDone();
    EXPECT_TRUE(done);
    // Stored texts read back under the same limit.
    const QString stored = QString::fromStdString(nested(json::kMaxDepth + 1));
    EXPECT_FALSE(json::parse(stored));
}

// ---------------------------------------------------------------- texts of a reply

namespace {

std::size_t characters(const std::string &utf8) { return std::size_t(QString::fromStdString(utf8).toUcs4().size()); }

} // namespace

// A text from outside keeps at most kMaxTextChars characters and runs of kMaxMarksInARow marks,
// cut only between characters, and a cut text is left as it is the next time.
TEST(Json, TextsFromOutsideAreCutBetweenCharacters) {
    const std::size_t bound = json::kMaxTextChars;
    const std::string acute = "\xCC\x81";          // a combining mark (two bytes)
    const std::string tea = "\xF0\x9F\x8D\xB5";    // a character of four bytes (a surrogate pair in UTF-16)
    const std::string ellipsis = "\xE2\x80\xA6";
    const auto times = [](const std::string &s, std::size_t n) {
        std::string out;
        for (std::size_t i = 0; i < n; ++i) out += s;
        return out;
    };
    struct Case {
        const char *name;
        std::string in;
        std::string out;
    };
    const Case cases[] = {
        {"a short name", "Teh Manis", "Teh Manis"},
        {"a name in another script", "\xD8\xB4\xD8\xA7\xD9\x8A", "\xD8\xB4\xD8\xA7\xD9\x8A"},
        {"as long as allowed", std::string(bound, 'a'), std::string(bound, 'a')},
        {"one character more", std::string(bound + 1, 'a'), std::string(bound - 1, 'a') + ellipsis},
        {"ten million characters", std::string(10'000'000, 'a'), std::string(bound - 1, 'a') + ellipsis},
        {"four-byte characters as many as allowed", times(tea, bound), times(tea, bound)},
        {"four-byte characters past the bound", times(tea, bound + 1), times(tea, bound - 1) + ellipsis},
        {"a four-byte character across the cut", std::string(bound - 1, 'a') + tea + tea, std::string(bound - 1, 'a') + ellipsis},
        {"eight marks on a letter", "e" + times(acute, 8), "e" + times(acute, 8)},
        {"nine marks on a letter", "e" + times(acute, 9) + "x", "e" + times(acute, 8) + "x"},
        {"100,000 marks", "A" + times(acute, 100'000) + "B", "A" + times(acute, 8) + "B"},
        // (Letters of nine characters each: 455 of them fill the bound but its last place.)
        {"marks on every letter past the bound", times("a" + times(acute, 20), bound + 1), times("a" + times(acute, 8), 455) + ellipsis},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        std::string text = c.in;
        EXPECT_EQ(json::boundText(text), c.in != c.out);
        EXPECT_TRUE(text == c.out) << text.size() << " bytes instead of " << c.out.size();
        EXPECT_LE(characters(text), bound);
        EXPECT_EQ(QString::fromStdString(text).toStdString(), text); // whole characters: no pair split
        EXPECT_TRUE(json::isBounded(text));
        EXPECT_FALSE(json::boundText(text)); // a cut text stays as it is
    }
}

// A reply read as one (Texts::Bounded) holds no text past the bound, while a key (an id, a code,
// a token, a permission) is taken whole or read as null: a cut one would name something else.
// Read whole, the same text keeps everything; both take the same texts.
TEST(Json, AReplysTextsAreBoundedAndItsKeysTakenWholeOrNotAtAll) {
    const std::string big(100'000, 'x');
    const std::string marked = "Teh" + [] {
        std::string marks;
        for (int i = 0; i < 100'000; ++i) marks += "\xCC\x81";
        return marks;
    }();
    const Json sent = {
        {"message", big},
        {"token", big},
        {"session_id", "S-1"},
        {"data",
         {{"product_id", 7},
          {"product_name", marked},
          {"product_code", std::string(5000, '9')},
          {"Barcode", "8991234567890"},
          {"category_code", "K\xCC\x81\xCC\x81\xCC\x81\xCC\x81\xCC\x81\xCC\x81\xCC\x81\xCC\x81\xCC\x81"},
          {"sale_code", "TRX-20250307-0001"},
          {"permissions", {"bump_report.view", std::string(5000, 'p')}},
          {"tags", {big}},
          {std::string(5000, 'k'), 1}}},
    };
    const QByteArray text = json::dumpBytes(sent);
    const std::optional<Json> whole = json::parse(text);
    ASSERT_TRUE(whole);
    EXPECT_EQ(*whole, sent);
    const std::optional<Json> reply = json::parse(text, nullptr, json::Texts::Bounded);
    ASSERT_TRUE(reply);
    const Json &data = (*reply)["data"];
    EXPECT_EQ(json::textOf(*reply, "message").size(), qsizetype(json::kMaxTextChars));
    EXPECT_TRUE(json::textOf(*reply, "message").endsWith(QChar(0x2026)));
    EXPECT_EQ(json::textOf(data, "product_name"), QStringLiteral("Teh") + QString(8, QChar(0x0301)));
    // Keys: too long, or marked past the run, are null; within the bound they stay whole.
    EXPECT_TRUE((*reply)["token"].is_null());
    EXPECT_EQ((*reply)["session_id"], "S-1");
    EXPECT_TRUE(data["product_code"].is_null());
    EXPECT_TRUE(data["category_code"].is_null());
    EXPECT_EQ(data["Barcode"], "8991234567890");
    EXPECT_EQ(data["sale_code"], "TRX-20250307-0001");
    EXPECT_EQ(data["product_id"], 7);
    EXPECT_EQ(data["permissions"], Json::array({"bump_report.view", nullptr}));
    // A list under any other name is text like the rest; so is a member name.
    EXPECT_EQ(data["tags"][0].get_ref<const std::string &>().size(), json::kMaxTextChars - 1 + 3);
    EXPECT_FALSE(data.contains(std::string(5000, 'k')));
    EXPECT_EQ(data.back(), 1);

    // The streamed parser bounds its elements and the rest the same way (each piece of its
    // text within the stream's own limit).
    const std::string wide(100'000, 'w');
    Json element = sent["data"];
    element["tags"] = Json::array({wide});
    const Json pull = {{"message", wide}, {"data", {{"products", {element, wide, Json::array({wide})}}}}};
    const std::string pullText = pull.dump();
    const std::optional<Json> pulled = json::parse(pullText.data(), pullText.data() + pullText.size(), json::kMaxDepth, nullptr,
                                                   json::Texts::Bounded);
    ASSERT_TRUE(pulled);
    EXPECT_TRUE((*pulled)["data"]["products"][0]["product_code"].is_null());
    EXPECT_EQ((*pulled)["data"]["products"][1].get_ref<const std::string &>().size(), json::kMaxTextChars + 2);
    const Streamed streamed = streamInPieces(pullText, 64 * 1024);
    ASSERT_TRUE(streamed.rest);
    Json rebuilt = *streamed.rest;
    rebuilt["data"]["products"] = Json(streamed.elements);
    EXPECT_EQ(rebuilt, *pulled);

    // The plain form of a reply for messages stops at the bound too.
    EXPECT_EQ(json::replyText(*whole).size(), qsizetype(json::kMaxTextChars));
    EXPECT_TRUE(json::replyText(*whole).endsWith(QChar(0x2026)));
    EXPECT_EQ(json::boundedText(Json{{"errors", {big}}}).size(), qsizetype(json::kMaxTextChars));
}
