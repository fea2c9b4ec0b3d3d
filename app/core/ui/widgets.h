#pragma once
// Small building blocks the screens share.

#include <QFrame>
#include <QString>
#include <functional>

class QMouseEvent;
class QWidget;

namespace ui {

// A rounded card in the base colour with a thin border; the style is keyed to its objectName.
QFrame *cardFrame(const QString &objectName, QWidget *parent, int radius);
// The card look of a frame made by cardFrame, or none (a narrow page shows its area bare).
void setCardLook(QFrame *card, bool asCard, int radius);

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
