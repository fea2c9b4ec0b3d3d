// Icons come from the bundled icon font only: every icon name the sources use has its glyph
// in that font, no source text holds a character the text font lacks (an emoji or a symbol
// used as an icon), and icon labels draw in the icon font whatever typeface the
// application's style sheet sets.

#include <QApplication>
#include <QFile>
#include <QImage>
#include <QPainter>
#include <QRawFont>
#include <QRegularExpression>
#include <QScopeGuard>
#include <QSet>
#include <algorithm>
#include <gtest/gtest.h>

#include "core/app_theme.h"
#include "core/ui/assets.h"
#include "core/ui/icons.h"
#include "support/source_texts.h"

namespace {

// Source files with their text, comments removed (string literals stay).
QList<std::pair<QString, QString>> sources() { return test_support::sourceTexts(); }

// The argument text of the call whose "(" is at `open`.
QString callArguments(const QString &text, qsizetype open) {
    int depth = 0;
    bool inString = false;
    for (qsizetype i = open; i < text.size(); ++i) {
        const QChar c = text[i];
        if (inString) {
            if (c == QLatin1Char('\\')) ++i;
            else if (c == QLatin1Char('"')) inString = false;
            continue;
        }
        if (c == QLatin1Char('"')) inString = true;
        else if (c == QLatin1Char('(')) ++depth;
        else if (c == QLatin1Char(')') && --depth == 0) return text.mid(open + 1, i - open - 1);
    }
    return {};
}

// Every icon name written in a call of the icon helpers, with the file that uses it.
QMap<QString, QString> usedIconNames() {
    static const QRegularExpression call(
        QStringLiteral(R"((?<![\w.>])(?:ui::)?(?:icon|iconLabel|iconGlyph|setButtonIcon|iconName)\s*\()"));
    static const QRegularExpression name(QStringLiteral(R"re((?<![\w])"([a-z0-9_]+)")re"));
    QMap<QString, QString> names;
    for (const auto &[path, text] : sources()) {
        for (auto m = call.globalMatch(text); m.hasNext();) {
            const auto hit = m.next();
            // A plain icon( counts only where the ui namespace is meant (ui::icon, or inside it).
            const bool qualified = hit.captured(0).startsWith(QLatin1String("ui::"));
            if (hit.captured(0).startsWith(QLatin1String("icon(")) && !qualified && !path.startsWith(QLatin1String("app/core/ui/")))
                continue;
            const QString args = callArguments(text, hit.capturedEnd(0) - 1);
            for (auto n = name.globalMatch(args); n.hasNext();) names.insert(n.next().captured(1), path);
        }
    }
    return names;
}

} // namespace

TEST(IconSources, EveryIconNameUsedHasItsGlyphInTheBundledFont) {
    ASSERT_TRUE(ui::loadIconFont());
    const QRawFont font(ui::assetPath(QStringLiteral("assets/fonts/MaterialIcons-Regular.ttf")), 24);
    ASSERT_TRUE(font.isValid());
    const QMap<QString, QString> names = usedIconNames();
    // The scan finds the icons of the selling road (a scan that finds nothing checks nothing).
    for (const char *expected : {"backspace", "shopping_cart", "remove_shopping_cart", "pause_circle", "search",
                                 "print", "payments", "contactless", "qr_code_scanner", "add", "remove", "sync",
                                 "add_circle"})
        EXPECT_TRUE(names.contains(QLatin1String(expected))) << expected;
    for (auto it = names.cbegin(); it != names.cend(); ++it) {
        const QString glyph = ui::iconGlyph(it.key());
        ASSERT_EQ(glyph.size(), 1) << "unknown icon \"" << it.key().toStdString() << "\" in " << it.value().toStdString();
        EXPECT_TRUE(font.supportsCharacter(glyph.at(0)))
            << "no glyph for \"" << it.key().toStdString() << "\" (" << it.value().toStdString() << ")";
    }
}

TEST(IconSources, SourceTextsHoldOnlyCharactersOfTheTextFont) {
    // A character that the bundled text font (ABeeZee) lacks is drawn from whatever font a
    // desktop happens to have, an emoji or a symbol often as an empty box: icons come from the
    // icon font instead. Letters, digits and typographic marks (bullets, dashes, the minus
    // sign) are in the text font. The one exception is the arrow of the system's own text
    // "Selengkapnya \u2192", which the fallback font of the installed system draws.
    const QRawFont textFont(ui::assetPath(QStringLiteral("assets/fonts/ABeeZee-Regular.ttf")), 16);
    ASSERT_TRUE(textFont.isValid());
    const QSet<char32_t> allowed = {0x2192};
    static const QRegularExpression literal(QStringLiteral(R"re("(?:[^"\\\n]|\\.)*")re"));
    static const QRegularExpression escape(QStringLiteral(R"(\\u([0-9a-fA-F]{4})|\\U([0-9a-fA-F]{8}))"));
    QStringList found;
    for (const auto &[path, text] : sources()) {
        for (auto m = literal.globalMatch(text); m.hasNext();) {
            const QString s = m.next().captured(0);
            // The characters as written, and those written as \u / \U escapes.
            QList<char32_t> chars;
            for (const char32_t c : s.toUcs4()) chars << c;
            for (auto e = escape.globalMatch(s); e.hasNext();) {
                const auto hit = e.next();
                chars << char32_t((hit.captured(1).isEmpty() ? hit.captured(2) : hit.captured(1)).toUInt(nullptr, 16));
            }
            for (const char32_t c : chars) {
                if (c < 0x80 || allowed.contains(c) || textFont.supportsCharacter(uint(c))) continue;
                found << path + QStringLiteral(": ") + s;
                break;
            }
        }
    }
    EXPECT_TRUE(found.isEmpty()) << found.join(QLatin1Char('\n')).toStdString();
}

namespace {

// How many pixels of `shown` differ from the glyph `name` drawn in the icon font on its
// top-left pixel's colour.
int pixelsOffTheIconGlyph(const QImage &shown, const QString &name, int pixelSize) {
    QImage expected(shown.size(), QImage::Format_ARGB32);
    expected.fill(shown.pixel(0, 0));
    QPainter p(&expected);
    p.setFont(ui::iconFont(pixelSize));
    p.setPen(Qt::black);
    p.drawText(QRect(QPoint(0, 0), shown.size()), Qt::AlignCenter, ui::iconGlyph(name));
    p.end();
    int differing = 0;
    for (int y = 0; y < shown.height(); ++y)
        for (int x = 0; x < shown.width(); ++x) differing += shown.pixel(x, y) != expected.pixel(x, y);
    return differing;
}

} // namespace

TEST(IconSources, IconLabelsDrawInTheIconFontUnderTheApplicationTheme) {
    auto *app = qobject_cast<QApplication *>(QCoreApplication::instance());
    const QString sheet = app->styleSheet();
    const QPalette palette = app->palette();
    AppTheme::apply(AppTheme::lightTheme(), app);
    const auto restore = qScopeGuard([&] {
        app->setStyleSheet(sheet);
        app->setPalette(palette);
    });
    QWidget host;
    host.resize(100, 100);
    // Made with its icon; and given another icon later, under a sheet of its own that names the
    // text face.
    ui::IconLabel *made = ui::iconLabel(QStringLiteral("print"), 32, &host, Qt::black);
    made->setGeometry(0, 0, 40, 40);
    ui::IconLabel *changed = ui::iconLabel(QStringLiteral("delete"), 32, &host, Qt::black);
    changed->setGeometry(50, 0, 40, 40);
    changed->setStyleSheet(changed->styleSheet() + QStringLiteral(" font-family: \"DejaVu Sans\";"));
    changed->setIcon(QStringLiteral("print"));
    host.show();
    for (ui::IconLabel *label : {made, changed}) {
        const QImage shown = label->grab().toImage().convertToFormat(QImage::Format_ARGB32);
        EXPECT_LT(pixelsOffTheIconGlyph(shown, QStringLiteral("print"), 32), shown.width() * shown.height() / 50)
            << "the label is not drawn with the icon font";
    }
}

TEST(IconSources, PaintedIconsDrawInTheIconFontWhateverThePainterHad) {
    QImage shown(40, 40, QImage::Format_ARGB32);
    shown.fill(Qt::white);
    QPainter p(&shown);
    p.setFont(QFont(QStringLiteral("DejaVu Sans"), 12));
    ui::paintIcon(p, shown.rect(), QStringLiteral("print"), 32, Qt::black);
    p.end();
    EXPECT_LT(pixelsOffTheIconGlyph(shown, QStringLiteral("print"), 32), shown.width() * shown.height() / 50);
}

TEST(IconSources, GlyphsReachLabelsOnlyThroughTheIconLabel) {
    // A glyph set as the text of a plain label, or painted without the icon font, is drawn in
    // the text typeface: an empty box. Outside the icon module a glyph reaches the screen only
    // through ui::iconLabel / IconLabel::setIcon, ui::icon and ui::paintIcon, which set the icon
    // font; nothing else takes a glyph's text.
    static const QRegularExpression call(QStringLiteral(R"((?<![\w.>])(?:ui::)?iconGlyph\s*\()"));
    static const QRegularExpression painter(QStringLiteral(R"((?<![\w.>])(?:ui::)?paintIcon\s*\()"));
    QStringList found;
    int painted = 0;
    for (const auto &[path, text] : sources()) {
        if (path.startsWith(QLatin1String("app/core/ui/icons."))) continue;
        for (auto m = painter.globalMatch(text); m.hasNext(); m.next()) ++painted;
        for (auto m = call.globalMatch(text); m.hasNext();) {
            const qsizetype at = m.next().capturedStart(0);
            const qsizetype line = text.left(at).count(QLatin1Char('\n')) + 1;
            found << QStringLiteral("%1:%2: iconGlyph(...)").arg(path).arg(line);
        }
    }
    EXPECT_GT(painted, 0) << "the scan found no painted glyph (a scan that finds nothing checks nothing)";
    EXPECT_TRUE(found.isEmpty()) << found.join(QLatin1Char('\n')).toStdString();
}
