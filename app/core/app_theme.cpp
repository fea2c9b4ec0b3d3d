#include "core/app_theme.h"

#include <QApplication>
#include <QFontDatabase>

#include "core/ui/assets.h"
#include "core/ui/icons.h"

namespace {

QString css(const QColor &c) {
    return c.alpha() == 255 ? c.name(QColor::HexRgb)
                            : QStringLiteral("rgba(%1,%2,%3,%4)").arg(c.red()).arg(c.green()).arg(c.blue()).arg(c.alpha());
}

QString buildStyleSheet(const ThemeData &t) {
    const QString fieldBorder = t.inputBorder.isValid() ? QStringLiteral("1.5px solid %1").arg(css(t.inputBorder))
                                                        : QStringLiteral("none");
    const QString focusBorder = t.inputFocusBorder.isValid()
        ? QStringLiteral("1.5px solid %1").arg(css(t.inputFocusBorder))
        : QStringLiteral("none");
    QString s;
    s += QStringLiteral("QWidget { font-family: \"%1\"; }\n").arg(t.font.family());
    // Icon labels (ui::IconLabel) draw glyphs of the icon font, whatever else their own sheets set.
    s += QStringLiteral("QLabel[iconFont=\"true\"] { font-family: \"%1\"; }\n").arg(ui::iconFamily());
    // Raised buttons are the default push button.
    s += QStringLiteral(
             "QPushButton { background-color: %1; color: %2; border: none; border-radius: 12px;"
             " padding: 14px 24px; font-size: 14px; font-weight: bold; }\n"
             "QPushButton:hover { background-color: %3; }\n"
             "QPushButton:disabled { background-color: %4; color: %5; }\n")
             .arg(css(t.primary), css(t.onPrimary), css(t.primary.lighter(108)),
                  css(t.dark ? QColor(0xFF30363D) : QColor(0xFFE2E8F0)), css(t.secondaryText));
    s += QStringLiteral(
             "QPushButton[variant=\"outlined\"] { background-color: transparent; color: %1;"
             " border: 1.5px solid %2; border-radius: 12px; padding: 14px 24px; font-size: 14px; font-weight: 600; }\n")
             .arg(css(t.titleText), css(t.divider));
    s += QStringLiteral(
             "QPushButton[variant=\"text\"] { background-color: transparent; color: %1; border: none;"
             " border-radius: 8px; padding: 10px 16px; font-size: 14px; font-weight: bold; }\n")
             .arg(css(t.primary));
    // A flat button is never filled: its text stands on what is behind it. (The property, not
    // the :flat state, which the style sheets do not apply to a button's background.)
    s += QStringLiteral(
             "QPushButton[flat=\"true\"] { background-color: transparent; color: %1; }\n"
             "QPushButton[flat=\"true\"]:hover { background-color: %2; }\n"
             "QPushButton[flat=\"true\"]:disabled { background-color: transparent; color: %3; }\n")
             .arg(css(t.primary), css(QColor(t.primary.red(), t.primary.green(), t.primary.blue(), 26)), css(t.secondaryText));
    s += QStringLiteral(
             "QLineEdit, QTextEdit, QPlainTextEdit, QSpinBox, QDoubleSpinBox, QComboBox, QDateEdit {"
             " background-color: %1; color: %2; border: %3; border-radius: 12px; padding: 8px 12px; }\n"
             "QLineEdit:focus, QTextEdit:focus, QPlainTextEdit:focus, QSpinBox:focus, QDoubleSpinBox:focus,"
             " QComboBox:focus, QDateEdit:focus { border: %4; }\n")
             .arg(css(t.inputFill), css(t.bodyText), fieldBorder, focusBorder);
    // Every drop-down of the program: the field above with a chevron in its own room at the
    // right. A bordered box must name its drop-down and arrow, or Qt draws the native arrow
    // box (a narrow strip with a dark edge) beside the custom frame.
    s += QStringLiteral(
             // The drop-down stands in the right padding, and the text's field already ends
             // where the drop-down begins: a wide right padding would be taken from the text twice.
             "QComboBox { padding: 8px 4px 8px 12px; }\n"
             "QComboBox::drop-down { subcontrol-origin: padding; subcontrol-position: center right; width: 30px;"
             " border: none; background: transparent; }\n"
             "QComboBox::down-arrow { image: url(\"%1\"); width: 18px; height: 18px; }\n"
             // Beside the bordered range field of a period filter: the same frame.
             "QComboBox[variant=\"outlined\"] { background-color: %2; border: 1px solid %3; }\n"
             "QComboBox[variant=\"outlined\"]:hover, QComboBox[variant=\"outlined\"]:focus { border-color: %4; }\n")
             .arg(AppTheme::chevronPath(), css(t.surface), css(t.divider), css(t.primary));
    // Scroll bars: a thin rounded handle on the list itself, no arrow buttons.
    s += QStringLiteral(
             "QScrollBar:vertical { background: transparent; width: 10px; margin: 0; border: none; }\n"
             "QScrollBar:horizontal { background: transparent; height: 10px; margin: 0; border: none; }\n"
             "QScrollBar::handle { background: %1; border-radius: 3px; margin: 2px; }\n"
             "QScrollBar::handle:hover, QScrollBar::handle:pressed { background: %2; }\n"
             "QScrollBar::handle:vertical { min-height: 32px; }\n"
             "QScrollBar::handle:horizontal { min-width: 32px; }\n"
             "QScrollBar::add-line, QScrollBar::sub-line { width: 0; height: 0; border: none; background: none; }\n"
             "QScrollBar::add-page, QScrollBar::sub-page { background: none; }\n")
             .arg(css(t.scrollHandle), css(t.hintText));
    s += QStringLiteral(
             "QWidget[role=\"appBar\"] { background-color: %1; }\n"
             "QLabel[role=\"appBarTitle\"] { color: %2; font-size: 20px; font-weight: bold; }\n"
             "QFrame[role=\"card\"] { background-color: %3; border-radius: 12px; }\n"
             "QFrame[role=\"divider\"] { background-color: %4; max-height: 1px; min-height: 1px; border: none; }\n"
             "QLabel[textStyle=\"secondary\"] { color: %5; }\n"
             "QLabel[textStyle=\"title\"] { color: %6; font-weight: bold; }\n")
             .arg(css(t.appBarBackground), css(t.appBarForeground), css(t.card), css(t.divider),
                  css(t.secondaryText), css(t.titleText));
    return s;
}

QPalette buildPalette(const ThemeData &t) {
    QPalette p;
    for (auto group : {QPalette::Active, QPalette::Inactive, QPalette::Disabled}) {
        p.setColor(group, QPalette::Window, t.scaffoldBackground);
        p.setColor(group, QPalette::WindowText, t.bodyText);
        p.setColor(group, QPalette::Base, t.surface);
        p.setColor(group, QPalette::AlternateBase, t.scaffoldBackground);
        p.setColor(group, QPalette::Text, t.bodyText);
        p.setColor(group, QPalette::Button, t.surface);
        // The shades screens name in their style sheets (palette(mid), palette(midlight)): a
        // border, a band; never left at the toolkit's light defaults in the dark theme.
        p.setColor(group, QPalette::Light, t.surface);
        p.setColor(group, QPalette::Midlight, t.band);
        p.setColor(group, QPalette::Mid, t.divider);
        p.setColor(group, QPalette::Dark, t.scrollHandle);
        p.setColor(group, QPalette::Shadow, t.dark ? QColor(Qt::black) : t.hintText);
        p.setColor(group, QPalette::ButtonText, t.onSurface);
        p.setColor(group, QPalette::Highlight, t.primary);
        p.setColor(group, QPalette::HighlightedText, t.onPrimary);
        p.setColor(group, QPalette::PlaceholderText, t.hintText);
        p.setColor(group, QPalette::ToolTipBase, t.card);
        p.setColor(group, QPalette::ToolTipText, t.onSurface);
        p.setColor(group, QPalette::Link, t.primary);
        p.setColor(group, QPalette::BrightText, t.onError);
    }
    p.setColor(QPalette::Disabled, QPalette::Text, t.secondaryText);
    p.setColor(QPalette::Disabled, QPalette::WindowText, t.secondaryText);
    p.setColor(QPalette::Disabled, QPalette::ButtonText, t.secondaryText);
    return p;
}

ThemeData finish(ThemeData t) {
    t.font = QFont(AppTheme::fontFamily());
    t.palette = buildPalette(t);
    t.styleSheet = buildStyleSheet(t);
    return t;
}

} // namespace

QString AppTheme::loadFonts() {
    static QString family = [] {
        const int id = QFontDatabase::addApplicationFont(ui::assetPath(QStringLiteral("assets/fonts/ABeeZee-Regular.ttf")));
        QFontDatabase::addApplicationFont(ui::assetPath(QStringLiteral("assets/fonts/NotoSans-Bold.ttf")));
        ui::loadIconFont();
        const QStringList families = id >= 0 ? QFontDatabase::applicationFontFamilies(id) : QStringList();
        return families.isEmpty() ? QString() : families.first();
    }();
    return family;
}

QString AppTheme::chevronPath() { return ui::assetPath(QStringLiteral("assets/img/chevron_down.svg")); }

QString AppTheme::fontFamily() {
    const QString loaded = loadFonts();
    return loaded.isEmpty() ? QStringLiteral("ABeeZee") : loaded;
}

ThemeData AppTheme::lightTheme() {
    ThemeData t;
    t.dark = false;
    t.primary = QColor(0xFF10B981);
    t.onPrimary = Qt::white;
    t.secondary = QColor(0xFF03DAC6);
    t.onSecondary = Qt::black;
    t.error = QColor(0xFFDC2626);
    t.onError = Qt::white;
    t.surface = Qt::white;
    t.onSurface = QColor(0xFF334155);
    t.background = Qt::white;
    t.onBackground = Qt::black;
    t.scaffoldBackground = QColor(0xFFF8FAFC);
    t.card = Qt::white;
    t.divider = QColor(0xFFE2E8F0);
    t.band = QColor(0xFFF1F5F9);
    t.scrollHandle = QColor(0xFFCBD5E1);
    t.appBarBackground = QColor(0xFFF8FAFC);
    t.appBarForeground = QColor(0xFF334155);
    t.bodyText = QColor::fromRgba(0xDD000000);
    t.secondaryText = QColor(0xFF64748B);
    t.titleText = QColor(0xFF334155);
    t.inputFill = QColor(0xFFF1F5F9);
    t.hintText = QColor(0xFF94A3B8);
    t.raisedButtonShadow = QColor::fromRgba(0x4010B981);
    return finish(t);
}

ThemeData AppTheme::darkTheme() {
    ThemeData t;
    t.dark = true;
    t.primary = QColor(0xFF3FB950);
    t.onPrimary = Qt::black;
    t.secondary = QColor(0xFF03DAC6);
    t.onSecondary = Qt::black;
    t.error = QColor(0xFFF85149);
    t.onError = Qt::black;
    t.surface = QColor(0xFF161B22);
    t.onSurface = QColor(0xFFE6EDF3);
    t.background = QColor(0xFF121212);
    t.onBackground = Qt::white;
    t.scaffoldBackground = QColor(0xFF0D1117);
    t.card = QColor(0xFF161B22);
    t.divider = QColor(0xFF30363D);
    t.band = QColor(0xFF21262D);
    t.scrollHandle = QColor(0xFF484F58);
    t.appBarBackground = QColor(0xFF161B22);
    t.appBarForeground = QColor(0xFFE6EDF3);
    t.bodyText = Qt::white;
    t.secondaryText = QColor(0xFFC9D1D9);
    t.titleText = QColor(0xFFE6EDF3);
    t.inputFill = QColor(0xFF0D1117);
    t.inputBorder = QColor(0xFF30363D);
    t.inputFocusBorder = QColor(0xFF3FB950);
    t.hintText = QColor(0xFF8B949E);
    t.raisedButtonShadow = QColor::fromRgba(0x403FB950);
    return finish(t);
}

void AppTheme::apply(const ThemeData &theme, QApplication *app) {
    if (!app) return;
    app->setFont(theme.font);
    app->setPalette(theme.palette);
    app->setStyleSheet(theme.styleSheet);
}
