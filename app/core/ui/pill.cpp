/*
 * Builds a badge from an optional icon and a one-line label, coloured through one style sheet made
 * from the stored PillStyle. The constructor sets the font and the icon size; colours, border and
 * corner radius go through applyStyle(), which runs again on a new style and on a resize, because
 * the radius depends on the height. keepChipSize() has to follow a change of text or font, since
 * it measures the label as it then stands.
 */
#include "core/ui/pill.h"

#include <QHBoxLayout>
#include <QLabel>

#include "core/ui/icons.h"
#include "core/ui/shown_text.h"
#include "core/ui/widgets.h"

namespace ui {

namespace {
QString rgba(const QColor &c, qreal alpha) {
    return QStringLiteral("rgba(%1, %2, %3, %4)").arg(c.red()).arg(c.green()).arg(c.blue()).arg(qBound(0.0, alpha, 1.0));
}
} // namespace

int chipWidest(const QFontMetrics &metrics, int mostChars) { return metrics.averageCharWidth() * mostChars; }

// With an average character 7 pixels wide, 24 of them give 168: a label that asks for 90 may take
// 90 to 168, one that asks for 300 is held at exactly 168.
void keepChipSize(QLabel *label, int mostChars) {
    label->ensurePolished(); // a style sheet's font counts
    const QFontMetrics metrics(label->font());
    const int widest = chipWidest(metrics, mostChars);
    label->setMinimumWidth(qMin(label->sizeHint().width(), widest));
    label->setMaximumWidth(widest);
}

Pill::Pill(const QString &text, const PillStyle &style, const QString &iconName, QWidget *parent)
    : QFrame(parent), m_style(style) {
    setObjectName(QStringLiteral("pill"));
    setAttribute(Qt::WA_StyledBackground, true);
    setSizePolicy(QSizePolicy::Maximum, QSizePolicy::Fixed);
    auto *row = new QHBoxLayout(this);
    row->setContentsMargins(8, 3, 8, 3);
    row->setSpacing(4);
    QFont f = font();
    // A pixel size wins over the delta. The delta needs a font sized in points (pointSizeF() is -1
    // for one sized in pixels) and stops at 6 points.
    if (m_style.pixelSize > 0) f.setPixelSize(m_style.pixelSize);
    else if (m_style.pointSizeDelta && f.pointSizeF() > 0) f.setPointSizeF(qMax(6.0, f.pointSizeF() + m_style.pointSizeDelta));
    f.setBold(m_style.bold);
    if (!iconName.isEmpty()) {
        m_icon = ui::iconLabel(iconName, QFontMetrics(f).height(), this);
        m_icon->setObjectName(QStringLiteral("pillIcon"));
        row->addWidget(m_icon);
    }
    m_label = new ElidedLabel(text, this);
    m_label->setObjectName(QStringLiteral("pillText"));
    m_label->setFont(f);
    keepChipSize(m_label);
    row->addWidget(m_label);
    applyStyle();
}

void Pill::setText(const QString &text) {
    m_label->setText(text);
    keepChipSize(m_label);
}
QString Pill::text() const { return m_label->text(); }

void Pill::setStyle(const PillStyle &style) {
    m_style = style;
    applyStyle();
}

void Pill::resizeEvent(QResizeEvent *event) {
    QFrame::resizeEvent(event);
    applyStyle();
}

void Pill::applyStyle() {
    const QColor c = m_style.color.isValid() ? m_style.color : palette().color(QPalette::WindowText);
    // At a height of 22 the default 999 becomes 11, a half circle at each end.
    const int radius = qMin(m_style.radius, qMax(1, height() / 2));
    // Keyed to the class, not the name: screens name their badges ("purchaseRowStatus").
    QString sheet = QStringLiteral("ui--Pill { background-color: %1; border-radius: %2px; %3 }")
                        .arg(rgba(c, m_style.backgroundAlpha))
                        .arg(radius)
                        .arg(m_style.borderAlpha > 0 ? QStringLiteral("border: 1px solid %1;").arg(rgba(c, m_style.borderAlpha))
                                                     : QStringLiteral("border: none;"));
    sheet += QStringLiteral(" QLabel { color: %1; background: transparent; border: none; }").arg(c.name());
    setStyleSheet(sheet);
}

} // namespace ui
