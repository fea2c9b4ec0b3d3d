#include "reach.h"

#include <QAbstractButton>
#include <QAbstractScrollArea>
#include <QApplication>
#include <QFrame>
#include <QMap>
#include <QScrollArea>
#include <QScrollBar>
#include <QWidget>

#include "core/ui/snack_bar.h"
#include "core/ui/widgets.h"

namespace gallery {

namespace {

QString keyOf(const QWidget *w) {
    QStringList names;
    for (const QWidget *p = w; p && !p->isWindow(); p = p->parentWidget())
        if (!p->objectName().isEmpty() && !p->objectName().startsWith(QLatin1String("qt_")))
            names.prepend(p->objectName());
    return names.join(QLatin1Char('/')) + QStringLiteral(" (") + QString::fromLatin1(w->metaObject()->className()) +
           QLatin1Char(')');
}

// The scroll area whose view `w` lies in, when `w` is that view's child or further down.
const QAbstractScrollArea *viewedBy(const QWidget *w) {
    const QWidget *parent = w->parentWidget();
    if (!parent) return nullptr;
    if (auto *area = qobject_cast<const QAbstractScrollArea *>(parent->parentWidget()); area && area->viewport() == parent)
        return area;
    return nullptr;
}

// `w`'s left and right edges in its window, cut by the views of the scroll areas it lies in;
// `cut` tells whether a view cut it across.
struct Across {
    int left = 0, right = 0;
    bool cut = false;
};

Across across(const QWidget *w) {
    const QWidget *top = w->window();
    const int left = w->mapTo(top, QPoint()).x();
    Across out{left, left + w->width(), false};
    for (const QWidget *p = w; p && p != top; p = p->parentWidget())
        if (viewedBy(p)) {
            const QWidget *view = p->parentWidget();
            const int viewLeft = view->mapTo(top, QPoint()).x();
            const int viewRight = viewLeft + view->width();
            if (out.left < viewLeft || out.right > viewRight) out.cut = true;
            out.left = std::max(out.left, viewLeft);
            out.right = std::min(out.right, viewRight);
        }
    return out;
}

bool reachable(const QAbstractButton *button) {
    if (!button->isVisible() || !button->isEnabled() || button->width() <= 0) return false;
    const Across a = across(button);
    return !a.cut && a.left >= 0 && a.right <= button->window()->width();
}

QList<QWidget *> shown(QWidget *surface) {
    QList<QWidget *> out;
    for (QWidget *w : surface->findChildren<QWidget *>())
        if (w->isVisible()) out << w;
    return out;
}

} // namespace

QString buttonKey(const QAbstractButton *button) { return keyOf(button); }

QSet<QString> reachableButtons(const QList<QWidget *> &surfaces) {
    QSet<QString> out;
    for (QWidget *surface : surfaces)
        for (QWidget *w : shown(surface))
            if (auto *button = qobject_cast<QAbstractButton *>(w); button && reachable(button)) out.insert(keyOf(button));
    return out;
}

QSet<QString> sidewaysScrolling(const QList<QWidget *> &surfaces) {
    QSet<QString> out;
    for (QWidget *surface : surfaces)
        for (QWidget *w : shown(surface))
            if (auto *area = qobject_cast<QAbstractScrollArea *>(w); area && area->horizontalScrollBar()->isVisible())
                out.insert(keyOf(area));
    return out;
}

QStringList snackBarFaults(const QList<QWidget *> &surfaces) {
    QStringList faults;
    for (QWidget *surface : surfaces)
        for (QFrame *bar : surface->findChildren<QFrame *>(QStringLiteral("snackBar"))) {
            if (!bar->isVisible() || bar->window() != surface) continue;
            const QRect over = ui::shownPart(bar, surface);
            if (over.isEmpty()) continue;
            // Under something drawn over it (a sheet): what it covers is not reachable anyway.
            if (const QWidget *atCentre = surface->childAt(over.center()); atCentre && atCentre != bar && !bar->isAncestorOf(atCentre))
                continue;
            QSet<QString> noted;
            for (auto *button : surface->findChildren<QAbstractButton *>()) {
                if (!button->isVisible() || !button->isEnabled() || button->window() != surface || bar->isAncestorOf(button))
                    continue;
                bool floating = false;
                for (const QWidget *p = button; p && p != surface; p = p->parentWidget())
                    floating = floating || p->property(ui::kFloatsProperty).toBool();
                const QString key = keyOf(button);
                if (floating || noted.contains(key) || !ui::shownPart(button, surface).intersects(over)) continue;
                noted.insert(key);
                faults << QStringLiteral("%1: covers %2").arg(keyOf(bar), key);
            }
        }
    return faults;
}

QStringList probeSnackBar(const QList<QWidget *> &surfaces) {
    QWidget *top = nullptr;
    for (QWidget *surface : surfaces)
        if (surface->isVisible() && !(surface->windowType() == Qt::Popup)) top = surface;
    if (!top) return {};
    // As the terminal tells a product added whose server name runs long.
    const QString name = QStringLiteral("Nasi Bungkus Ayam Goreng Sambal Matah ").repeated(60).trimmed();
    ui::showSnackBar(top, name + QStringLiteral(" ditambahkan ke keranjang"), ui::SnackKind::Normal, 60000);
    // It places itself once what was just shown has been laid out.
    for (int i = 0; i < 3; ++i) QApplication::processEvents();
    const QStringList faults = snackBarFaults(surfaces);
    ui::hideSnackBar(top);
    QApplication::processEvents();
    return faults;
}

QStringList reachFaults(const QList<QWidget *> &surfaces, const QSet<QString> &buttons,
                        const QSet<QString> &scrolledBefore) {
    QStringList faults;
    QSet<QString> reached;
    const QWidget *main = surfaces.value(0);
    for (QWidget *surface : surfaces) {
        if (surface != main && main) {
            const int right = surface->mapToGlobal(QPoint(surface->width(), 0)).x();
            const int mainRight = main->mapToGlobal(QPoint(main->width(), 0)).x();
            if (right > mainRight)
                faults << QStringLiteral("%1: ends at x=%2, past its window's right edge (%3)")
                              .arg(keyOf(surface))
                              .arg(right)
                              .arg(mainRight);
        }
        QSet<QString> noted; // one line for the widgets of one key
        for (QWidget *w : shown(surface)) {
            const QString key = keyOf(w);
            if (auto *button = qobject_cast<QAbstractButton *>(w); button && reachable(button)) reached.insert(key);
            const Across a = across(w);
            if (a.right > surface->width() && !noted.contains(key)) {
                noted.insert(key);
                faults << QStringLiteral("%1: ends at x=%2, past its window's right edge (%3)")
                              .arg(key)
                              .arg(a.right)
                              .arg(surface->width());
            }
            auto *area = qobject_cast<QAbstractScrollArea *>(w);
            if (!area) continue;
            if (area->horizontalScrollBar()->isVisible() && !scrolledBefore.contains(key))
                faults << QStringLiteral("%1: scrolls sideways").arg(key);
            auto *scroll = qobject_cast<QScrollArea *>(area);
            if (scroll && scroll->widget() && scroll->widget()->isVisible() &&
                scroll->widget()->width() > scroll->viewport()->width() + 1 &&
                scroll->horizontalScrollBarPolicy() == Qt::ScrollBarAlwaysOff)
                faults << QStringLiteral("%1: its content is %2 px wide in a view of %3 that does not scroll sideways")
                              .arg(key)
                              .arg(scroll->widget()->width())
                              .arg(scroll->viewport()->width());
        }
    }
    // What became of a lost button: gone, hidden, disabled, or where a view cuts it.
    QMap<QString, QString> state;
    for (QWidget *surface : surfaces)
        for (auto *button : surface->findChildren<QAbstractButton *>()) {
            const QString key = keyOf(button);
            if (!buttons.contains(key) || reached.contains(key) || state.contains(key)) continue;
            const Across a = across(button);
            state.insert(key, !button->isVisible()   ? QStringLiteral("hidden")
                              : !button->isEnabled() ? QStringLiteral("disabled")
                                                     : QStringLiteral("at x=%1..%2%3")
                                                           .arg(a.left)
                                                           .arg(a.right)
                                                           .arg(a.cut ? QStringLiteral(", cut by a view") : QString()));
        }
    QStringList lost;
    for (const QString &key : buttons)
        if (!reached.contains(key)) lost << key;
    lost.sort();
    for (const QString &key : lost)
        faults << key + QStringLiteral(": shown with the ordinary replies, out of reach now (%1)")
                            .arg(state.value(key, QStringLiteral("gone")));
    return faults;
}

} // namespace gallery
