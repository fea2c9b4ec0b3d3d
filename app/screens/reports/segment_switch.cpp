/*
 * Draws a bar of segments and keeps one key as the active one. A click on a segment goes through
 * setActive, which tells every button whether it is selected, and then out as the `selected`
 * signal; a call to setActive from outside takes the same path without the signal. Each button
 * shows its state through one number, the fill: the animation moves it, setFill asks for a
 * repaint, and paintEvent derives shadow, background and ink from it.
 */
#include "screens/reports/segment_switch.h"

#include <QEasingCurve>
#include <QHBoxLayout>
#include <QPainter>
#include <QPainterPath>
#include <QPropertyAnimation>

#include "core/ui/icons.h"
#include "screens/reports/report_widgets.h"

namespace reports {

namespace {

constexpr int kHeight = 48;

// Blends each channel on a straight line from `a` (t = 0) to `b` (t = 1): grey 117 towards white
// 255 at t = 0.5 gives 186.
QColor mix(const QColor &a, const QColor &b, qreal t) {
    return QColor::fromRgbF(a.redF() + (b.redF() - a.redF()) * t, a.greenF() + (b.greenF() - a.greenF()) * t,
                            a.blueF() + (b.blueF() - a.blueF()) * t, a.alphaF() + (b.alphaF() - a.alphaF()) * t);
}

// The ease-in-out curve: a cubic from (0, 0) through (0.42, 0) and (0.58, 1) to (1, 1).
QEasingCurve easeInOut() {
    QEasingCurve curve(QEasingCurve::BezierSpline);
    curve.addCubicBezierSegment(QPointF(0.42, 0.0), QPointF(0.58, 1.0), QPointF(1.0, 1.0));
    return curve;
}

} // namespace

SegmentButton::SegmentButton(const QString &key, const QString &icon, const QString &label, QWidget *parent)
    : QAbstractButton(parent), m_key(key), m_icon(icon) {
    setObjectName(QStringLiteral("segment") + (key.isEmpty() ? QString() : key.left(1).toUpper() + key.mid(1)));
    setText(label);
    setCursor(Qt::PointingHandCursor);
    setFocusPolicy(Qt::TabFocus);
    setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
    // The animation finds the property by name at run time, so this string must stay equal to the
    // Q_PROPERTY in the header.
    m_animation = new QPropertyAnimation(this, "fill", this);
    m_animation->setDuration(200);
    m_animation->setEasingCurve(easeInOut());
}

void SegmentButton::setFill(qreal fill) {
    m_fill = qBound<qreal>(0, fill, 1);
    update();
}

void SegmentButton::setSelected(bool selected, bool animate) {
    m_selected = selected;
    // Stopping leaves m_fill where it stands, and the new run starts from there: a segment
    // deselected at 0.4 fades from 0.4 to 0 instead of jumping to full first.
    m_animation->stop();
    const qreal target = selected ? 1.0 : 0.0;
    if (!animate || m_fill == target) {
        setFill(target);
        return;
    }
    m_animation->setStartValue(m_fill);
    m_animation->setEndValue(target);
    m_animation->start();
}

QSize SegmentButton::sizeHint() const {
    QFont f = font();
    f.setPixelSize(13);
    f.setBold(true);
    // Icon, gap and 32 of side room around the label, measured in the same 13-pixel bold font that
    // paintEvent uses; the two must change together.
    return {QFontMetrics(f).horizontalAdvance(text()) + 18 + 8 + 32, kHeight - 8};
}

void SegmentButton::paintEvent(QPaintEvent *) {
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    const QColor accent = QColor::fromRgba(kGreen);
    // The margin is room for the shadow, whose widest layer reaches 2 pixels out at the sides and
    // 3 below.
    const QRectF box = QRectF(rect()).adjusted(2, 2, -2, -4);
    if (m_fill > 0) {
        // The soft shadow in the accent colour, then the fill.
        QColor shadow = accent;
        // Layers from the widest to the narrowest: i = 3 grows the box by 2 at each side and 3 at
        // the bottom, i = 1 only shifts it down by 1. Where they overlap their faint alphas add
        // up, so the shadow is densest near the box.
        for (int i = 3; i >= 1; --i) {
            shadow.setAlphaF(0.08 * m_fill);
            p.setPen(Qt::NoPen);
            p.setBrush(shadow);
            p.drawRoundedRect(box.adjusted(-i + 1, 1, i - 1, i), 10 + i, 10 + i);
        }
        QColor fill = accent;
        fill.setAlphaF(m_fill);
        p.setBrush(fill);
        p.drawRoundedRect(box, 10, 10);
    }
    const QColor ink = mix(QColor(0xFF757575), QColor(Qt::white), m_fill);
    QFont f = font();
    f.setPixelSize(13);
    f.setBold(true);
    const QFontMetrics fm(f);
    const int iconSize = 18;
    const int textWidth = fm.horizontalAdvance(text());
    const int total = iconSize + 8 + textWidth;
    const int left = int(box.center().x()) - total / 2;
    const int middle = int(box.center().y());
    ui::paintIcon(p, QRect(left, middle - iconSize / 2 - 2, iconSize, iconSize + 4), m_icon, iconSize, ink);
    p.setFont(f);
    p.drawText(QRect(left + iconSize + 8, middle - fm.height() / 2, textWidth + 2, fm.height()),
               Qt::AlignLeft | Qt::AlignVCenter, text());
    if (hasFocus()) {
        p.setPen(QPen(accent, 1, Qt::DotLine));
        p.setBrush(Qt::NoBrush);
        p.drawRoundedRect(box.adjusted(1, 1, -1, -1), 9, 9);
    }
}

SegmentSwitch::SegmentSwitch(const QList<Segment> &segments, const QString &active, QWidget *parent)
    : QWidget(parent), m_active(active) {
    setObjectName(QStringLiteral("segmentSwitch"));
    setFixedHeight(kHeight);
    setAttribute(Qt::WA_StyledBackground, true);
    setStyleSheet(QStringLiteral("QWidget#segmentSwitch { background-color: palette(base); border-radius: 12px;"
                                 " border: 1px solid rgba(15, 23, 42, 0.08); }"));
    auto *row = new QHBoxLayout(this);
    row->setContentsMargins(4, 4, 4, 2);
    row->setSpacing(4);
    for (const Segment &s : segments) {
        auto *button = new SegmentButton(s.key, s.icon, s.label, this);
        button->setSelected(s.key == active, false);
        // The key is captured by value, since `segments` is only a reference to the caller's list.
        connect(button, &QAbstractButton::clicked, this, [this, key = s.key] {
            if (key == m_active) return; // the selected segment changes nothing
            // The state changes before the signal, so a receiver that asks active() already gets
            // the new key.
            setActive(key);
            emit selected(key);
        });
        m_buttons.append(button);
        row->addWidget(button, 1);
    }
}

// A key that no segment has leaves all of them deselected, while active() still returns that key.
void SegmentSwitch::setActive(const QString &key, bool animate) {
    m_active = key;
    for (SegmentButton *b : m_buttons) b->setSelected(b->key() == key, animate);
}

// The first segment with the key, or null when there is none.
SegmentButton *SegmentSwitch::segment(const QString &key) const {
    for (SegmentButton *b : m_buttons)
        if (b->key() == key) return b;
    return nullptr;
}

} // namespace reports
