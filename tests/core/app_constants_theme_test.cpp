/*
 * Checks the version text built from the program's version and the colours, style sheets and font
 * of the light and dark themes. The build number is process-wide state: a reader supplies the
 * version, initPackageInfo takes the number from it, and the version texts then show the stored
 * result. Each test of the fixture therefore sets its source first, waits for initPackageInfo and
 * only then compares.
 */
#include "core/app_theme.h"
#include "core/constants/app_constants.h"
#include "core/ui/assets.h"
#include "support/source_tree.h"

#include <QApplication>
#include <QCoroTask>
#include <QFontInfo>
#include <gtest/gtest.h>
#include <stdexcept>

// Undoes the static reader and build number after each test, so that the order in which the tests
// run does not matter.
class AppConstantsTest : public ::testing::Test {
protected:
    void TearDown() override {
        // An empty function brings back the default reader, which the application version test
        // below needs.
        AppConstants::setProductVersionReader({});
        AppConstants::resetBuildNumber();
    }
};

TEST_F(AppConstantsTest, BuildNumberComesFromTheProgramVersion) {
    // Before initPackageInfo has run, the build number is 1.
    EXPECT_EQ(AppConstants::versionWithBuild(), QStringLiteral("v0.1.0-alpha (Build 1)"));
    AppConstants::setProductVersionReader([] { return QStringLiteral("0.1.0-alpha+18"); });
    QCoro::waitFor(AppConstants::initPackageInfo());
    EXPECT_EQ(AppConstants::versionWithBuild(), QStringLiteral("v0.1.0-alpha (Build 18)"));
    EXPECT_EQ(AppConstants::fullVersion(), QStringLiteral("Brevolan v0.1.0-alpha (Build 18)"));
}

TEST_F(AppConstantsTest, EmptyOrFailingVersionLeavesBuildOne) {
    // Three ways to have no build number: nothing after the plus, no plus at all, and no version
    // text.
    for (const char *product : {"0.1.0-alpha+", "0.1.0-alpha", ""}) {
        AppConstants::setProductVersionReader([product] { return QString::fromLatin1(product); });
        QCoro::waitFor(AppConstants::initPackageInfo());
        EXPECT_EQ(AppConstants::versionWithBuild(), QStringLiteral("v0.1.0-alpha (Build 1)")) << product;
    }
    // waitFor would pass an exception on to the test, so this also shows that initPackageInfo
    // keeps the reader's failure to itself.
    AppConstants::setProductVersionReader([]() -> QString { throw std::runtime_error("no version resource"); });
    QCoro::waitFor(AppConstants::initPackageInfo());
    EXPECT_EQ(AppConstants::cachedBuildNumber(), QStringLiteral("1"));
}

TEST_F(AppConstantsTest, DefaultReaderIsTheApplicationVersion) {
    const QString before = QCoreApplication::applicationVersion();
    QCoreApplication::setApplicationVersion(QStringLiteral("0.1.0-alpha+7"));
    QCoro::waitFor(AppConstants::initPackageInfo());
    // The number was stored by initPackageInfo, so restoring the application version here does not
    // change what is compared next.
    QCoreApplication::setApplicationVersion(before);
    EXPECT_EQ(AppConstants::cachedBuildNumber(), QStringLiteral("7"));
}

TEST(AppTheme, LightAndDarkColours) {
    // Set before either theme is built, because the font checks at the end need the bundled
    // typeface from the source tree.
    ui::setAssetRoot(test_support::sourceDir());
    const ThemeData light = AppTheme::lightTheme();
    const ThemeData dark = AppTheme::darkTheme();
    EXPECT_FALSE(light.dark);
    EXPECT_TRUE(dark.dark);
    // rgba() gives alpha, red, green and blue in that order, so the leading FF also requires the
    // colour to be opaque.
    EXPECT_EQ(light.primary.rgba(), 0xFF10B981u);
    EXPECT_EQ(dark.primary.rgba(), 0xFF3FB950u);
    EXPECT_EQ(light.onPrimary, QColor(Qt::white));
    EXPECT_EQ(dark.onPrimary, QColor(Qt::black));
    EXPECT_EQ(light.error.rgba(), 0xFFDC2626u);
    EXPECT_EQ(dark.error.rgba(), 0xFFF85149u);
    EXPECT_EQ(light.scaffoldBackground.rgba(), 0xFFF8FAFCu);
    EXPECT_EQ(dark.scaffoldBackground.rgba(), 0xFF0D1117u);
    EXPECT_EQ(dark.card.rgba(), 0xFF161B22u);
    EXPECT_EQ(dark.divider.rgba(), 0xFF30363Du);
    EXPECT_EQ(light.palette.color(QPalette::Window).rgba(), 0xFFF8FAFCu);
    EXPECT_EQ(dark.palette.color(QPalette::Highlight).rgba(), 0xFF3FB950u);
    EXPECT_FALSE(light.inputBorder.isValid());   // light fields have no border line
    EXPECT_EQ(dark.inputFocusBorder.rgba(), 0xFF3FB950u);
    // The search is case-sensitive: the style sheet has to write its colours in lower-case hex.
    EXPECT_TRUE(light.styleSheet.contains(QStringLiteral("#10b981")));
    EXPECT_TRUE(dark.styleSheet.contains(QStringLiteral("#3fb950")));
    // The bundled typeface is what the texts are set in.
    EXPECT_EQ(AppTheme::fontFamily(), QStringLiteral("ABeeZee"));
    // QFontInfo reports the font really matched, so a substitute would show here, whereas the
    // family of the QFont only repeats what was asked for.
    EXPECT_EQ(QFontInfo(light.font).family(), QStringLiteral("ABeeZee"));
}
