/*
 * Steps margins by window size and measures a widget's top-level window; null yields Qt's invalid
 * -1 by -1, which counts as narrow.
 */
#include "core/utils/responsive.h"

static int inset(double extent) { return extent >= 900 ? 24 : extent >= 600 ? 16 : 12; }

QMargins Responsive::padding(double width, double height) {
    return QMargins(inset(width), inset(height), inset(width), inset(height));
}

QSizeF Responsive::windowSize(const QWidget *w) {
    if (!w) return {};
    const QWidget *top = w->window();
    return QSizeF(top->size());
}
