#pragma once
// Small building blocks the screens share.

#include <QFrame>
#include <QLabel>
#include <QList>
#include <QString>
#include <functional>

class QPushButton;

class QMouseEvent;
class QScrollArea;
class QWidget;

namespace ui {

// The text size of a table row: one size for every cell's text (a badge, or a small second
// line under a cell's text, may be smaller). Cells set it on their labels (a style sheet stops
// a row's font from reaching them).
inline constexpr int kTableTextPixels = 13;

// A rounded card in the base colour with a thin border; the style is keyed to its objectName.
QFrame *cardFrame(const QString &objectName, QWidget *parent, int radius);
// The card look of a frame made by cardFrame, or none (a narrow page shows its area bare).
void setCardLook(QFrame *card, bool asCard, int radius);

// A list that shows what it lies on: the scroll area, its viewport and its rows paint no
// background of their own, so a card around it keeps its colour, border and rounded corners.
// Call once the rows' widget is set.
void seeThroughList(QScrollArea *list);

// A label that draws its own text shortened (an ellipsis) or wrapped to its width, so that its
// text() may be longer than what fits, carries this property (true).
inline constexpr char kElidesTextProperty[] = "elidesText";

// A cell whose row of widgets turns into a column by itself where its width is short carries
// this property (true): a table measures it as the column it can become, so that what it needs
// does not depend on how it stands now.
inline constexpr char kStacksWhenShortProperty[] = "stacksWhenShort";

// A widget that floats over a page (a snack bar, a floating button) and leaves every enabled
// control and figure under it uncovered carries this property (true).
inline constexpr char kFloatsProperty[] = "floatsOverPage";

// The part of `w` its parents up to `top` (an ancestor) leave shown, in `top`'s coordinates.
QRect shownPart(const QWidget *w, const QWidget *top);

// A one-line label that gives way in a narrow place: it asks for the width of its text but
// takes less down to an ellipsis, drawing its text shortened then, with the whole text as its
// tooltip. text() stays the whole text as shown (ui::shownText: a text from outside is cut
// before it is laid out; set it through this class).
class ElidedLabel : public QLabel {
public:
    explicit ElidedLabel(const QString &text = QString(), QWidget *parent = nullptr);
    QSize minimumSizeHint() const override;
    void setText(const QString &text);
    // The least it gives way to: its first `chars` characters and "…" (its whole text when that
    // is shorter), so that a neighbour with a longer text gives way first. 0 (the default): "…".
    void setLeastChars(int chars);
    // Where a text too long for its room is cut: at its end (the default), or in its middle
    // (Qt::ElideMiddle: a code keeps its end, which tells it from its neighbours').
    void setElideMode(Qt::TextElideMode mode);
    // Keeps the last `chars` characters whole as long as there is room for them and an "…",
    // cutting the text before them (a code before the time it was opened: both parts read).
    void setKeptEnd(int chars);
    // The text as drawn in `width`: whole, or cut by the mode and the kept end.
    QString drawnText(int width) const;

protected:
    void paintEvent(QPaintEvent *event) override;
    void resizeEvent(QResizeEvent *event) override;

private:
    QRect textRoom() const;
    // The whole text as tooltip when it is cut, none otherwise.
    void updateTip();

    int m_leastChars = 0;
    Qt::TextElideMode m_elideMode = Qt::ElideRight;
    int m_keptEnd = 0;
};

// A plain-text label that wraps at words and is cut with an ellipsis after `maxLines` lines
// (the full text as its tooltip): a text from outside in a card or a list's line, that may
// take a few lines and no more, and gives its width away to what stands beside it. text() is
// the whole text; only the drawing is cut.
class ClampedLabel : public QLabel {
public:
    ClampedLabel(const QString &text, int maxLines, QWidget *parent = nullptr);
    void setFullText(const QString &text);
    QString fullText() const { return text(); }
    // The lines drawn at a width.
    QStringList shownLines(int width) const;
    bool hasHeightForWidth() const override { return true; }
    int heightForWidth(int width) const override;
    QSize sizeHint() const override;
    QSize minimumSizeHint() const override;

protected:
    void paintEvent(QPaintEvent *event) override;

private:
    int m_maxLines;
    // The lines of the last width asked, with the text and font they were laid out for: a
    // layout pass asks the height at one width many times, and a list of these labels with a
    // long name each shaped the whole text at every ask.
    mutable int m_linesWidth = -1;
    mutable QString m_linesText;
    mutable QFont m_linesFont;
    mutable QStringList m_lines;
};

// A plain-text label at a pixel size (0: the default size), bold or not; one that gives way with
// an ellipsis (an ElidedLabel) when `elides`. Its text is cut as ui::shownText cuts it: the
// labels of the screens show server texts through it.
QLabel *sizedLabel(const QString &text, QWidget *parent, int pixelSize, bool bold, bool elides = false);

// A segmented control of `buttons` side by side in the theme's look: checkable, the checked one
// filled with the accent, the others on the card with a border that shows on either ground,
// the outer corners rounded. The caller checks one and keeps them exclusive.
void makeSegments(const QList<QPushButton *> &buttons);

// A page with an endless progress bar (named `indicatorName`) alone in its middle.
QWidget *loadingPage(const QString &indicatorName, QWidget *parent);

// A frame that runs `onTap` when it is clicked with the left button (released inside it);
// nothing when `onTap` is empty. The handler may delete the frame.
class TapFrame : public QFrame {
public:
    using QFrame::QFrame;
    std::function<void()> onTap;

protected:
    void mouseReleaseEvent(QMouseEvent *event) override;
};

} // namespace ui
