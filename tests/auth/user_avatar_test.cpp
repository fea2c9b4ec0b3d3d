// The user avatar: initials, the photo with its headers, the fallback, the theme's accent.
#include <QBuffer>
#include <QImage>
#include <QPainter>
#include <QTest>

#include "auth_fixture.h"
#include "core/app_theme.h"
#include "widgets/common/user_avatar.h"

using namespace auth_test;

namespace {

// Used by the tests that fetch a photo; those about initials and colours need no server and are
// plain tests.
class UserAvatarTest : public ApiFixture {};

// One flat colour survives any scaling, so a single pixel read from the middle of the avatar is
// enough to recognise the photo.
QByteArray pngOf(const QColor &color) {
    QImage image(8, 8, QImage::Format_ARGB32);
    image.fill(color);
    QByteArray bytes;
    QBuffer buffer(&bytes);
    buffer.open(QIODevice::WriteOnly);
    image.save(&buffer, "PNG");
    return bytes;
}

// Starts from a transparent image and leaves out the window background, which `DrawChildren` alone
// does not paint. The alpha read back is then the avatar's own, which the 15 % fill check depends
// on.
QImage rendered(UserAvatar &avatar) {
    QImage image(avatar.size(), QImage::Format_ARGB32);
    image.fill(Qt::transparent);
    avatar.render(&image, QPoint(), QRegion(), QWidget::DrawChildren);
    return image;
}

} // namespace

TEST(UserAvatarInitials, TakeTheFirstCharacterInUpperCase) {
    EXPECT_EQ(UserAvatar::initials(QStringLiteral("rina")), "R");
    // An empty name has no first character, so `U` stands in. A leading blank, by contrast, is
    // taken as it is: the name is not trimmed.
    EXPECT_EQ(UserAvatar::initials(QString()), "U");
    EXPECT_EQ(UserAvatar::initials(QStringLiteral(" budi")), " ");
    EXPECT_EQ(UserAvatar::initials(QStringLiteral("élan")), "É");
    // This character lies outside the basic plane and takes two `QChar` units in a `QString`.
    // Taking one unit would leave half a character.
    EXPECT_EQ(UserAvatar::initials(QString::fromUtf8("\xF0\x9D\x92\x9C" "x")), QString::fromUtf8("\xF0\x9D\x92\x9C"));
}

TEST_F(UserAvatarTest, APhotoIsLoadedWithTheGivenHeaders) {
    server.enqueue("GET", "staff/photo/5", FakeReply{200, pngOf(Qt::red), "image/png"});
    UserAvatar avatar(QStringLiteral("Rina"), server.apiBaseUrl() + QStringLiteral("staff/photo/5?t=1"),
                      {{QStringLiteral("Authorization"), QStringLiteral("Bearer tok")}}, 20, 10, 16);
    // The radius of 20 gives a square of 40, which puts its centre at (20, 20), the pixel read at
    // the end.
    EXPECT_EQ(avatar.size(), QSize(40, 40));
    // Loading has already begun when the constructor returns. The answer needs the event loop,
    // which `spinUntil` keeps running.
    EXPECT_TRUE(avatar.isLoading());
    ASSERT_TRUE(spinUntil([&] { return !avatar.isLoading(); }));
    EXPECT_TRUE(avatar.showsPhoto());
    const RecordedRequest r = server.lastRequest();
    EXPECT_EQ(r.target, "/api/v1/staff/photo/5?t=1");
    EXPECT_EQ(r.header("Authorization"), "Bearer tok");
    EXPECT_FALSE(r.hasHeader("Cookie"));
    EXPECT_EQ(rendered(avatar).pixelColor(20, 20), QColor(Qt::red));
}

TEST_F(UserAvatarTest, APhotoTakesCertificatesAsTheServerClientDoes) {
    // The fake back-office's own certificate, not trusted here: taken from this development
    // host only under the development policy.
    server.on("GET", "staff/photo/5", FakeReply{200, pngOf(Qt::red), "image/png"});
    // With no extra authorities the fake server's certificate has no trusted root, so the policy
    // flag alone decides whether the photo arrives.
    tls::setExtraCaCertificatesForTesting({});
    for (const bool accept : {false, true}) {
        tls::setAcceptInvalidDevCertificatesForTesting(accept);
        // A new avatar for each setting, so each one makes its connection under the policy just
        // set.
        UserAvatar avatar(QStringLiteral("Rina"), server.apiBaseUrl() + QStringLiteral("staff/photo/5"), {});
        ASSERT_TRUE(spinUntil([&] { return !avatar.isLoading(); }));
        EXPECT_EQ(avatar.showsPhoto(), accept) << "accept " << accept;
    }
}

TEST_F(UserAvatarTest, APhotoThatFailsShowsTheInitial) {
    server.enqueue("GET", "staff/photo/5", FakeReply::json(j(R"({"message":"nope"})"), 404));
    // The status and the content type both promise an image, but the bytes do not decode. The
    // failure therefore shows up after the download, unlike the 404 above.
    server.enqueue("GET", "staff/photo/6", FakeReply::text("not an image", 200, "image/png"));
    UserAvatar missing(QStringLiteral("rina"), server.apiBaseUrl() + QStringLiteral("staff/photo/5"), {});
    UserAvatar broken(QStringLiteral("rina"), server.apiBaseUrl() + QStringLiteral("staff/photo/6"), {});
    ASSERT_TRUE(spinUntil([&] { return !missing.isLoading() && !broken.isLoading(); }));
    for (UserAvatar *a : {&missing, &broken}) {
        EXPECT_FALSE(a->showsPhoto());
        // Built without an address, so it never tries to load and gives the reference picture for
        // the fallback.
        UserAvatar initial(QStringLiteral("rina"), std::nullopt, {});
        EXPECT_EQ(rendered(*a), rendered(initial)); // drawn exactly like the fallback
    }
}

TEST_F(UserAvatarTest, TheSignInGoesToTheBackOfficeOnlyRedirectsIncluded) {
    // An origin is scheme, host and port together, so a second server on the same machine already
    // counts as foreign.
    FakeBackOffice elsewhere; // another origin: another port
    ASSERT_TRUE(elsewhere.start());
    const QMap<QString, QString> bearer{{QStringLiteral("Authorization"), QStringLiteral("Bearer tok")}};
    server.on("GET", "staff/photo/1", FakeReply::redirect(server.apiBaseUrl() + QStringLiteral("staff/photo/1b")));
    server.on("GET", "staff/photo/1b", FakeReply{200, pngOf(Qt::red), "image/png"});
    server.on("GET", "staff/photo/2", FakeReply::redirect(elsewhere.baseUrl() + QStringLiteral("cdn/2.png")));
    elsewhere.on("GET", "/cdn/2.png", FakeReply{200, pngOf(Qt::red), "image/png"});
    elsewhere.on("GET", "/cdn/3.png", FakeReply{200, pngOf(Qt::red), "image/png"});
    struct Case {
        const char *what;
        QString url;
        FakeBackOffice *lastServer;
        QString lastPath;
        bool bearerAtTheEnd;
    };
    // The rows differ in where the chain ends. The header follows a redirect that stays on the
    // back office, is dropped when a redirect leaves it, and is not sent at all when the photo's
    // own address is elsewhere.
    const Case cases[] = {
        {"redirect at home", server.apiBaseUrl() + "staff/photo/1", &server, "/api/v1/staff/photo/1b", true},
        {"redirect to another origin", server.apiBaseUrl() + "staff/photo/2", &elsewhere, "/cdn/2.png", false},
        {"a photo elsewhere", elsewhere.baseUrl() + "cdn/3.png", &elsewhere, "/cdn/3.png", false},
    };
    for (const Case &c : cases) {
        UserAvatar avatar(QStringLiteral("Rina"), c.url, bearer);
        ASSERT_TRUE(spinUntil([&] { return !avatar.isLoading(); })) << c.what;
        EXPECT_TRUE(avatar.showsPhoto()) << c.what;
        // Read from the server where the chain should end, so it is the request after any redirect
        // that is checked.
        const RecordedRequest last = c.lastServer->lastRequest();
        EXPECT_EQ(QString::fromUtf8(last.path), c.lastPath) << c.what;
        EXPECT_EQ(last.hasHeader("Authorization"), c.bearerAtTheEnd) << c.what;
        EXPECT_FALSE(last.hasHeader("Cookie")) << c.what;
    }
    // The first request of the second row did carry the header, which shows that it was dropped at
    // the redirect and not missing from the start.
    EXPECT_EQ(server.requestsTo(QStringLiteral("staff/photo/2")).first().header("Authorization"), "Bearer tok");
}

TEST_F(UserAvatarTest, AnAvatarRemovedWhileItsPhotoLoadsStopsThere) {
    // The answer, a redirect, comes after the avatar is gone: nothing follows it.
    server.enqueue("GET", "staff/photo/5",
                   FakeReply::redirect(server.apiBaseUrl() + QStringLiteral("staff/photo/6")).withDelay(300));
    server.on("GET", "staff/photo/6", FakeReply{200, pngOf(Qt::red), "image/png"});
    auto *avatar = new UserAvatar(QStringLiteral("Rina"), server.apiBaseUrl() + QStringLiteral("staff/photo/5"), {});
    // Waits until the request has arrived, so the delete falls between it and the answer, which is
    // held back for 300 ms.
    ASSERT_TRUE(server.waitForRequests(1));
    delete avatar;
    // 600 ms is twice the delay, which leaves time for the redirect to arrive and for a follow-up
    // request to show itself if one were made.
    QTest::qWait(600);
    EXPECT_EQ(server.requestCount(), 1);
    EXPECT_TRUE(server.requestsTo(QStringLiteral("staff/photo/6")).isEmpty());
}

TEST(UserAvatarLook, FillAndInitialUseTheThemesAccent) {
    for (const ThemeData &theme : {AppTheme::lightTheme(), AppTheme::darkTheme()}) {
        // A radius of 18 makes the image 36 wide, so x = 18 is the middle column and y = 2 lies
        // just under the top edge, above the letter.
        UserAvatar avatar(QStringLiteral("Budi"), std::nullopt, {}, 18, 10, 14);
        avatar.setPalette(theme.palette);
        const QImage image = rendered(avatar);
        // A corner inside the rounding shows the fill: the accent at 15 %.
        const QColor fill = image.pixelColor(18, 2);
        // 15 % in eight bits is 38 of 255, about 0.149, so the tolerance has to absorb rounding.
        // The colour parts get a wider one because they are read back from a nearly transparent
        // pixel.
        EXPECT_NEAR(fill.alphaF(), 0.15, 0.02);
        EXPECT_NEAR(fill.redF(), theme.primary.redF(), 0.05);
        EXPECT_NEAR(fill.greenF(), theme.primary.greenF(), 0.05);
        EXPECT_NEAR(fill.blueF(), theme.primary.blueF(), 0.05);
        // Some pixel of the initial is drawn in the full accent.
        bool found = false;
        // Smoothed edges mix the accent with the fill, so the search asks for one fully covered
        // pixel and ends both loops once it has it.
        for (int y = 0; y < image.height() && !found; ++y)
            for (int x = 0; x < image.width() && !found; ++x)
                found = image.pixelColor(x, y).alpha() == 255 && image.pixelColor(x, y).rgb() == theme.primary.rgb();
        EXPECT_TRUE(found) << (theme.dark ? "dark" : "light");
    }
}
