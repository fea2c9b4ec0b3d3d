// The local database layer: file, schema and version rules, typed statements,
// upsert, transactions, the worker thread.
#include "core/database/local_database.h"
#include "store_fixture.h"

#include <QThread>
#include <sys/stat.h>

using namespace store_test;
using db::LocalDatabase;

namespace {

// Runs LocalDatabase against a real file in a temporary folder and checks two sides: what its
// awaited statements return or throw, and what SQLite finds in the file when read directly. A test
// builds companions with the row helpers, passes them to a statement together with a table
// descriptor, and blocks on the returned task with wait(), which rethrows a failure from the
// worker. Constructing a database opens nothing; the first statement does, so opening errors
// surface from wait() and not from the constructor. The fixture is made anew for each test, so no
// file is shared between tests.
class DatabaseTest : public ::testing::Test {
protected:
    // Composes the name without creating anything, so a test can place its own content there
    // before a database opens it.
    QString path() const { return dir.filePath(QStringLiteral("brevolan_local.db")); }
    QTemporaryDir dir;
};

// Sets no id, which leaves SQLite to hand one out. The default time has whole seconds, so it
// survives storage unchanged.
db::OutboxCompanion outboxRow(const QString &uuid, const QDateTime &at = QDateTime(QDate(2026, 3, 2), QTime(10, 15, 30))) {
    db::OutboxCompanion row;
    row.uuid = uuid;
    row.action = QStringLiteral("create_transaction");
    row.payload = QStringLiteral("{}");
    row.status = QStringLiteral("pending");
    // An empty optional is a present NULL, unlike a field that is not assigned at all.
    row.errorMessage = std::optional<QString>();
    row.createdAt = at;
    return row;
}

// A nullopt code or category is likewise written as a present NULL, so an upsert with such a row
// clears the column. To leave a column alone, build the companion by hand and skip the field.
db::ProductsCompanion productRow(qint64 id, const QString &name, std::optional<QString> code, std::optional<qint64> category) {
    db::ProductsCompanion row;
    row.productId = id;
    row.productName = name;
    row.productCode = code;
    row.categoryId = category;
    row.rawJson = QStringLiteral("{\"product_id\":%1}").arg(id);
    return row;
}

} // namespace

TEST_F(DatabaseTest, MissingFileIsCreatedForTheUserAloneWithFiveTablesAndVersionOne) {
    {
        // The inner scope destroys the database before the file's mode and schema are examined
        // from outside.
        LocalDatabase database(path());
        EXPECT_FALSE(QFile::exists(path())) << "nothing is touched before the first statement";
        EXPECT_TRUE(wait(database.select(database.meta())).empty());
    }
    struct stat st {};
    ASSERT_EQ(::stat(QFile::encodeName(path()).constData(), &st), 0);
    // The mask drops the file-type bits. What remains must be exactly read and write for the
    // owner, with nothing for group or others.
    EXPECT_EQ(st.st_mode & 0777, 0600u);

    EXPECT_EQ(sqlValue(path(), QStringLiteral("PRAGMA user_version")), QStringLiteral("1"));
    // SQLite adds sqlite_sequence by itself because outbox uses AUTOINCREMENT, so it is filtered
    // out. Ordering by rowid lists the tables in the order they were created.
    const QStringList schema = sqlRows(path(), QStringLiteral("SELECT name, sql FROM sqlite_master WHERE type = 'table' AND name <> 'sqlite_sequence' ORDER BY rowid"));
    // SQLite keeps the text of each CREATE statement, so this compares spelling, quoting and
    // column order, not just structure. Any change to a table definition shows up here, even when
    // the version number stays at 1.
    EXPECT_EQ(schema, (QStringList{
        QStringLiteral("products|CREATE TABLE \"products\" (\"product_id\" INTEGER NOT NULL, \"product_name\" TEXT NOT NULL, \"product_code\" TEXT NULL, \"category_id\" INTEGER NULL, \"raw_json\" TEXT NOT NULL, PRIMARY KEY (\"product_id\"))"),
        QStringLiteral("outbox|CREATE TABLE \"outbox\" (\"id\" INTEGER NOT NULL PRIMARY KEY AUTOINCREMENT, \"uuid\" TEXT NOT NULL UNIQUE, \"action\" TEXT NOT NULL, \"payload\" TEXT NOT NULL, \"status\" TEXT NOT NULL, \"error_message\" TEXT NULL, \"created_at\" INTEGER NOT NULL)"),
        QStringLiteral("meta|CREATE TABLE \"meta\" (\"key\" TEXT NOT NULL, \"value\" TEXT NULL, PRIMARY KEY (\"key\"))"),
        QStringLiteral("staff|CREATE TABLE \"staff\" (\"bump_user_id\" INTEGER NOT NULL, \"username\" TEXT NOT NULL, \"pin\" TEXT NOT NULL, \"raw_json\" TEXT NOT NULL, PRIMARY KEY (\"bump_user_id\"))"),
        QStringLiteral("customers|CREATE TABLE \"customers\" (\"customer_id\" INTEGER NOT NULL, \"customer_name\" TEXT NOT NULL, \"raw_json\" TEXT NOT NULL, PRIMARY KEY (\"customer_id\"))"),
    }));
    // No index besides the ones SQLite makes for the keys and the unique column.
    EXPECT_EQ(sqlValue(path(), QStringLiteral("SELECT count(*) FROM sqlite_master WHERE type = 'index' AND sql IS NOT NULL")), QStringLiteral("0"));

    // Opening the same file again creates nothing and keeps what is there.
    sqlExec(path(), QStringLiteral("INSERT INTO meta VALUES ('k', 'v')"));
    // Taken after the manual insert and compared after reopening, so a table or index created a
    // second time, or recreated differently, would be noticed.
    const QStringList before = sqlRows(path(), QStringLiteral("SELECT type, name, sql FROM sqlite_master"));
    {
        LocalDatabase database(path());
        const auto meta = wait(database.select(database.meta()));
        ASSERT_EQ(meta.size(), 1u);
        EXPECT_EQ(meta[0], (db::MetaData{QStringLiteral("k"), QStringLiteral("v")}));
    }
    EXPECT_EQ(sqlRows(path(), QStringLiteral("SELECT type, name, sql FROM sqlite_master")), before);
}

TEST_F(DatabaseTest, AnotherSchemaVersionIsRefusedAndTheFileKeptAsItWas) {
    // The extra table and row give the file real content, so the byte comparison below would
    // reveal a schema created or a version rewritten before the refusal.
    sqlExec(path(), QStringLiteral("CREATE TABLE t (x); INSERT INTO t VALUES (1); PRAGMA user_version = 2;"));
    const QByteArray original = fileBytes(path());

    LocalDatabase database(path());
    try {
        wait(database.select(database.meta()));
        FAIL() << "a version-2 file must not open";
    } catch (const db::DatabaseOpenError &e) {
        // The message is Indonesian: it must say there is no migration ("tanpa migrasi") and name
        // the version found ("versi 2").
        EXPECT_TRUE(e.message().contains(QStringLiteral("tanpa migrasi"))) << e.message().toStdString();
        EXPECT_TRUE(e.message().contains(QStringLiteral("versi 2"))) << e.message().toStdString();
    }
    // Statements waiting behind the opening fail the same way.
    EXPECT_THROW(wait(database.select(database.products())), db::DatabaseOpenError);
    EXPECT_EQ(fileBytes(path()), original);
    EXPECT_EQ(sqlValue(path(), QStringLiteral("PRAGMA user_version")), QStringLiteral("2"));
}

TEST_F(DatabaseTest, AFileThatIsNotADatabaseIsRefusedAndNotOverwritten) {
    QFile f(path());
    ASSERT_TRUE(f.open(QIODevice::WriteOnly));
    // The text is 44 bytes, repeated to 8800. The file must not be empty, since SQLite accepts an
    // empty file as a new database.
    const QByteArray garbage = QByteArray("These are the shop's notes, not a database.\n").repeated(200);
    f.write(garbage);
    // Closing flushes the buffered text, so SQLite sees the whole file when it opens it.
    f.close();

    LocalDatabase database(path());
    EXPECT_THROW(wait(database.select(database.meta())), db::DatabaseOpenError);
    EXPECT_EQ(fileBytes(path()), garbage);

    // A folder in the file's place cannot be opened either.
    const QString folder = dir.filePath(QStringLiteral("folder.db"));
    ASSERT_TRUE(QDir().mkpath(folder));
    LocalDatabase onFolder(folder);
    EXPECT_THROW(wait(onFolder.select(onFolder.meta())), db::DatabaseOpenError);
}

TEST_F(DatabaseTest, OutboxIdsGrowAndAreNeverReusedAfterDeletes) {
    LocalDatabase database(path());
    const auto &outbox = database.outbox();
    EXPECT_EQ(wait(database.insert(outbox, outboxRow(QStringLiteral("a")))), 1);
    EXPECT_EQ(wait(database.insert(outbox, outboxRow(QStringLiteral("b")))), 2);
    EXPECT_EQ(wait(database.insert(outbox, outboxRow(QStringLiteral("c")))), 3);
    // Deleting c and then b leaves 1 as the highest id in the table. A plain rowid would give the
    // next row 2; AUTOINCREMENT remembers that 3 was used and gives 4.
    EXPECT_EQ(wait(database.deleteWhere(outbox, QStringLiteral("uuid"), QStringLiteral("c"))), 1);
    EXPECT_EQ(wait(database.deleteWhere(outbox, QStringLiteral("uuid"), QStringLiteral("b"))), 1);
    EXPECT_EQ(wait(database.insert(outbox, outboxRow(QStringLiteral("d")))), 4);
    // Even an emptied table keeps its counter, so the next id is 5 and not 1.
    wait(database.deleteAll(outbox));
    EXPECT_EQ(wait(database.insert(outbox, outboxRow(QStringLiteral("e")))), 5);
}

TEST_F(DatabaseTest, OutboxInsertsAreCheckedBeforeSqliteAndByIt) {
    LocalDatabase database(path());
    const auto &outbox = database.outbox();
    wait(database.insert(outbox, outboxRow(QStringLiteral("same"))));
    // This row is complete, so it passes the check on required columns and fails on the UNIQUE
    // constraint of uuid in SQLite.
    EXPECT_THROW(wait(database.insert(outbox, outboxRow(QStringLiteral("same")))), db::DatabaseError);

    // Of the five required columns, uuid and status are set, which leaves three problems, all
    // reported in one error. The id and the nullable error message are not among them.
    db::OutboxCompanion incomplete;
    incomplete.uuid = QStringLiteral("x");
    incomplete.status = QStringLiteral("pending");
    try {
        wait(database.insert(outbox, incomplete));
        FAIL() << "an insert without its required columns must be refused";
    } catch (const db::InvalidDataError &e) {
        const QString all = e.problems().join(QLatin1Char('\n'));
        EXPECT_EQ(e.problems().size(), 3) << all.toStdString();
        for (const char *field : {"action", "payload", "createdAt"})
            EXPECT_TRUE(all.contains(QLatin1String(field))) << field;
    }
    // Neither refused insert left a row behind; the first "same" is still the sole one.
    EXPECT_EQ(wait(database.select(outbox)).size(), 1u);
}

TEST_F(DatabaseTest, UpsertChangesOnlyThePresentColumns) {
    LocalDatabase database(path());
    const auto &products = database.products();
    // No row has id 7 yet, so this call takes the insert path and gives the later upserts
    // something to conflict with.
    wait(database.insertOnConflictUpdate(products, productRow(7, QStringLiteral("Teh"), QStringLiteral("T-1"), 3)));

    // Code and category stay absent. The conflict on id 7 then updates name and raw JSON, while
    // "T-1" and 3 keep their stored values.
    db::ProductsCompanion partial;
    partial.productId = 7;
    partial.productName = QStringLiteral("Teh Manis");
    partial.rawJson = QStringLiteral("{\"v\":2}");
    wait(database.insertOnConflictUpdate(products, partial));

    const auto rows = wait(database.select(products));
    ASSERT_EQ(rows.size(), 1u);
    EXPECT_EQ(rows[0], (db::Product{7, QStringLiteral("Teh Manis"), QStringLiteral("T-1"), 3, QStringLiteral("{\"v\":2}")}));

    // A present "none" does set NULL.
    db::ProductsCompanion clearCode = partial;
    clearCode.productCode = std::optional<QString>();
    wait(database.insertOnConflictUpdate(products, clearCode));
    EXPECT_EQ(wait(database.select(products))[0].productCode, std::nullopt);

    // Meta: one row per key, the value replaced.
    const auto &meta = database.meta();
    for (const char *value : {"one", "two"}) {
        db::MetaCompanion m;
        m.key = QStringLiteral("k");
        m.value = std::optional<QString>(QString::fromLatin1(value));
        wait(database.insertOnConflictUpdate(meta, m));
    }
    const auto metaRows = wait(database.select(meta));
    ASSERT_EQ(metaRows.size(), 1u);
    EXPECT_EQ(metaRows[0].value, QStringLiteral("two"));
}

TEST_F(DatabaseTest, InsertWithoutTheKeyTakesTheNextRowId) {
    LocalDatabase database(path());
    // An INTEGER primary key is SQLite's rowid, so an insert without it gets the highest existing
    // id plus one: 41 gives 42, and the empty customers table gives 1.
    wait(database.insert(database.products(), productRow(41, QStringLiteral("a"), std::nullopt, std::nullopt)));
    db::ProductsCompanion noKey;
    noKey.productName = QStringLiteral("b");
    noKey.rawJson = QStringLiteral("{}");
    EXPECT_EQ(wait(database.insert(database.products(), noKey)), 42);

    db::CustomersCompanion customer;
    customer.customerName = QStringLiteral("c");
    customer.rawJson = QStringLiteral("{}");
    EXPECT_EQ(wait(database.insert(database.customers(), customer)), 1);
}

TEST_F(DatabaseTest, ValuesWithQuotesAndSqlAreStoredVerbatim) {
    LocalDatabase database(path());
    // Mixes quotes, a backslash, LIKE wildcards and SQL text, so a value pasted into a statement
    // instead of bound would break it or change its meaning.
    const QString hostile = QStringLiteral("Robert'); DROP TABLE products;-- \"x\" \\ %_ ' OR '1'='1");
    wait(database.insertOnConflictUpdate(database.products(), productRow(1, hostile, hostile, 2)));
    db::MetaCompanion m;
    m.key = hostile;
    m.value = std::optional<QString>(hostile);
    wait(database.insertOnConflictUpdate(database.meta(), m));

    const auto products = wait(database.select(database.products()));
    ASSERT_EQ(products.size(), 1u);
    EXPECT_EQ(products[0].productName, hostile);
    EXPECT_EQ(products[0].productCode, hostile);
    // The same string now serves as a search value and must match its own row exactly, as it must
    // in the delete that follows.
    const auto found = wait(database.selectSingleWhere(database.meta(), QStringLiteral("key"), hostile));
    ASSERT_TRUE(found);
    EXPECT_EQ(found->value, hostile);
    EXPECT_EQ(wait(database.deleteWhere(database.meta(), QStringLiteral("key"), hostile)), 1);
    EXPECT_EQ(sqlValue(path(), QStringLiteral("SELECT count(*) FROM sqlite_master WHERE type = 'table' AND name <> 'sqlite_sequence'")), QStringLiteral("5"));
}

TEST_F(DatabaseTest, OutboxTimeIsStoredAsWholeSecondsAndReadBackInLocalTime) {
    LocalDatabase database(path());
    // The 900 milliseconds tell truncation from rounding: 10:15:30.900 must come back as 10:15:30,
    // not 10:15:31.
    const QDateTime at(QDate(2026, 3, 2), QTime(10, 15, 30, 900));
    wait(database.insert(database.outbox(), outboxRow(QStringLiteral("u"), at)));
    const auto rows = wait(database.select(database.outbox()));
    ASSERT_EQ(rows.size(), 1u);
    EXPECT_EQ(rows[0].createdAt, QDateTime(QDate(2026, 3, 2), QTime(10, 15, 30)));
    // Checked separately because QDateTime equality compares instants and would also accept a UTC
    // value.
    EXPECT_EQ(rows[0].createdAt.timeSpec(), Qt::LocalTime);
    EXPECT_EQ(sqlValue(path(), QStringLiteral("SELECT created_at FROM outbox")), QString::number(at.toSecsSinceEpoch()));
    // The column holds seconds but the JSON holds milliseconds, so the exported number is the
    // stored one times 1000.
    EXPECT_EQ(rows[0].toJson()["createdAt"].get<qint64>(), QDateTime(QDate(2026, 3, 2), QTime(10, 15, 30)).toMSecsSinceEpoch());
}

TEST_F(DatabaseTest, SingleRowSelectFailsForMoreThanOneMatch) {
    LocalDatabase database(path());
    wait(database.insert(database.products(), productRow(1, QStringLiteral("a"), QStringLiteral("Dup-1"), std::nullopt)));
    // The product code has no unique constraint, so two codes differing just in case can coexist.
    wait(database.insert(database.products(), productRow(2, QStringLiteral("b"), QStringLiteral("DUP-1"), std::nullopt)));
    const auto &products = database.products();
    // The default match respects case and finds row 1 alone. With LowerCase both codes become
    // "dup-1", and two matches are an error; no match gives an empty result instead.
    EXPECT_TRUE(wait(database.selectSingleWhere(products, QStringLiteral("product_code"), QStringLiteral("Dup-1"))));
    EXPECT_THROW(wait(database.selectSingleWhere(products, QStringLiteral("product_code"), QStringLiteral("dup-1"), db::Match::LowerCase)),
                 db::DatabaseError);
    EXPECT_FALSE(wait(database.selectSingleWhere(products, QStringLiteral("product_code"), QStringLiteral("dup-2"), db::Match::LowerCase)));
}

TEST_F(DatabaseTest, AFailedTransactionLeavesTheTablesAsTheyWere) {
    LocalDatabase database(path());
    // The lambda runs on the worker thread, so it captures a pointer by value. The descriptor
    // belongs to the database, which outlives the awaited transaction.
    const auto *products = &database.products();
    wait(database.insert(*products, productRow(1, QStringLiteral("keep"), std::nullopt, std::nullopt)));
    EXPECT_THROW(wait(database.transaction([products](db::SqlExecutor &ex) {
                     // The delete and the first insert succeed; the second insert repeats id 2 and
                     // throws. The rollback must therefore undo work already done, bringing "keep"
                     // back and dropping "new".
                     ex.deleteAll(*products);
                     ex.insert(*products, productRow(2, QStringLiteral("new"), std::nullopt, std::nullopt));
                     ex.insert(*products, productRow(2, QStringLiteral("clash"), std::nullopt, std::nullopt));
                 })),
                 db::DatabaseError);
    const auto rows = wait(database.select(*products));
    ASSERT_EQ(rows.size(), 1u);
    EXPECT_EQ(rows[0].productName, QStringLiteral("keep"));
}

TEST_F(DatabaseTest, StatementsRunInOrderOnOneWorkerThreadOffTheEventLoop) {
    LocalDatabase database(path());
    const QThread *ui = QThread::currentThread();
    std::vector<QCoro::Task<QThread *>> tasks;
    // Shared by the queued lambdas without a lock: they run one after another on one thread, and
    // the test reads the vector once all of them have been awaited.
    auto order = std::make_shared<std::vector<int>>();
    for (int i = 0; i < 5; ++i)
        tasks.push_back(database.run<QThread *>([order, i](db::SqlExecutor &) {
            order->push_back(i);
            return QThread::currentThread();
        }));
    std::vector<QThread *> threads;
    // Waiting starts after all five tasks have been created, so the recorded order reflects the
    // queue and not a wait between submissions.
    for (auto &t : tasks) threads.push_back(wait(std::move(t)));
    EXPECT_NE(threads[0], ui);
    EXPECT_EQ(threads, std::vector<QThread *>(5, threads[0]));
    EXPECT_EQ(*order, (std::vector<int>{0, 1, 2, 3, 4}));
}

TEST_F(DatabaseTest, RowsAndRecordsCompareShowAndSerialise) {
    const db::Product a{1, QStringLiteral("Teh"), std::nullopt, 3, QStringLiteral("{}")};
    db::Product b = a;
    EXPECT_EQ(a, b);
    // Equal rows must hash alike to work as hash keys. Nothing is asserted for unequal rows, since
    // their hashes may collide.
    EXPECT_EQ(qHash(a), qHash(b));
    b.categoryId = std::nullopt;
    EXPECT_NE(a, b);
    EXPECT_EQ(a.toString(), QStringLiteral("Product(productId: 1, productName: Teh, productCode: null, categoryId: 3, rawJson: {})"));
    EXPECT_EQ(json::dump(a.toJson()), QStringLiteral("{\"productId\":1,\"productName\":\"Teh\",\"productCode\":null,\"categoryId\":3,\"rawJson\":\"{}\"}"));

    // Date-times compare as instants.
    const QDateTime local(QDate(2026, 1, 1), QTime(8, 0));
    db::OutboxData o1{1, QStringLiteral("u"), QStringLiteral("a"), QStringLiteral("{}"), QStringLiteral("pending"), std::nullopt, local};
    db::OutboxData o2 = o1;
    // The same instant expressed in UTC, so the clock reading may differ while the rows still
    // count as equal.
    o2.createdAt = local.toUTC();
    EXPECT_EQ(o1, o2);

    db::ProductsCompanion c;
    c.productId = 5;
    c.productCode = std::optional<QString>();
    // Absent fields are left out, so two of the five remain: the id and the code. The code was set
    // to an empty optional and stays as a NULL, which is how an upsert tells "clear" from "leave".
    const db::Columns cols = c.toColumns();
    ASSERT_EQ(cols.size(), 2u);
    EXPECT_EQ(cols[0].first, QStringLiteral("product_id"));
    EXPECT_EQ(cols[1].first, QStringLiteral("product_code"));
    EXPECT_TRUE(cols[1].second.isNull());
    EXPECT_EQ(c.toString(), QStringLiteral("ProductsCompanion(productId: Value(5), productName: Value.absent(), productCode: Value(null), categoryId: Value.absent(), rawJson: Value.absent())"));

    // Descriptors: equal per table and database, an alias is another name.
    LocalDatabase database(path());
    // An alias refers to the same table under another name and differs from the original
    // descriptor, while two aliases made separately with the same name are equal.
    const db::ProductsTable alias = database.products().createAlias(QStringLiteral("excluded"));
    EXPECT_EQ(alias.effectiveName(), QStringLiteral("excluded"));
    EXPECT_FALSE(alias == database.products());
    EXPECT_TRUE(database.products().createAlias(QStringLiteral("p")) == database.products().createAlias(QStringLiteral("p")));
}
