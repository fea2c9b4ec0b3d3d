// The bcrypt check and the walk over the local staff copy.
#include "auth_fixture.h"
#include "services/offline_auth.h"

using namespace auth_test;

namespace {

// bcrypt is slow by design, so each secret is hashed once here and the verifier shared by the
// tests, rather than hashed again for each table row.
struct Verifiers {
    QString card1 = bcryptHash(QStringLiteral("CARD-1"));
    QString card2 = bcryptHash(QStringLiteral("CARD-2"));
    QString pin1234 = bcryptHash(QStringLiteral("1234"));
    QString pin9999 = bcryptHash(QStringLiteral("9999"));
    QString pinSpaced = bcryptHash(QStringLiteral(" 12 "));
    QString emptyText = bcryptHash(QString()); // what an empty card or PIN would match
};

// The static is built on the first call, not while the program's globals are being set up. It
// lives until the program ends, so tests may hold references into it.
const Verifiers &v() {
    static const Verifiers verifiers;
    return verifiers;
}

// The defaults describe an entry that is let in: enrolled, with no mark against it. `extra` is
// merged last and wins over a default of the same key, so `{"offline_enrolled", false}` turns the
// true into false. A null in `extra` is stored as a null; it does not take the key away.
Json staff(int id, const QString &card, const QString &pin, Json extra = Json::object()) {
    Json e{{"bump_user_id", id},
           {"full_name", "Staff " + std::to_string(id)},
           {"offline_enrolled", true},
           {"rfid_token_verifier", card.toStdString()},
           {"offline_pin_verifier", pin.toStdString()}};
    for (auto it = extra.begin(); it != extra.end(); ++it) e[it.key()] = it.value();
    return e;
}

// Reduces the result to the id, so a table can tell which of several entries matched as well as
// whether one did. A refusal is `nullopt`.
std::optional<int> matchedId(const std::vector<Json> &list, const QString &card, const QString &pin) {
    const std::optional<Json> entry = verifyStaffOffline(list, card, pin);
    if (!entry) return std::nullopt;
    return int(json::intOf(*entry, "bump_user_id"));
}

} // namespace

TEST(BcryptCheck, AcceptsOnlyAMatchingBcryptVerifier) {
    const QString hash = v().pin1234;
    EXPECT_TRUE(bcryptCheck(QStringLiteral("1234"), hash));
    EXPECT_FALSE(bcryptCheck(QStringLiteral("1235"), hash));
    EXPECT_FALSE(bcryptCheck(QString(), hash));
    // The other bcrypt prefixes verify too.
    QString a = hash;
    // The first four characters are the kind marker. Cost, salt and digest stay as they were, so
    // the check passes only if the new marker is read as the same computation.
    a.replace(0, 4, QStringLiteral("$2a$"));
    EXPECT_TRUE(bcryptCheck(QStringLiteral("1234"), a));
    QString y = hash;
    y.replace(0, 4, QStringLiteral("$2y$"));
    EXPECT_TRUE(bcryptCheck(QStringLiteral("1234"), y));
    // Not bcrypt: plain text, another hash kind, a cut or damaged verifier.
    EXPECT_FALSE(bcryptCheck(QStringLiteral("1234"), QStringLiteral("1234")));
    // `$1$` marks MD5-crypt: a string in crypt form is still refused when its kind is not bcrypt.
    EXPECT_FALSE(bcryptCheck(QStringLiteral("x"), QStringLiteral("$1$abcdefgh$")));
    // A full bcrypt string has 60 characters, so 59 leaves the salt whole and cuts the last
    // character of the digest.
    EXPECT_FALSE(bcryptCheck(QStringLiteral("1234"), hash.left(59)));
    // `mid(7)` drops the marker and the two-digit cost with its `$`, then the same salt and digest
    // follow a cost of 99. bcrypt costs end at 31, so the verifier must be refused, not computed.
    EXPECT_FALSE(bcryptCheck(QStringLiteral("1234"), QStringLiteral("$2b$99$") + hash.mid(7)));
    EXPECT_FALSE(bcryptCheck(QStringLiteral("1234"), QString()));
}

// Each row gives a staff list and the typed card and PIN, and expects the id of the entry that
// signs in, or `nullopt`.
TEST(VerifyStaffOffline, WalksTheStaffCopyInTheOrderOfItsChecks) {
    const QString c1 = v().card1, c2 = v().card2, p1 = v().pin1234, p9 = v().pin9999;
    struct Case {
        const char *what;
        std::vector<Json> staff;
        QString card;
        QString pin;
        std::optional<int> expected;
    };
    // Two outcomes must stay apart. An entry that is out, or whose card verifier is missing,
    // broken or for another card, is passed over and the walk goes on. Once a card matches, its
    // PIN verifier alone decides: with entry 1 holding CARD-1 and 9999 and entry 2 holding CARD-1
    // and 1234, typing CARD-1 and 1234 stops at entry 1 and gives `nullopt`, not 2.
    const std::vector<Case> cases = {
        {"card and PIN match", {staff(1, c1, p1)}, "CARD-1", "1234", 1},
        {"blanks around the card are trimmed", {staff(1, c1, p1)}, "  CARD-1\t", "1234", 1},
        {"a card of blanks is refused", {staff(1, c1, p1)}, "   ", "1234", std::nullopt},
        {"an empty PIN is refused", {staff(1, c1, p1)}, "CARD-1", "", std::nullopt},
        {"the PIN is not trimmed", {staff(1, c1, v().pinSpaced)}, "CARD-1", " 12 ", 1},
        {"a trimmed PIN does not match a PIN with blanks", {staff(1, c1, v().pinSpaced)}, "CARD-1", "12", std::nullopt},
        {"wrong PIN", {staff(1, c1, p1)}, "CARD-1", "9999", std::nullopt},
        {"unknown card", {staff(1, c1, p1)}, "CARD-3", "1234", std::nullopt},
        {"a revoked entry is skipped, a later enrolled one matches",
         {staff(1, c1, p1, {{"revoked", true}}), staff(2, c1, p1)}, "CARD-1", "1234", 2},
        {"revoked given as 1 counts as revoked", {staff(1, c1, p1, {{"revoked", 1}})}, "CARD-1", "1234", std::nullopt},
        {"not enrolled is skipped", {staff(1, c1, p1, {{"offline_enrolled", false}}), staff(2, c1, p1)}, "CARD-1", "1234", 2},
        {"enrolled must be true, not just present",
         {staff(1, c1, p1, {{"offline_enrolled", "yes"}}), staff(3, c1, p1, {{"offline_enrolled", nullptr}})},
         "CARD-1", "1234", std::nullopt},
        {"an entry without a card verifier is skipped", {staff(1, "", p1), staff(2, c1, p1)}, "CARD-1", "1234", 2},
        {"a broken card verifier is skipped", {staff(1, "$2b$04$broken", p1), staff(2, c1, p1)}, "CARD-1", "1234", 2},
        {"the first matching card decides, a later entry with that PIN is not tried",
         {staff(1, c1, p9), staff(2, c1, p1)}, "CARD-1", "1234", std::nullopt},
        {"a matching card without a PIN verifier is refused", {staff(1, c1, ""), staff(2, c1, p1)}, "CARD-1", "1234", std::nullopt},
        {"a matching card with a broken PIN verifier is refused", {staff(1, c1, "not-a-hash")}, "CARD-1", "1234", std::nullopt},
        {"another card's entry is passed over", {staff(1, c2, p9), staff(2, c1, p1)}, "CARD-1", "1234", 2},
        {"non-map entries are passed over", {Json("x"), Json(nullptr), staff(2, c1, p1)}, "CARD-1", "1234", 2},
        // The card and the PIN are refused before any verifier is asked, even one that would take
        // them: an empty PIN, and a card that is empty once trimmed.
        {"an empty PIN against the verifier of an empty text", {staff(1, c1, v().emptyText)}, "CARD-1", "", std::nullopt},
        {"a card of blanks against the verifier of an empty text", {staff(1, v().emptyText, p1)}, " \t ", "1234",
         std::nullopt},
    };
    // EXPECT rather than ASSERT lets the remaining rows run after a mismatch, and `what` names the
    // row that failed.
    for (const Case &c : cases) EXPECT_EQ(matchedId(c.staff, c.card, c.pin), c.expected) << c.what;
}

// An entry is out when any of its markers says so, whatever the others say; only markers that
// are clearly no (or a status that is an active word) let its card in.
TEST(VerifyStaffOffline, AnEntryMarkedOutInAnyOfItsFieldsIsSkipped) {
    const QString &c1 = v().card1, &p1 = v().pin1234;
    struct Case {
        const char *extra;
        bool admitted;
    };
    // Null is read by the kind of field. A yes/no marker such as `is_active`, `is_blocked` or
    // `revoked` keeps the card out when it is null, while a null `revoked_at` or a blank
    // `deleted_at` means no such moment was recorded. A number in a time field counts as a mark
    // even when it is 0, though `is_blocked` 0 means no. Markers inside `user` and in the `roles`
    // list count as well.
    const Case cases[] = {
        {R"({})", true},
        {R"({"revoked":false,"revoked_at":null,"deleted_at":"","is_active":true,"active":"1","status":"Active",
             "is_blocked":0})", true},
        {R"({"status":"aktif","is_blocked":"false","deleted_at":"  "})", true},
        {R"({"is_active":null})", false},
        {R"({"status":"inactive"})", false},
        {R"({"status":"pending"})", false},
        {R"({"status":null,"state":"suspended"})", false},
        {R"({"is_blocked":1})", false},
        {R"({"is_blocked":null})", false},
        {R"({"deleted_at":"2026-12-01 08:00:00"})", false},
        {R"({"active":false})", false},
        {R"({"revoked":null})", false},
        {R"({"revoked_at":1764547200})", false},
        {R"({"revoked_at":0})", false},
        {R"({"deleted_at":1764547200.5})", false},
        {R"({"revoked":false,"is_active":true,"status":"active","user":{"is_active":false}})", false},
        {R"({"roles":[{"name":"kasir","status":"revoked"}]})", false},
        {R"({"is_active":true,"disabled":true})", false},
    };
    for (const Case &c : cases) {
        // The list holds one entry with matching card and PIN, so the merged markers alone decide
        // between id 1 and `nullopt`.
        const std::vector<Json> list = {staff(1, c1, p1, Json::parse(c.extra))};
        EXPECT_EQ(matchedId(list, QStringLiteral("CARD-1"), QStringLiteral("1234")), c.admitted ? std::optional<int>(1) : std::nullopt)
            << c.extra;
    }
}
