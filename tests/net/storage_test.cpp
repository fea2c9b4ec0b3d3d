/*
 * Exercises StorageService and DarkModeProvider over in-memory fakes, and QSettingsPreferences
 * over real files in a temporary folder. The fixture installs the fakes in process-wide slots, so
 * the static StorageService calls and each new DarkModeProvider reach them without being handed a
 * store. Tasks are run to completion through awaitTask, which keeps the steps in order. The tests
 * then look straight into the fakes' maps, or open a second store on the same path, to see what
 * was really kept.
 */
#include <QFileInfo>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <gtest/gtest.h>

#include "support/await_task.h"

#include "core/platform_access.h"
#include "core/preferences.h"
#include "core/preferences_qsettings.h"
#include "core/storage_service.h"
#include "providers/dark_mode_provider.h"
#include "support/fake_preferences.h"
#include "support/fake_secure_store.h"

namespace {

// Puts the fakes in place for one test and the earlier services back afterwards. The global slots
// hold pointers to members of this object, so TearDown must reset them before the members are
// destroyed.
class StorageTest : public ::testing::Test {
protected:
    void SetUp() override {
        preferences::setStoreForTesting(&prefs);
        previous = &platform::services();
        // Starts from a copy so that the other services stay as they were and only the secure
        // store is replaced.
        services = *previous;
        services.secureStore = &secure;
        platform::setServices(&services);
    }
    void TearDown() override {
        preferences::setStoreForTesting(nullptr);
        platform::setServices(previous);
    }
    FakePreferences prefs;
    FakeSecureStore secure;
    platform::Services services;
    platform::Services *previous = nullptr;
};

TEST_F(StorageTest, PreferencesAndSecureEntry) {
    awaitTask(StorageService::init());
    EXPECT_EQ(awaitTask(StorageService::read(QStringLiteral("user_data"))), std::nullopt);
    EXPECT_EQ(awaitTask(StorageService::secureRead()), std::nullopt);

    awaitTask(StorageService::write(QStringLiteral("user_data"), QStringLiteral(R"({"id":1})")));
    EXPECT_EQ(awaitTask(StorageService::read(QStringLiteral("user_data"))),
              std::optional<QString>(QStringLiteral(R"({"id":1})")));
    EXPECT_NO_THROW(awaitTask(StorageService::remove(QStringLiteral("never_written"))));

    awaitTask(StorageService::secureWrite(QStringLiteral("offline")));
    EXPECT_EQ(awaitTask(StorageService::secureRead()), std::optional<QString>(QStringLiteral("offline")));
    // The secure calls take no key; they share the single entry auth_token.
    EXPECT_EQ(secure.entries.keys(), QStringList{QStringLiteral("auth_token")});
    awaitTask(StorageService::secureDelete());
    EXPECT_EQ(awaitTask(StorageService::secureRead()), std::nullopt);

    // Seeds both stores so that clear() is seen to empty each of them.
    prefs.values.insert(QStringLiteral("dark_mode"), true);
    awaitTask(StorageService::secureWrite(QStringLiteral("tok")));
    awaitTask(StorageService::clear());
    EXPECT_TRUE(prefs.values.isEmpty());
    EXPECT_TRUE(secure.entries.isEmpty());
}

TEST_F(StorageTest, StoreErrorsReachTheCaller) {
    secure.failWrites = true;
    EXPECT_THROW(awaitTask(StorageService::secureWrite(QStringLiteral("tok"))), std::runtime_error);
    prefs.failWrites = true;
    EXPECT_THROW(awaitTask(StorageService::write(QStringLiteral("user_data"), QStringLiteral("x"))),
                 std::runtime_error);
    // The table was installed by pointer, so this change is visible at once. A missing secure
    // store is reported as an exception, not as an empty entry.
    services.secureStore = nullptr;
    EXPECT_THROW(awaitTask(StorageService::secureRead()), std::runtime_error);
}

TEST_F(StorageTest, DarkModeLoadsTogglesAndSurvivesFailures) {
    {
        // With nothing stored the provider starts light. The saved value is loaded asynchronously,
        // so loaded() is awaited before the flag is read.
        DarkModeProvider fresh;
        awaitTask(fresh.loaded());
        EXPECT_FALSE(fresh.isDarkMode());
    }
    DarkModeProvider provider;
    awaitTask(provider.loaded());
    // Attached after loading, so that only the two toggles are counted.
    QSignalSpy spy(&provider, &DarkModeProvider::changed);
    // toggle() returns no task to wait for; with this fake the save is already done when it
    // returns, so the map can be checked directly.
    provider.toggle();
    EXPECT_TRUE(provider.isDarkMode());
    EXPECT_EQ(prefs.values.value(QStringLiteral("dark_mode")), QVariant(true));
    provider.toggle();
    EXPECT_EQ(prefs.values.value(QStringLiteral("dark_mode")), QVariant(false));
    EXPECT_EQ(spy.count(), 2);

    prefs.values.insert(QStringLiteral("dark_mode"), true);
    DarkModeProvider dark;
    awaitTask(dark.loaded());
    EXPECT_TRUE(dark.isDarkMode());

    // Logout clears every preference: the next start is light again.
    awaitTask(StorageService::clear());
    DarkModeProvider afterLogout;
    awaitTask(afterLogout.loaded());
    EXPECT_FALSE(afterLogout.isDarkMode());

    // A failed save leaves the flag flipped in memory; nothing is thrown.
    prefs.failWrites = true;
    afterLogout.toggle();
    EXPECT_TRUE(afterLogout.isDarkMode());
    // The key was removed by clear() and the failed save did not bring it back, so memory says
    // dark while the store holds nothing.
    EXPECT_FALSE(prefs.values.contains(QStringLiteral("dark_mode")));
}

TEST(QSettingsPreferencesTest, FileIsTheUsersOnlyAndKeepsValues) {
    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    const QString path = dir.path() + QStringLiteral("/conf/brevolan/preferences.ini");
    {
        // The folders conf/brevolan do not exist yet, so the store has to create them. The inner
        // scope destroys this store before the file is examined and reopened, so later reads
        // depend on what reached the disk.
        QSettingsPreferences store(path);
        awaitTask(store.open());
        // The = and ; have a meaning in INI files, so this value checks the quoting on the way out
        // and back.
        awaitTask(store.setString(QStringLiteral("ci_session"), QStringLiteral("abc=1; x")));
        awaitTask(store.setBool(QStringLiteral("dark_mode"), true));
        awaitTask(store.setString(QStringLiteral("user_data"), QStringLiteral(R"({"name":"Siti"})")));
        awaitTask(store.remove(QStringLiteral("user_data")));
    }
    const QFileInfo file(path);
    // Masks out all but the group and other bits and expects none left. Mode 0600 leaves nothing,
    // while 0644 would leave both read bits and fail.
    EXPECT_EQ(file.permissions() &
                  (QFileDevice::ReadGroup | QFileDevice::ReadOther | QFileDevice::WriteGroup | QFileDevice::WriteOther),
              QFileDevice::Permissions());
    EXPECT_TRUE(file.permissions() & QFileDevice::ReadOwner);
    const QFileInfo folder(QFileInfo(path).absolutePath());
    // For the folder only reading and entering by others is ruled out; the group bits are not
    // checked.
    EXPECT_EQ(folder.permissions() & (QFileDevice::ReadOther | QFileDevice::ExeOther), QFileDevice::Permissions());

    QSettingsPreferences again(path);
    EXPECT_EQ(awaitTask(again.getString(QStringLiteral("ci_session"))),
              std::optional<QString>(QStringLiteral("abc=1; x")));
    EXPECT_EQ(awaitTask(again.getBool(QStringLiteral("dark_mode"))), std::optional<bool>(true));
    // Text that is no boolean reads as nullopt, not as false.
    EXPECT_EQ(awaitTask(again.getBool(QStringLiteral("ci_session"))), std::nullopt);
    EXPECT_EQ(awaitTask(again.getString(QStringLiteral("user_data"))), std::nullopt);
    awaitTask(again.clear());
    // A new store on the same path shows that clear() reached the file and not just the memory of
    // the first one.
    EXPECT_EQ(awaitTask(QSettingsPreferences(path).getString(QStringLiteral("ci_session"))), std::nullopt);
}

TEST(QSettingsPreferencesTest, UnwritableFolderIsAnError) {
    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    // A plain file stands where a folder is needed, so creating the path fails even for root, whom
    // permission bits would not stop.
    QFile blocker(dir.path() + QStringLiteral("/file"));
    ASSERT_TRUE(blocker.open(QIODevice::WriteOnly));
    blocker.close();
    QSettingsPreferences store(dir.path() + QStringLiteral("/file/sub/preferences.ini"));
    EXPECT_THROW(awaitTask(store.setString(QStringLiteral("a"), QStringLiteral("b"))), std::runtime_error);
}

} // namespace
