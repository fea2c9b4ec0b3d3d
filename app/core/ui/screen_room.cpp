#include "core/ui/screen_room.h"

#include <QDialog>
#include <QEvent>
#include <QGuiApplication>
#include <QLayout>
#include <QPointer>
#include <QScreen>
#include <QScrollArea>
#include <QScrollBar>
#include <QWindow>
#include <algorithm>
#include <utility>
#include <vector>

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

// Sizes and places one dialog, and does it again when its window or the screen changes; holds
// it inside the screen when its content makes it grow. Remembers what the caller set (a size,
// a largest size, the least heights of its scroll areas), so that each fit starts from there.
class Fit : public QObject {
public:
    explicit Fit(QDialog *dialog)
        : QObject(dialog), m_dialog(dialog), m_callerMaximum(dialog->maximumSize()) {
        if (dialog->testAttribute(Qt::WA_Resized)) m_callerSize = dialog->size();
        dialog->installEventFilter(this);
        if (QWidget *over = window()) {
            m_window = over;
            over->installEventFilter(this);
        }
        if (QScreen *screen = (m_window ? m_window.data() : dialog)->screen())
            connect(screen, &QScreen::availableGeometryChanged, this, [this] { refit(); });
    }

    void apply() {
        QDialog *dialog = m_dialog;
        QWidget *over = window();
        const QRect area = availableGeometry(over ? over : dialog);
        const QSize room = roomFor(dialog, area);
        dialog->ensurePolished();
        for (const auto &[area, least] : m_leastHeights)
            if (area) area->setMinimumHeight(least);
        dialog->setMaximumSize(m_callerMaximum);
        QLayout *layout = dialog->layout();
        if (layout) layout->activate();
        // A size the caller chose stays; otherwise the scroll areas take what the room leaves.
        if (!m_callerSize) growScrollAreas(room.height() - dialog->sizeHint().height());
        roomForScrollBars();
        if (layout) layout->activate();
        // Never larger than the room; a dialog whose layout cannot shrink that far keeps what
        // it needs (and shows where it leaves the screen).
        const QSize least = dialog->minimumSize().expandedTo(layout ? layout->totalMinimumSize() : QSize());
        if (least.width() <= room.width() && least.height() <= room.height())
            dialog->setMaximumSize(m_callerMaximum.boundedTo(room));
        const QSize wanted = m_callerSize.value_or(dialog->sizeHint());
        QSize size = wanted.expandedTo(least).boundedTo(dialog->maximumSize());
        // Texts that wrap take as many lines as the width it gets asks: a dialog narrower than
        // its hint (a long name held to its largest width) is as tall as they need.
        if (!m_callerSize && layout && layout->hasHeightForWidth())
            size.setHeight(std::min(std::max(size.height(), layout->totalHeightForWidth(size.width())),
                                    dialog->maximumHeight()));
        QRect client(QPoint(), size);
        client.moveCenter(over ? over->frameGeometry().center() : area.center());
        const QMargins frame = frameAllowance(dialog);
        m_placing = true;
        dialog->setGeometry(heldInside(client.marginsAdded(frame), area).marginsRemoved(frame));
        m_placing = false;
    }

    bool eventFilter(QObject *watched, QEvent *event) override {
        if (m_placing || !m_dialog->isVisible()) return false;
        const QEvent::Type type = event->type();
        if (watched == m_window && (type == QEvent::Resize || type == QEvent::Move)) {
            refit();
        } else if (watched == m_dialog && type == QEvent::Resize) {
            const QRect area = availableGeometry(m_dialog);
            const QMargins frame = frameAllowance(m_dialog);
            const QRect outer = m_dialog->geometry().marginsAdded(frame);
            if (!area.contains(outer)) {
                m_placing = true;
                const QRect held = heldInside(outer, area).marginsRemoved(frame);
                m_dialog->move(held.topLeft() - (m_dialog->geometry().topLeft() - m_dialog->pos()));
                m_placing = false;
            }
        }
        return false;
    }

private:
    QWidget *window() const { return m_dialog->parentWidget() ? m_dialog->parentWidget()->window() : nullptr; }

    void refit() {
        if (m_dialog->isVisible()) apply();
    }

    // The scroll areas of the dialog's body (not those inside another) show as much of their
    // content as `spare` more pixels of height allow, the first ones first.
    void growScrollAreas(int spare) {
        const auto areas = m_dialog->findChildren<QScrollArea *>();
        for (QScrollArea *area : areas) {
            if (spare <= 0) return;
            if (!area->widget() || !area->isVisibleTo(m_dialog)) continue;
            bool nested = false;
            for (QWidget *p = area->parentWidget(); p && p != m_dialog; p = p->parentWidget())
                nested = nested || qobject_cast<QScrollArea *>(p);
            if (nested) continue;
            const int wanted = area->widget()->sizeHint().height() + 2 * area->frameWidth();
            const int has = std::max(area->sizeHint().height(), area->minimumHeight());
            if (wanted <= has) continue;
            if (std::none_of(m_leastHeights.cbegin(), m_leastHeights.cend(), [area](const auto &e) { return e.first == area; }))
                m_leastHeights.emplace_back(area, area->minimumHeight());
            const int grown = std::min(wanted, has + spare);
            area->setMinimumHeight(grown);
            spare -= grown - has;
        }
    }

    // A scroll area that scrolls only up and down, and will show its bar, keeps room for its
    // content's least width beside the bar: the bar is not taken from what the fields need.
    void roomForScrollBars() {
        const auto areas = m_dialog->findChildren<QScrollArea *>();
        for (QScrollArea *area : areas) {
            if (!area->widget() || !area->widgetResizable() || !area->isVisibleTo(m_dialog) ||
                area->horizontalScrollBarPolicy() != Qt::ScrollBarAlwaysOff)
                continue;
            // The least width the dialog's own code gave it, kept from the first fit.
            auto own = std::find_if(m_leastWidths.begin(), m_leastWidths.end(), [area](const auto &e) { return e.first == area; });
            if (own == m_leastWidths.end()) own = m_leastWidths.insert(own, {area, area->minimumWidth()});
            int least = own->second;
            const int height = std::max(area->sizeHint().height(), area->minimumHeight());
            if (area->widget()->sizeHint().height() + 2 * area->frameWidth() > height)
                least = std::max(least, area->widget()->minimumSizeHint().width() + area->verticalScrollBar()->sizeHint().width() +
                                            2 * area->frameWidth());
            area->setMinimumWidth(least);
        }
    }

    QDialog *m_dialog;
    QPointer<QWidget> m_window;
    std::optional<QSize> m_callerSize;
    QSize m_callerMaximum;
    std::vector<std::pair<QPointer<QScrollArea>, int>> m_leastHeights;
    std::vector<std::pair<QPointer<QScrollArea>, int>> m_leastWidths;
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
    Fit *fit = nullptr;
    for (QObject *child : dialog->children())
        if (auto *own = dynamic_cast<Fit *>(child)) fit = own;
    if (!fit) fit = new Fit(dialog);
    fit->apply();
}

} // namespace ui
