#pragma once
// ESC/POS commands for 80 mm thermal paper: 576 dots across, 48 characters of 12 dots,
// Latin-1 text. The builder remembers the style it last sent and sends a style command
// only when the wanted style differs. It never sends a paper cut, a code table or a font.

#include <QByteArray>
#include <QImage>
#include <QString>
#include <vector>

enum class PosAlign { Left, Center, Right };

struct PosStyles {
    PosAlign align = PosAlign::Left;
    bool bold = false;
    int width = 1;    // size factors 1 to 8
    int height = 1;

    bool operator==(const PosStyles &) const = default;
};

// One column of a row on the 12-column grid.
struct PosColumn {
    QString text;
    int width = 12;
    PosStyles styles;
};

class EscPosBuilder {
public:
    static constexpr int kPaperDots = 576;
    static constexpr int kCharDots = 12;
    static constexpr int kColumnGap = 5;
    static constexpr int kCharsPerLine = 48;

    // ESC @; the printer starts over from the default style.
    QByteArray reset();

    // A full-width line at position 0 (the printer's alignment centres it), then one
    // line feed and one more for each blank line asked for.
    QByteArray text(const QString &text, const PosStyles &styles = {}, int linesAfter = 0);

    // A row of columns whose widths add up to 12; text that does not fit a column goes
    // on in the same column of follow-up rows.
    QByteArray row(const std::vector<PosColumn> &columns);

    // 48 "-" in the normal style.
    QByteArray rule();

    // ESC d n.
    QByteArray feed(int lines);

    // A centred bit image, one pixel a dot, in bands of 24 dot rows.
    QByteArray image(const QImage &image);

    // The text as printer bytes: a few typographic marks mapped to plain ones, then
    // Latin-1; control characters and anything outside Latin-1 become "?" (tabs and
    // line breaks a space) so a stray character never fails a receipt nor reaches the
    // printer as a command.
    static QByteArray encode(const QString &text);

    // Characters a column holds at a width factor.
    static int columnRoom(int gridIndex, int gridWidth, int widthFactor);

private:
    struct EncodedColumn {
        QByteArray bytes;
        int width;
        PosStyles styles;
    };
    QByteArray rowOf(std::vector<EncodedColumn> columns);
    QByteArray setStyles(const PosStyles &styles);
    QByteArray setAlign(PosAlign align);

    PosStyles m_current;
};
