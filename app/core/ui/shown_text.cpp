#include "core/ui/shown_text.h"

#include "core/json.h"

namespace ui {

QString shownText(const QString &text, qsizetype maxChars) {
    if (text.size() <= maxChars) {
        // The common case: short, and no long run of marks.
        int run = 0;
        bool plain = true;
        for (qsizetype i = 0; i < text.size() && plain; ++i) {
            run = json::isCombiningMark(text.at(i).unicode()) ? run + 1 : 0;
            plain = run <= kMaxMarksInARow;
        }
        if (plain) return text;
    }
    QString out;
    out.reserve(std::min(text.size(), maxChars + 1));
    int run = 0;
    qsizetype kept = 0;
    // Marks over the limit are skipped, at most so many of them: a text of nothing else ends
    // here too (it shows what was kept).
    qsizetype skipped = 0;
    const qsizetype maxSkipped = 16 * maxChars;
    for (qsizetype i = 0; i < text.size(); ++i) {
        char32_t c = text.at(i).unicode();
        qsizetype width = 1;
        if (text.at(i).isHighSurrogate() && i + 1 < text.size() && text.at(i + 1).isLowSurrogate()) {
            c = QChar::surrogateToUcs4(text.at(i), text.at(i + 1));
            width = 2;
        }
        if (json::isCombiningMark(c)) {
            if (++run > kMaxMarksInARow) {
                i += width - 1;
                if (++skipped > maxSkipped) break;
                continue;
            }
        } else {
            run = 0;
        }
        if (kept == maxChars) {
            out += QChar(0x2026);
            return out;
        }
        out += text.mid(i, width);
        ++kept;
        i += width - 1;
    }
    return out;
}

} // namespace ui
