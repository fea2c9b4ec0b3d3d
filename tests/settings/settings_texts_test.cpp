// What the settings page derives from its data: synchronisation figures and times, debt rows,
// conflict cards, the account line, USB ids, the demonstration receipt and the provisioning
// checks.

#include <gtest/gtest.h>

#include "screens/settings/settings_texts.h"

using namespace settings_texts;

namespace {

// Json::parse throws on malformed text, so a typing error in a table fails the test instead of
// passing as an empty value.
Json parsed(const char *text) { return Json::parse(text); }

} // namespace

TEST(SettingsTexts, SyncTimes) {
    struct Case {
        // Held as Json so that one table can mix null, text and numbers, the shapes in which a
        // time may be stored.
        Json value;
        const char *shown;
    };
    // Date and time may be joined by "T" or a blank, and seconds and fractions are cut, not
    // rounded: 14:07:09.123 shows as 14:07. Month names are English ("Dec") although the labels
    // around them are Indonesian.
    const std::vector<Case> cases = {
        {nullptr, "-"},
        {"", "-"},
        {"2025-03-05T14:07:09.123", "5 Mar 2025, 14:07"},
        {"2025-12-14 08:30:00", "14 Dec 2025, 08:30"},
        {"1700000000", "1700000000"},    // not a date-time: shown as stored
        {1700000000, "1700000000"},
        {"kemarin", "kemarin"},
    };
    for (const Case &c : cases) EXPECT_EQ(formatSyncTime(c.value), QString::fromUtf8(c.shown)) << c.value.dump();
    EXPECT_EQ(formatSyncTime(nullptr), "-"); // absent key
}

TEST(SettingsTexts, CardFiguresPreferLocalCountsAndTheStatusLineNamesFailures) {
    struct Case {
        const char *name;
        const char *summary;
        // Filled by position: products, pending, conflicts, failed, then the server's conflicts.
        // {120, 0, 1, 0, 3} thus means one conflict on the device and three on the server.
        SyncFigures expected;
        const char *line;
    };
    // A local 0 is a real count and beats the server's 4, while a missing key or an empty text
    // falls back to the server. In the last row local_conflict is "", so conflict_count gives 3.
    const std::vector<Case> cases = {
        {"empty summary", "{}", {0, 0, 0, 0, 0}, "Sync terakhir: - • Produk: -"},
        {"local counts win", R"({"cached_products": 120, "local_pending": 0, "pending_count": 4, "local_conflict": 1,
           "conflict_count": 3, "local_failed": 0, "failed_count": 2, "last_sync_at": "2025-03-05T14:07:00",
           "last_product_sync": "1700000000"})",
         {120, 0, 1, 0, 3}, "Sync terakhir: 5 Mar 2025, 14:07 • Produk: 1700000000"},
        {"server counts when the local keys are missing or empty",
         R"({"pending_count": 4, "local_conflict": "", "conflict_count": 3, "failed_count": 2, "last_sync_at": ""})",
         {0, 4, 3, 2, 3}, "Sync terakhir: - • Produk: - • 2 gagal"},
    };
    for (const Case &c : cases) {
        const SyncFigures f = SyncFigures::of(parsed(c.summary));
        EXPECT_EQ(f.products, c.expected.products) << c.name;
        EXPECT_EQ(f.pending, c.expected.pending) << c.name;
        EXPECT_EQ(f.conflicts, c.expected.conflicts) << c.name;
        EXPECT_EQ(f.failed, c.expected.failed) << c.name;
        // The banner turns the preference round: the server's conflicts come first when above 0.
        // In the second row the card shows 1 and the banner 3.
        EXPECT_EQ(f.bannerConflicts(), c.expected.serverConflicts > 0 ? c.expected.serverConflicts : c.expected.conflicts)
            << c.name;
        // Failures are appended only when there are some: "• 2 gagal" in the last row, nothing for
        // the 0 in the row before.
        EXPECT_EQ(statusLine(parsed(c.summary)), QString::fromUtf8(c.line)) << c.name;
    }
}

TEST(SettingsTexts, DebtRowsAndConflictCards) {
    // A full-length uuid of 36 characters, of which the rows and cards show the first eight.
    const QString uuid36 = QStringLiteral("1a2b3c4d-0000-4000-8000-000000000001");
    struct Case {
        Json entry;
        const char *title;
        const char *subtitle;
    };
    // The debt may be a number or text and is rounded to whole rupiah, "2500.6" to 2501. A null
    // payload gives the default name and 0, a uuid shorter than eight characters stays whole, and
    // a missing one leaves the end of the line empty.
    const std::vector<Case> debts = {
        {Json{{"uuid", uuid36.toStdString()}, {"payload", {{"customer_name", "Ahmad"}, {"debt_amount", 15000.0}}}}, "Ahmad",
         "Hutang Rp 15000 · 1a2b3c4d"},
        {Json{{"uuid", "abcd1234"}, {"payload", {{"debt_amount", "2500.6"}}}}, "Pelanggan", "Hutang Rp 2501 · abcd1234"},
        {Json{{"uuid", "short"}, {"payload", nullptr}}, "Pelanggan", "Hutang Rp 0 · short"},
        {Json{{"payload", {{"rfid_offline", true}}}}, "Pelanggan", "Hutang Rp 0 · "},
    };
    for (const Case &c : debts) {
        const DebtRow row = debtRow(c.entry);
        EXPECT_EQ(row.title, QString::fromUtf8(c.title)) << c.entry.dump();
        EXPECT_EQ(row.subtitle, QString::fromUtf8(c.subtitle)) << c.entry.dump();
    }

    // grand_total wins over total_amount, 27500 against 1. Unlike the debt rows, the card groups
    // thousands with a dot.
    const ConflictCard full = conflictCard(Json{{"uuid", uuid36.toStdString()},
                                                {"created_at", "2025-03-05T14:07:00"},
                                                {"error_message", "Stok tidak cukup"},
                                                {"payload", {{"grand_total", 27500}, {"total_amount", 1},
                                                             {"customer_name", "Budi"}, {"items", {1, 2, 3}}}}});
    EXPECT_EQ(full.uuidText, "UUID: 1a2b3c4d...");
    EXPECT_EQ(full.amount, "Rp 27.500");
    EXPECT_EQ(full.details, "Budi • 3 item • 5 Mar 2025, 14:07");
    EXPECT_EQ(full.reason, "Alasan: Stok tidak cukup");

    // A short uuid is shown whole; total_amount stands in; items that are no list count 0;
    // an unreadable payload and a missing reason get their defaults.
    const ConflictCard partial = conflictCard(Json{{"uuid", "abcd1234"}, {"payload", {{"total_amount", "15000"}, {"items", "x"}}}});
    // The dots are added even when nothing was cut off.
    EXPECT_EQ(partial.uuidText, "UUID: abcd1234...");
    EXPECT_EQ(partial.amount, "Rp 15.000");
    EXPECT_EQ(partial.details, "Pelanggan Umum • 0 item • -");
    EXPECT_EQ(partial.reason, "Alasan: Konflik server / batas percobaan sync");
    EXPECT_EQ(conflictCard(Json{{"uuid", "u"}, {"payload", nullptr}}).amount, "Rp 0");
}

TEST(SettingsTexts, AccountCard) {
    struct Case {
        Json user;
        const char *name;
        const char *initial;
        const char *line;
    };
    // The name falls back from full_name to username to "User", but an empty full_name counts as
    // given: the name stays empty and just the initial falls back to "U". Roles compare without
    // case, and one that is not an administrator's, such as "supervisor", is shown as Kasir.
    const std::vector<Case> cases = {
        {parsed(R"({"full_name": "siti Aminah", "username": "kasir1", "role": "Kasir"})"), "siti Aminah", "S",
         "@kasir1 • Hak Akses: Kasir"},
        {parsed(R"({"username": "admin", "role": "aDmInIsTrAtOr"})"), "admin", "A", "@admin • Hak Akses: Admin"},
        {parsed(R"({"full_name": "Budi", "role": "ADMIN"})"), "Budi", "B", "@- • Hak Akses: Admin"},
        {parsed(R"({"role": "supervisor"})"), "User", "U", "@- • Hak Akses: Kasir"},
        {nullptr, "User", "U", "@- • Hak Akses: Kasir"},
        {parsed(R"({"full_name": "", "username": "x"})"), "", "U", "@x • Hak Akses: Kasir"},
    };
    for (const Case &c : cases) {
        const AccountTexts t = accountTexts(c.user);
        EXPECT_EQ(t.displayName, QString::fromUtf8(c.name)) << c.user.dump();
        EXPECT_EQ(t.initial, QString::fromUtf8(c.initial)) << c.user.dump();
        EXPECT_EQ(t.accountLine, QString::fromUtf8(c.line)) << c.user.dump();
    }
}

TEST(SettingsTexts, UsbIdsAndDemoReceipt) {
    // Ids are written in upper-case hexadecimal without leading zeros: 1208 = 4·256 + 11·16 + 8
    // gives 4B8, and 3605 = 14·256 + 1·16 + 5 gives E15.
    EXPECT_EQ(usbIdsLine(1208, 3605), "VID: 4B8 PID: E15");
    EXPECT_EQ(usbIdsLine(0, 0), "VID: 0 PID: 0");

    const ReceiptData r = demoReceipt(QDateTime(QDate(2025, 3, 5), QTime(9, 0)));
    EXPECT_EQ(r.saleCode, "DEMO/001");
    ASSERT_EQ(r.items.size(), 4u);
    // The lines are added up independently, so the receipt has to agree with itself: lines to
    // subtotal, and payment less total to change.
    double sum = 0;
    for (const ReceiptItem &item : r.items) {
        EXPECT_DOUBLE_EQ(item.subtotal, item.price * item.quantity) << item.name.toStdString();
        sum += item.subtotal;
    }
    EXPECT_DOUBLE_EQ(sum, r.subtotal);
    EXPECT_DOUBLE_EQ(r.total, 25000);
    EXPECT_DOUBLE_EQ(r.amountPaid - r.total, r.change);
}

TEST(SettingsTexts, ProvisioningInputs) {
    struct Case {
        // Filled by position: label, cashier id, PIN, repeated PIN.
        ProvisionInput input;
        // No value means that the input is accepted.
        std::optional<QString> refusal;
    };
    // The checks run in a fixed order: missing input, id, PIN length, PIN match. Only an empty
    // field is missing, so an id of two blanks is reported as no number. The id must be a whole
    // number above 0, and "123" typed twice is too short although both match.
    const std::vector<Case> cases = {
        {{"Kasir", "", "123456", "123456"}, kProvisionMissingInput},
        {{"Kasir", "12", "", ""}, kProvisionMissingInput},
        {{"Kasir", "  ", "123456", "123456"}, kProvisionIdNotNumber},
        {{"Kasir", "12a", "123456", "123456"}, kProvisionIdNotNumber},
        {{"Kasir", "0", "123456", "123456"}, kProvisionIdNotNumber},
        {{"Kasir", "1.5", "123456", "123456"}, kProvisionIdNotNumber},
        {{"Kasir", "12", "123", "123"}, kProvisionPinTooShort},
        {{"Kasir", "12", "1234", "1234"}, std::nullopt}, // a 4-digit card PIN
        {{"Kasir", "12", "1234", "1243"}, kProvisionPinMismatch},
        {{"Kasir", "12", "123456", "123457"}, kProvisionPinMismatch},
        {{"Kasir", "12", " 12345", "12345"}, kProvisionPinMismatch}, // the PIN is compared as typed
        {{"Kasir", " 12 ", " 1234 ", " 1234 "}, std::nullopt},
    };
    for (const Case &c : cases)
        EXPECT_EQ(provisionInputError(c.input), c.refusal) << c.input.cashierId.toStdString() << " / " << c.input.pin.toStdString();

    // The id is trimmed and sent as a number, but the PIN keeps its blanks, since it must equal
    // what was typed.
    EXPECT_EQ(json::dump(provisionStaff({"", " 12 ", " 1234 ", " 1234 "})), R"([{"bump_user_id":12,"pin":" 1234 "}])");
    EXPECT_EQ(provisionLabel("   "), "Kasir Mobile");
    EXPECT_EQ(provisionLabel("  Kasir Depan "), "Kasir Depan");

    EXPECT_EQ(userBranchId(parsed(R"({"branch_id": 3})")), 3);
    EXPECT_EQ(userBranchId(parsed(R"({"branch_id": " 4 "})")), 4);
    // A branch that does not read gives no value rather than 0, and 2.5 is not cut to 2.
    for (const char *bad : {R"({})", R"({"branch_id": null})", R"({"branch_id": "abc"})", R"({"branch_id": 2.5})"})
        EXPECT_EQ(userBranchId(parsed(bad)), std::nullopt) << bad;
    // user_id comes before id. In the next check a null key counts as absent and id steps in; with
    // no id at all the field starts empty.
    EXPECT_EQ(initialCashierId(parsed(R"({"user_id": 7, "id": 9})")), "7");
    EXPECT_EQ(initialCashierId(parsed(R"({"bump_user_id": null, "id": 9})")), "9");
    EXPECT_EQ(initialCashierId(parsed(R"({"username": "x"})")), "");
}
