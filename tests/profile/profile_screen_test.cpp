// The profile: labels of the user record, the three saves with their exact bodies, refusals
// that send nothing, the old-password check that stores nothing, and the photo checks.
#include <QBuffer>
#include <QImage>
#include <QLineEdit>
#include <QPushButton>
#include <QTemporaryDir>
#include <QToolButton>

#include "profile_fixture.h"
#include "screens/profile/profile_info.h"
#include "screens/profile/profile_screen.h"
#include "widgets/common/user_avatar.h"

using namespace profile_test;

// Each case feeds one user record through the label helpers and compares five texts. An absent key
// and an empty one are told apart: no "portal" gives "Velmor" while "" gives "-", and no "role"
// gives "Kasir" while "" gives "-". For the name an empty "full_name" ends at "User", as a record
// with no names does.
TEST(ProfileLabels, FollowTheUserRecord) {
    const struct { const char *user; const char *name; const char *initials; const char *role; const char *portal; const char *at; }
        cases[] = {
            {R"({})", "User", "U", "Kasir", "Velmor", "@-"},
            {R"({"full_name": "siti  AMINAH", "username": "kasir1", "role": "ADMINISTRATOR", "portal": "bump"})",
             "Siti  Aminah", "SA", "Admin", "Brevolan", "@kasir1"},
            {R"({"username": "budi", "role": " admin ", "portal": "Velmor"})", "Budi", "B", "Admin", "Velmor", "@budi"},
            {R"({"full_name": "", "role": "cashier", "portal": ""})", "User", "U", "Kasir", "-", "@-"},
            {R"({"full_name": "ahmad", "role": "SUPERVISOR"})", "Ahmad", "A", "Supervisor", "Velmor", "@-"},
            {R"({"full_name": "x", "role": ""})", "X", "X", "-", "Velmor", "@-"},
        };
    for (const auto &c : cases) {
        const Json user = j(c.user);
        // The initials are taken from the finished display name, not from the record: "siti
        // AMINAH" becomes "Siti  Aminah" with both spaces kept, and that gives "SA". A single word
        // gives a single letter, so the fallback "User" gives "U".
        const QString name = profile_info::displayName(user);
        EXPECT_EQ(name, QString::fromUtf8(c.name)) << c.user;
        EXPECT_EQ(profile_info::initials(name), QString::fromUtf8(c.initials)) << c.user;
        EXPECT_EQ(profile_info::roleLabel(user), QString::fromUtf8(c.role)) << c.user;
        EXPECT_EQ(profile_info::portalLabel(user), QString::fromUtf8(c.portal)) << c.user;
        EXPECT_EQ(profile_info::userNameLabel(user), QString::fromUtf8(c.at)) << c.user;
    }
}

namespace {

// Encodes a 4 x 4 green picture in memory. The result of the save is not looked at here: when Qt
// has no writer for the format the array comes back empty, so a caller that asks for an optional
// format has to check for that.
QByteArray imageBytes(const char *format = "PNG") {
    QImage image(4, 4, QImage::Format_ARGB32);
    image.fill(Qt::green);
    QByteArray bytes;
    QBuffer buffer(&bytes);
    buffer.open(QIODevice::WriteOnly);
    image.save(&buffer, format);
    return bytes;
}

QByteArray pngBytes() { return imageBytes("PNG"); }

// Signs in `user` and replaces the file picker by one that answers with `picked`, so a tap on the
// photo row runs the whole upload without a native dialog. Tests queue the server's replies, act
// on the screen, then look at the snack bar, the recorded requests, the signed-in user and the
// stored copies.
class ProfileScreenTest : public ScreenFixture {
protected:
    void SetUp() override {
        // The base set-up comes first because it creates the server, the provider and the window
        // that the sign-in and the tests use.
        ScreenFixture::SetUp();
        ASSERT_TRUE(files.isValid());
        // Signing in also clears the recorded requests, so saves() counts only what the test
        // itself causes.
        signIn(user);
        // The hook is static and the lambda keeps `this`. It reads `picked` when the picker is
        // called, so a test can change the answer between two taps.
        ProfileScreen::setImagePickerForTesting([this](QWidget *) -> QCoro::Task<std::optional<QString>> {
            const std::optional<QString> p = picked;
            co_return p;
        });
    }
    void TearDown() override {
        // Taken out while the fixture still exists: the hook outlives a single test, and a picker
        // left behind would point to a destroyed fixture.
        ProfileScreen::setImagePickerForTesting(nullptr);
        ScreenFixture::TearDown();
    }

    // `withBack` is handed on to the screen; the test that leaves the page passes true and then
    // clicks the back control.
    ProfileScreen *openScreen(bool withBack = false) {
        return open<ProfileScreen>([this, withBack] { return new ProfileScreen(auth.get(), withBack); });
    }
    // Writes into the temporary directory and returns the full path. The file is closed when `f`
    // goes out of scope, so all bytes are on disk before the screen reads them. A second call with
    // the same name replaces the content.
    QString file(const QString &name, const QByteArray &bytes) {
        QFile f(files.filePath(name));
        EXPECT_TRUE(f.open(QIODevice::WriteOnly));
        f.write(bytes);
        return f.fileName();
    }
    // Clicks 20 pixels from the row's left edge at half its height. The assertion ends only this
    // helper, so after a missing row the calling test still runs on.
    void tapRow(const char *key) {
        auto *row = find<QFrame>(QStringLiteral("row_") + QString::fromLatin1(key));
        ASSERT_NE(row, nullptr) << key;
        QTest::mouseClick(row, Qt::LeftButton, {}, QPoint(20, row->height() / 2));
    }
    // The bodies are returned in the order received and still form-encoded, so a test can compare
    // the escaping as well as the values.
    QStringList saves() const {
        QStringList out;
        for (const RecordedRequest &r : server.requestsTo(QStringLiteral("bump/profile/save"))) out << QString::fromUtf8(r.body);
        return out;
    }
    // Gives an empty string both for a row without a value label and for a row that is not there,
    // so an empty result alone does not prove that the row exists.
    static QString rowValue(QWidget *window, const char *key) {
        auto *row = window->findChild<QFrame *>(QStringLiteral("row_") + QString::fromLatin1(key));
        auto *value = row ? row->findChild<QLabel *>(QStringLiteral("rowValue")) : nullptr;
        return value ? value->text() : QString();
    }

    // The name is in lower and upper case so that the raw value and the shown "Siti  Aminah" can
    // be told apart. The old "updated_date" is there to be compared with the stamp after an
    // upload.
    Json user = j(R"({"user_id": 7, "bump_user_id": 7, "username": "kasir1", "email": "k1@demo.test",
                      "full_name": "siti  AMINAH", "name": "siti  AMINAH", "role": "kasir", "portal": "BUMP",
                      "profile_photo": "old.png", "updated_date": "2025-01-01 08:00:00"})");
    QTemporaryDir files;
    // Three answers are possible: a path, a string without a path (a file was chosen but cannot be
    // read), and no value at all (the picker was cancelled).
    std::optional<QString> picked;
};

} // namespace

// Draws the screen with a stored photo first, then takes the photo out of the record and expects
// the open screen to follow without being opened again.
TEST_F(ProfileScreenTest, RowsShowTheRecordAndThePhotoTileItsInitialsOrPhoto) {
    openScreen();
    EXPECT_EQ(rowValue(window.get(), "name"), QStringLiteral("Siti  Aminah"));
    EXPECT_EQ(rowValue(window.get(), "role"), QStringLiteral("Kasir"));
    EXPECT_EQ(rowValue(window.get(), "username"), QStringLiteral("@kasir1"));
    EXPECT_EQ(rowValue(window.get(), "portal"), QStringLiteral("Brevolan"));
    EXPECT_EQ(rowValue(window.get(), "password"), QStringLiteral("Ubah password keamanan"));
    EXPECT_EQ(rowValue(window.get(), "photo"), QString());  // the same text as the title: not repeated
    auto *tile = find<UserAvatar>(QStringLiteral("profilePhotoTile"));
    ASSERT_TRUE(tile->imageUrl());
    // Only the start of the address is compared: the staff number 7 comes from the record, and
    // what follows "t=" is left open.
    EXPECT_TRUE(tile->imageUrl()->startsWith(server.apiBaseUrl() + QStringLiteral("staff/photo/7?t=")));

    Json offline = user;
    offline.erase("profile_photo");
    wait(auth->updateUser(offline));
    // Runs the pending deletions now. Parts from the previous drawing would otherwise still be in
    // the window, and the lookup below could meet the old tile.
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    tile = find<UserAvatar>(QStringLiteral("profilePhotoTile"));
    EXPECT_FALSE(tile->imageUrl());
    // Without a photo address the tile still holds the display name.
    EXPECT_EQ(tile->name(), QStringLiteral("Siti  Aminah"));
}

// One dialog goes through three refusals and then a success. The queued replies are used up one
// per request that is sent: the blank name sends none, " Budi " gets the first, "Budi" the second
// and the last click the third. A blank name that reached the server would shift every later reply
// by one.
TEST_F(ProfileScreenTest, NameSaveSendsOneKeyAndUpdatesTheSignedInUser) {
    openScreen();
    server.enqueue("POST", "bump/profile/save", FakeReply::json(j(R"({"success": false})")));
    server.enqueue("POST", "bump/profile/save", FakeReply::json(j(R"({"status": "error", "message": "Nama dipakai"})")));
    server.enqueue("POST", "bump/profile/save",
                   FakeReply::json(j(R"({"status": "success", "data": {"full_name": "Budi Santoso"}})")));
    tapRow("name");
    QDialog *dialog = waitForDialog(QStringLiteral("nameDialog"));
    ASSERT_NE(dialog, nullptr);
    auto *field = dialog->findChild<QLineEdit *>(QStringLiteral("nameField"));
    // The field starts with the stored name, not with the capitalised label from the row, so
    // saving without an edit would not change the spelling.
    EXPECT_EQ(field->text(), QStringLiteral("siti  AMINAH"));
    auto *save = dialog->findChild<QPushButton *>(QStringLiteral("dialogSave"));

    // The first text is the form's own check. The second reply has no message, so the screen's
    // fallback text is expected; the third has one, and that is shown as it stands.
    const struct { const char *typed; const char *message; } refusals[] = {
        {"   ", "Nama tidak boleh kosong"}, {" Budi ", "Gagal memperbarui nama."}, {"Budi", "Nama dipakai"}};
    for (const auto &r : refusals) {
        field->setText(QString::fromUtf8(r.typed));
        // Takes away the text of the previous round, so the wait below can only be met by this
        // attempt.
        ui::hideSnackBar(window.get());
        QTest::mouseClick(save, Qt::LeftButton);
        ASSERT_TRUE(waitFor([&] { return snackText() == QString::fromUtf8(r.message); })) << r.typed;
        EXPECT_TRUE(snackIs(ui::SnackKind::Error));
        EXPECT_TRUE(dialog->isVisible());
        // After each refusal the record must be unchanged, since the name may be taken over only
        // when the server has accepted it.
        EXPECT_EQ(json::textOf(auth->currentUser(), "full_name"), QStringLiteral("siti  AMINAH"));
    }
    EXPECT_EQ(saves(), (QStringList{"full_name=Budi", "full_name=Budi"}));  // trimmed; the blank one sent nothing

    // The field still holds "Budi", but this reply names "Budi Santoso". The server's spelling is
    // the one that must end up in the record, in the row and in the preferences.
    QTest::mouseClick(save, Qt::LeftButton);
    ASSERT_TRUE(waitFor([&] { return snackText() == QStringLiteral("Nama berhasil diperbarui."); }));
    EXPECT_TRUE(snackIs(ui::SnackKind::Success));
    EXPECT_TRUE(waitFor([&] { return ui::findOpenDialog(QStringLiteral("nameDialog")) == nullptr; }));
    EXPECT_EQ(json::textOf(auth->currentUser(), "full_name"), QStringLiteral("Budi Santoso"));
    // Both name keys have to change together, or a reader of "name" would go on showing the old
    // one.
    EXPECT_EQ(json::textOf(auth->currentUser(), "name"), QStringLiteral("Budi Santoso"));
    EXPECT_TRUE(preferences.values.value(QStringLiteral("user_data")).toString().contains(QStringLiteral("Budi Santoso")));
    EXPECT_EQ(rowValue(window.get(), "name"), QStringLiteral("Budi Santoso"));
}

// Calls the change directly with old password, new password and confirmation, without the dialog.
// A change is two requests: a login that proves the old password, then the save. The test follows
// this order and stops it at each stage: before anything is sent, at the login, and at the save.
TEST_F(ProfileScreenTest, PasswordRefusalsSendNothingAndTheCheckStoresNothing) {
    auto *screen = openScreen();
    // "abc12" has five characters, one below the minimum of six, and matches its confirmation, so
    // only the length can refuse it.
    const struct { const char *newPassword; const char *confirmation; const char *message; } refusals[] = {
        {"abc", "xyz", "Konfirmasi password tidak cocok"},  // the first check wins over the length
        {"abc12", "abc12", "Password minimal 6 karakter"},
    };
    for (const auto &r : refusals) {
        EXPECT_FALSE(wait(screen->_changePassword(QStringLiteral("lama"), QString::fromUtf8(r.newPassword),
                                                 QString::fromUtf8(r.confirmation))));
        EXPECT_EQ(snackText(), QString::fromUtf8(r.message));
    }
    EXPECT_TRUE(saves().isEmpty());
    // The local checks run before the login request too, so a typing mistake costs no request at
    // all.
    EXPECT_TRUE(server.requestsTo(QStringLiteral("auth/login")).isEmpty());

    // A wrong old password: only the check is sent. So for a check whose markers disagree.
    for (const FakeReply &refusal : {FakeReply::json(j(R"({"status": "error", "message": "salah"})"), 401),
                                     FakeReply::json(j(R"({"status": "success", "success": false, "message": "salah"})")),
                                     FakeReply::json(j(R"({"status": "success", "data": {"status": "failed"}})"))}) {
        // The three replies are a 401, a "success" contradicted by a false flag, and a "success"
        // contradicted by a status inside "data". Any sign of failure must stop the change before
        // the save.
        server.enqueue("POST", "auth/login", refusal);
        EXPECT_FALSE(wait(screen->_changePassword(QStringLiteral("keliru"), QStringLiteral("baru123"), QStringLiteral("baru123"))));
        // The server's own "salah" is not shown; each of these refusals gives the same fixed text.
        EXPECT_EQ(snackText(), QStringLiteral("Password lama salah"));
        EXPECT_TRUE(saves().isEmpty());
    }

    // A right one: the check answers with a new session and token, which are not taken over.
    secureStore.entries.insert(QStringLiteral("ci_session"), QStringLiteral("s-old"));
    // Kept for comparison: the login reply below names user 99, and the stored record must stay as
    // it is now.
    const QString storedUser = preferences.values.value(QStringLiteral("user_data")).toString();
    // Drops the refused logins recorded above, so the counts of one check and one save belong to
    // this change alone.
    server.clearRequests();
    server.enqueue("POST", "auth/login",
                   FakeReply::json(j(R"({"status": "success", "token": "t-new", "session_id": "s-new", "user": {"user_id": 99}})")));
    server.enqueue("POST", "bump/profile/save", FakeReply::json(j(R"({"success": true})")));
    // The "&" and the space would break an unescaped form body: "lama&1" would be read as two
    // items. Both must come back whole from formValue().
    EXPECT_TRUE(wait(screen->_changePassword(QStringLiteral("lama&1"), QStringLiteral("baru 123"), QStringLiteral("baru 123"))));
    EXPECT_EQ(snackText(), QStringLiteral("Password berhasil diubah"));
    // Stops the test here if a request is missing, since the lines below take element 0.
    ASSERT_EQ(server.requestsTo(QStringLiteral("auth/login")).size(), 1);
    ASSERT_EQ(saves().size(), 1);
    const RecordedRequest check = server.requestsTo(QStringLiteral("auth/login"))[0];
    // The check logs in with the user name of the signed-in record; the caller passes passwords
    // only.
    EXPECT_EQ(check.formValue(QStringLiteral("identifier")), std::optional<QString>(QStringLiteral("kasir1")));
    EXPECT_EQ(check.formValue(QStringLiteral("password")), std::optional<QString>(QStringLiteral("lama&1")));
    const RecordedRequest save = server.requestsTo(QStringLiteral("bump/profile/save"))[0];
    // Only the new password goes into the save. The old one was used for the login and is not sent
    // again.
    EXPECT_EQ(save.formItems().size(), 1);
    EXPECT_EQ(save.formValue(QStringLiteral("password")), std::optional<QString>(QStringLiteral("baru 123")));
    // The save runs after the login has answered with "t-new" and "s-new", so these headers show
    // that it still travels on the old session.
    EXPECT_EQ(save.header("Authorization"), "Bearer token-123");
    EXPECT_EQ(save.header("Cookie"), "ci_session=s-old");
    // Leaves time for a late write to arrive; without the pause the checks below could pass before
    // a wrong write happened.
    QTest::qWait(20);
    EXPECT_EQ(secureStore.entries.value(QStringLiteral("auth_token")), QStringLiteral("token-123"));
    EXPECT_EQ(secureStore.entries.value(QStringLiteral("ci_session")), QStringLiteral("s-old"));
    EXPECT_EQ(preferences.values.value(QStringLiteral("user_data")).toString(), storedUser);
    // The token in memory is checked as well as the stored one, since the two could drift apart.
    EXPECT_EQ(auth->authToken(), std::optional<QString>(QStringLiteral("token-123")));

    // "mfa_required" proves the old password too; a refused save shows the server's text.
    server.enqueue("POST", "auth/login", FakeReply::json(j(R"({"status": "mfa_required"})")));
    server.enqueue("POST", "bump/profile/save", FakeReply::json(j(R"({"status": "error"})")));
    EXPECT_FALSE(wait(screen->_changePassword(QStringLiteral("lama"), QStringLiteral("baru123"), QStringLiteral("baru123"))));
    // This refusal has no message, so the text expected is the screen's own constant.
    EXPECT_EQ(snackText(), ProfileScreen::kSaveFailedPassword);
}

// Opens the password dialog twice. What was typed must be gone after closing, while the choice to
// show a field is remembered from one opening to the next.
TEST_F(ProfileScreenTest, PasswordDialogEmptiesItsFieldsOnCloseAndKeepsTheEyes) {
    openScreen();
    tapRow("password");
    QDialog *dialog = waitForDialog(QStringLiteral("passwordDialog"));
    ASSERT_NE(dialog, nullptr);
    auto *old = dialog->findChild<QLineEdit *>(QStringLiteral("oldPasswordField"));
    EXPECT_EQ(old->echoMode(), QLineEdit::Password);
    old->setText(QStringLiteral("rahasia"));
    dialog->findChild<QAction *>(QStringLiteral("oldPasswordFieldEye"))->trigger();
    EXPECT_EQ(old->echoMode(), QLineEdit::Normal);
    QTest::mouseClick(dialog->findChild<QPushButton *>(QStringLiteral("dialogCancel")), Qt::LeftButton);
    ASSERT_TRUE(waitFor([&] { return ui::findOpenDialog(QStringLiteral("passwordDialog")) == nullptr; }));
    // Looks at the field of the dialog that was just closed: the text is cleared on closing, not
    // merely missing from the next dialog.
    EXPECT_TRUE(old->text().isEmpty());
    QTest::qWait(10);

    tapRow("password");
    dialog = waitForDialog(QStringLiteral("passwordDialog"));
    ASSERT_NE(dialog, nullptr);
    EXPECT_TRUE(dialog->findChild<QLineEdit *>(QStringLiteral("oldPasswordField"))->text().isEmpty());
    // The eye was opened for the old password only. That field comes back readable while the new
    // one is still masked, so the state is kept for each field separately.
    EXPECT_EQ(dialog->findChild<QLineEdit *>(QStringLiteral("oldPasswordField"))->echoMode(), QLineEdit::Normal);
    EXPECT_EQ(dialog->findChild<QLineEdit *>(QStringLiteral("newPasswordField"))->echoMode(), QLineEdit::Password);
    dialog->reject();
}

// Two uploads run one after the other. The first reply names the stored file and the second does
// not, which shows where the photo's name comes from in each case.
TEST_F(ProfileScreenTest, PhotoUploadSendsTheExtensionAsWrittenAndKeepsTheOldPhotoWhenTheReplyHasNone) {
    openScreen();
    const QByteArray png = pngBytes();
    server.enqueue("POST", "bump/profile/save",
                   FakeReply::json(j(R"({"status": "success", "data": {"profile_photo": "staff_7.png"}})")));
    // The upper-case extension matters: it must appear unchanged in "data:image/PNG;base64,".
    picked = file(QStringLiteral("foto.PNG"), png);
    tapRow("photo");
    ASSERT_TRUE(waitFor([&] { return snackText() == QStringLiteral("Foto profil berhasil diperbarui."); }));
    ASSERT_EQ(saves().size(), 1);
    const RecordedRequest sent = server.requestsTo(QStringLiteral("bump/profile/save")).last();
    EXPECT_EQ(sent.formItems().size(), 1);
    EXPECT_EQ(sent.formValue(QStringLiteral("profile_photo")),
              std::optional<QString>(QStringLiteral("data:image/PNG;base64,") + QString::fromLatin1(png.toBase64())));
    EXPECT_EQ(json::textOf(auth->currentUser(), "profile_photo"), QStringLiteral("staff_7.png"));
    const QString firstStamp = json::textOf(auth->currentUser(), "updated_date");
    // The reply holds no date, so the new stamp is set on this side. It changes although the
    // request carried the photo alone.
    EXPECT_NE(firstStamp, QStringLiteral("2025-01-01 08:00:00"));

    // A success without the photo's name keeps the stored one.
    server.enqueue("POST", "bump/profile/save", FakeReply::json(j(R"({"success": true})")));
    const QByteArray webp = imageBytes("WEBP");
    // An empty array would be refused as a bad picture and the failure would look like a fault of
    // the upload, so the test stops here and gives the reason.
    ASSERT_FALSE(webp.isEmpty()) << "the WebP image plug-in is missing";
    picked = file(QStringLiteral("lagi.webp"), webp);
    ui::hideSnackBar(window.get());
    tapRow("photo");
    // Waits for both: the request is recorded before its reply has been handled, and the snack
    // bar, hidden above, shows that the handling is done.
    ASSERT_TRUE(waitFor([&] { return saves().size() == 2 && !snackText().isEmpty(); }));
    // Compared in raw form: ":" is sent as %3A, "/" as %2F, ";" as %3B and "," as %2C. The rest of
    // the body is the picture and is not compared.
    EXPECT_TRUE(saves()[1].startsWith(QStringLiteral("profile_photo=data%3Aimage%2Fwebp%3Bbase64%2C")));
    EXPECT_EQ(json::textOf(auth->currentUser(), "profile_photo"), QStringLiteral("staff_7.png"));
}

TEST_F(ProfileScreenTest, PhotosOfAnotherKindOrSizeAreRefusedBeforeSending) {
    openScreen();
    const QByteArray png = pngBytes();
    // The first two hold a valid PNG, so only the name can refuse them. The WebP header is given
    // its length of 16 because it contains zero bytes, at which a plain C string would end. The
    // last adds 2 * 1024 * 1024 = 2097152 bytes to a valid PNG, so it exceeds 2 MB by the size of
    // the picture itself.
    const struct { const char *name; QByteArray bytes; } cases[] = {
        {"catatan.txt", png},                                   // not an image extension
        {"foto", png},                                          // no extension at all
        {"palsu.jpg", QByteArray("bukan gambar")},              // does not decode
        {"rusak.webp", QByteArray("RIFF\x24\x00\x00\x00WEBPVP8 ", 16) + QByteArray(24, '\0')}, // a WebP header alone
        {"besar.png", png + QByteArray(2 * 1024 * 1024, '\0')}, // above 2 MB
    };
    for (const auto &c : cases) {
        picked = file(QString::fromUtf8(c.name), c.bytes);
        // Each case expects the same text, so the old snack bar must go first or the wait would
        // accept it.
        ui::hideSnackBar(window.get());
        tapRow("photo");
        ASSERT_TRUE(waitFor([&] { return !snackText().isEmpty(); })) << c.name;
        EXPECT_EQ(snackText(), profile_info::kPhotoRefused) << c.name;
    }
    // The optional has a value here, an empty string. That is a choice that failed and gets a
    // message, unlike the reset below.
    picked = QString();  // the picker gave no path
    ui::hideSnackBar(window.get());
    tapRow("photo");
    ASSERT_TRUE(waitFor([&] { return !snackText().isEmpty(); }));
    EXPECT_EQ(snackText(), QStringLiteral("Gagal membaca data file."));
    picked.reset();  // cancelled: nothing at all
    ui::hideSnackBar(window.get());
    tapRow("photo");
    // Nothing is expected to happen, so there is no condition to wait for; the fixed pause gives a
    // wrong message time to appear.
    QTest::qWait(50);
    EXPECT_TRUE(snackText().isEmpty());
    // Checked once at the end for all cases above: none of them may have sent a save.
    EXPECT_TRUE(saves().isEmpty());
}

// The page is left while the upload is still waiting for its answer. The record belongs to the
// provider, not to the page, so the result must reach it even with the screen gone from the
// navigator.
TEST_F(ProfileScreenTest, LeavingBeforeTheReplyStillUpdatesTheSignedInUser) {
    openScreen(true);
    // The delay of 300 ms keeps the reply open while the test goes back. The photo's name stands
    // at the top level here, not inside "data" as in the upload test, and must be found there too.
    server.enqueue("POST", "bump/profile/save",
                   FakeReply::json(j(R"({"success": true, "profile_photo": "baru.png"})")).withDelay(300));
    picked = file(QStringLiteral("foto.png"), pngBytes());
    tapRow("photo");
    // The request must have reached the server before the page is left, otherwise the test would
    // cover a cancelled start and not a late reply.
    ASSERT_TRUE(waitFor([&] { return saves().size() == 1; }));
    QTest::mouseClick(find<QToolButton>(QStringLiteral("profileBackButton")), Qt::LeftButton);  // the back control
    EXPECT_EQ(nav->currentName(), QStringLiteral("/home"));
    EXPECT_TRUE(waitFor([&] { return json::textOf(auth->currentUser(), "profile_photo") == QStringLiteral("baru.png"); }));
    // The stored copy must follow as well, or the next start would bring back the old photo.
    EXPECT_TRUE(preferences.values.value(QStringLiteral("user_data")).toString().contains(QStringLiteral("baru.png")));
}
