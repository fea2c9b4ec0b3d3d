/*
 * Builds the small pieces screens are put together from: a styled card, a loading page, segmented
 * buttons, a tappable frame and labels for texts that may not fit. The labels pass their text
 * through shownText first and keep that result as text(), so shortening for the width happens at
 * paint time and loses nothing when the label grows again. ElidedLabel cuts one line in drawnText.
 * ClampedLabel lays out several in shownLines, which feeds both its height and its painting, so
 * the two agree. shownPart stands apart: it clips a widget's rectangle for code that must know
 * what is really visible.
 */
#include "core/ui/widgets.h"

#include "core/ui/shown_text.h"

#include <QBoxLayout>
#include <QFrame>
#include <QMouseEvent>
#include <QPainter>
#include <QProgressBar>
#include <QPushButton>
#include <QScrollArea>
#include <QStyle>
#include <QTextLayout>
#include <algorithm>

namespace ui {

QFrame *cardFrame(const QString &objectName, QWidget *parent, int radius) {
    auto *card = new QFrame(parent);
    // Must come before setCardLook, which builds its style selector from the name; the selector
    // also keeps the border off child widgets.
    card->setObjectName(objectName);
    card->setAttribute(Qt::WA_StyledBackground, true);
    setCardLook(card, true, radius);
    return card;
}

void setCardLook(QFrame *card, bool asCard, int radius) {
    card->setStyleSheet(asCard ? QStringLiteral("QFrame#%1 { background-color: palette(base); border: 1px solid palette(mid);"
                                                " border-radius: %2px; }")
                                     .arg(card->objectName())
                                     .arg(radius)
                               : QStringLiteral("QFrame#%1 { background: transparent; border: none; }").arg(card->objectName()));
}

void seeThroughList(QScrollArea *list) {
    list->setFrameShape(QFrame::NoFrame);
    list->setAutoFillBackground(false);
    list->viewport()->setAutoFillBackground(false);
    // QScrollArea::setWidget switches this fill on for the widget it is given, so clearing it
    // earlier would be undone.
    if (QWidget *rows = list->widget()) rows->setAutoFillBackground(false);
}

QWidget *loadingPage(const QString &indicatorName, QWidget *parent) {
    auto *page = new QWidget(parent);
    auto *layout = new QVBoxLayout(page);
    auto *spinner = new QProgressBar(page);
    spinner->setObjectName(indicatorName);
    // An empty range makes Qt show a busy bar instead of a percentage.
    spinner->setRange(0, 0);
    spinner->setTextVisible(false);
    spinner->setFixedSize(160, 6);
    layout->addStretch(1);
    layout->addWidget(spinner, 0, Qt::AlignHCenter);
    layout->addStretch(1);
    return page;
}

QLabel *sizedLabel(const QString &text, QWidget *parent, int pixelSize, bool bold, bool elides) {
    QLabel *l = elides ? new ElidedLabel(text, parent) : new QLabel(shownText(text), parent);
    l->setTextFormat(Qt::PlainText);
    QFont f = l->font();
    // QFont takes only pixel sizes above zero, so 0 leaves the default size alone.
    if (pixelSize > 0) f.setPixelSize(pixelSize);
    f.setBold(bold);
    l->setFont(f);
    return l;
}

ElidedLabel::ElidedLabel(const QString &text, QWidget *parent) : QLabel(shownText(text), parent) {
    setTextFormat(Qt::PlainText);
    setProperty(kElidesTextProperty, true);
}

// Hides QLabel::setText, which is not virtual: a call through a QLabel pointer skips both the cut
// and the tooltip update.
void ElidedLabel::setText(const QString &text) {
    QLabel::setText(shownText(text));
    updateTip(); // a new text at the same width: whether it is cut is asked again
}

void ElidedLabel::updateTip() {
    setToolTip(fontMetrics().horizontalAdvance(text()) > textRoom().width() ? text() : QString());
}

void ElidedLabel::setLeastChars(int chars) {
    m_leastChars = std::max(0, chars);
    updateGeometry();
}

// With 4 least characters, "ABC" asks for its whole width and "ABCDEFGH" for "ABCD" plus "…". The
// smaller of that and the whole text is taken, because "ABCD…" can be wider than a text like
// "ABCDi".
QSize ElidedLabel::minimumSizeHint() const {
    const QMargins m = contentsMargins();
    const QFontMetrics fm = fontMetrics();
    const QString ellipsis = QStringLiteral("\u2026");
    int least = fm.horizontalAdvance(ellipsis);
    if (m_leastChars > 0) {
        const QString full = text();
        least = full.size() <= m_leastChars ? fm.horizontalAdvance(full)
                                            : std::min(fm.horizontalAdvance(full),
                                                       fm.horizontalAdvance(full.left(m_leastChars)) + least);
    }
    return {least + m.left() + m.right() + 2 * margin(), QLabel::minimumSizeHint().height()};
}

void ElidedLabel::setElideMode(Qt::TextElideMode mode) {
    // ElideNone would let a long text run past its room, so it counts as cutting at the end.
    m_elideMode = mode == Qt::ElideNone ? Qt::ElideRight : mode;
    update();
}

void ElidedLabel::setKeptEnd(int chars) {
    m_keptEnd = std::max(0, chars);
    update();
}

// With a width of 100 and a kept end 40 wide, the text before it is elided into the remaining 60.
// If what remains cannot hold even "…", or the kept end would be the whole text, the plain elide
// mode decides.
QString ElidedLabel::drawnText(int width) const {
    const QFontMetrics fm = fontMetrics();
    const QString full = text();
    if (fm.horizontalAdvance(full) <= width) return full;
    if (m_keptEnd > 0 && m_keptEnd < full.size()) {
        qsizetype split = full.size() - m_keptEnd;
        if (full.at(split).isLowSurrogate()) --split; // never between the halves of a character
        const QString end = full.mid(split);
        const int room = width - fm.horizontalAdvance(end);
        if (room >= fm.horizontalAdvance(QStringLiteral("\u2026")))
            return fm.elidedText(full.left(split), Qt::ElideRight, room) + end;
    }
    return fm.elidedText(full, m_elideMode, width);
}

// Shared by the tooltip check and the painting, so both judge the text against the same width.
QRect ElidedLabel::textRoom() const {
    const int m = margin();
    return contentsRect().adjusted(m, m, -m, -m);
}

void ElidedLabel::paintEvent(QPaintEvent *) {
    QPainter painter(this);
    // QLabel's own painting is not called, so the frame has to be drawn here.
    drawFrame(&painter);
    const QRect room = textRoom();
    painter.setFont(font());
    painter.setPen(palette().color(isEnabled() ? QPalette::Active : QPalette::Disabled, foregroundRole()));
    painter.drawText(room, int(alignment()) | Qt::TextSingleLine, drawnText(room.width()));
}

void ElidedLabel::resizeEvent(QResizeEvent *event) {
    QLabel::resizeEvent(event);
    updateTip();
}

ClampedLabel::ClampedLabel(const QString &text, int maxLines, QWidget *parent)
    : QLabel(parent), m_maxLines(qMax(1, maxLines)) {
    setTextFormat(Qt::PlainText);
    setProperty(kElidesTextProperty, true);
    // Ignored lets a layout squeeze the label below its size hint or stretch it past that.
    QSizePolicy policy(QSizePolicy::Ignored, QSizePolicy::Preferred);
    policy.setHeightForWidth(true);
    setSizePolicy(policy);
    setFullText(text);
}

void ClampedLabel::setFullText(const QString &text) {
    // A cell's text from the server, cut before it is laid out (and shown whole as tooltip).
    const QString shown = shownText(text);
    setText(shown);
    setToolTip(shown);
    updateGeometry();
    update();
}

QStringList ClampedLabel::shownLines(int width) const {
    const QString full = text();
    // Margins can exceed the width asked for. The floor of 1 also means the initial cached width
    // of -1 never matches.
    width = qMax(1, width);
    // Whatever else comes to influence the layout must join this comparison, or stale lines are
    // returned; the line limit is fixed at construction.
    if (width == m_linesWidth && full == m_linesText && font() == m_linesFont) return m_lines;
    const QFontMetrics fm(font());
    QTextLayout layout(full, font());
    QTextOption option;
    option.setWrapMode(m_maxLines == 1 ? QTextOption::NoWrap : QTextOption::WrapAtWordBoundaryOrAnywhere);
    layout.setTextOption(option);
    layout.beginLayout();
    QStringList lines;
    int usedTo = 0;
    while (lines.size() < m_maxLines) {
        QTextLine line = layout.createLine();
        if (!line.isValid()) break;
        // The line has no extent until its width is set, so textLength is read only afterwards.
        line.setLineWidth(width);
        usedTo = line.textStart() + line.textLength();
        lines << full.mid(line.textStart(), line.textLength()).trimmed();
    }
    layout.endLayout();
    if (lines.isEmpty()) {
        // At least one line is returned, so an empty text still takes one line's height.
        lines = QStringList{QString()};
    } else if (usedTo < full.size() || fm.horizontalAdvance(lines.last()) > width) {
        // The leftover text is joined to the last line before eliding, so the cut fills the width.
        // With two lines of about ten characters, "alpha beta gamma delta" breaks into "alpha
        // beta" and "gamma"; the last becomes "gamma delta" and is cut to something like "gamma
        // del…".
        lines.last() = fm.elidedText((lines.last() + QLatin1Char(' ') + full.mid(usedTo)).simplified(), Qt::ElideRight, width);
    }
    m_linesWidth = width;
    m_linesText = full;
    m_linesFont = font();
    m_lines = lines;
    return lines;
}

int ClampedLabel::heightForWidth(int width) const {
    const QMargins m = contentsMargins();
    // One line at most is one line at every width: nothing to lay out.
    const int lines = m_maxLines == 1 ? 1 : int(shownLines(width - m.left() - m.right()).size());
    return lines * QFontMetrics(font()).lineSpacing() + m.top() + m.bottom();
}

QSize ClampedLabel::sizeHint() const {
    const QFontMetrics fm(font());
    return {qMin(fm.horizontalAdvance(text()), 240), fm.lineSpacing()};
}

QSize ClampedLabel::minimumSizeHint() const { return {0, QFontMetrics(font()).lineSpacing()}; }

void ClampedLabel::paintEvent(QPaintEvent *) {
    QPainter painter(this);
    painter.setFont(font());
    painter.setPen(palette().color(foregroundRole()));
    const QRect room = contentsRect();
    const QStringList lines = shownLines(room.width());
    const int spacing = QFontMetrics(font()).lineSpacing();
    const int total = int(lines.size()) * spacing;
    // Centres the block, but in a room 20 high with 34 of text it starts at the top rather than 7
    // above it, keeping the first line readable.
    int y = room.top() + qMax(0, (room.height() - total) / 2);
    for (const QString &line : lines) {
        painter.drawText(QRect(room.left(), y, room.width(), spacing), int(alignment() & Qt::AlignHorizontal_Mask) | Qt::AlignVCenter,
                         line);
        y += spacing;
    }
}

void makeSegments(const QList<QPushButton *> &buttons) {
    for (qsizetype i = 0; i < buttons.size(); ++i) {
        QPushButton *b = buttons[i];
        b->setProperty("variant", QStringLiteral("segment"));
        b->setProperty("segment", i == 0 ? QStringLiteral("first") : i == buttons.size() - 1 ? QStringLiteral("last") : QString());
        b->setCheckable(true);
        // The look follows a property rather than the checked state, so that the button's
        // palette (what its text is drawn in) is the look's too.
        const auto follow = [b](bool checked) {
            b->setProperty("selected", checked);
            // A style sheet does not look again at a changed dynamic property by itself;
            // unpolishing and polishing makes it match its rules anew.
            b->style()->unpolish(b);
            b->style()->polish(b);
            b->update();
        };
        // toggled fires only on a change, so the starting state is applied by hand.
        follow(b->isChecked());
        QObject::connect(b, &QAbstractButton::toggled, b, follow);
    }
}

void TapFrame::mouseReleaseEvent(QMouseEvent *event) {
    // Qt sends the release to the widget that was pressed even if the pointer has left it;
    // dragging off therefore cancels the tap.
    if (onTap && event->button() == Qt::LeftButton && rect().contains(event->position().toPoint())) {
        const auto tap = onTap; // the handler may rebuild what holds this frame
        tap();
        // Nothing of this frame may be touched after the handler, which may have deleted it.
        return;
    }
    QFrame::mouseReleaseEvent(event);
}

// Intersects the widget with each parent in turn: a row 40 high starting at 80 in a viewport 100
// high yields a part 20 high. One scrolled fully out yields an empty rectangle, which the snack
// bar's search skips. Siblings lying on top are not considered.
QRect shownPart(const QWidget *w, const QWidget *top) {
    QRect r(w->mapTo(top, QPoint()), w->size());
    for (const QWidget *p = w->parentWidget(); p && p != top; p = p->parentWidget())
        r &= QRect(p->mapTo(top, QPoint()), p->size());
    return r & top->rect();
}

} // namespace ui
