/*
 * Paints a dark gradient page whose logo, title, footer and spinner appear in stages, then moves
 * on to the home or login route. One progress value from 0 to 1 drives the staging: the animation
 * writes it, frameAt turns it into a scale and opacities, and applyFrame hands these to the
 * widgets. A separate single-shot timer decides when to leave, so navigation does not depend on
 * the animation reaching its end. The sign-in state matters only at that moment.
 */
#include "screens/splash/splash_screen.h"

#include <QGraphicsOpacityEffect>
#include <QLabel>
#include <QLinearGradient>
#include <QPainter>
#include <QPainterPath>
#include <QTimer>
#include <QVBoxLayout>
#include <QVariantAnimation>
#include <algorithm>
#include <cmath>

#include "core/app_theme.h"
#include "core/constants/app_constants.h"
#include "core/ui/assets.h"
#include "core/ui/navigator.h"
#include "core/ui/screen_guard.h"
#include "core/utils/trace.h"

namespace {

// Maps overall progress to the local progress of one stage, held at 0 before it and at 1 after it:
// interval(0.55, 0.4, 0.7) gives 0.5. begin and end must differ, as their difference is the
// divisor.
double interval(double t, double begin, double end) { return std::clamp((t - begin) / (end - begin), 0.0, 1.0); }

// Cubic(0.42, 0, 1, 1).
double easeIn(double x) {
    // Built on the first call and reused, since this runs three times for each frame. The curve
    // starts slowly: halfway through a stage it yields about 0.32.
    static const QEasingCurve curve = [] {
        QEasingCurve c(QEasingCurve::BezierSpline);
        c.addCubicBezierSegment(QPointF(0.42, 0.0), QPointF(1.0, 1.0), QPointF(1.0, 1.0));
        return c;
    }();
    return curve.valueForProgress(x);
}

// Elastic out with period 0.4.
double elasticOut(double x) {
    if (x <= 0.0) return 0.0;
    // The formula alone would give about 1.001 at x = 1, so this makes the logo settle at exactly
    // full size. In between the result passes 1: x = 0.2 gives 0.25 * sin(pi / 2) + 1 = 1.25.
    if (x >= 1.0) return 1.0;
    const double period = 0.4;
    const double s = period / 4.0;
    return std::pow(2.0, -10.0 * x) * std::sin((x - s) * (2.0 * M_PI) / period) + 1.0;
}

QFont textFont(int pixelSize, bool bold) {
    QFont f(AppTheme::fontFamily());
    f.setPixelSize(pixelSize);
    f.setBold(bold);
    return f;
}

// The white tile with the logo, scaled about its centre and faded.
class LogoTile : public QWidget {
public:
    explicit LogoTile(QWidget *parent) : QWidget(parent) {
        setObjectName(QStringLiteral("splashLogo"));
        setFixedSize(170, 170);   // the 110 tile plus room for its shadow and the overshoot
        m_logo.load(ui::assetPath(QStringLiteral("assets/img/logo.png")));
    }
    // Only stores the values and schedules a repaint; opacity is clamped when painting, while
    // scale may exceed 1 during the overshoot.
    void setFrame(double scale, double opacity) {
        m_scale = scale;
        m_opacity = opacity;
        update();
    }

protected:
    void paintEvent(QPaintEvent *) override {
        QPainter p(this);
        p.setRenderHint(QPainter::Antialiasing);
        p.setRenderHint(QPainter::SmoothPixmapTransform);
        p.setOpacity(std::clamp(m_opacity, 0.0, 1.0));
        // The origin must move to the centre before scaling, because the tile is drawn around (0,
        // 0). Scaling first at 0.5 would put its centre at 42.5 instead of 85.
        p.translate(width() / 2.0, height() / 2.0);
        p.scale(m_scale, m_scale);
        const QRectF tile(-55, -55, 110, 110);
        // Soft shadow in the accent at 20 %, 10 below, blur 30.
        for (int i = 15; i >= 1; --i) {
            // Each of the 15 layers has an alpha of int(51 / 15) = 3. They grow from 1 to 15
            // beyond the tile and overlap most near it, so the shadow thins outwards.
            QColor c(0x10, 0xB9, 0x81, int(0.2 * 255 / 15.0));
            p.setPen(Qt::NoPen);
            p.setBrush(c);
            p.drawRoundedRect(tile.translated(0, 10).adjusted(-i, -i, i, i), 30 + i, 30 + i);
        }
        QPainterPath clip;
        clip.addRoundedRect(tile, 30, 30);
        p.fillPath(clip, Qt::white);
        // If the image did not load, the plain white tile remains. The clip keeps the picture
        // inside the rounded corners.
        if (!m_logo.isNull()) {
            p.setClipPath(clip);
            p.drawPixmap(tile.toRect(), m_logo);
        }
    }

private:
    QPixmap m_logo;
    double m_scale = 0.5;
    double m_opacity = 0.0;
};

// A 32 x 32 ring with a stroke of 3 that keeps turning.
class Spinner : public QWidget {
public:
    explicit Spinner(QWidget *parent) : QWidget(parent) {
        setObjectName(QStringLiteral("splashSpinner"));
        setFixedSize(32, 32);
        m_clock.start();
        // Repaints about 60 times a second. The angle comes from the elapsed clock, not a tick
        // count, so late or dropped ticks do not change the turning speed.
        auto *tick = new QTimer(this);
        connect(tick, &QTimer::timeout, this, qOverload<>(&QWidget::update));
        tick->start(16);
    }

protected:
    void paintEvent(QPaintEvent *) override {
        QPainter p(this);
        p.setRenderHint(QPainter::Antialiasing);
        // Inset by half the stroke width, so the 3-wide line stays inside the widget.
        const QRectF ring = QRectF(rect()).adjusted(1.5, 1.5, -1.5, -1.5);
        p.setPen(QPen(QColor(0xFF334155), 3));
        p.drawEllipse(ring);
        const double ms = double(m_clock.elapsed());
        // Negative because Qt counts positive angles counter-clockwise, and the ring should turn
        // clockwise: 250 ms gives -90 degrees.
        const int start = int(-(ms * 0.36)) % 360;                 // one turn a second
        // The arc's length swings between 60 and 260 degrees, so it never closes into a full ring.
        const int span = 60 + int(200 * (0.5 + 0.5 * std::sin(ms / 400.0)));
        p.setPen(QPen(QColor(0xFF38BDF8), 3, Qt::SolidLine, Qt::RoundCap));
        // drawArc takes sixteenths of a degree.
        p.drawArc(ring, start * 16, span * 16);
    }

private:
    QElapsedTimer m_clock;
};

QLabel *makeLabel(QWidget *parent, const QString &name, const QString &text, int size, bool bold, QRgb color) {
    auto *l = new QLabel(text, parent);
    l->setObjectName(name);
    l->setFont(textFont(size, bold));
    l->setAlignment(Qt::AlignCenter);
    // name() yields #rrggbb, so the alpha byte of the colour is dropped.
    l->setStyleSheet(QStringLiteral("color: %1; background: transparent;").arg(QColor::fromRgba(color).name()));
    return l;
}

} // namespace

// The stages overlap on purpose: the logo is fully opaque at 0.4, where the text starts, but its
// scale keeps springing until 0.6. The spinner fades in from 0.7. At t = 0.12 the scale is 0.5 +
// 0.5 * 1.25 = 1.125.
SplashScreen::Frame SplashScreen::frameAt(double t) {
    t = std::clamp(t, 0.0, 1.0);
    return Frame{
        0.5 + 0.5 * elasticOut(interval(t, 0.0, 0.6)),
        easeIn(interval(t, 0.0, 0.4)),
        easeIn(interval(t, 0.4, 0.7)),
        easeIn(interval(t, 0.7, 1.0)),
    };
}

SplashScreen::SplashScreen(SignInState signIn, QWidget *parent) : QWidget(parent), m_signIn(std::move(signIn)) {
    setObjectName(QStringLiteral("splashScreen"));
    trace::markPaints(this, [] { return QStringLiteral("start: splash painted"); });

    auto *column = new QVBoxLayout(this);
    column->setContentsMargins(0, 0, 0, 32);
    column->setSpacing(0);
    column->addStretch(1);

    m_logo = new LogoTile(this);
    column->addWidget(m_logo, 0, Qt::AlignHCenter);
    column->addSpacing(32 - 30);   // the tile widget carries 30 of room below the tile

    m_title = makeLabel(this, QStringLiteral("splashTitle"), QStringLiteral("BREVOLAN"), 32, true, 0xFFFFFFFF);
    QFont titleFont = m_title->font();
    titleFont.setLetterSpacing(QFont::AbsoluteSpacing, 4);
    m_title->setFont(titleFont);
    // The widget takes ownership of its effect; the pointer is kept so that applyFrame can change
    // the opacity.
    m_titleFade = new QGraphicsOpacityEffect(m_title);
    m_title->setGraphicsEffect(m_titleFade);
    column->addWidget(m_title, 0, Qt::AlignHCenter);
    column->addSpacing(48);

    m_spinner = new Spinner(this);
    m_spinnerFade = new QGraphicsOpacityEffect(m_spinner);
    m_spinner->setGraphicsEffect(m_spinnerFade);
    column->addWidget(m_spinner, 0, Qt::AlignHCenter);
    column->addStretch(1);

    m_footer = new QWidget(this);
    m_footer->setObjectName(QStringLiteral("splashFooter"));
    auto *footer = new QVBoxLayout(m_footer);
    footer->setContentsMargins(0, 0, 0, 0);
    footer->setSpacing(4);
    footer->addWidget(makeLabel(m_footer, QStringLiteral("splashPoweredBy"), QStringLiteral("Powered by"), 10, false, 0xFF64748B));
    footer->addWidget(makeLabel(m_footer, QStringLiteral("splashInstitution"), QStringLiteral("Pondok Modern Tirvanesa"), 11,
                                true, 0xFF94A3B8));
    footer->addWidget(makeLabel(m_footer, QStringLiteral("splashVersion"), AppConstants::versionWithBuild(), 10, false,
                                0xFF64748B));
    m_footerFade = new QGraphicsOpacityEffect(m_footer);
    // One effect on the container fades its three labels together.
    m_footer->setGraphicsEffect(m_footerFade);
    column->addWidget(m_footer);

    m_controller = new QVariantAnimation(this);
    m_controller->setDuration(animationMs);
    // Both ends must be doubles; integers would be interpolated as integers and lose the steps
    // between 0 and 1.
    m_controller->setStartValue(0.0);
    m_controller->setEndValue(1.0);
    connect(m_controller, &QVariantAnimation::valueChanged, this, [this](const QVariant &v) {
        m_t = v.toDouble();
        applyFrame();
    });
    // Applies the starting state before anything is shown, as a new opacity effect is partly
    // visible by default. It must follow the creation of the logo and all three effects, which
    // applyFrame uses without checks.
    applyFrame();
    m_controller->start();

    // Owned by the page: removed with it, the wait does nothing.
    auto *wait = new QTimer(this);
    wait->setObjectName(QStringLiteral("splashWait"));
    wait->setSingleShot(true);
    connect(wait, &QTimer::timeout, this, &SplashScreen::navigateToDestination);
    wait->start(navigateAfterMs);
}

void SplashScreen::setProgress(double t) {
    m_t = std::clamp(t, 0.0, 1.0);
    // Stops the animation so its next tick cannot overwrite the value set here. The navigation
    // timer keeps running.
    m_controller->stop();
    applyFrame();
}

void SplashScreen::applyFrame() {
    const Frame f = frameAt(m_t);
    // The cast relies on the constructor having put a LogoTile in m_logo.
    static_cast<LogoTile *>(m_logo)->setFrame(f.logoScale, f.logoOpacity);
    m_titleFade->setOpacity(f.textOpacity);
    m_footerFade->setOpacity(f.textOpacity);
    m_spinnerFade->setOpacity(f.loaderOpacity);
    update();
}

void SplashScreen::navigateToDestination() {
    if (!ui::isAlive(this)) return;
    ui::Navigator *navigator = ui::Navigator::of(this);
    // Leaves the navigator alone when another page is current, so a late timer does not replace
    // that page.
    if (!navigator || navigator->currentPage() != this) return;
    // The sign-in state is read once, without listening.
    const bool signedIn = m_signIn.signedIn();
    navigator->pushReplacement(signedIn ? QStringLiteral("/home") : QStringLiteral("/login"));
}

void SplashScreen::paintEvent(QPaintEvent *) {
    QPainter p(this);
    // Rebuilt from the current rectangle on each paint, so the diagonal follows a resize.
    QLinearGradient g(rect().topLeft(), rect().bottomRight());
    g.setColorAt(0.0, QColor(0xFF0F172A));
    g.setColorAt(1.0, QColor(0xFF1E293B));
    p.fillRect(rect(), g);
}
