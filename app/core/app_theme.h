#pragma once
// The light and the dark look of the application: a palette, a style sheet and the
// named colours screens reuse.

#include <QColor>
#include <QFont>
#include <QPalette>
#include <QString>

class QApplication;
class QWidget;

struct ThemeData {
    bool dark = false;

    QColor primary;             // the accent
    QColor onPrimary;
    QColor secondary;
    QColor onSecondary;
    QColor error;
    QColor onError;
    QColor surface;
    QColor onSurface;
    QColor background;          // scheme background
    QColor onBackground;
    QColor scaffoldBackground;  // page background
    QColor card;
    QColor divider;             // card borders and separating lines (the palette's mid)
    QColor band;                // table header bands and the lines between rows (midlight)
    QColor scrollHandle;        // the handle of a scroll bar
    QColor outline;             // lines that must show on any ground: connectors, segment borders
    QColor controlFrame;        // the frame of an unticked check box
    QColor disabledFill;        // a disabled filled button
    QColor disabledText;        // the label of a disabled button, whatever its fill
    QColor fadedText;           // fainter than the hint (a read notification's message)
    QColor track;               // the unfilled part of a bar
    QColor appBarBackground;
    QColor appBarForeground;    // icons and title
    QColor bodyText;            // the standard text colour
    QColor secondaryText;       // the regular style in the muted colour
    QColor titleText;           // the bold style in the main colour
    QColor inputFill;
    QColor inputBorder;         // invalid when fields have no border line
    QColor inputFocusBorder;    // invalid when fields have no border line
    QColor hintText;
    QColor raisedButtonShadow;

    QPalette palette;
    QString styleSheet;
    QFont font;
};

class AppTheme {
public:
    // Recurring colours of the screens.
    static constexpr QRgb accent = 0xFF10B981;
    static constexpr QRgb darkAccent = 0xFF3FB950;
    static constexpr QRgb slate700 = 0xFF334155;
    static constexpr QRgb slate500 = 0xFF64748B;
    static constexpr QRgb slate400 = 0xFF94A3B8;
    static constexpr QRgb slate200 = 0xFFE2E8F0;
    static constexpr QRgb slate50 = 0xFFF8FAFC;

    static ThemeData lightTheme();
    static ThemeData darkTheme();

    // Sets palette, style sheet and font on the application, and the look of its dialogs
    // (ui::watchDialogs).
    static void apply(const ThemeData &theme, QApplication *app);

    // Whether `widget` is drawn in the dark theme: the window colour of its nearest opaque
    // parent (a style sheet may make a widget transparent), else the application's, is dark.
    static bool isDark(const QWidget *widget = nullptr);
    // The theme in force where `widget` is drawn, for the colours a screen paints itself.
    static const ThemeData &of(const QWidget *widget = nullptr);
    // A thin line or border that a screen gives in its light colour (a light grey): that colour
    // in the light theme, the dark theme's divider in the dark one, where a near-white line
    // glares on the dark ground.
    static QColor line(const QWidget *widget, const QColor &light);
    // A pale fill that a screen gives in its light colour (the ground of a notice or of an icon,
    // 0xFFFFF8E1 under amber): that colour in the light theme; in the dark one `hue` at 15 %
    // opacity, a tint of the dark ground where the pale colour would glare.
    static QColor tint(const QWidget *widget, const QColor &light, const QColor &hue);

    // A colour as a style sheet writes it: "#RRGGBB", or "rgba(r,g,b,a)" when it is not opaque.
    static QString css(const QColor &color);

    // Adds the bundled typefaces (once); returns the text family, "ABeeZee" when it loaded.
    static QString loadFonts();
    static QString fontFamily();
    // The drop-down chevron every combo box shows.
    static QString chevronPath();
    // The tick of a ticked check box: black on the dark theme's accent, white on the light one's.
    static QString checkPath(bool dark);
};
