#pragma once
// Icons of the application: glyphs of the bundled Material Icons font, looked up by their
// Material name ("delete", "shopping_cart", "print", ...). Every icon on screen comes from here.

#include <QColor>
#include <QFont>
#include <QIcon>
#include <QLabel>
#include <QString>
#include <QStringList>

class QAbstractButton;
class QWidget;

class QPainter;
class QRect;

namespace ui {

// Loads "assets/fonts/MaterialIcons-Regular.ttf" once; true when the font is available.
bool loadIconFont();
// The family name of the icon font ("Material Icons").
QString iconFamily();
// The icon font at a pixel size.
QFont iconFont(int pixelSize);

// An icon name kept for later (in a style, a parameter, a table). Every icon name is written
// as a literal inside a call of this header's functions, this one included: the test of the
// icon font collects the names from those calls and checks that the font has each glyph.
inline QString iconName(const char *name) { return QString::fromLatin1(name); }

// The glyph of a named icon as a one-character text; empty for an unknown name.
QString iconGlyph(const QString &name);
// Every name the icon table knows, in code-unit order.
QStringList iconNames();

// Paints the named icon centred in `rect`, in the icon font at `pixelSize` and in `color`: the
// one way code that paints by hand draws a glyph. The painter's font and pen are left set.
void paintIcon(QPainter &painter, const QRect &rect, const QString &name, int pixelSize, const QColor &color);

// The named icon drawn in `color` (the palette's text colour when invalid) on a square of
// `size` pixels, sharp on high-density screens.
QIcon icon(const QString &name, const QColor &color = QColor(), int size = 24);
// A label showing a glyph of the icon font: the one way a glyph reaches a label. It carries
// the property "iconFont" (true), by which the application's style sheet gives it the icon
// font where it gives every other widget the text typeface, and it draws its glyph in the
// icon font at its glyph size whatever font a style sheet sets, in its foreground colour,
// over the frame and background its own style sheet gives it. setIcon(name) changes the icon.
class IconLabel : public QLabel {
public:
    IconLabel(const QString &glyph, int pixelSize, QWidget *parent = nullptr);
    // Shows the named icon (nothing for an unknown name).
    void setIcon(const QString &name);
    int glyphSize() const { return m_pixelSize; }
    void setGlyphSize(int pixelSize);
    QSize sizeHint() const override;
    QSize minimumSizeHint() const override;

protected:
    void paintEvent(QPaintEvent *event) override;

private:
    int m_pixelSize;
};

// A label showing the named icon's glyph at a pixel size, in `color` when valid.
IconLabel *iconLabel(const QString &name, int pixelSize, QWidget *parent, const QColor &color = QColor());
// Puts the named icon on a button (icon and icon size).
void setButtonIcon(QAbstractButton *button, const QString &name, int size = 20, const QColor &color = QColor());

} // namespace ui
