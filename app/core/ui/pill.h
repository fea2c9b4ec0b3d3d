#pragma once
// A small rounded badge: an optional icon (from the icon font) and a short label in small
// bold letters, both in one colour, on that colour at a low opacity, with an optional border
// in the colour at a higher opacity. Status badges, type badges and age badges use it. Its
// label is cut as ui::shownText cuts a text from outside, and a badge keeps its size: a long
// label ends in "…" at the widest a badge's label gets (the whole text as tooltip).

#include <QColor>
#include <QFontMetrics>
#include <QFrame>
#include <QString>

#include "core/ui/widgets.h"

namespace ui {

// The most characters of average width a badge's or chip's text takes.
inline constexpr int kChipChars = 24;

// The widest a badge's or chip's text gets in `metrics`: `mostChars` characters of average
// width; a longer text ends in "…" there. Painted badges (table cells) keep to it as the labels
// below do.
int chipWidest(const QFontMetrics &metrics, int mostChars = kChipChars);

// A badge or chip keeps its size: the label `label` (an ElidedLabel) shows its whole text up to
// `mostChars` characters of average width, and that width beyond it, ending in "…" with the
// whole text as tooltip; it never gives way below it. Call again when its text or font changes.
void keepChipSize(QLabel *label, int mostChars = kChipChars);

struct PillStyle {
    QColor color;                 // icon, label, and the base of background and border
    qreal backgroundAlpha = 0.10; // share of `color` behind the label
    qreal borderAlpha = 0.30;     // 0: no border
    int radius = 999;             // clamped to half the height: fully rounded by default
    int pointSizeDelta = -1;      // label size relative to the default font
    int pixelSize = 0;            // > 0: the label's size in pixels instead (a badge in a table row)
    bool bold = true;
};

class Pill : public QFrame {
    Q_OBJECT
public:
    Pill(const QString &text, const PillStyle &style, const QString &iconName = QString(), QWidget *parent = nullptr);

    void setText(const QString &text);
    QString text() const;
    void setStyle(const PillStyle &style);
    PillStyle style() const { return m_style; }
    QColor color() const { return m_style.color; }
    // The label (objectName "pillText") and the icon (objectName "pillIcon", nullptr without one).
    QLabel *label() const { return m_label; }
    QLabel *iconLabel() const { return m_icon; }

protected:
    void resizeEvent(QResizeEvent *event) override;

private:
    void applyStyle();

    PillStyle m_style;
    ElidedLabel *m_label = nullptr;
    QLabel *m_icon = nullptr;
};

} // namespace ui
