#include "core/ui/screen_room.h"

#include <QDialog>
#include <QEvent>
#include <QGuiApplication>
#include <QLayout>
#include <QPointer>
#include <QScreen>
#include <QScrollArea>
#include <QWindow>
#include <algorithm>

namespace ui {

namespace {

std::optional<QRect> g_availableForTesting;

// A title bar and borders, as most window managers draw them (the platform tells its own only
// once a window is shown).
constexpr QMargins kAssumedFrame{2, 32, 2, 2};

// `outer` moved the least distance that puts it inside `area` (its top-left corner inside
// when it is larger).
QRect heldInside(QRect outer, const QRect &area) {
    outer.moveLeft(std::max(area.left(), std::min(outer.left(), area.right() + 1 - outer.width())));
    outer.moveTop(std::max(area.top(), std::min(outer.top(), area.bottom() + 1 - outer.height())));
    return outer;
}

QSize roomFor(const QWidget *window, const QRect &area) {
    const QMargins frame = frameAllowance(window);
    return {area.width() - frame.left() - frame.right(), area.height() - frame.top() - frame.bottom()};
}

// The scroll areas of the dialog's body (not those inside another) show as much of their
// content as `spare` more pixels of height allow, the first ones first.
void growScrollAreas(QDialog *dialog, int spare) {
    const auto areas = dialog->findChildren<QScrollArea *>();
    for (QScrollArea *area : areas) {
        if (spare <= 0) return;
        if (!area->widget() || !area->isVisibleTo(dialog)) continue;
        bool nested = false;
        for (QWidget *p = area->parentWidget(); p && p != dialog; p = p->parentWidget())
            nested = nested || qobject_cast<QScrollArea *>(p);
        if (nested) continue;
        const int frame = 2 * area->frameWidth();
        const int wanted = area->widget()->sizeHint().height() + frame;
        const int has = std::max(area->sizeHint().height(), area->minimumHeight());
        if (wanted <= has) continue;
        const int grown = std::min(wanted, has + spare);
        area->setMinimumHeight(grown);
        spare -= grown - has;
    }
}

void place(QDialog *dialog, QSize size) {
    QWidget *over = dialog->parentWidget() ? dialog->parentWidget()->window() : nullptr;
    const QRect area = availableGeometry(over ? over : dialog);
    const QMargins frame = frameAllowance(dialog);
    QRect client(QPoint(), size);
    client.moveCenter(over ? over->frameGeometry().center() : area.center());
    const QRect outer = heldInside(client.marginsAdded(frame), area);
    dialog->setGeometry(outer.marginsRemoved(frame));
}

// Keeps a shown dialog inside the screen when its content makes it grow.
class Keeper : public QObject {
public:
    explicit Keeper(QDialog *dialog) : QObject(dialog), m_dialog(dialog) { dialog->installEventFilter(this); }

    bool eventFilter(QObject *watched, QEvent *event) override {
        if (watched == m_dialog && event->type() == QEvent::Resize && m_dialog->isVisible() && !m_placing) {
            const QRect area = availableGeometry(m_dialog);
            const QRect outer = m_dialog->geometry().marginsAdded(frameAllowance(m_dialog));
            if (!area.contains(outer)) {
                m_placing = true;
                const QRect held = heldInside(outer, area).marginsRemoved(frameAllowance(m_dialog));
                m_dialog->move(held.topLeft() - (m_dialog->geometry().topLeft() - m_dialog->pos()));
                m_placing = false;
            }
        }
        return false;
    }

private:
    QDialog *m_dialog;
    bool m_placing = false;
};

} // namespace

QRect availableGeometry(const QWidget *w) {
    if (g_availableForTesting) return *g_availableForTesting;
    QScreen *screen = w ? w->screen() : nullptr;
    if (!screen) screen = QGuiApplication::primaryScreen();
    return screen ? screen->availableGeometry() : QRect(0, 0, 1024, 768);
}

void setAvailableGeometryForTesting(std::optional<QRect> area) { g_availableForTesting = area; }

QMargins frameAllowance(const QWidget *window) {
    const QWindow *handle = window ? window->windowHandle() : nullptr;
    const QMargins known = handle ? handle->frameMargins() : QMargins();
    // The same before the window is shown as after: the larger of each side.
    return {std::max(known.left(), kAssumedFrame.left()), std::max(known.top(), kAssumedFrame.top()),
            std::max(known.right(), kAssumedFrame.right()), std::max(known.bottom(), kAssumedFrame.bottom())};
}

void fitToScreen(QDialog *dialog) {
    if (!dialog) return;
    QWidget *over = dialog->parentWidget() ? dialog->parentWidget()->window() : nullptr;
    const QSize room = roomFor(dialog, availableGeometry(over ? over : dialog));
    dialog->ensurePolished();
    QLayout *layout = dialog->layout();
    if (layout) layout->activate();
    const bool sized = dialog->testAttribute(Qt::WA_Resized);
    // A size the caller chose stays; otherwise the scroll areas take what the room leaves.
    if (!sized) growScrollAreas(dialog, room.height() - dialog->sizeHint().height());
    if (layout) layout->activate();
    // Never larger than the room; a dialog whose layout cannot shrink that far keeps what it
    // needs (and shows where it leaves the screen).
    const QSize least = dialog->minimumSize().expandedTo(layout ? layout->totalMinimumSize() : QSize());
    if (least.width() <= room.width() && least.height() <= room.height())
        dialog->setMaximumSize(dialog->maximumSize().boundedTo(room));
    const QSize wanted = sized ? dialog->size() : dialog->sizeHint();
    place(dialog, wanted.expandedTo(least).boundedTo(dialog->maximumSize()));
    bool kept = false;
    for (QObject *child : dialog->children()) kept = kept || dynamic_cast<Keeper *>(child);
    if (!kept) new Keeper(dialog);
}

} // namespace ui
