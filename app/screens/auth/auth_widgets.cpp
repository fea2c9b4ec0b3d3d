/*
 * Draws the busy arc and supplies the caption style, the masking and the accent colour for the
 * sign-in forms. A timer advances the arc's angle and requests a repaint, and the show and hide
 * events start and stop it.
 */
#include "screens/auth/auth_widgets.h"

#include <QLabel>
#include <QLineEdit>
#include <QPainter>
#include <QPalette>
#include <QTimer>

namespace auth_ui {

BusyIndicator::BusyIndicator(int size, QWidget *parent) : QWidget(parent) {
    setObjectName(QStringLiteral("busyIndicator"));
    setFixedSize(size, size);
    // Lets clicks through to the widget underneath, such as the button the arc is placed on.
    setAttribute(Qt::WA_TransparentForMouseEvents);
    m_timer = new QTimer(this);
    m_timer->setInterval(40);
    connect(m_timer, &QTimer::timeout, this, [this] {
        // 24 degrees every 40 ms makes 15 steps, or about 600 ms, for a full turn.
        m_angle = (m_angle + 24) % 360;
        update();
    });
}

void BusyIndicator::setColor(const QColor &color) {
    m_color = color;
    update();
}

void BusyIndicator::paintEvent(QPaintEvent *) {
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    const qreal pen = qMax<qreal>(2.0, width() / 10.0);
    QPen arc(m_color.isValid() ? m_color : palette().color(QPalette::Highlight), pen);
    arc.setCapStyle(Qt::RoundCap);
    p.setPen(arc);
    const QRectF r = QRectF(rect()).adjusted(pen, pen, -pen, -pen);
    // Qt counts arc angles in sixteenths of a degree and counter-clockwise, so the negated start
    // angle turns the three-quarter arc clockwise.
    p.drawArc(r, -m_angle * 16, 270 * 16);
}

void BusyIndicator::showEvent(QShowEvent *) { m_timer->start(); }
void BusyIndicator::hideEvent(QHideEvent *) { m_timer->stop(); }

QLabel *fieldLabel(const QString &text, QWidget *parent) {
    auto *label = new QLabel(text, parent);
    label->setProperty("textStyle", QStringLiteral("secondary"));
    label->setStyleSheet(QStringLiteral("font-size: 12px; font-weight: bold; letter-spacing: 1px;"));
    return label;
}

void setMasked(QLineEdit *field, bool masked) {
    // Set only on a field without a style sheet, so repeated calls do not restyle it and a style
    // of its own is kept.
    if (field->styleSheet().isEmpty()) field->setStyleSheet(QStringLiteral("lineedit-password-character: 8226;"));
    field->setEchoMode(masked ? QLineEdit::Password : QLineEdit::Normal);
}

QColor accentOf(const QWidget *w) { return w->palette().color(QPalette::Highlight); }

} // namespace auth_ui
