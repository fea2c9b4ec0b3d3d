#pragma once
// The first page: the logo, the product name and a spinner fade in over two seconds; after
// 2600 ms the page replaces itself with "/home" when signed in, else with "/login".

#include <QElapsedTimer>
#include <QPointer>
#include <QWidget>

#include "widgets/common/auth_guard.h"

class QLabel;
class QGraphicsOpacityEffect;
class QVariantAnimation;

class SplashScreen : public QWidget {
    Q_OBJECT
public:
    static constexpr int animationMs = 2000;
    static constexpr int navigateAfterMs = 2600;

    // The four animated values at controller value t (0..1 over the two seconds).
    struct Frame {
        double logoScale;
        double logoOpacity;
        double textOpacity;
        double loaderOpacity;
    };
    static Frame frameAt(double t);

    explicit SplashScreen(SignInState signIn, QWidget *parent = nullptr);

    Frame currentFrame() const { return frameAt(m_t); }
    // Jumps the animation to t (tests; the timer keeps running).
    void setProgress(double t);

protected:
    void paintEvent(QPaintEvent *event) override;

private:
    void navigateToDestination();
    void applyFrame();

    SignInState m_signIn;
    QVariantAnimation *m_controller = nullptr;
    double m_t = 0.0;
    QWidget *m_logo = nullptr;
    QWidget *m_spinner = nullptr;
    QLabel *m_title = nullptr;
    QWidget *m_footer = nullptr;
    QGraphicsOpacityEffect *m_titleFade = nullptr;
    QGraphicsOpacityEffect *m_footerFade = nullptr;
    QGraphicsOpacityEffect *m_spinnerFade = nullptr;
};
