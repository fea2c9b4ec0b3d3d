// The server client's reading of replies: a failed reply (an error status) through
// ApiService::handleRequestError, a successful one through ApiService::parseResponse, and the
// reply's plain text form (json::replyText). The first byte of the input chooses the status,
// the rest is the body, delivered both ways the client delivers one: as JSON (a JSON content
// type, decoded by the client) and as text (any other type, decoded by the reader). Whatever
// the body, the outcome is a reply map with a text message; a body that is UTF-8 gives the same
// outcome both ways; a body nested deeper than the limit is refused as an invalid reply; the
// text form hides the secret members' values. The body is read as the client reads a reply
// (texts bounded), and the message shown, and the text form, stay within the bound of a text.
// A successful reply's verdict as a write's (writes::verdictOf) is never laxer for a sale or a
// money write than for a plain save: what a plain save refuses neither books a sale nor takes a
// money write; a write is taken only where no failure marker stands at any level and its own
// test, when it has one, holds, and refused only on a clean no. A write answered with a 5xx is
// neither done nor refused, whatever its body; one answered with another error status is refused.

#include "fuzz_support.h"

#include "core/api_service.h"
#include "core/json.h"
#include "core/write_verdict.h"

namespace {

const int kStatuses[] = {400, 401, 403, 404, 409, 422, 500, 502};

// The failure of a reply with an error status, as the client makes it from the body: as text,
// or decoded as JSON, where a body that is no JSON fails the request as such (with the status it
// came with) and one nested too deep or holding a NUL byte is refused unread.
RequestFailure failureOf(int status, const QByteArray &body, bool asJson) {
    RequestFailure f;
    f.kind = RequestFailureKind::BadResponse;
    f.statusCode = status;
    if (!asJson) {
        f.textBody = QString::fromUtf8(body);
    } else if (!body.isEmpty()) {
        json::ParseError why = json::ParseError::None;
        f.jsonBody = json::parse(body, &why, json::Texts::Bounded);
        if (!f.jsonBody) {
            // The status stays: the server answered with it.
            f.kind = RequestFailureKind::Unknown;
            if (why == json::ParseError::TooDeep || why == json::ParseError::NulByte) {
                f.refusedBody = true;
                f.message = ApiService::kInvalidFormatMessage;
            }
        }
    }
    return f;
}

// The value with the value of every secret member (json::isSecretKey) replaced by "***".
Json withSecretsHidden(const Json &value) {
    if (value.is_array()) {
        Json out = Json::array();
        for (const Json &e : value) out.push_back(withSecretsHidden(e));
        return out;
    }
    if (!value.is_object()) return value;
    Json out = Json::object();
    for (auto it = value.begin(); it != value.end(); ++it)
        out[it.key()] = json::isSecretKey(it.key()) ? Json("***") : withSecretsHidden(it.value());
    return out;
}

void checkFailed(const Json &reply) {
    fuzz::check(reply.is_object(), "a failed request's reply is no map");
    fuzz::check(ApiService::statusTest(reply) == false && json::textOf(reply, "status") == QLatin1String("error"),
                "a failed request's reply is not an error");
    const Json *message = json::member(reply, "message");
    fuzz::check(message && message->is_string() && !message->get_ref<const std::string &>().empty(),
                "a failed request's reply has no message");
    fuzz::check(!reply.contains("offline_error"), "an error status reads as offline");
    fuzz::check(json::isBounded(message->get_ref<const std::string &>()), "a failed request's message is past the bound");
}

void checkVerdicts(const Json &reply) {
    using writes::Silence;
    const writes::Verdict plain = writes::verdictOf(reply);
    const writes::Verdict money = writes::verdictOf(reply, Silence::Unknown);
    const writes::Verdict sale = writes::verdictOf(reply, Silence::Booking);
    const writes::Verdict purchase = writes::verdictOf(reply, Silence::Unknown, &ApiService::statusTest);
    const writes::Reading walk = writes::readReply(reply);
    for (const writes::Verdict *v : {&money, &sale, &purchase}) {
        fuzz::check(!v->done() || plain.done(), "a sale or a money write is taken where a plain save is refused");
        fuzz::check(!v->done() || walk.yes(), "a sale or a money write is taken without a whole yes");
        fuzz::check(!v->refused() || walk.cleanNo(), "a sale or a money write is refused without a clean no");
        fuzz::check(json::isBounded(v->message.toStdString()), "a verdict's message is past the bound");
    }
    if (plain.done()) fuzz::check(!writes::marksFailure(reply), "a write is taken beside a failure marker");
    if (purchase.done()) fuzz::check(ApiService::statusTest(reply) && money.done(), "a write is taken without its own test");
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size) {
    if (size < 1) return 0;
    const int status = kStatuses[data[0] & 7];
    const QByteArray body = fuzz::bytes(data + 1, size - 1);

    // Only JSON without NUL bytes and nested within the limit becomes a value.
    json::ParseError why = json::ParseError::None;
    const std::optional<Json> decoded = json::parse(body, &why, json::Texts::Bounded);
    fuzz::check(decoded.has_value() == fuzz::acceptable(body), "the parser accepts what it must refuse, or refuses what it must accept");
    const bool outOfBounds = why == json::ParseError::TooDeep || why == json::ParseError::NulByte;

    // The failed reply, both ways; a body that is UTF-8 and JSON gives the same outcome both ways.
    const Json byText = ApiService::handleRequestError(failureOf(status, body, false));
    const Json byJson = ApiService::handleRequestError(failureOf(status, body, true));
    checkFailed(byText);
    checkFailed(byJson);
    // A write answered with a server error may have been done, whatever the body says; any other
    // error status is a clean refusal.
    for (const bool asJson : {false, true}) {
        const Json failedWrite = ApiService::failedReply(failureOf(status, body, asJson), true);
        for (const writes::Silence silence : {writes::Silence::Booking, writes::Silence::Unknown}) {
            const writes::Verdict v = writes::verdictOf(failedWrite, silence);
            if (status >= 500) fuzz::check(v.unknown(), "a write answered with a server error reads as done or refused");
            else fuzz::check(v.refused(), "a write answered with a refusal status reads as done or unknown");
        }
    }
    const bool utf8 = QString::fromUtf8(body).toUtf8() == body;
    if (utf8 && decoded) fuzz::check(byText == byJson, "a failed reply reads differently as text and as JSON");
    // A refused body says nothing: the status speaks, or the reply is an invalid one.
    if (outOfBounds) {
        fuzz::check(json::textOf(byText, "message") == QStringLiteral("Server error: %1").arg(status), "a refused body was read as text");
        fuzz::check(json::textOf(byJson, "message") == ApiService::kInvalidFormatMessage, "a refused body was not answered as an invalid reply");
    }

    // The successful reply, both ways.
    const Json fromJson = ApiService::parseResponse(decoded, std::nullopt);
    const Json fromText = ApiService::parseResponse(std::nullopt, QString::fromUtf8(body));
    fuzz::check(fromJson.is_object() && fromText.is_object(), "a successful request's reply is no map");
    if (utf8) fuzz::check(fromJson == fromText, "a successful reply reads differently as text and as JSON");
    if (decoded && decoded->is_object()) {
        // Passed on as it came, but for the client's own members, which a server never sets.
        Json expected = *decoded;
        expected.erase(writes::kListMember);
        expected.erase(writes::kUnknownMember);
        expected.erase(writes::kHttpMember);
        fuzz::check(fromJson == expected, "an object reply is not passed on unchanged");
    }
    checkVerdicts(fromJson);
    if (!decoded || !(decoded->is_object() || decoded->is_array()))
        fuzz::check(json::textOf(fromJson, "message") == ApiService::kInvalidFormatMessage, "an unreadable reply is not refused as such");

    // The plain text form shows what a reply with every secret value blanked out shows.
    if (decoded) fuzz::check(json::replyText(*decoded) == json::replyText(withSecretsHidden(*decoded)), "a reply's text form shows a secret");
    if (decoded) fuzz::check(json::replyText(*decoded).size() <= qsizetype(json::kMaxTextChars), "a reply's text form is past the bound");
    return 0;
}
