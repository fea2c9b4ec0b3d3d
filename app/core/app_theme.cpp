#include "core/app_theme.h"

#include <QApplication>
#include <QFontDatabase>
#include <QWidget>

#include "core/ui/assets.h"
#include "core/ui/dialog_look.h"
#include "core/ui/icons.h"

namespace {

QString css(const QColor &c) { return AppTheme::css(c); }

// A file's path as the inside of a style sheet's url("..."): a double quote escaped, and a
// backslash written so that it stays one (Qt reads the sheet's hex escapes first and the
// backslash escapes after, so a backslash goes in as two, each as a hex escape of six digits,
// which no letter or digit after it can lengthen).
QString cssUrl(const QString &path) {
    QString out;
    out.reserve(path.size());
    for (const QChar c : path) {
        if (c == u'"') out += QStringLiteral("\\\"");
        else if (c == u'\\') out += QStringLiteral("\\00005c\\00005c");
        else out += c;
    }
    return out;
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
             .arg(css(t.primary), css(t.onPrimary), css(t.primary.lighter(108)), css(t.disabledFill), css(t.disabledText));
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
             .arg(css(t.primary), css(QColor(t.primary.red(), t.primary.green(), t.primary.blue(), 26)), css(t.disabledText));
    // A disabled button of any kind shows its label in the disabled colour: a button that keeps
    // its enabled colours reads as one that can be pressed (a half-transparent fill on the dark
    // ground is only a darker green). A screen that gives a button its own fill and label gives
    // them under ":enabled" and leaves its disabled state to these rules and the one above,
    // so that it follows the theme in force.
    s += QStringLiteral(
             "QPushButton[variant=\"outlined\"]:disabled { color: %1; border-color: %2; }\n"
             "QPushButton[variant=\"text\"]:disabled { color: %1; }\n"
             "QPushButton[disabledLook=\"theme\"]:disabled { color: %1; }\n"
             // A button whose disabled fill is its own at half opacity (a page asks for it) takes
             // the muted text colour: the disabled colour is too faint on that fill in either theme.
             "QPushButton[disabledLook=\"halfFill\"]:disabled { color: %3; }\n")
             .arg(css(t.disabledText), css(t.divider), css(t.secondaryText));
    // A segmented control (ui::makeSegments): buttons side by side, the selected one filled
    // with the accent; the others on the card with a border that shows on either ground. The
    // first and the last round their outer corners ("segment" property "first" or "last").
    s += QStringLiteral(
             "QPushButton[variant=\"segment\"] { background-color: %1; color: %2; border: 1px solid %3; border-radius: 0;"
             " padding: 0 16px; }\n"
             "QPushButton[variant=\"segment\"]:hover { background-color: %4; }\n"
             "QPushButton[variant=\"segment\"][selected=\"true\"] { background-color: %5; color: %6; border-color: %5; }\n"
             "QPushButton[segment=\"first\"] { border-top-left-radius: 10px; border-bottom-left-radius: 10px; }\n"
             "QPushButton[segment=\"last\"] { border-top-right-radius: 10px; border-bottom-right-radius: 10px; }\n")
             .arg(css(t.surface), css(t.secondaryText), css(t.outline), css(t.band), css(t.primary), css(t.onPrimary));
    // Check boxes (and the ones item views draw): a frame that stands out from the ground in
    // either theme; ticked, the accent with a tick in the text colour on the accent.
    s += QStringLiteral(
             "QCheckBox { spacing: 8px; }\n"
             "QCheckBox::indicator, QAbstractItemView::indicator { width: 16px; height: 16px; border: 2px solid %1;"
             " border-radius: 4px; background-color: %2; }\n"
             "QCheckBox::indicator:checked, QAbstractItemView::indicator:checked { background-color: %3; border-color: %3;"
             " image: url(\"%4\"); }\n"
             "QCheckBox::indicator:disabled, QAbstractItemView::indicator:disabled { border-color: %5; background-color: %6; }\n"
             "QCheckBox::indicator:checked:disabled, QAbstractItemView::indicator:checked:disabled { background-color: %5;"
             " border-color: %5; }\n")
             .arg(css(t.controlFrame), css(t.surface), css(t.primary), cssUrl(AppTheme::checkPath(t.dark)), css(t.disabledFill),
                  css(t.band));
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
             .arg(cssUrl(AppTheme::chevronPath()), css(t.surface), css(t.divider), css(t.primary));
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
             // A plain line frame draws in its text colour: the divider's, not the text's.
             "QFrame[frameShape=\"HLine\"], QFrame[frameShape=\"VLine\"] { color: %4; }\n"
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
        p.setColor(group, QPalette::Dark, t.outline);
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

QString AppTheme::css(const QColor &c) {
    return c.alpha() == 255 ? c.name(QColor::HexRgb)
                            : QStringLiteral("rgba(%1,%2,%3,%4)").arg(c.red()).arg(c.green()).arg(c.blue()).arg(c.alpha());
}

QString AppTheme::checkPath(bool dark) {
    return ui::assetPath(dark ? QStringLiteral("assets/img/check_black.svg") : QStringLiteral("assets/img/check_white.svg"));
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
    t.outline = QColor(0xFFCBD5E1);
    t.controlFrame = QColor(0xFF64748B);
    t.disabledFill = QColor(0xFFE2E8F0);
    t.disabledText = QColor(0xFF94A3B8);
    t.fadedText = QColor(0xFFB0B8C4);
    t.track = QColor(0xFFE5E7EB);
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
    t.outline = QColor(0xFF484F58);
    t.controlFrame = QColor(0xFF8B949E);
    t.disabledFill = QColor(0xFF30363D);
    t.disabledText = QColor(0xFF6E7681);
    t.fadedText = QColor(0xFF6E7681);
    t.track = QColor(255, 255, 255, 26);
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

bool AppTheme::isDark(const QWidget *widget) {
    for (const QWidget *w = widget; w; w = w->parentWidget()) {
        const QColor window = w->palette().color(QPalette::Window);
        if (window.alpha() > 0) return window.lightness() < 128;
    }
    return QApplication::palette().color(QPalette::Window).lightness() < 128;
}

const ThemeData &AppTheme::of(const QWidget *widget) {
    static const ThemeData light = lightTheme();
    static const ThemeData dark = darkTheme();
    return isDark(widget) ? dark : light;
}

QColor AppTheme::line(const QWidget *widget, const QColor &light) { return isDark(widget) ? of(widget).divider : light; }

QColor AppTheme::tint(const QWidget *widget, const QColor &light, const QColor &hue) {
    if (!isDark(widget)) return light;
    QColor faint = hue;
    faint.setAlpha(38);
    return faint;
}

void AppTheme::apply(const ThemeData &theme, QApplication *app) {
    if (!app) return;
    app->setFont(theme.font);
    app->setPalette(theme.palette);
    app->setStyleSheet(theme.styleSheet);
    ui::watchDialogs(app);
}
