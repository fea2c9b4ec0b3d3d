/*
 * Resolves icon names to glyphs of an icon font and draws them through a QIconEngine, with a bare
 * painter, or in a QLabel subclass that paints its own text. A name is looked up once in a
 * constant table, and the drawing code works with the resulting string. The drawing paths take
 * their font from iconFont(), which loads the font file on first use, so no separate set-up call
 * is needed. An unknown name becomes an empty string or a null icon, not an error.
 */
#include "core/ui/icons.h"

#include <QAbstractButton>
#include <QApplication>
#include <QFontDatabase>
#include <QGuiApplication>
#include <QIconEngine>
#include <QLabel>
#include <QPainter>
#include <QPalette>
#include <QPixmap>
#include <algorithm>
#include <cstring>

#include "core/ui/assets.h"

namespace ui {

namespace {

struct IconEntry {
    const char *name;
    char32_t codePoint;
};

// The included rows must stay sorted by name in strcmp order: findIcon() searches by halving, so a
// misplaced row can make names that are present impossible to find.
constexpr IconEntry kIcons[] = {
#include "core/ui/icon_codepoints.inc"
};

const IconEntry *findIcon(const QByteArray &name) {
    const auto *end = std::end(kIcons);
    const auto *it = std::lower_bound(std::begin(kIcons), end, name, [](const IconEntry &e, const QByteArray &n) {
        return std::strcmp(e.name, n.constData()) < 0;
    });
    // lower_bound gives the first entry not below the name, which may be a different icon or the
    // end, so both are ruled out here, the end first because it must not be read.
    return it != end && name == it->name ? it : nullptr;
}

// Draws the glyph at whatever size and device pixel ratio the icon is asked for.
class GlyphIconEngine final : public QIconEngine {
public:
    GlyphIconEngine(QString glyph, QColor color) : m_glyph(std::move(glyph)), m_color(std::move(color)) {}

    void paint(QPainter *painter, const QRect &rect, QIcon::Mode mode, QIcon::State) override {
        // An invalid colour is resolved at each paint, so such an icon takes up a changed palette
        // the next time it is drawn.
        QColor color = m_color.isValid() ? m_color : QGuiApplication::palette().color(QPalette::WindowText);
        // Scales the colour's own alpha: 0.5 becomes 0.2.
        if (mode == QIcon::Disabled) color.setAlphaF(color.alphaF() * 0.4f);
        painter->save();
        painter->setRenderHint(QPainter::TextAntialiasing);
        painter->setPen(color);
        // The shorter side sets the glyph size, so a 24 x 16 rect gives 16 pixels; the floor of 1
        // is there because Qt rejects a pixel size of 0.
        painter->setFont(iconFont(qMax(1, qMin(rect.width(), rect.height()))));
        painter->drawText(rect, Qt::AlignCenter, m_glyph);
        painter->restore();
    }

    QPixmap pixmap(const QSize &size, QIcon::Mode mode, QIcon::State state) override {
        return scaledPixmap(size, mode, state, 1.0);
    }

    QPixmap scaledPixmap(const QSize &size, QIcon::Mode mode, QIcon::State state, qreal scale) override {
        QPixmap pm(size * scale);
        // With the ratio set, painting uses logical coordinates: for 20 x 20 at scale 2 the pixmap
        // holds 40 x 40 pixels, while paint() still gets a 20 x 20 rect.
        pm.setDevicePixelRatio(scale);
        // A new pixmap's content is undefined until it is filled.
        pm.fill(Qt::transparent);
        QPainter p(&pm);
        paint(&p, QRect(QPoint(0, 0), size), mode, state);
        return pm;
    }

    QIconEngine *clone() const override { return new GlyphIconEngine(m_glyph, m_color); }

private:
    QString m_glyph;
    QColor m_color;
};

} // namespace

bool loadIconFont() {
    // The static runs the load once and keeps its outcome, so a failed load is not tried again.
    static const bool loaded = [] {
        const int id = QFontDatabase::addApplicationFont(assetPath(QStringLiteral("assets/fonts/MaterialIcons-Regular.ttf")));
        return id >= 0 && !QFontDatabase::applicationFontFamilies(id).isEmpty();
    }();
    return loaded;
}

QString iconFamily() { return QStringLiteral("Material Icons"); }

QFont iconFont(int pixelSize) {
    // Must precede the use of the family name. The result is ignored: if loading fails, Qt picks a
    // substitute font.
    loadIconFont();
    QFont font(iconFamily());
    font.setPixelSize(qMax(1, pixelSize));
    font.setStyleStrategy(QFont::NoFontMerging);
    return font;
}

QString iconGlyph(const QString &name) {
    const IconEntry *entry = findIcon(name.toLatin1());
    if (!entry) return {};
    const char32_t cp = entry->codePoint;
    // A code point above 0xFFFF takes two QChars, so callers should not count on a length of 1.
    return QString::fromUcs4(&cp, 1);
}

QStringList iconNames() {
    QStringList out;
    out.reserve(int(std::size(kIcons)));
    for (const IconEntry &e : kIcons) out << QString::fromLatin1(e.name);
    return out;
}

void paintIcon(QPainter &painter, const QRect &rect, const QString &name, int pixelSize, const QColor &color) {
    painter.setFont(iconFont(qMax(1, pixelSize)));
    painter.setPen(color);
    painter.drawText(rect, Qt::AlignCenter, iconGlyph(name));
}

QIcon icon(const QString &name, const QColor &color, int size) {
    Q_UNUSED(size);
    const QString glyph = iconGlyph(name);
    if (glyph.isEmpty()) return {};
    // The QIcon takes ownership of the engine.
    return QIcon(new GlyphIconEngine(glyph, color));
}

IconLabel::IconLabel(const QString &glyph, int pixelSize, QWidget *parent)
    : QLabel(glyph, parent), m_pixelSize(qMax(1, pixelSize)) {
    setProperty("iconFont", true);
    setFont(iconFont(m_pixelSize));
    setAlignment(Qt::AlignCenter);
    setTextFormat(Qt::PlainText);
}

void IconLabel::setIcon(const QString &name) { setText(iconGlyph(name)); }

void IconLabel::setGlyphSize(int pixelSize) {
    // Size hint and painting both read this field, so the layout and the repaint are asked for
    // explicitly below.
    m_pixelSize = qMax(1, pixelSize);
    setFont(iconFont(m_pixelSize));
    updateGeometry();
    update();
}

QSize IconLabel::sizeHint() const {
    const QMargins m = contentsMargins();
    const int frame = 2 * frameWidth();
    // Independent of the text, so an empty label keeps its place: 24 pixels with margins of 2 and
    // a frame of 1 give 24 + 4 + 2 = 30.
    return QSize(m_pixelSize + m.left() + m.right() + frame, m_pixelSize + m.top() + m.bottom() + frame);
}

QSize IconLabel::minimumSizeHint() const { return sizeHint(); }

void IconLabel::paintEvent(QPaintEvent *) {
    QPainter painter(this);
    drawFrame(&painter);
    painter.setRenderHint(QPainter::TextAntialiasing);
    painter.setFont(iconFont(m_pixelSize));
    // An enabled label in an inactive window keeps the active colours.
    painter.setPen(palette().color(isEnabled() ? QPalette::Active : QPalette::Disabled, foregroundRole()));
    painter.drawText(contentsRect(), int(alignment()), text());
}

IconLabel *iconLabel(const QString &name, int pixelSize, QWidget *parent, const QColor &color) {
    auto *label = new IconLabel(iconGlyph(name), pixelSize, parent);
    // The application's style sheet names the text font for every widget; the label's own
    // sheet keeps the icon font as its font too (it draws in the icon font in any case).
    QString sheet = QStringLiteral("font-family: \"%1\"; font-size: %2px;").arg(iconFamily()).arg(pixelSize);
    if (color.isValid()) {
        QPalette pal = label->palette();
        pal.setColor(QPalette::WindowText, color);
        label->setPalette(pal);
        // HexArgb keeps the alpha, which the plain colour name would drop.
        sheet += QStringLiteral(" color: %1;").arg(color.name(QColor::HexArgb));
    }
    label->setStyleSheet(sheet);
    return label;
}

void setButtonIcon(QAbstractButton *button, const QString &name, int size, const QColor &color) {
    button->setIcon(icon(name, color, size));
    // icon() ignores its size argument, so this call is what sets the drawn size.
    button->setIconSize(QSize(size, size));
}

} // namespace ui
