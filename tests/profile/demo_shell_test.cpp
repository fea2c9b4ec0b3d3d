// The demo back-office's shell data as the real screens see it: profile changes kept per user
// across sign-ins, notifications whose read marks stick, the photo served under its address.
#include <QBuffer>
#include <QImage>
#include <QLineEdit>
#include <QPushButton>
#include <QTemporaryDir>

#include "profile_fixture.h"
#include "screens/notification/notification_screen.h"
#include "screens/profile/profile_screen.h"
#include "services/transaction_service.h"
#include "support/demo_world.h"
#include "widgets/common/user_avatar.h"

// Runs the profile and notification screens against a fake server whose routes both install
// functions fill from one DemoWorld. Each test signs in first, since the screens take their user
// from the auth object, then drives a screen by clicks or direct calls. The outcome is read back
// by another route: a fresh sign-in, a reopened screen or a direct service call. A change held
// only in a widget would therefore fail here.
void installDemoAuth(FakeBackOffice &server, const DemoWorld &world);
void installDemoShell(FakeBackOffice &server, const DemoWorld &world);

using namespace profile_test;

namespace {

class DemoShellTest : public ScreenFixture {
protected:
    void SetUp() override {
        ScreenFixture::SetUp();
        installDemoAuth(server, world);
        installDemoShell(server, world);
    }
    // Blocks until the login reply is in and returns it whole. A refused sign-in is an ordinary
    // return value, so callers can expect "error" as well as "success".
    Json signInAs(const char *name, const char *password) {
        return wait(auth->login(QString::fromLatin1(name), QString::fromLatin1(password)));
    }
    DemoWorld world = demo::makeWorld();
};

// Encodes a real 6 by 6 PNG in memory, because the test waits for a tile to show the photo and
// arbitrary bytes would not decode as an image.
QByteArray photoBytes() {
    QImage image(6, 6, QImage::Format_ARGB32);
    image.fill(Qt::blue);
    QByteArray bytes;
    QBuffer buffer(&bytes);
    buffer.open(QIODevice::WriteOnly);
    image.save(&buffer, "PNG");
    return bytes;
}

} // namespace

TEST_F(DemoShellTest, NamePhotoAndPasswordSurviveANewSignIn) {
    ASSERT_EQ(signInAs("kasir1", "kasir123")["status"], "success");
    QTemporaryDir dir;
    const QString photo = dir.filePath(QStringLiteral("saya.png"));
    {
        // The inner scope closes the file, which flushes it to disk before the picker hands out
        // its path.
        QFile f(photo);
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
        f.write(photoBytes());
    }
    // Stands in for the file dialog and answers with the temporary file. The override is static,
    // so it outlives this screen until it is reset below.
    ProfileScreen::setImagePickerForTesting([photo](QWidget *) -> QCoro::Task<std::optional<QString>> {
        const std::optional<QString> p = photo;
        co_return p;
    });
    auto *screen = open<ProfileScreen>([this] { return new ProfileScreen(auth.get()); });

    // The name, through its dialog.
    QTest::mouseClick(find<QFrame>(QStringLiteral("row_name")), Qt::LeftButton, {}, QPoint(20, 10));
    QDialog *dialog = waitForDialog(QStringLiteral("nameDialog"));
    ASSERT_NE(dialog, nullptr);
    dialog->findChild<QLineEdit *>(QStringLiteral("nameField"))->setText(QStringLiteral("Siti Nurhaliza"));
    QTest::mouseClick(dialog->findChild<QPushButton *>(QStringLiteral("dialogSave")), Qt::LeftButton);
    // The message marks the end of the save, so the photo step does not start while the name is
    // still being stored.
    ASSERT_TRUE(waitFor([&] { return snackText() == QStringLiteral("Nama berhasil diperbarui."); }));

    // The photo: saved, then fetched with the bearer under its new address.
    QTest::mouseClick(find<QFrame>(QStringLiteral("row_photo")), Qt::LeftButton, {}, QPoint(20, 10));
    ASSERT_TRUE(waitFor([&] { return snackText() == QStringLiteral("Foto profil berhasil diperbarui."); }));
    // A second wait, because the success message does not prove that the picture has been fetched
    // and drawn. Hidden tiles of the same name are passed over.
    ASSERT_TRUE(waitFor([&] {
        for (auto *tile : window->findChildren<UserAvatar *>(QStringLiteral("profilePhotoTile")))
            if (tile->isVisibleTo(window.get()) && tile->showsPhoto()) return true;
        return false;
    }));

    // Calls the screen's method directly with the current password, the new one and its
    // repetition. The first must be the one used to sign in above.
    EXPECT_TRUE(wait(screen->_changePassword(QStringLiteral("kasir123"), QStringLiteral("kasirbaru1"),
                                             QStringLiteral("kasirbaru1"))));
    // Without this reset, a later test in the same process would be handed a path in a directory
    // that is deleted when this test ends.
    ProfileScreen::setImagePickerForTesting(nullptr);

    wait(auth->logout());
    // The old password has to stop working; a successful sign-in with the new one alone would not
    // show that it was replaced.
    EXPECT_EQ(signInAs("kasir1", "kasir123")["status"], "error");
    ASSERT_EQ(signInAs("kasir1", "kasirbaru1")["status"], "success");
    EXPECT_EQ(json::textOf(auth->currentUser(), "full_name"), QStringLiteral("Siti Nurhaliza"));
    // The picked file was called saya.png, so this name was given on saving and not taken from the
    // user's file.
    EXPECT_EQ(json::textOf(auth->currentUser(), "profile_photo"), QStringLiteral("staff_1.png"));
    // Another user keeps their own record.
    wait(auth->logout());
    // kasir2 still gets in with kasir123, the password just changed for kasir1, so the change
    // touched one account.
    ASSERT_EQ(signInAs("kasir2", "kasir123")["status"], "success");
    EXPECT_EQ(json::textOf(auth->currentUser(), "full_name"), QStringLiteral("Rizki Ramadhan"));
}

TEST_F(DemoShellTest, NotificationsOfEveryKindWithReadMarksThatStick) {
    ASSERT_EQ(signInAs("admin", "admin123")["status"], "success");
    auto *screen = open<NotificationScreen>([this] { return new NotificationScreen(auth.get()); });
    ASSERT_TRUE(waitFor([&] { return !screen->isLoading(); }));
    QSet<QString> severities;
    // Sets ignore order and repeats: more demo records of a known kind change nothing here, while
    // a missing or new kind fails.
    for (const Json &n : screen->persistentItems()) severities << json::textOf(n, "severity");
    EXPECT_EQ(severities, (QSet<QString>{"danger", "warning", "info", "", "maintenance"}));
    QSet<QString> types;
    for (const Json &a : screen->alertItems()) types << json::textOf(a, "type");
    EXPECT_EQ(types, (QSet<QString>{"low_stock", "consignment", "settlement"}));
    const int unread = screen->unreadTotal();
    EXPECT_EQ(unread, 3);

    // The bell's sum: unread notifications plus alerts.
    const Json list = wait(TransactionService::instance().getPersistentNotifications(10));
    const Json alerts = wait(TransactionService::instance().getNotifications(QStringLiteral("admin")));
    EXPECT_EQ(list["data"]["unread_count"], Json(3));
    EXPECT_EQ(alerts["count"], Json(screen->alertItems().size()));

    // The first item has to be an unread one, or the count below would stay at 3 instead of
    // falling to 2.
    wait(screen->_markAsRead(screen->persistentItems()[0]["notification_id"].get<qint64>()));
    nav->pop();
    // The new screen loads everything again, so its 2 comes from the server's stored mark and not
    // from the old screen's own recount.
    screen = open<NotificationScreen>([this] { return new NotificationScreen(auth.get()); });
    ASSERT_TRUE(waitFor([&] { return !screen->isLoading(); }));
    EXPECT_EQ(screen->unreadTotal(), 2);
    wait(screen->_markAllAsRead());
    EXPECT_EQ(wait(TransactionService::instance().getPersistentNotifications(10))["data"]["unread_count"], Json(0));
    // An id that no notification has is answered with false, not taken as a successful marking.
    EXPECT_FALSE(wait(TransactionService::instance().markNotificationRead(10, 99999)));
}
