// SyncService state: cache load, meta store, identity, session context,
// offline readiness, staff records without plain PINs.
#include "store_fixture.h"

#include <QFileInfo>
#include <QProcess>
#include <QRegularExpression>
#include <QTemporaryDir>
#include <grp.h>
#include <sys/stat.h>
#include <unistd.h>

using namespace store_test;

namespace {

// Adds nothing to SyncFixture; it gives these tests a suite name of their own.
class SyncStateTest : public SyncFixture {};

// The 250 milliseconds are there to see that a timestamp keeps them.
const QDateTime kNow(QDate(2026, 3, 2), QTime(10, 15, 30, 250));

// Opens the store at start-up in a child process and gives what it printed; nullopt when
// the child could not run as another user. Under root the child runs as "nobody": root
// may write whatever the permissions say. It runs from a copy in the temporary folder, which
// "nobody" reaches wherever the build lies.
std::optional<QString> openInChild(const QString &path) {
    // The folder and the copied program are deleted when the function returns, so every path has
    // to leave no child running.
    QTemporaryDir place;
    const QString program = place.filePath(QStringLiteral("db_open_child"));
    // QTemporaryDir makes its folder for the owner alone. Without 0755 on folder and program, the
    // other user could neither enter the one nor run the other.
    if (!place.isValid() || !QFile::copy(QStringLiteral(DB_OPEN_CHILD), program) ||
        ::chmod(QFile::encodeName(place.path()).constData(), 0755) != 0 ||
        ::chmod(QFile::encodeName(program).constData(), 0755) != 0) {
        // An empty text and not nullopt: the caller skips its test on nullopt, while a failed copy
        // must count as a failure.
        ADD_FAILURE() << "cannot copy the child program";
        return QString();
    }
    QProcess child;
    child.setProgram(program);
    child.setArguments({path});
    if (::geteuid() == 0) {
        // Runs in the child between fork and exec. Groups and group id go first, because they can
        // no longer be changed once the user id is given up. The exit code 77 tells the parent
        // that the switch failed, and _exit avoids running the parent's exit handlers in the
        // child.
        child.setChildProcessModifier([] {
            if (::setgroups(0, nullptr) != 0 || ::setgid(65534) != 0 || ::setuid(65534) != 0) ::_exit(77);
        });
    }
    child.start();
    // As "nobody" the program may still be out of reach (a temporary folder behind a private one).
    if (::geteuid() == 0 && !child.waitForStarted(30000) && child.error() == QProcess::FailedToStart) return std::nullopt;
    if (!child.waitForFinished(30000)) {
        // The second wait collects the killed process before the QProcess object and the temporary
        // folder go away.
        child.kill();
        child.waitForFinished();
        ADD_FAILURE() << "the child did not finish";
        return QString();
    }
    // The exit code means something only after a normal exit, so the status is asked first.
    if (child.exitStatus() == QProcess::NormalExit && child.exitCode() == 77) return std::nullopt;
    // Trimming removes the final line break, so the caller can compare with the bare word.
    return QString::fromUtf8(child.readAllStandardOutput()).trimmed();
}

// Stores the keys one after the other, each once the one before is written, as a caller that
// nobody awaits would (a screen's refresh); `done` once all are.
QCoro::Task<> storeOneByOne(SyncService *service, QStringList keys, bool *done) {
    // The value and the key list live in the coroutine's own frame and so last across the
    // suspensions. The service and the flag are plain pointers, which the caller has to keep valid
    // until the last write.
    const QString value = QStringLiteral("1");
    for (const QString &key : keys) co_await service->setMeta(key, value);
    *done = true;
}

} // namespace

TEST_F(SyncStateTest, AnEmptyFileStartsWithEmptyCachesAndCounters) {
    SyncService &s = start();
    EXPECT_TRUE(s.isInitialized());
    EXPECT_FALSE(s.hasProductCache());
    EXPECT_FALSE(s.hasCustomerCache());
    EXPECT_FALSE(s.hasStaffCache());
    EXPECT_EQ(s.cachedProductCount(), 0);
    // Counts cannot be negative, so a sum of zero means that each of the three is zero.
    EXPECT_EQ(s.pendingCount() + s.conflictCount() + s.failedCount(), 0);
    EXPECT_EQ(s.lastProductSync(), std::nullopt);
    // Several callers may wait for init; the load runs once.
    wait(SyncService::init());
    // The repeated init must not have put another instance in place of the first.
    EXPECT_EQ(&SyncService::instance(), &s);
}

// Both kinds of unusable file must be refused with an error that names the file, and refused
// without changing a byte of it. Otherwise a failed start could destroy data that someone might
// still recover.
TEST_F(SyncStateTest, InitFailsWithAClearErrorAndKeepsTheFile) {
    struct Case {
        const char *label;
        // Puts the unusable file at the given path before the service exists.
        std::function<void(const QString &)> make;
        const char *expected; // part of the message
    };
    const Case cases[] = {
        {"another schema version", [](const QString &path) { sqlExec(path, QStringLiteral("PRAGMA user_version = 2;")); }, "tanpa migrasi"},
        {"not a database",
         [](const QString &path) {
             QFile f(path);
             ASSERT_TRUE(f.open(QIODevice::WriteOnly));
             // The text has 28 bytes, so the file gets 2800, well beyond the 100 bytes of an
             // SQLite header. The refusal is thus about the content and not about a file cut
             // short.
             f.write(QByteArray("catatan kas, bukan database\n").repeated(100));
         },
         "not a database"},
    };
    for (const Case &c : cases) {
        // The case before left its file at the same path.
        QFile::remove(dbPath());
        c.make(dbPath());
        const QByteArray original = fileBytes(dbPath());
        // The instance is made here, and init is awaited inside the try block, so its error
        // arrives there.
        SyncService::instance();
        try {
            wait(SyncService::init());
            ADD_FAILURE() << c.label << ": init must fail";
        } catch (const db::DatabaseOpenError &e) {
            EXPECT_TRUE(e.message().contains(dbPath())) << c.label << ": " << e.message().toStdString();
            EXPECT_TRUE(e.message().contains(QLatin1String(c.expected))) << c.label << ": " << e.message().toStdString();
            EXPECT_STREQ(e.what(), e.message().toStdString().c_str()) << "the start-up shows what()";
        }
        EXPECT_EQ(fileBytes(dbPath()), original) << c.label;
        // Clears away the instance whose init failed, so that the next case begins with a new one.
        SyncService::resetInstanceForTesting();
    }
}

// Writability is tested from a child process because permissions do not bind root. Each case sets
// the modes, lets the child open the file and then checks that opening left no trace, even where
// it succeeded.
TEST_F(SyncStateTest, ADatabaseThatCannotBeWrittenFailsAtStartUpAndIsLeftAsItWas) {
    wait(start().setMeta(QStringLiteral("branch_id"), QStringLiteral("3")));
    // Ends this process's own use of the database before its bytes and its time are recorded.
    SyncService::resetInstanceForTesting();
    const QString folder = dir.path();
    const QByteArray original = fileBytes(dbPath());
    const QDateTime modified = QFileInfo(dbPath()).lastModified();

    struct Case {
        const char *label;
        mode_t folderMode;
        mode_t fileMode;
        bool opens;
    };
    // The second case fails although the file itself may be written: SQLite needs to create its
    // journal beside the database, so the folder counts too.
    const Case cases[] = {
        {"read-only file", 0777, 0444, false},
        {"read-only folder", 0555, 0666, false},
        {"both writable", 0777, 0666, true},
    };
    for (const Case &c : cases) {
        ASSERT_EQ(::chmod(QFile::encodeName(dbPath()).constData(), c.fileMode), 0);
        ASSERT_EQ(::chmod(QFile::encodeName(folder).constData(), c.folderMode), 0);
        // The modes are put back right after the child has run, before a check can leave the loop.
        // A folder still at 0555 could not be emptied when the fixture removes it.
        const std::optional<QString> printed = openInChild(dbPath());
        ::chmod(QFile::encodeName(folder).constData(), 0700);
        ::chmod(QFile::encodeName(dbPath()).constData(), 0600);
        if (!printed) GTEST_SKIP() << "cannot run the child as another user, and root may write anything";

        if (c.opens) {
            EXPECT_EQ(*printed, QStringLiteral("opened")) << c.label;
        } else {
            // The message of every other database failure at start-up, not SQLite's raw text
            // at the first sign-in or sale.
            const QString expected = QStringLiteral("Database lokal tidak dapat dibuka (%1): berkas database atau foldernya tidak dapat ditulis (").arg(dbPath());
            // Only the beginning is compared, because the reason inside the parentheses is not
            // fixed by this test.
            EXPECT_TRUE(printed->startsWith(expected)) << c.label << ": " << printed->toStdString();
        }
        EXPECT_EQ(fileBytes(dbPath()), original) << c.label;
        // The time of change also reveals a rewrite that ends with the same bytes.
        EXPECT_EQ(QFileInfo(dbPath()).lastModified(), modified) << c.label;
        // A leftover journal or trial file beside the database would appear in this list.
        EXPECT_EQ(QDir(folder).entryList(QDir::Files), QStringList{QStringLiteral("brevolan_local.db")}) << c.label;
    }
}

// A disk without room at all (a tmpfs filled to the last block, in a mount namespace of the
// child's own; root only): the start-up says which folder needs room and how much to free, as an
// update that does not fit says it, not SQLite's words. A file that exists is left as it was.
TEST_F(SyncStateTest, ADatabaseOnAFullDiskSaysWhichFolderNeedsRoomAndHowMuch) {
    wait(start().setMeta(QStringLiteral("branch_id"), QStringLiteral("3")));
    SyncService::resetInstanceForTesting();
    const QByteArray original = fileBytes(dbPath());
    QTemporaryDir disk;
    ASSERT_TRUE(disk.isValid());
    // The child mounts its disk over this very folder, so the path in its message is known here in
    // advance. The parent does not see the mount.
    const QString file = disk.filePath(QStringLiteral("brevolan_local.db"));
    // $0 the disk, $1 the file to lay on it first (or nothing), $2 the child.
    const QString script = QStringLiteral(
        "mount -t tmpfs -o size=4m tmpfs \"$0\" || exit 77; "
        "if [ -n \"$1\" ]; then cp \"$1\" \"$0/\" || exit 3; fi; "
        "fallocate -l $(( $(stat -f -c '%a * %S' \"$0\") )) \"$0/filler\" || exit 3; "
        "\"$2\" \"$0/brevolan_local.db\"; status=$?; "
        "if [ -n \"$1\" ]; then cmp -s \"$1\" \"$0/brevolan_local.db\" && echo unchanged; fi; exit $status");
    const struct {
        const char *what;
        bool exists;
    } cases[] = {{"the file there", true}, {"a new file", false}};
    for (const auto &c : cases) {
        SCOPED_TRACE(c.what);
        QProcess child;
        // sh passes the arguments after the script on as $0, $1 and $2. For a new file $1 is empty
        // but still present, so the child program stays at $2. The script makes its filler after
        // the copy, so the file fits and then takes part in filling the disk.
        child.start(QStringLiteral("unshare"), {QStringLiteral("-m"), QStringLiteral("sh"), QStringLiteral("-c"), script,
                                                disk.path(), c.exists ? dbPath() : QString(), QStringLiteral(DB_OPEN_CHILD)});
        ASSERT_TRUE(child.waitForFinished(30000));
        // The script uses 77 for a tmpfs that could not be mounted and 3 for a failed copy or
        // filler. Results of 0 and 1 go on to the checks.
        if (child.exitCode() == 77 || (child.exitCode() != 0 && child.exitCode() != 1))
            GTEST_SKIP() << "no mount namespace with a tmpfs here (it needs root): " << child.readAllStandardError().constData();
        QString printed = QString::fromUtf8(child.readAllStandardOutput()).trimmed();
        if (c.exists) {
            // The script adds this word only when the file on the full disk still equals the
            // original. It is cut off afterwards so that the message alone remains.
            EXPECT_TRUE(printed.endsWith(QStringLiteral("\nunchanged"))) << printed.toStdString();
            printed.chop(int(qstrlen("\nunchanged")));
        }
        const qint64 size = c.exists ? original.size() : 0;
        // File size plus 16 MiB, rounded up to whole MiB. A new file needs exactly 16; a file of
        // 24576 bytes goes just over that and needs 17.
        const qint64 needed = (size + 16 * 1024 * 1024 + 1024 * 1024 - 1) / (1024 * 1024);
        // The first arg call fills in both paths at once. The second replaces both places marked
        // %3, so the two amounts in the message cannot differ.
        EXPECT_EQ(printed, QStringLiteral("Database lokal tidak dapat dibuka (%1): ruang di %2 tidak cukup (sisa 0 MB, perlu %3 MB). "
                                          "Kosongkan sedikitnya %3 MB di disk folder itu (atau minta IT), lalu buka Brevolan lagi.")
                               .arg(file, disk.path())
                               .arg(needed));
    }
}

TEST_F(SyncStateTest, CachesAndCountersAreLoadedFromTheFile) {
    {
        // Opening through LocalDatabase creates the tables that the raw inserts need. The block
        // closes it before the service reads the file.
        db::LocalDatabase database(dbPath());
        wait(database.run([](db::SqlExecutor &ex) {
            ex.execute(QStringLiteral("INSERT INTO products VALUES (1, 'a', NULL, NULL, '{}'), (2, 'b', NULL, NULL, 'not json')"));
            ex.execute(QStringLiteral("INSERT INTO customers VALUES (9, 'broken', 'not json')"));
            ex.execute(QStringLiteral("INSERT INTO staff VALUES (4, 'kasir', '', '[1,2]')"));
            ex.execute(QStringLiteral("INSERT INTO meta VALUES ('last_product_sync', 'T1'), ('nothing', NULL)"));
            ex.execute(QStringLiteral("INSERT INTO outbox (uuid, action, payload, status, error_message, created_at) VALUES "
                                      "('u1', 'create_transaction', '{\"total_amount\":5000}', 'pending', NULL, 1772442930), "
                                      "('u2', 'create_transaction', 'not json', 'pending', NULL, 1772442930), "
                                      "('u3', 'create_transaction', '{}', 'conflict', 'Dobel', 1772442930), "
                                      "('u4', 'create_transaction', '{}', 'failed', NULL, 1772442930)"));
        }));
    }
    SyncService &s = start();
    EXPECT_TRUE(s.hasProductCache());
    // Product 2 does not decode but is counted, so this is the number of rows and not of usable
    // records.
    EXPECT_EQ(s.cachedProductCount(), 2);
    // Rows whose JSON does not decode to an object count for the flags but are not cached.
    EXPECT_TRUE(s.hasCustomerCache());
    EXPECT_TRUE(s.customerCache().empty());
    EXPECT_TRUE(s.hasStaffCache());
    // The staff row holds "[1,2]", which is valid JSON but no object, and is left out like the
    // broken customer.
    EXPECT_TRUE(s.staffCache().empty());
    EXPECT_EQ(s.lastProductSync(), QStringLiteral("T1"));
    // A key stored with NULL reads the same as a key that is absent.
    EXPECT_EQ(s.getMeta(QStringLiteral("nothing")), std::nullopt);

    // u2 counts as pending although its payload cannot be read, so an unsent sale does not vanish
    // from the counter.
    EXPECT_EQ(s.pendingCount(), 2);
    EXPECT_EQ(s.conflictCount(), 1);
    EXPECT_EQ(s.failedCount(), 1);
    // Every row is listed, one whose payload cannot be read with a null payload.
    ASSERT_EQ(s.outboxCache().size(), 4u);
    const Json &first = s.outboxCache()[0];
    // Comparing the whole text also fixes the order of the keys. The table holds whole seconds,
    // hence the literal .000, and the expected time is computed in the local zone so that the test
    // passes in any zone.
    EXPECT_EQ(json::dump(first),
              QStringLiteral("{\"uuid\":\"u1\",\"sync_status\":\"pending\",\"payload\":{\"total_amount\":5000},\"created_at\":\"%1\",\"error_message\":null}")
                  .arg(QDateTime::fromSecsSinceEpoch(1772442930).toString(QStringLiteral("yyyy-MM-dd'T'HH:mm:ss.000"))));
    EXPECT_EQ(json::textOf(s.outboxCache()[1], "uuid"), QStringLiteral("u2"));
    EXPECT_TRUE(s.outboxCache()[1]["payload"].is_null());
    EXPECT_EQ(json::textOf(s.outboxCache()[2], "uuid"), QStringLiteral("u3"));
    EXPECT_EQ(json::textOf(s.outboxCache()[2], "error_message"), QStringLiteral("Dobel"));
}

TEST_F(SyncStateTest, MetaIsSeenAtOnceAndWrittenThrough) {
    SyncService &s = start();
    // A QCoro task starts running when it is called, so the value in memory is set before the
    // first suspension. The task is kept so that the moment before its completion can be looked
    // at.
    QCoro::Task<> write = s.setMeta(QStringLiteral("last_transaction_sync"), QStringLiteral("2026-03-02T10:00:00.000"));
    EXPECT_EQ(s.lastTransactionSync(), QStringLiteral("2026-03-02T10:00:00.000")) << "visible before the write completes";
    // The task can be moved but not copied. Waiting here also keeps this write apart from the next
    // one to the same key.
    wait(std::move(write));
    wait(s.setMeta(QStringLiteral("last_transaction_sync"), QStringLiteral("later")));
    // One row for two writes: the second replaced the value under the same key.
    EXPECT_EQ(sqlRows(dbPath(), QStringLiteral("SELECT key, value FROM meta")), QStringList{QStringLiteral("last_transaction_sync|later")});

    // Removal follows the same pattern: gone from memory at once, gone from the table when the
    // task is done.
    QCoro::Task<> removal = s.deleteMeta(QStringLiteral("last_transaction_sync"));
    EXPECT_EQ(s.lastTransactionSync(), std::nullopt);
    wait(std::move(removal));
    EXPECT_TRUE(sqlRows(dbPath(), QStringLiteral("SELECT key FROM meta")).isEmpty());
}

TEST_F(SyncStateTest, DeviceIdIsMadeOnceAndKeptAcrossARestart) {
    SyncService &s = start();
    const QString id = s.getOrCreateDeviceId();
    // A fixed prefix followed by a random UUID; the 4 and the [89ab] are the version and variant
    // digits of that kind.
    EXPECT_TRUE(QRegularExpression(QStringLiteral("^brevolan-mobile-[0-9a-f]{8}-[0-9a-f]{4}-4[0-9a-f]{3}-[89ab][0-9a-f]{3}-[0-9a-f]{12}$"))
                    .match(id)
                    .hasMatch())
        << id.toStdString();
    EXPECT_EQ(s.getOrCreateDeviceId(), id);

    // The id is returned as plain text without a task to wait for, so the restart is what proves
    // that it reached the file.
    SyncService &again = restart();
    EXPECT_EQ(again.getOrCreateDeviceId(), id);
    EXPECT_EQ(sqlValue(dbPath(), QStringLiteral("SELECT value FROM meta WHERE key = 'device_id'")), id);
}

TEST_F(SyncStateTest, AnEmptyStoredDeviceIdIsReplaced) {
    SyncService &s = start();
    // An empty id is stored on purpose. It has to count as absent, or devices would share the same
    // blank id.
    wait(s.setMeta(QStringLiteral("device_id"), QString()));
    const QString id = s.getOrCreateDeviceId();
    EXPECT_TRUE(id.startsWith(QStringLiteral("brevolan-mobile-")));
    EXPECT_EQ(s.getOrCreateDeviceId(), id);
    SyncService &again = restart();
    EXPECT_EQ(again.getOrCreateDeviceId(), id);
}

TEST_F(SyncStateTest, SessionContextKeepsStoredValuesForAbsentOrEmptyOnes) {
    SyncService &s = start();
    // One value is a number and one is text, and both end up as text. Branch 0 is a real value and
    // must not be treated as missing.
    wait(s.setSessionContext(Json(0), Json("17")));
    EXPECT_EQ(s.getMeta(QStringLiteral("branch_id")), QStringLiteral("0"));
    EXPECT_EQ(s.getMeta(QStringLiteral("operator_user_id")), QStringLiteral("17"));

    struct Case {
        Json branch, op;
        const char *expectBranch, *expectOp;
    };
    // The cases build on each other, so their order matters: null and empty text leave 0 and 17,
    // the 5 changes the branch alone, and the last one changes both.
    const Case cases[] = {
        {Json(nullptr), Json(nullptr), "0", "17"},
        {Json(""), Json(""), "0", "17"},
        {Json(5), Json(nullptr), "5", "17"},
        {Json("7"), Json(21), "7", "21"},
    };
    for (const Case &c : cases) {
        wait(s.setSessionContext(c.branch, c.op));
        EXPECT_EQ(s.getMeta(QStringLiteral("branch_id")), QString::fromLatin1(c.expectBranch)) << c.branch.dump();
        EXPECT_EQ(s.getMeta(QStringLiteral("operator_user_id")), QString::fromLatin1(c.expectOp)) << c.op.dump();
    }

    // A key outside the session, to show that clearing removes the two session keys and leaves the
    // rest.
    wait(s.setMeta(QStringLiteral("provisioned"), QStringLiteral("1")));
    wait(s.clearSessionContext());
    EXPECT_EQ(s.getMeta(QStringLiteral("branch_id")), std::nullopt);
    EXPECT_EQ(s.getMeta(QStringLiteral("operator_user_id")), std::nullopt);
    EXPECT_EQ(sqlRows(dbPath(), QStringLiteral("SELECT key FROM meta")), QStringList{QStringLiteral("provisioned")});
}

// Otherwise the caller would go on later, with an instance that no longer exists.
TEST_F(SyncStateTest, AResetLetsACallerStillWritingFinishFirst) {
    SyncService &s = start();
    // Five keys, each written after the one before, so the reset has to see the whole chain
    // through and not just the write already under way.
    const QStringList keys = {QStringLiteral("a"), QStringLiteral("b"), QStringLiteral("c"), QStringLiteral("d"),
                              QStringLiteral("e")};
    // The coroutine writes to this local variable through a pointer, so it has to finish before
    // the test returns.
    bool done = false;
    (void)storeOneByOne(&s, keys, &done);
    // Were the chain already finished here, the rest of the test would prove nothing.
    ASSERT_FALSE(done);
    SyncService::resetInstanceForTesting();
    EXPECT_TRUE(done);
    EXPECT_EQ(sqlRows(dbPath(), QStringLiteral("SELECT key FROM meta ORDER BY key")), keys);
}

// The stored expiry is compared with the clock, and an absent, empty or unreadable value counts as
// expired. The cases sit close to the limit on both sides and cover plain dates, local times and
// times with a zone.
TEST_F(SyncStateTest, CredentialValidity) {
    SyncService &s = start();
    const QDateTime now(QDate(2030, 1, 30), QTime(23, 59, 59));
    s.setClock(fixedClock(now));
    struct Case {
        const char *stored;
        QDateTime at;
        bool valid;
    };
    // The first two cases differ: a null pointer removes the key, while "" stores an empty value.
    // With half a second in the stored time, 08:00:01 is already past 08:00:00.500.
    const Case cases[] = {
        {nullptr, now, false},
        {"", now, false},
        {"2030-01-31", now, true},                                               // until the midnight that begins that day
        {"2030-01-31", QDateTime(QDate(2030, 1, 31), QTime(0, 0)), false},       // an equal instant is not after
        {"2030-01-31", QDateTime(QDate(2030, 1, 31), QTime(0, 0, 1)), false},
        {"2030-01-31 08:00:00", QDateTime(QDate(2030, 1, 31), QTime(7, 59)), true},
        {"2030-01-31T08:00:00.500", QDateTime(QDate(2030, 1, 31), QTime(8, 0, 1)), false},
        {"2020-06-01T00:00:00Z", now, false},                                    // UTC, in the past
        {"2040-06-01T00:00:00+07:00", now, true},
        {"bukan tanggal", now, false},
    };
    for (const Case &c : cases) {
        // The cases share one store, so the absent case has to remove the key explicitly.
        if (c.stored) wait(s.setMeta(QStringLiteral("credential_expires_at"), QString::fromLatin1(c.stored)));
        else wait(s.deleteMeta(QStringLiteral("credential_expires_at")));
        s.setClock(fixedClock(c.at));
        EXPECT_EQ(s.isCredentialValid(), c.valid) << (c.stored ? c.stored : "<absent>") << " at " << c.at.toString().toStdString();
    }
}

TEST_F(SyncStateTest, OnlineShiftTodayComparesTheExactDateText) {
    SyncService &s = start();
    // Five minutes past midnight, so the local date has only just changed.
    s.setClock(fixedClock(QDateTime(QDate(2026, 3, 2), QTime(0, 5))));
    EXPECT_FALSE(s.hasOnlineShiftToday());
    // "2026-3-2" names the same day but is not the same text, so it does not count.
    const std::pair<const char *, bool> cases[] = {{"2026-03-02", true}, {"2026-03-01", false}, {"2026-3-2", false}, {"", false}};
    for (const auto &[stored, expected] : cases) {
        wait(s.setMeta(QStringLiteral("last_online_shift_date"), QString::fromLatin1(stored)));
        EXPECT_EQ(s.hasOnlineShiftToday(), expected) << stored;
    }
}

TEST_F(SyncStateTest, TimestampsAreLocalIsoWithMilliseconds) {
    EXPECT_EQ(SyncService::isoTimestamp(kNow), QStringLiteral("2026-03-02T10:15:30.250"));
    // Missing milliseconds are written as .000, so the text has the same length for each of the
    // two times.
    EXPECT_EQ(SyncService::isoTimestamp(QDateTime(QDate(2026, 3, 2), QTime(9, 0))), QStringLiteral("2026-03-02T09:00:00.000"));
}

TEST_F(SyncStateTest, StaffIsStoredWithoutPlainPins) {
    SyncService &s = start();
    // Four entries, of which the first alone has a usable key. Three of them carry a plain PIN,
    // including two that get no row, and those PINs must disappear as well.
    const Json staff = j(R"([
        {"bump_user_id": 4, "username": "kasir1", "pin": "123456", "full_name": "Kasir Satu", "offline_enrolled": true,
         "rfid_token_verifier": "$2b$04$abcdefghijklmnopqrstuuQvD3iV/0bA4FU5d9r0d1hGvHb/qi7oS",
         "offline_pin_verifier": "$2b$04$abcdefghijklmnopqrstuu8Y0QZ6v5WjQnGXcK9mUO5M8iQZ7pXQe"},
        {"username": "tanpa-id", "pin": "9999"},
        {"bump_user_id": "x1", "username": "bad key", "pin": "1111"},
        "not an object"
    ])");
    const SyncService::StoreResult stored = wait(s.storeStaff(staff));
    EXPECT_EQ(stored.written, 1);
    EXPECT_EQ(stored.skipped, 3); // no key, a key that is no number, no record
    EXPECT_TRUE(s.hasStaffCache());
    ASSERT_EQ(s.staffCache().size(), 3u); // every object, with or without a key
    // The key itself must be gone from memory, not just emptied.
    for (const Json &entry : s.staffCache()) EXPECT_FALSE(entry.contains("pin")) << entry.dump();
    EXPECT_EQ(json::textOf(s.staffCache()[0], "offline_pin_verifier"), QStringLiteral("$2b$04$abcdefghijklmnopqrstuu8Y0QZ6v5WjQnGXcK9mUO5M8iQZ7pXQe"));

    const QStringList rows = sqlRows(dbPath(), QStringLiteral("SELECT bump_user_id, username, pin, raw_json FROM staff"));
    ASSERT_EQ(rows.size(), 1);
    EXPECT_TRUE(rows[0].startsWith(QStringLiteral("4|kasir1||{"))) << rows[0].toStdString();
    // The raw file is searched and not a query result, so a PIN left in another column or in
    // unused space of the file would be found too.
    const QByteArray whole = fileBytes(dbPath());
    for (const char *secret : {"123456", "9999", "1111"}) EXPECT_FALSE(whole.contains(secret)) << secret;

    SyncService &again = restart();
    // The restart reads the table, so the two entries that were cached without a row are gone and
    // one remains.
    ASSERT_EQ(again.staffCache().size(), 1u);
    EXPECT_FALSE(again.staffCache()[0].contains("pin"));
    EXPECT_EQ(json::textOf(again.staffCache()[0], "full_name"), QStringLiteral("Kasir Satu"));

    // An empty list empties table and cache.
    wait(again.storeStaff(Json::array()));
    EXPECT_FALSE(again.hasStaffCache());
    EXPECT_TRUE(sqlRows(dbPath(), QStringLiteral("SELECT * FROM staff")).isEmpty());
}
