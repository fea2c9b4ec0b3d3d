/*
 * Turns text, rows and images into ESC/POS bytes. Methods return bytes and print nothing; the
 * caller joins them in call order. That order matters, because m_current holds the style left by
 * the earlier calls and a style command is omitted when nothing changed. A stream therefore starts
 * with reset(), which brings printer and builder to the same state. Rows pass from row(), which
 * checks and encodes, to rowOf(), which splits and places the text.
 */
#include "services/print/escpos_builder.h"

#include <algorithm>
#include <cmath>
#include <stdexcept>

namespace {

constexpr char ESC = 0x1B;
constexpr char GS = 0x1D;
constexpr char FS = 0x1C;
constexpr char LF = 0x0A;

// ESC $ sets the absolute position in dots, low byte first: 287 is 0x011F and goes out as 1F 01.
QByteArray position(int dots) {
    QByteArray b;
    b.append(ESC).append('$').append(static_cast<char>(dots & 0xFF)).append(static_cast<char>((dots >> 8) & 0xFF));
    return b;
}

// Leaves the two-byte character mode, in which Latin-1 bytes above 0x7F could be read as halves of
// Kanji.
QByteArray kanjiOff() {
    QByteArray b;
    b.append(FS).append('.');
    return b;
}

// One grid column is 576 / 12 = 48 dots. A column starting at grid index 7 begins at dot 335,
// which is also where a column of width 7 from index 0 ends.
int columnStart(int gridIndex) { return gridIndex == 0 ? 0 : 48 * gridIndex - 1; }
int columnEnd(int gridIndex, int gridWidth) { return 48 * (gridIndex + gridWidth) - 1; }

int clampFactor(int f) { return std::clamp(f, 1, 8); }

} // namespace

QByteArray EscPosBuilder::encode(const QString &text) {
    // Joins a letter and its combining accent into one character where one exists, so "e" with an
    // acute accent becomes byte 0xE9 and not "e?".
    const QString normalized = text.normalized(QString::NormalizationForm_C);
    QByteArray out;
    out.reserve(normalized.size());
    for (char32_t cp : normalized.toUcs4()) {
        switch (cp) {
        case U'\u2019':
        case U'\u00B4': cp = U'\''; break;
        case U'\u00BB': cp = U'"'; break;
        case U'\u00A0': cp = U' '; break;
        case U'\u2022': cp = U'.'; break;
        case U'\t':
        case U'\n':
        case U'\r':
        case U'\v':
        case U'\f': cp = U' '; break;
        default: break;
        }
        // Tested after the mapping above, so tabs and line breaks are already spaces and do not
        // turn into "?".
        const bool control = cp < 0x20 || (cp >= 0x7F && cp <= 0x9F);
        out.append(control || cp > 0xFF ? '?' : static_cast<char>(static_cast<unsigned char>(cp)));
    }
    return out;
}

int EscPosBuilder::columnRoom(int gridIndex, int gridWidth, int widthFactor) {
    const int start = columnStart(gridIndex);
    const int end = columnEnd(gridIndex, gridWidth);
    // Width 7 from index 0 holds (335 - 5) / 12 = 27 characters. Width 6 from index 6 at double
    // width holds (575 - 5 - 287) / 24 = 11.
    return (end - kColumnGap - start) / (kCharDots * clampFactor(widthFactor));
}

QByteArray EscPosBuilder::reset() {
    // ESC @ clears the printer's styles, so the remembered style must go back to the default too;
    // otherwise a needed command would be skipped later.
    m_current = PosStyles{};
    QByteArray b;
    b.append(ESC).append('@');
    return b;
}

QByteArray EscPosBuilder::setAlign(PosAlign align) {
    QByteArray b;
    if (align != m_current.align) {
        const char digit = align == PosAlign::Left ? '0' : align == PosAlign::Center ? '1' : '2';
        b.append(ESC).append('a').append(digit);
        m_current.align = align;
    }
    return b;
}

QByteArray EscPosBuilder::setStyles(const PosStyles &wanted) {
    QByteArray b = setAlign(wanted.align);
    if (wanted.bold != m_current.bold) {
        b.append(ESC).append('E').append(wanted.bold ? '\x01' : '\x00');
        m_current.bold = wanted.bold;
    }
    // Clamped before the comparison, because m_current holds the factors actually sent.
    const int w = clampFactor(wanted.width);
    const int h = clampFactor(wanted.height);
    if (w != m_current.width || h != m_current.height) {
        // Width goes in the high four bits and height in the low four, each less one: 2 by 2 gives
        // 16 + 1 = 17.
        b.append(GS).append('!').append(static_cast<char>(16 * (w - 1) + (h - 1)));
        m_current.width = w;
        m_current.height = h;
    }
    return b;
}

QByteArray EscPosBuilder::text(const QString &text, const PosStyles &styles, int linesAfter) {
    QByteArray b = position(0);
    b += setStyles(styles);
    b += kanjiOff();
    b += encode(text);
    // One feed ends the line itself; a negative count adds none.
    b += QByteArray(1 + std::max(0, linesAfter), LF);
    return b;
}

QByteArray EscPosBuilder::row(const std::vector<PosColumn> &columns) {
    int total = 0;
    for (const auto &c : columns) {
        if (c.width < 1 || c.width > 12) throw std::invalid_argument("column width must be 1 to 12");
        total += c.width;
    }
    // An empty list fails here as well, since its sum is 0.
    if (total != 12) throw std::invalid_argument("column widths must add up to 12");
    std::vector<EncodedColumn> encoded;
    encoded.reserve(columns.size());
    for (const auto &c : columns) encoded.push_back({encode(c.text), c.width, c.styles});
    return rowOf(std::move(encoded));
}

QByteArray EscPosBuilder::rowOf(std::vector<EncodedColumn> columns) {
    // Where each column's text goes on: each row takes the next piece of every column, so the
    // whole row costs what its text is long.
    std::vector<qsizetype> from(columns.size(), 0);
    QByteArray out;
    for (;;) {
        bool more = false;
        int gridIndex = 0;
        for (std::size_t i = 0; i < columns.size(); ++i) {
            const EncodedColumn &col = columns[i];
            const int factor = clampFactor(col.styles.width);
            // At least one character is taken per pass, so the loop ends even where a wide
            // character has no room: width 1 at factor 8 gives 42 / 96 = 0.
            const int room = std::max(1, columnRoom(gridIndex, col.width, factor));
            // A column whose text is used up gets length 0 and stays blank while the others go on.
            const qsizetype length = std::min<qsizetype>(room, col.bytes.size() - from[i]);
            const char *part = col.bytes.constData() + from[i];
            from[i] += length;
            more = more || from[i] < col.bytes.size();

            int pos = 0;
            // A full-width column stays at dot 0 and leaves alignment to the printer; narrower
            // ones get their place computed here.
            if (col.width != 12) {
                const int start = columnStart(gridIndex);
                const int end = columnEnd(gridIndex, col.width);
                const double textDots = static_cast<double>(length) * kCharDots * factor;
                double x = start;
                if (col.styles.align == PosAlign::Right)
                    x = end - kColumnGap - textDots;
                else if (col.styles.align == PosAlign::Center)
                    x = start + (end - kColumnGap - start) / 2.0 - textDots / 2.0;
                pos = std::max(0, static_cast<int>(std::lround(x)));
            }
            out += position(pos);
            out += setStyles(col.styles);
            out += kanjiOff();
            out.append(part, length);
            gridIndex += col.width;
        }
        out.append(LF);
        if (!more) break;
    }
    return out;
}

QByteArray EscPosBuilder::rule() { return text(QString(kCharsPerLine, QLatin1Char('-'))); }

QByteArray EscPosBuilder::feed(int lines) {
    QByteArray b;
    b.append(ESC).append('d').append(static_cast<char>(std::clamp(lines, 0, 255)));
    return b;
}

QByteArray EscPosBuilder::image(const QImage &source) {
    if (source.isNull()) return {};
    const QImage img = source.convertToFormat(QImage::Format_ARGB32);
    const int width = img.width();
    const int height = img.height();
    // Dark pixels print; transparency counts as paper.
    auto dark = [&](int x, int y) {
        if (y >= height) return false;
        const QRgb px = img.pixel(x, y);
        const int alpha = qAlpha(px);
        // Blends the pixel over white: full transparency gives 255, while black at alpha 128 gives
        // 127 and just prints.
        const int gray = (qGray(px) * alpha + 255 * (255 - alpha)) / 255;
        return gray < 128;
    };

    QByteArray b = setAlign(PosAlign::Center);
    b += kanjiOff();
    // Line spacing 0 makes the bands meet without white stripes; ESC 2 at the end restores the
    // default spacing for the text that follows.
    b.append(ESC).append('3').append('\x00');
    // Rounds up so the last rows are covered: 100 rows need 5 bands, and dark() fills the rest of
    // the last one with paper.
    const int bands = height / 24 + 1;
    b.reserve(b.size() + bands * (6 + 3 * width));
    for (int band = 0; band < bands; ++band) {
        // Mode 33 takes 24 dots per column as three bytes; the width in dots follows, low byte
        // first.
        b.append(ESC).append('*').append('\x21').append(static_cast<char>(width & 0xFF)).append(static_cast<char>((width >> 8) & 0xFF));
        for (int x = 0; x < width; ++x) {
            for (int k = 0; k < 3; ++k) {
                unsigned char byte = 0;
                for (int bit = 0; bit < 8; ++bit) {
                    // The topmost dot is the highest bit: row 10 of a band falls in the second
                    // byte (k = 1) at bit 2, value 0x20.
                    if (dark(x, band * 24 + k * 8 + bit)) byte |= static_cast<unsigned char>(0x80 >> bit);
                }
                b.append(static_cast<char>(byte));
            }
        }
        b.append(LF);
    }
    b.append(ESC).append('2');
    return b;
}
