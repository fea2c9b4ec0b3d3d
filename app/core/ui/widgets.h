#pragma once
// Small building blocks the screens share.

#include <QString>

class QFrame;
class QWidget;

namespace ui {

// A rounded card in the base colour with a thin border; the style is keyed to its objectName.
QFrame *cardFrame(const QString &objectName, QWidget *parent, int radius);
// The card look of a frame made by cardFrame, or none (a narrow page shows its area bare).
void setCardLook(QFrame *card, bool asCard, int radius);

// A page with an endless progress bar (named `indicatorName`) alone in its middle.
QWidget *loadingPage(const QString &indicatorName, QWidget *parent);

} // namespace ui
