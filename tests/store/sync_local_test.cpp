// SyncService local side: product cache writes, local product search, code
// lookup, customer search and updates, today's card spending.
#include "store_fixture.h"

using namespace store_test;

namespace {

// Adds two helpers that reduce a list of records to one field each, so a search result can be
// compared with a plain vector, order included.
class SyncLocalTest : public SyncFixture {
protected:
    // A record whose product_id cannot be read shows up as -1 and is not dropped, so a bad record
    // makes the comparison fail.
    static std::vector<qint64> ids(const std::vector<Json> &records) {
        std::vector<qint64> out;
        for (const Json &r : records) out.push_back(json::intOf(r, "product_id", -1));
        return out;
    }
    // Reads the key "name" that customer records use. Product records carry product_name instead,
    // so this helper does not suit them.
    static std::vector<QString> names(const std::vector<Json> &records) {
        std::vector<QString> out;
        for (const Json &r : records) out.push_back(json::textOf(r, "name"));
        return out;
    }
};

} // namespace

TEST_F(SyncLocalTest, CachingProductListsWritesRowsAndCounts) {
    SyncService &s = start();
    // Two of the five entries have a usable id: the number 1 and the text "2". The bare string,
    // the entry without an id and the fractional 2.5 give no row, hence the result 2.
    const int written = wait(s.cacheProductsFromApi(j(R"([
        {"product_id": 1, "product_name": "Kabel Data", "product_code": "KB-1", "category_id": 3, "price": 15000},
        {"product_id": "2", "product_code": null, "category_id": "abc"},
        "not an object",
        {"product_name": "Tanpa id"},
        {"product_id": 2.5, "product_name": "Id pecahan"}
    ])")));
    EXPECT_EQ(written, 2);
    EXPECT_TRUE(s.hasProductCache());
    EXPECT_EQ(s.cachedProductCount(), 2);
    // The text id "2" becomes the number 2. A missing name is stored as empty text, while a null
    // code and a category that is no number ("abc") are stored as SQL NULL.
    EXPECT_EQ(sqlRows(dbPath(), QStringLiteral("SELECT product_id, product_name, product_code, category_id FROM products")),
              (QStringList{QStringLiteral("1|Kabel Data|KB-1|3"), QStringLiteral("2||<null>|<null>")}));
    // The raw JSON keeps the record's key order and also the price, which has no column of its
    // own. A JSON type that sorts its keys would break this comparison.
    EXPECT_EQ(sqlValue(dbPath(), QStringLiteral("SELECT raw_json FROM products WHERE product_id = 1")),
              QStringLiteral("{\"product_id\":1,\"product_name\":\"Kabel Data\",\"product_code\":\"KB-1\",\"category_id\":3,\"price\":15000}"));

    // A later list adds and replaces; rows not in it stay.
    EXPECT_EQ(wait(s.cacheProductsFromApi(j(R"([{"product_id": 2, "product_name": "Pulpen"}, {"product_id": 3, "product_name": "Buku"}])"))), 2);
    // Two records were written but one replaced row 2, so the count goes from 2 to 3.
    EXPECT_EQ(s.cachedProductCount(), 3);
    wait(s.cacheProductFromApi(j(R"({"product_id": 4, "product_name": "Spidol"})")));
    EXPECT_EQ(s.cachedProductCount(), 4);
    EXPECT_EQ(sqlValue(dbPath(), QStringLiteral("SELECT product_name FROM products WHERE product_id = 2")), QStringLiteral("Pulpen"));
}

// The rows are handed over out of id order (4, 1, 2, 3, 6), so the expected lists also pin the
// order of a result: ascending product_id.
TEST_F(SyncLocalTest, LocalSearchFiltersByTextAndCategory) {
    SyncService &s = start();
    wait(s.cacheProductsFromApi(j(R"([
        {"product_id": 4, "product_name": "Buku Tulis"},
        {"product_id": 1, "product_name": "Kabel Data", "product_code": "KB-1", "category_id": 3},
        {"product_id": 2, "product_name": "Pulpen", "product_code": "AB-12", "category_id": 0},
        {"product_id": 3, "product_name": "Pensil", "product_code": "XAB", "category_id": 3},
        {"product_id": 6, "product_name": "ÉCLAIR Cokelat", "product_code": "é-1", "category_id": 5}
    ])")));
    // A row whose JSON does not decode is left out.
    sqlExec(dbPath(), QStringLiteral("INSERT INTO products VALUES (5, 'Kabel Rusak', 'KR', 3, 'not json')"));

    // An absent category means no filter. Category 0 is a real value that must not be mistaken for
    // absence.
    struct Case {
        const char *text;
        std::optional<qint64> category;
        std::vector<qint64> expected;
    };
    // Category 0 finds product 2 but not product 4, which has no category at all. The undecodable
    // row 5 has category 3 and a name containing "ab", so it would appear in three of these lists
    // if it were not left out. "éclair" finds "ÉCLAIR", so letter case is folded beyond ASCII.
    const Case cases[] = {
        {"", std::nullopt, {1, 2, 3, 4, 6}},
        {"", 3, {1, 3}},
        {"", 0, {2}},
        {"ab", std::nullopt, {1, 2}}, // Kabel by name, AB-12 by code; XAB only contains it
        {"AB", 3, {1}},
        {"kb-", std::nullopt, {1}},
        {"éclair", std::nullopt, {6}},
        {"zzz", std::nullopt, {}},
    };
    for (const Case &c : cases) {
        // The source text is UTF-8, where é takes two bytes. Reading it as Latin-1 would search
        // for two other characters and find nothing.
        const auto found = wait(s.searchLocal(QString::fromUtf8(c.text), c.category));
        EXPECT_EQ(ids(found), c.expected) << "text '" << c.text << "' category " << (c.category ? *c.category : -1);
    }
    // A null text behaves like the empty one and lists everything, starting with the lowest id,
    // here product 1.
    const auto all = wait(s.searchLocal(QString()));
    EXPECT_EQ(json::textOf(all[0], "product_name"), QStringLiteral("Kabel Data"));
}

// Every column of every row as SQLite holds it: its storage class and its bytes.
std::vector<std::string> storedBytes(const QString &path, const QString &table, const QStringList &columns) {
    // The rowid leads each line, so two tables compare equal only when the same values sit under
    // the same rowids.
    QStringList parts{QStringLiteral("rowid")};
    // The type tells integer 1 ("integer:31") from text 1 ("text:31"), and NULL ("null:") from
    // empty text ("text:"). Hex keeps bytes that plain text output could cut or replace, such as
    // an embedded NUL or broken UTF-8.
    for (const QString &c : columns) parts << QStringLiteral("typeof(%1) || ':' || hex(%1)").arg(c);
    std::vector<std::string> out;
    // The fixed order is needed because the callers compare the lists of two files position by
    // position.
    for (const QString &row : sqlRows(path, QStringLiteral("SELECT %1 FROM %2 ORDER BY rowid").arg(parts.join(QStringLiteral(", ")), table)))
        out.push_back(row.toStdString());
    return out;
}

// Writes the same records twice, through the store methods into one file and through typed single
// inserts into another, then compares the two files column by column. The typed inserts are the
// reference, so a faster way of writing must not change a type or a byte.
TEST_F(SyncLocalTest, PulledRowsAreByteForByteThoseOfSingleTypedInserts) {
    // The delimiter J is needed because the text itself contains a closing parenthesis followed by
    // a quote, in "Kue Lapis (lagi)", which would end a plain raw string. Product 1 comes twice
    // with different contents, so the later record has to win in both files.
    Json products = j(R"J([
        {"product_id": 1, "product_name": "Kue \"Lapis\" 'Legit'", "product_code": "KL-1", "category_id": 3,
         "selling_price": 15000, "purchase_price": 15000.0, "stock": null, "note": "a\u0000b\\c"},
        {"product_id": "2", "product_name": "Teh Ñandú 🍵 – ünïcödé", "product_code": null, "category_id": "7",
         "price": 1.5e3, "nested": {"a": [1, 2.0, null, "x\ny"], "e": {}}},
        {"product_id": 3, "product_name": "\uFEFFBOM di depan", "product_code": "\uFEFFX\uFEFF", "category_id": 2.5},
        {"product_id": 4, "product_name": 12345, "product_code": 678.0, "category_id": null, "flag": true,
         "ctl": "\b\f\r\t\u001f\u007f\u2028/", "ke\"y\\": [1e300, 0.1, -7, 18446744073709551615]},
        {"product_id": 5, "product_name": "Ｆｕｌｌ\uFFFF", "product_code": "", "category_id": "-4", "price": -0.0},
        {"product_id": 1, "product_name": "Kue Lapis (lagi)", "product_code": "KL-1"},
        {"product_name": "tanpa id"}, {"product_id": 0}, {"product_id": -3}, "bukan object", null
    ])J");
    // Bytes that are no UTF-8 can only come from inside the program; they are kept the same way too.
    products.push_back(Json{{"product_id", 6}, {"product_name", std::string("rusak \xC3\x28 \xED\xA0\x80")}, {"product_code", "\xFF"}});
    // Ids 1, "2" and 3 are usable; the missing id and 2.5 are not. Spending is given once as 15000
    // and once as 15000.0 to see that the two spellings stay apart.
    std::vector<Json> customers = {
        j(R"({"id": 1, "name": "Siti \"Aminah\"", "spent_today": 15000, "spent_today_baseline": 15000.0, "balance": null})"),
        j(R"({"id": "2", "name": null, "owner_type": "asatidz"})"), j(R"({"id": 3, "name": "Ahmad ünï 🙂"})"),
        j(R"({"name": "tanpa id"})"), j(R"({"id": 2.5, "name": "pecahan"})")};
    // The first two entries have a usable key, the second one as text and with a number for its
    // username. A missing key, null and "x" give no row.
    const Json staff = j(R"([
        {"bump_user_id": 1, "username": "kasir\"1", "pin": "123456", "offline_pin_verifier": "$2b$10$abc/def."},
        {"bump_user_id": "2", "username": 42, "pin": null},
        {"username": "tanpa id"}, {"bump_user_id": null}, {"bump_user_id": "x"}
    ])");

    // The pulls' writes.
    SyncService &s = start();
    // With true the list replaces the whole table, as the last step of the grid search test shows.
    const SyncService::StoreResult storedProducts = wait(s.storeProducts(products, true));
    const SyncService::StoreResult storedCustomers = wait(s.storeCustomers(customers));
    const SyncService::StoreResult storedStaff = wait(s.storeStaff(staff));
    // The list has twelve entries: six rows written, five skipped, and the repeated product 1 adds
    // to neither count.
    EXPECT_EQ(storedProducts.written, 6); // product 1 twice is one row
    // Besides the entry without an id, the string and the null, the ids 0 and -3 are refused too.
    EXPECT_EQ(storedProducts.skipped, 5); // no usable id, or no record at all
    EXPECT_EQ(storedCustomers.written, 3);
    EXPECT_EQ(storedStaff.written, 2);

    // The same records through one typed insert each, in a file of its own.
    const QString typedPath = dir.filePath(QStringLiteral("typed.db"));
    {
        // The surrounding block ends this database's life before storedBytes reads the file by its
        // path.
        db::LocalDatabase typed(typedPath);
        const Json productList = products;
        const std::vector<Json> customerList = customers;
        const Json staffList = staff;
        // The lists are captured by value, so the callback owns its data wherever it runs. The
        // database is captured by reference, which holds because wait returns after the
        // transaction has ended.
        wait(typed.transaction([&typed, productList, customerList, staffList](db::SqlExecutor &ex) {
            // The list still holds a string and a null, so objects are picked out before
            // productRow is asked. An empty result from productRow means no usable id, and the
            // conflict update lets the second product 1 overwrite the first.
            for (const Json &p : productList)
                if (p.is_object())
                    if (const auto row = SyncService::productRow(p)) ex.insertOnConflictUpdate(typed.products(), *row);
            for (const Json &c : customerList)
                if (const auto row = SyncService::customerRow(c)) ex.insertOnConflictUpdate(typed.customers(), *row);
            // A staff entry with an absent or null key is passed over before staffRow sees it; the
            // key "x" is left to staffRow, which gives no row for it.
            for (const Json &e : staffList)
                if (e.is_object() && json::member(e, "bump_user_id") && !json::member(e, "bump_user_id")->is_null())
                    if (const auto row = SyncService::staffRow(e)) ex.insertOnConflictUpdate(typed.staff(), *row);
        }));
    }

    const QStringList productColumns = {QStringLiteral("product_id"), QStringLiteral("product_name"), QStringLiteral("product_code"),
                                        QStringLiteral("category_id"), QStringLiteral("raw_json")};
    const QStringList customerColumns = {QStringLiteral("customer_id"), QStringLiteral("customer_name"), QStringLiteral("raw_json")};
    const QStringList staffColumns = {QStringLiteral("bump_user_id"), QStringLiteral("username"), QStringLiteral("pin"),
                                      QStringLiteral("raw_json")};
    const std::vector<std::string> pulled = storedBytes(dbPath(), QStringLiteral("products"), productColumns);
    // Checked before the comparison, because two empty tables would be equal as well.
    ASSERT_EQ(pulled.size(), 6);
    EXPECT_EQ(pulled, storedBytes(typedPath, QStringLiteral("products"), productColumns));
    EXPECT_EQ(storedBytes(dbPath(), QStringLiteral("customers"), customerColumns),
              storedBytes(typedPath, QStringLiteral("customers"), customerColumns));
    EXPECT_EQ(storedBytes(dbPath(), QStringLiteral("staff"), staffColumns), storedBytes(typedPath, QStringLiteral("staff"), staffColumns));
    // The values are what the record said: whole and real numbers keep their kind, the plain PIN is not stored.
    EXPECT_EQ(sqlValue(dbPath(), QStringLiteral("SELECT raw_json FROM products WHERE product_id = 2")),
              QStringLiteral("{\"product_id\":\"2\",\"product_name\":\"Teh Ñandú 🍵 – ünïcödé\",\"product_code\":null,\"category_id\":\"7\","
                             "\"price\":1500.0,\"nested\":{\"a\":[1,2.0,null,\"x\\ny\"],\"e\":{}}}"));
    // 15000 and 15000.0 are the same number but must come back as written, so the record cannot be
    // passed through a type that drops the fraction.
    EXPECT_EQ(sqlValue(dbPath(), QStringLiteral("SELECT raw_json FROM customers WHERE customer_id = 1")),
              QStringLiteral("{\"id\":1,\"name\":\"Siti \\\"Aminah\\\"\",\"spent_today\":15000,\"spent_today_baseline\":15000.0,\"balance\":null}"));
    // instr gives 0 when the text does not occur. Searching for pin followed by a quote misses
    // offline_pin_verifier on purpose, since there an underscore follows, so the verifier may stay
    // while the plain key must be gone.
    EXPECT_EQ(sqlRows(dbPath(), QStringLiteral("SELECT bump_user_id, pin, instr(raw_json, 'pin\"') FROM staff")),
              (QStringList{QStringLiteral("1||0"), QStringLiteral("2||0")}));
}

// The record search serves as the reference for searchLocalProducts, which answers with ready
// models. The comparison is repeated after each kind of write, so a result kept from before that
// write would show up.
TEST_F(SyncLocalTest, GridSearchGivesTheRecordsOfTheRecordSearchThroughEveryWrite) {
    SyncService &s = start();
    // Runs both searches over the same seven filters and compares whole models in order. The label
    // tells after which write they drifted apart.
    const auto same = [&s](const char *when) {
        struct Case {
            const char *text;
            std::optional<qint64> category;
        };
        const Case cases[] = {{"", std::nullopt}, {"", 3}, {"", 0}, {"ab", std::nullopt}, {"AB", 3}, {"éclair", std::nullopt}, {"zzz", 5}};
        for (const Case &c : cases) {
            const QString text = QString::fromUtf8(c.text);
            std::vector<ProductModel> expected;
            // The reference is built from each found record on its own, so this proves that the
            // searches agree, not that either is right. The size checks outside the lambda cover
            // that part.
            for (const Json &record : wait(s.searchLocal(text, c.category))) expected.push_back(ProductModel::fromJson(record));
            EXPECT_EQ(wait(s.searchLocalProducts(text, c.category)), expected) << when << ": '" << c.text << "'";
        }
    };
    // Prices come as a number, as text and inside a variant, so the comparison also covers how a
    // model is built from differently shaped records.
    wait(s.cacheProductsFromApi(j(R"([
        {"product_id": 4, "product_name": "Buku Tulis", "selling_price": 4000, "stock": 9},
        {"product_id": 1, "product_name": "Kabel Data", "product_code": "KB-1", "category_id": 3, "selling_price": "15000"},
        {"product_id": 2, "product_name": "Pulpen", "product_code": "AB-12", "category_id": 0,
         "variants": [{"variant_id": 21, "variant_name": "Biru", "selling_price": 2500, "stock": 4}]},
        {"product_id": 6, "product_name": "ÉCLAIR Cokelat", "product_code": "é-1", "category_id": 5}
    ])")));
    same("first list");
    // Pins an absolute number, since two searches that both returned nothing would also agree.
    ASSERT_EQ(wait(s.searchLocalProducts(QString())).size(), 4u);
    EXPECT_EQ(wait(s.searchLocalProducts(QStringLiteral("pulpen"))).at(0).variants.size(), 1);

    // Written by the service: kept in step.
    wait(s.cacheProductsFromApi(j(R"([{"product_id": 3, "product_name": "Pensil", "product_code": "XAB", "category_id": 3},
                                      {"product_id": 4, "product_name": "Buku Gambar", "category_id": 3},
                                      {"product_id": 3, "product_name": "Pensil 2B", "product_code": "XAB", "category_id": 3}])")));
    // Product 3 stood twice in that list, so "Pensil 2B" must be the one found, and product 4 has
    // moved from no category into category 3.
    same("second list");
    // Product 1 leaves category 3 for 5 and changes its code, so it must vanish from one filtered
    // list; results filed under its old values would still show it there.
    wait(s.cacheProductFromApi(j(R"({"product_id": 1, "product_name": "Kabel Data USB-C", "product_code": "AB-9", "category_id": 5})")));
    same("one product");
    // Another connection, a raw statement and a rolled-back write: made afresh.
    sqlExec(dbPath(), QStringLiteral("INSERT INTO products VALUES (7, 'Abon Sapi', NULL, 3, '{\"product_id\":7,\"product_name\":\"Abon\"}'), "
                                     "(8, 'Kabel Rusak', 'KR', 3, 'not json')"));
    // Row 7 has the name "Abon Sapi" in its column but "Abon" in its JSON, and row 8 does not
    // decode. Both searches have to treat such rows alike.
    same("another connection");
    // This goes through the service's own database but past its product methods, so the service is
    // not told which product changed.
    wait(s.database().run([](db::SqlExecutor &ex) { ex.execute(QStringLiteral("DELETE FROM products WHERE product_id = 7")); }));
    same("raw statement");
    const auto *products = &s.database().products();
    // The update has already run when the exception leaves the callback. The rollback brings "Buku
    // Gambar" back, and "Hilang" must not survive in anything the grid search keeps.
    EXPECT_THROW(wait(s.database().transaction([products](db::SqlExecutor &ex) {
                     ex.execute(QStringLiteral("UPDATE products SET product_name = 'Hilang' WHERE product_id = 4"));
                     throw db::DatabaseError(QStringLiteral("stop"));
                 })),
                 db::DatabaseError);
    same("rolled back");
    wait(s.storeProducts(j(R"([{"product_id": 9, "product_name": "Abakus", "category_id": 0}])"), true));
    same("full replace");
    // The full replace drops the products that are not in the list, which leaves product 9 alone.
    EXPECT_EQ(wait(s.searchLocalProducts(QString())).size(), 1u);
}

// A lookup ends in one of three ways: a record, nothing, or an exception when the code is
// ambiguous. The steps below go through all three and then repeat lookups after writes.
TEST_F(SyncLocalTest, CodeLookupPrefersTheExactCodeAndIgnoresAsciiCaseOnlyWhenUnambiguous) {
    SyncService &s = start();
    // Product 8 is listed before product 6 with the same code, so the answer 6 shows that the
    // lowest id decides and not the order of arrival.
    wait(s.cacheProductsFromApi(j(R"([
        {"product_id": 1, "product_name": "A", "product_code": "Abc123"},
        {"product_id": 2, "product_name": "B", "product_code": "dup"},
        {"product_id": 3, "product_name": "C", "product_code": "DUP"},
        {"product_id": 4, "product_name": "D"},
        {"product_id": 8, "product_name": "Teh Baru", "product_code": "899-1"},
        {"product_id": 6, "product_name": "Teh Lama", "product_code": "899-1"}
    ])")));
    const auto found = wait(s.getProductByCode(QStringLiteral("aBC123")));
    ASSERT_TRUE(found);
    EXPECT_EQ(json::intOf(*found, "product_id"), 1);
    // The trailing blank makes it another code: the lookup does not trim its input.
    EXPECT_FALSE(wait(s.getProductByCode(QStringLiteral("aBC123 "))));
    // An empty code finds nothing, although product 4 has no code.
    EXPECT_FALSE(wait(s.getProductByCode(QString())));
    // The exact code wins over one that differs in letter case; a code shared exactly (a
    // duplicated barcode) answers the product with the lowest id.
    for (const auto &[code, id] : {std::pair{"dup", 2}, std::pair{"DUP", 3}, std::pair{"899-1", 6}}) {
        const auto shared = wait(s.getProductByCode(QString::fromLatin1(code)));
        ASSERT_TRUE(shared) << code;
        EXPECT_EQ(json::intOf(*shared, "product_id"), id) << code;
    }
    // Several products whose codes differ from it in letter case alone: none is guessed.
    try {
        // "Dup" equals neither "dup" nor "DUP" exactly, and both match once letter case is
        // ignored. The line after it is reached only if no exception came.
        wait(s.getProductByCode(QStringLiteral("Dup")));
        ADD_FAILURE() << "a product was chosen for Dup";
    } catch (const std::exception &e) {
        // The message quotes the code as it was typed, not one of the stored spellings.
        EXPECT_EQ(QString::fromUtf8(e.what()),
                  "Kode \"Dup\" dimiliki beberapa produk yang hanya beda huruf besar/kecil; ketik kodenya persis.");
    }

    // Product writes are seen by the next lookup, also those of another connection.
    wait(s.cacheProductFromApi(j(R"({"product_id": 1, "product_name": "A", "product_code": "NEW-1"})")));
    // "abc123" found product 1 before its code changed, so a lookup table that merely adds new
    // codes would still answer here.
    EXPECT_FALSE(wait(s.getProductByCode(QStringLiteral("abc123"))));
    EXPECT_TRUE(wait(s.getProductByCode(QStringLiteral("new-1"))));
    wait(s.cacheProductFromApi(j(R"({"product_id": 3, "product_name": "C", "product_code": "other"})")));
    // Product 3 has given up "DUP", so "dup" of product 2 is now the single match without regard
    // to letter case and is accepted.
    EXPECT_TRUE(wait(s.getProductByCode(QStringLiteral("DUP"))));

    sqlExec(dbPath(), QStringLiteral("INSERT INTO products VALUES (9, 'Luar', 'EXT-9', NULL, '{\"product_id\":9}'), (10, 'Rusak', 'BRK', NULL, 'x')"));
    const auto external = wait(s.getProductByCode(QStringLiteral("ext-9")));
    ASSERT_TRUE(external);
    EXPECT_EQ(json::intOf(*external, "product_id"), 9);
    EXPECT_FALSE(wait(s.getProductByCode(QStringLiteral("brk")))) << "undecodable JSON answers none";

    // A failed transaction that touched products leaves the lookup right.
    const auto *products = &s.database().products();
    // The code is changed inside the transaction before it fails. The two checks that follow would
    // catch a lookup that took over "GONE" from the uncommitted state.
    EXPECT_THROW(wait(s.database().transaction([products](db::SqlExecutor &ex) {
                     ex.execute(QStringLiteral("UPDATE products SET product_code = 'GONE' WHERE product_id = 9"));
                     throw db::DatabaseError(QStringLiteral("stop"));
                 })),
                 db::DatabaseError);
    EXPECT_TRUE(wait(s.getProductByCode(QStringLiteral("ext-9"))));
    EXPECT_FALSE(wait(s.getProductByCode(QStringLiteral("gone"))));
}

// Customer search answers directly from the records in memory, so unlike the product searches it
// is not awaited.
TEST_F(SyncLocalTest, CustomerSearch) {
    SyncService &s = start();
    std::vector<Json> customers;
    // Twelve matching customers are two more than one search returns, which the end of this test
    // relies on.
    for (int i = 1; i <= 12; ++i) {
        Json c = Json::object();
        c["id"] = i;
        c["name"] = QStringLiteral("Santri %1").arg(i, 2, 10, QLatin1Char('0')).toStdString();
        c["rfid_number"] = QStringLiteral("RF%1").arg(i, 3, 10, QLatin1Char('0')).toStdString();
        // Customer 12 gets 320100012, the only identity number here that contains "0012".
        c["identity_number"] = QStringLiteral("32010%1").arg(i, 4, 10, QLatin1Char('0')).toStdString();
        customers.push_back(c);
    }
    customers.push_back(j(R"({"id": 13, "name": "Ustadz Ahmad", "rfid_number": 99001, "owner_type": "asatidz"})"));
    wait(s.storeCustomers(customers));
    EXPECT_TRUE(s.hasCustomerCache());

    struct Case {
        const char *text;
        std::vector<QString> expected;
    };
    // Blank text finds nobody, whereas an empty product search lists everything. The blanks around
    // "rf003" are cut off before matching.
    const Case cases[] = {
        {"  ", {}},
        {"", {}},
        {" rf003 ", {QStringLiteral("Santri 03")}},  // card numbers match whole, any letter case
        {"RF00", {}},                                 // ... and never in part
        {"99001", {QStringLiteral("Ustadz Ahmad")}},  // a card number held as a number
        {"0012", {QStringLiteral("Santri 12")}},      // identity numbers match in part
        {"AHMAD", {QStringLiteral("Ustadz Ahmad")}},
    };
    for (const Case &c : cases) EXPECT_EQ(names(s.searchLocalCustomers(QString::fromLatin1(c.text))), c.expected) << c.text;

    const auto many = s.searchLocalCustomers(QStringLiteral("santri"));
    // All twelve names match, but the list stops at ten and keeps the stored order, so 11 and 12
    // are the ones left out.
    ASSERT_EQ(many.size(), 10u);
    EXPECT_EQ(json::textOf(many.front(), "name"), QStringLiteral("Santri 01"));
    EXPECT_EQ(json::textOf(many.back(), "name"), QStringLiteral("Santri 10"));
}

// A cached customer is identified by id and owner type together, while the table goes by the id
// alone. The steps show where the two therefore differ in size.
TEST_F(SyncLocalTest, PutCustomerReplacesByIdAndKindOrAppends) {
    SyncService &s = start();
    wait(s.storeCustomers({j(R"({"id": 3, "name": "Ali", "owner_type": "santri", "balance": 10000})"),
                                     j(R"({"id": 3, "name": "Ustadz Ali", "owner_type": "asatidz", "balance": 50000})"),
                                     j(R"({"id": 4, "name": "Budi"})")}));

    // The record replaces the one at its own position. The asatidz with the same id at position 1
    // keeps its 50000.
    wait(s.putCustomer(j(R"({"id": 3, "name": "Ali", "owner_type": "santri", "balance": 0})")));
    ASSERT_EQ(s.customerCache().size(), 3u);
    EXPECT_EQ(json::intOf(s.customerCache()[0], "balance"), 0);
    EXPECT_EQ(json::intOf(s.customerCache()[1], "balance"), 50000);

    // Two absent owner types are equal.
    wait(s.putCustomer(j(R"({"id": 4, "name": "Budi B"})")));
    ASSERT_EQ(s.customerCache().size(), 3u);
    EXPECT_EQ(json::textOf(s.customerCache()[2], "name"), QStringLiteral("Budi B"));

    // The id as text is another value than the id as a number.
    wait(s.putCustomer(j(R"({"id": "4", "name": "Budi C"})")));
    ASSERT_EQ(s.customerCache().size(), 4u);
    // Four cached records share two rows: both customers with id 3 fall on one key, as do 4 and
    // "4". The last one written holds the row, so "Ali" and "Budi C" remain.
    EXPECT_EQ(sqlRows(dbPath(), QStringLiteral("SELECT customer_id, customer_name FROM customers ORDER BY customer_id")),
              (QStringList{QStringLiteral("3|Ali"), QStringLiteral("4|Budi C")}));

    // A record without a usable id stays in memory and writes no row under a made-up key.
    wait(s.putCustomer(j(R"({"name": "Tanpa Id"})")));
    EXPECT_EQ(s.customerCache().size(), 5u);
    EXPECT_EQ(sqlValue(dbPath(), QStringLiteral("SELECT count(*) FROM customers")), QStringLiteral("2"));

    // An empty cache becomes filled by a put.
    wait(s.storeCustomers({}));
    // Storing an empty list clears the cache together with its flag.
    EXPECT_FALSE(s.hasCustomerCache());
    wait(s.putCustomer(j(R"({"id": 8, "name": "Citra"})")));
    EXPECT_TRUE(s.hasCustomerCache());
}

// The expected amount is the larger of the record's spent_today and its baseline plus today's
// unsent sales. A record dated another day contributes nothing, so the unsent sales alone remain.
TEST_F(SyncLocalTest, SpentTodayTakesTheLargerOfRecordAndBaselinePlusUnsentSales) {
    const QDateTime today(QDate(2026, 3, 2), QTime(9, 0));
    const QDateTime yesterday = today.addDays(-1);
    {
        // The queue is filled through a connection of its own, and the block closes it before
        // start() loads the rows.
        db::LocalDatabase database(dbPath());
        int n = 0;
        // The counter gives each row its own uuid (u1, u2 and so on), and the caller picks the
        // creation time that decides which day a sale belongs to.
        auto queue = [&](const char *payload, const char *status, const QDateTime &at) {
            db::OutboxCompanion row;
            row.uuid = QStringLiteral("u%1").arg(++n);
            row.action = QStringLiteral("create_transaction");
            row.payload = QString::fromUtf8(payload);
            row.status = QString::fromLatin1(status);
            row.createdAt = at;
            wait(database.insert(database.outbox(), row));
        };
        // This sale and the next add up to the 12000 expected for customer 7: 5000 plus 7000.
        queue(R"({"customer_id": 7, "customer_type": "santri", "total_amount": 5000})", "pending", today);
        // Counts although the id is text, the amount stands in grand_total, the status is failed
        // and no customer type is given. Without a type it goes to the santri, not to the asatidz
        // with the same id.
        queue(R"({"customer_id": "7", "grand_total": 7000})", "failed", today);
        queue(R"({"customer_id": 7, "total_amount": 9000})", "pending", yesterday);
        queue(R"({"customer_id": 7, "customer_type": "asatidz", "total_amount": 4000})", "pending", today);
        // A sale that is done must stay out, otherwise customer 7 would come to 12100.
        queue(R"({"customer_id": 7, "total_amount": 100})", "done", today);
        // Even with this sale counted, customer 8 reaches 15000 + 3000 = 18000, which stays below
        // the 20000 of the record.
        queue(R"({"customer_id": 8, "total_amount": 3000})", "conflict", today);
        queue(R"({"total_amount": 2500})", "pending", today);
    }
    SyncService &s = start();
    s.setClock(fixedClock(QDateTime(QDate(2026, 3, 2), QTime(18, 0))));
    // Dated the day before, so its 20000 is ignored and customer 7 starts from zero.
    const Json recordA = j(R"({"id": 7, "owner_type": "santri", "spent_today": 20000, "spent_today_date": "2026-03-01"})");
    const Json recordB = j(R"({"id": 8, "spent_today": 20000, "spent_today_baseline": 15000, "spent_today_date": "2026-03-02"})");
    // Without a baseline of its own, server_spent_today stands in for it: the larger of 1000 and
    // 4000 is 4000. This record is passed as an argument and not stored.
    const Json recordC = j(R"({"id": 9, "spent_today": 1000, "server_spent_today": 4000, "spent_today_date": "2026-03-02"})");
    // The asatidz record has neither baseline field, so its baseline is 0: the larger of 600 and 0
    // + 4000 gives 4000. Falling back to spent_today would give 4600.
    wait(s.storeCustomers({recordA, recordB, j(R"({"id": 7, "owner_type": "asatidz", "spent_today": 600, "spent_today_date": "2026-03-02"})")}));

    struct Case {
        const char *label;
        Json id, record;
        const char *kind;
        double expected;
    };
    const Case cases[] = {
        {"yesterday's record, two unsent sales of today", Json(7), recordA, "santri", 12000},
        {"the id as text", Json("7"), recordA, "santri", 12000},
        {"record larger than baseline plus unsent", Json(8), recordB, "santri", 20000},
        {"baseline falls back to server_spent_today", Json(9), recordC, "santri", 4000},
        {"another kind with the same id", Json(7), Json(nullptr), "asatidz", 4000},
        {"record taken from the cache by id and kind", Json(8), Json(nullptr), "santri", 20000},
        {"unknown customer", Json(55), Json(nullptr), "santri", 0},
        {"no id: nothing is attributed", Json(nullptr), Json(nullptr), "santri", 0},
    };
    for (const Case &c : cases)
        EXPECT_DOUBLE_EQ(s.getLocalCustomerSpentToday(c.id, c.record, QString::fromLatin1(c.kind)), c.expected) << c.label;

    // On the next day the same sales count for nothing.
    s.setClock(fixedClock(QDateTime(QDate(2026, 3, 3), QTime(7, 0))));
    // The record is now two days old and the sales are from the day before, so both sides of the
    // comparison are zero.
    EXPECT_DOUBLE_EQ(s.getLocalCustomerSpentToday(Json(7), recordA, QStringLiteral("santri")), 0);
}
