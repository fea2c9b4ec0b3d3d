// What the theme decides for every screen: one drop-down look with its chevron (no screen
// styles a combo box of its own), thin scroll bars, and the shades screens name in their
// style sheets taken from the theme, dark in the dark theme.

#include <QApplication>
#include <algorithm>
#include <QComboBox>
#include <QDir>
#include <QFile>
#include <QScopeGuard>
#include <QTemporaryDir>
#include <QImage>
#include <QRegularExpression>
#include <QScrollBar>
#include <QStyleOptionComboBox>
#include <gtest/gtest.h>

#include "core/app_theme.h"
#include "core/ui/assets.h"
#include "support/app_look_guard.h"
#include "support/source_texts.h"

namespace {

bool near(QColor a, QColor b, int tolerance = 6) {
    return std::abs(a.red() - b.red()) <= tolerance && std::abs(a.green() - b.green()) <= tolerance &&
           std::abs(a.blue() - b.blue()) <= tolerance;
}

// Whether `c` lies between `from` and `to` (an antialiased edge of a shape in `to` on `from`).
bool blendOf(QColor c, QColor from, QColor to) {
    const double d[3] = {double(to.red() - from.red()), double(to.green() - from.green()), double(to.blue() - from.blue())};
    const double v[3] = {double(c.red() - from.red()), double(c.green() - from.green()), double(c.blue() - from.blue())};
    const double length = d[0] * d[0] + d[1] * d[1] + d[2] * d[2];
    const double t = length > 0 ? std::clamp((v[0] * d[0] + v[1] * d[1] + v[2] * d[2]) / length, 0.0, 1.0) : 0.0;
    double off = 0;
    for (int i = 0; i < 3; ++i) off += (v[i] - t * d[i]) * (v[i] - t * d[i]);
    return off <= 64; // within 8 of the line between the two colours
}

} // namespace

// Also where the program's data folder has a path that a style sheet's text must escape (a
// double quote, a backslash before a letter or digit): the sheet is read whole and the images
// found.
TEST(Theme, EveryComboBoxDrawsTheChevronInItsOwnRoomWithoutTheNativeArrowBox) {
    const test_support::AppLookGuard look;
    const QString root = ui::assetRoot();
    QTemporaryDir place;
    ASSERT_TRUE(place.isValid());
    const QString odd = place.filePath(QStringLiteral("it's \"data\" \\b5 $HOME 100%"));
    ASSERT_TRUE(QDir().mkpath(odd));
    ASSERT_TRUE(QFile::link(root + QStringLiteral("/assets"), odd + QStringLiteral("/assets")));
    static QStringList warnings;
    warnings.clear();
    const QtMessageHandler previous = qInstallMessageHandler([](QtMsgType, const QMessageLogContext &, const QString &text) {
        warnings.append(text);
    });
    const auto restore = qScopeGuard([&] {
        qInstallMessageHandler(previous);
        ui::setAssetRoot(root);
    });
    const QColor chevron(0xFF94A3B8);
    for (const auto &[folder, theme] : {std::pair{root, AppTheme::lightTheme()}, std::pair{root, AppTheme::darkTheme()},
                                        std::pair{odd, AppTheme::lightTheme()}, std::pair{odd, AppTheme::darkTheme()}}) {
        SCOPED_TRACE(folder.toStdString());
        SCOPED_TRACE(theme.dark ? "dark" : "light");
        ui::setAssetRoot(folder);
        ASSERT_FALSE(QImage(AppTheme::chevronPath()).isNull()) << AppTheme::chevronPath().toStdString();
        AppTheme::apply(theme, qApp);
        QComboBox box;
        box.addItems({QStringLiteral("Semua Status"), QStringLiteral("Aktif")});
        box.setFixedSize(240, 44);
        box.show();
        const QImage image = box.grab().toImage();

        QStyleOptionComboBox option;
        option.initFrom(&box);
        const QRect arrow = box.style()->subControlRect(QStyle::CC_ComboBox, &option, QStyle::SC_ComboBoxArrow, &box);
        EXPECT_EQ(arrow.width(), 30);
        EXPECT_GE(arrow.right(), box.width() - 4);

        // The field's fill runs up to the chevron's room and through it: no separating line,
        // no frame of a native arrow box. Only the chevron differs from the fill.
        int chevronPixels = 0;
        for (int y = 10; y < box.height() - 10; ++y) {
            for (int x = arrow.left() - 6; x < box.width() - 4; ++x) {
                const QColor c = image.pixelColor(x, y);
                if (near(c, theme.inputFill)) continue;
                if (arrow.contains(x, y) && blendOf(c, theme.inputFill, chevron)) {
                    ++chevronPixels;
                    continue;
                }
                ADD_FAILURE() << "pixel " << x << "," << y << " is " << c.name().toStdString();
                return;
            }
        }
        EXPECT_GT(chevronPixels, 10);

        QScrollBar bar(Qt::Vertical);
        bar.ensurePolished();
        EXPECT_EQ(bar.sizeHint().width(), 10);
    }
    EXPECT_TRUE(warnings.filter(QStringLiteral("stylesheet")).isEmpty()) << warnings.join(u'\n').toStdString();
}

TEST(Theme, NoScreenStylesAComboBoxOfItsOwn) {
    // A screen's own combo box rules fight the theme's drop-down and arrow.
    static const QRegularExpression literal(QStringLiteral(R"re("(?:[^"\\\n]|\\.)*")re"));
    for (const auto &[path, text] : test_support::sourceTexts()) {
        if (path == QLatin1String("app/core/app_theme.cpp")) continue;
        for (auto m = literal.globalMatch(text); m.hasNext();) {
            const QString s = m.next().captured(0);
            EXPECT_FALSE(s.contains(QLatin1String("QComboBox")) || s.contains(QLatin1String("::drop-down")) ||
                         s.contains(QLatin1String("::down-arrow")))
                << path.toStdString() << ": " << s.toStdString();
        }
    }
}

TEST(Theme, ShadesScreensNameFollowTheTheme) {
    const ThemeData light = AppTheme::lightTheme();
    const ThemeData dark = AppTheme::darkTheme();
    for (QPalette::ColorRole role : {QPalette::Light, QPalette::Midlight, QPalette::Mid, QPalette::Dark, QPalette::Base,
                                     QPalette::Button, QPalette::AlternateBase}) {
        EXPECT_LT(dark.palette.color(role).lightness(), 100) << role;
        EXPECT_GT(light.palette.color(role).lightness(), 150) << role;
    }
    EXPECT_EQ(light.palette.color(QPalette::Mid), light.divider);
    EXPECT_EQ(dark.palette.color(QPalette::Mid), dark.divider);
    EXPECT_GT(dark.palette.color(QPalette::ButtonText).lightness(), 180);
}

TEST(Theme, NoScreenFixesADisabledButtonsColoursByHand) {
    // A screen gives a filled button its colours under ":enabled"; disabled, the button takes the
    // theme's disabled fill and label (which follow a change of theme). The one fill kept by hand
    // is the busy button's of the stock correction and the transfer form: the accent at half opacity.
    static const QRegularExpression literal(QStringLiteral(R"re("(?:[^"\\\n]|\\.)*")re"));
    static const QRegularExpression disabledRule(QStringLiteral(R"re(:disabled\s*\{\s*[^}\s])re"));
    const QString kept = QStringLiteral(R"("QPushButton:disabled { background: %2; }")");
    for (const auto &[path, text] : test_support::sourceTexts()) {
        if (path == QLatin1String("app/core/app_theme.cpp")) continue;
        for (auto m = literal.globalMatch(text); m.hasNext();) {
            const QString s = m.next().captured(0);
            if (!disabledRule.match(s).hasMatch()) continue;
            if (path == QLatin1String("app/screens/inventory/inventory_ui.cpp") && s == kept) continue;
            ADD_FAILURE() << path.toStdString() << ": " << s.toStdString();
        }
    }
}
