// The Fira Code provider: the installed family, the checked download and the kept copy.
#include <QCryptographicHash>
#include <QDeadlineTimer>
#include <QDir>
#include <QFile>
#include <QFontDatabase>
#include <QApplication>
#include <QFontInfo>
#include <QFontMetrics>
#include <QLabel>
#include <QTemporaryDir>
#include <QTest>
#include <gtest/gtest.h>

#include "core/app_theme.h"
#include "core/ui/fira_code.h"
#include "support/app_look_guard.h"
#include "support/fake_backoffice.h"

namespace {

// The same font file is the body of the simulated download and the source of the expected length
// and digest, so an accepted download is a real font that Qt can load.
const QString kFontFile = QStringLiteral("/usr/share/fonts/truetype/firacode/FiraCode-Regular.ttf");
const QString kPath = QStringLiteral("/fonts/FiraCode-Regular.ttf");

// A file that cannot be opened gives an empty array, which SetUp turns into a failed assertion
// instead of letting the tests run on empty data.
QByteArray fontBytes() {
    QFile f(kFontFile);
    return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
}

QByteArray sha256Hex(const QByteArray &bytes) {
    return QCryptographicHash::hash(bytes, QCryptographicHash::Sha256).toHex();
}

// Polls every 10 ms with QTest::qWait, which keeps the event loop running so the transfer can
// progress. True only means that the state is no longer Fetching: a failed download returns true
// as well, so callers check the state afterwards. False means the deadline passed while still
// fetching.
bool waitWhileFetching(const ui::FiraCode &provider, int ms = 10000) {
    QDeadlineTimer deadline(ms);
    while (provider.state() == ui::FiraCode::State::Fetching && !deadline.hasExpired()) QTest::qWait(10);
    return provider.state() != ui::FiraCode::State::Fetching;
}

// Each test gets its own server and its own temporary cache folder, so request counts start at
// zero and no kept copy leaks from one test into another. The tests vary the settings built by
// fetching() and then judge a provider by its state, by the requests the server counted and by the
// files left in the cache folder.
class FiraCodeTest : public ::testing::Test {
protected:
    void SetUp() override {
        bytes = fontBytes();
        // A fatal assertion in SetUp keeps the test body from running, so the tests can rely on
        // non-empty bytes, a started server and a usable folder.
        ASSERT_FALSE(bytes.isEmpty()) << "fonts-firacode is needed as the served file (scripts/install-deps)";
        ASSERT_TRUE(server.start());
        ASSERT_TRUE(cache.isValid());
    }

    // Settings of a provider that must fetch: no installed family is taken.
    ui::FiraCode::Settings fetching(qint64 length, const QByteArray &digest) const {
        ui::FiraCode::Settings s;
        s.systemFamily.clear();
        // mid(1) drops the leading slash of the path, because the base URL has to supply the slash
        // at the join.
        s.url = QUrl(server.baseUrl() + kPath.mid(1));
        s.expectedLength = length;
        s.sha256Hex = digest;
        s.cacheFolder = cache.path();
        // The server's own certificate is added as an authority so that the HTTPS connection is
        // accepted; the untrusted case below clears this list.
        s.extraCaCertificates = {server.certificate()};
        return s;
    }

    // The name has to match the one the provider gives its kept copy, since one test plants a file
    // here for the provider to find.
    QString cachedFile() const { return cache.path() + QStringLiteral("/FiraCode.ttf"); }

    QByteArray bytes;
    FakeBackOffice server;
    QTemporaryDir cache;
};

} // namespace

TEST_F(FiraCodeTest, InstalledFamilyIsTakenAtOnceWithoutRequest) {
    ASSERT_TRUE(QFontDatabase::hasFamily(QStringLiteral("Fira Code")));
    // The download settings stay complete and valid, so the zero requests checked below come from
    // the installed family being preferred, not from a provider that had nothing to fetch.
    ui::FiraCode::Settings s = fetching(bytes.size(), sha256Hex(bytes));
    s.systemFamily = QStringLiteral("Fira Code");
    ui::FiraCode provider(s);
    QFont base(QStringLiteral("DejaVu Sans"), 12);
    const QFont f = provider.font(base, QFont::DemiBold);
    EXPECT_EQ(provider.state(), ui::FiraCode::State::Loaded);
    // Fira Code first, the text face behind it for anything Fira Code cannot draw.
    EXPECT_EQ(f.families(), (QStringList{QStringLiteral("Fira Code"), QStringLiteral("DejaVu Sans")}));
    EXPECT_EQ(f.weight(), QFont::DemiBold);
    EXPECT_EQ(f.pointSize(), 12);
    // As drawn, in both weights of the figures.
    for (QFont::Weight weight : {QFont::DemiBold, QFont::Bold}) {
        // QFont holds only what was asked for, while QFontInfo reports the face actually matched,
        // so a silent substitution would show here.
        const QFontInfo drawn(provider.font(base, weight));
        EXPECT_EQ(drawn.family(), QStringLiteral("Fira Code")) << weight;
        EXPECT_EQ(drawn.weight(), weight);
    }
    EXPECT_EQ(server.requestCount(), 0);
    EXPECT_FALSE(QFile::exists(cachedFile()));

    // A label keeps the family under an application style sheet that names another one.
    const QString sheet = qApp->styleSheet();
    qApp->setStyleSheet(QStringLiteral("QWidget { font-family: \"DejaVu Sans\"; }"));
    QLabel label(QStringLiteral("12:00"));
    provider.applyTo(&label, QFont::Bold);
    label.ensurePolished();
    EXPECT_EQ(QFontInfo(label.font()).family(), QStringLiteral("Fira Code"));
    EXPECT_EQ(label.font().weight(), QFont::Bold);
    // The style sheet belongs to the whole application, so it is put back for the tests that
    // follow.
    qApp->setStyleSheet(sheet);
}

TEST_F(FiraCodeTest, WithoutFiraCodeFiguresStayInTheTextFaceWithTabularDigits) {
    // Not installed, no copy kept, nothing to fetch: the program's own text face, never a
    // typewriter face standing in for the missing family.
    ui::FiraCode::Settings s = fetching(0, QByteArray());
    s.systemFamily = QStringLiteral("Fira Code Absent");
    ui::FiraCode provider(s);
    const test_support::AppLookGuard look;
    const ThemeData theme = AppTheme::lightTheme();
    QApplication::setFont(theme.font);
    qApp->setStyleSheet(theme.styleSheet);

    QLabel label(QStringLiteral("Rp 1.250.000"));
    provider.applyTo(&label, QFont::Bold);
    label.ensurePolished();
    EXPECT_EQ(provider.state(), ui::FiraCode::State::Failed);
    EXPECT_EQ(server.requestCount(), 0);
    for (const QFont &f : {label.font(), provider.font(QApplication::font(), QFont::DemiBold)}) {
        const QFontInfo drawn(f);
        EXPECT_EQ(drawn.family(), AppTheme::fontFamily());
        EXPECT_FALSE(drawn.fixedPitch());
        EXPECT_NE(drawn.styleHint(), QFont::TypeWriter);
        // Tabular figures: every digit takes the same width, so amounts line up.
        const QFontMetrics metrics(f);
        for (char digit = '1'; digit <= '9'; ++digit)
            EXPECT_EQ(metrics.horizontalAdvance(QLatin1Char(digit)), metrics.horizontalAdvance(QLatin1Char('0'))) << digit;
    }
}

TEST_F(FiraCodeTest, GoodFileIsLoadedKeptAndReusedByTheNextRun) {
    server.on("GET", kPath, FakeReply::text(bytes, 200, "font/ttf"));
    ui::FiraCode provider(fetching(bytes.size(), sha256Hex(bytes)));
    QLabel label;
    // Read before applyTo, so that the later comparison shows the label's family was left alone
    // while fetching.
    const QString defaultFamily = label.font().family();
    provider.applyTo(&label, QFont::Bold);
    // The page does not wait: the label shows the default typeface while the download runs.
    EXPECT_EQ(provider.state(), ui::FiraCode::State::Fetching);
    EXPECT_EQ(label.font().family(), defaultFamily);
    EXPECT_EQ(label.font().weight(), QFont::Bold);

    ASSERT_TRUE(waitWhileFetching(provider));
    EXPECT_EQ(provider.state(), ui::FiraCode::State::Loaded) << provider.failureReason().toStdString();
    EXPECT_EQ(provider.family(), QStringLiteral("Fira Code"));
    // applyTo is not called again: the provider itself updates the label once the font has loaded.
    EXPECT_EQ(label.font().families().value(0), QStringLiteral("Fira Code"));
    EXPECT_EQ(label.font().weight(), QFont::Bold);
    EXPECT_EQ(server.requestCount(), 1);
    QFile kept(cachedFile());
    ASSERT_TRUE(kept.open(QIODevice::ReadOnly));
    EXPECT_EQ(kept.readAll(), bytes);
    // No temporary file is left beside it.
    EXPECT_EQ(QDir(cache.path()).entryList(QDir::Files), QStringList{QStringLiteral("FiraCode.ttf")});

    // A second provider on the same cache folder stands for the next start of the program. It is
    // Loaded as soon as ensureStarted returns, with no wait for events, and the request count
    // stays at 1.
    ui::FiraCode nextRun(fetching(bytes.size(), sha256Hex(bytes)));
    nextRun.ensureStarted();
    EXPECT_EQ(nextRun.state(), ui::FiraCode::State::Loaded);
    EXPECT_EQ(nextRun.family(), QStringLiteral("Fira Code"));
    EXPECT_EQ(server.requestCount(), 1);
}

TEST_F(FiraCodeTest, RefusedDownloadsLoadNothingAndKeepNothing) {
    QByteArray flipped = bytes;
    // XOR with a nonzero value changes the byte whatever it was, so the length still matches and
    // only the digest differs.
    flipped[100] = char(flipped[100] ^ 0x5a);
    struct Case {
        const char *name;
        QByteArray served;
        bool trusted = true;
        bool plainHttp = false;
        // An upper limit, not an exact count: an untrusted connection may end before any request
        // reaches the server, while 0 demands that nothing is sent.
        int requests = 1;
    };
    const QList<Case> cases{
        {"shorter than expected", bytes.left(bytes.size() - 10)},
        {"longer than expected", bytes + QByteArray(4096, 'x')},
        {"same length, other digest", flipped},
        {"untrusted certificate", bytes, false},
        {"not https", bytes, true, true, 0},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        // The cases share one server, so replies and counts are reset for each. The cache folder
        // needs no reset, as every case must leave it empty.
        server.clearScript();
        server.clearRequests();
        server.on("GET", kPath, FakeReply::text(c.served, 200, "font/ttf"));
        ui::FiraCode::Settings s = fetching(bytes.size(), sha256Hex(bytes));
        if (!c.trusted) s.extraCaCertificates.clear();
        // Only the scheme changes; length and digest still fit the served file, so they cannot be
        // the reason for the refusal.
        if (c.plainHttp) s.url.setScheme(QStringLiteral("http"));
        ui::FiraCode provider(s);
        QFont base(QStringLiteral("DejaVu Sans"), 12);
        provider.ensureStarted();
        ASSERT_TRUE(waitWhileFetching(provider));
        EXPECT_EQ(provider.state(), ui::FiraCode::State::Failed);
        EXPECT_TRUE(provider.family().isEmpty());
        EXPECT_EQ(provider.font(base, QFont::Bold).families().value(0), QStringLiteral("DejaVu Sans"));
        EXPECT_FALSE(QFile::exists(cachedFile()));
        EXPECT_TRUE(QDir(cache.path()).entryList(QDir::Files).isEmpty());
        EXPECT_LE(server.requestCount(), c.requests);
        // One attempt per run: asking again sends nothing.
        const int sent = server.requestCount();
        provider.ensureStarted();
        // Gives a request sent by mistake time to arrive before the count is compared.
        QTest::qWait(50);
        EXPECT_EQ(server.requestCount(), sent);
    }
}

TEST_F(FiraCodeTest, KeptCopyIsCheckedBeforeLoading) {
    // A kept file that no longer matches is removed and fetched again.
    QFile tampered(cachedFile());
    ASSERT_TRUE(tampered.open(QIODevice::WriteOnly));
    QByteArray changed = bytes;
    // Flipping one bit keeps the file size, so a check of the length alone would accept this copy.
    changed[200] = char(changed[200] ^ 0x01);
    tampered.write(changed);
    // Closing flushes the data to disk before the provider reads the file.
    tampered.close();
    server.on("GET", kPath, FakeReply::text(bytes, 200, "font/ttf"));
    ui::FiraCode provider(fetching(bytes.size(), sha256Hex(bytes)));
    provider.ensureStarted();
    EXPECT_EQ(provider.state(), ui::FiraCode::State::Fetching);
    ASSERT_TRUE(waitWhileFetching(provider));
    EXPECT_EQ(provider.state(), ui::FiraCode::State::Loaded);
    QFile kept(cachedFile());
    ASSERT_TRUE(kept.open(QIODevice::ReadOnly));
    EXPECT_EQ(kept.readAll(), bytes);

    // Without an expected digest nothing is fetched, and a kept file cannot be trusted.
    ui::FiraCode::Settings none = fetching(0, QByteArray());
    // The cache now holds the good copy from the download above, yet this provider must still end
    // as Failed. The count of 1 below is that earlier download.
    ui::FiraCode unconfigured(none);
    unconfigured.ensureStarted();
    EXPECT_EQ(unconfigured.state(), ui::FiraCode::State::Failed);
    EXPECT_EQ(server.requestCount(), 1);
}
