#include "core/ui/snack_bar.h"
#include "core/ui/shown_text.h"

#include <QAbstractButton>
#include <QAbstractItemView>
#include <QAbstractSlider>
#include <QAbstractSpinBox>
#include <QComboBox>
#include <QEvent>
#include <QFrame>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPointer>
#include <QTabBar>
#include <QTextEdit>
#include <QTimer>
#include <QWidget>
#include <algorithm>
#include <cstdlib>
#include <optional>

#include "core/ui/bottom_sheet.h"
#include "core/ui/screen_guard.h"
#include "core/ui/widgets.h"

namespace ui {

namespace {

constexpr int kMargin = 16;
constexpr int kMaxWidth = 640;
constexpr int kMinWidth = 288;
// Space kept between the bar and what it leaves uncovered.
constexpr int kClearance = 6;
// Rows of a list looked at for where its items stand.
constexpr int kMaxRows = 2000;
// The lines a bar's text takes at the most.
constexpr int kMaxLines = 2;

// Floats over the page, as another bar does; a floating button ("Tambah") is a button all the
// same, which a bar keeps clear of.
bool floats(const QWidget *w, const QWidget *window) {
    for (const QWidget *p = w; p && p != window; p = p->parentWidget())
        if (p->property(kFloatsProperty).toBool())
            return !(p == w && qobject_cast<const QAbstractButton *>(w));
    return false;
}

bool isControl(const QWidget *w) {
    return qobject_cast<const QAbstractButton *>(w) || qobject_cast<const QLineEdit *>(w) ||
           qobject_cast<const QComboBox *>(w) || qobject_cast<const QAbstractSpinBox *>(w) ||
           qobject_cast<const QAbstractSlider *>(w) || qobject_cast<const QTabBar *>(w) ||
           qobject_cast<const QTextEdit *>(w) || qobject_cast<const QPlainTextEdit *>(w);
}

// A price, a count, a total: a text that holds a digit (icon glyphs are no figures).
bool showsFigure(const QLabel *label) {
    for (const QChar c : label->text())
        if (c.isDigit()) return true;
    return false;
}

// Where the list's items stand inside its viewport, in the window's coordinates.
QRect itemsShown(const QAbstractItemView *view, const QWidget *window) {
    const QAbstractItemModel *model = view->model();
    if (!model) return {};
    const QModelIndex root = view->rootIndex();
    const int rows = std::min(model->rowCount(root), kMaxRows);
    const int lastColumn = std::max(0, model->columnCount(root) - 1);
    QRect items;
    for (int row = 0; row < rows; ++row)
        for (int column : {0, lastColumn}) items |= view->visualRect(model->index(row, column, root));
    items &= view->viewport()->rect();
    if (items.isEmpty()) return {};
    return QRect(view->viewport()->mapTo(window, items.topLeft()), items.size()) & shownPart(view->viewport(), window);
}

// What a bar keeps clear of, the most important first: where no place clears them all, it
// may cover the rows of a list, then the other controls (a field), but never a button or a
// figure (a pay button, a total) while a place clears those.
enum class Clear { ButtonOrFigure, Control, Row };

struct ClearArea {
    QRect rect;
    Clear what;
};

QList<ClearArea> keepClearAreas(QWidget *window, const QWidget *bar) {
    QList<ClearArea> out;
    const auto all = window->findChildren<QWidget *>();
    for (const QWidget *w : all) {
        if (!w->isVisible() || w->isWindow() || w->window() != window || w == bar || bar->isAncestorOf(w) ||
            floats(w, window))
            continue;
        QRect r;
        Clear what = Clear::ButtonOrFigure;
        if (auto *view = qobject_cast<const QAbstractItemView *>(w)) {
            if (view->isEnabled() && !qobject_cast<const QHeaderView *>(view)) r = itemsShown(view, window);
            what = Clear::Row;
        } else if (isControl(w)) {
            if (w->isEnabled()) r = shownPart(w, window);
            if (!qobject_cast<const QAbstractButton *>(w)) what = Clear::Control;
        } else if (auto *label = qobject_cast<const QLabel *>(w); label && showsFigure(label)) {
            r = shownPart(w, window);
        }
        if (!r.isEmpty()) out.append({r, what});
    }
    return out;
}

// The rectangles of the areas up to `least` in importance.
QList<QRect> rectsUpTo(const QList<ClearArea> &areas, Clear least) {
    QList<QRect> out;
    for (const ClearArea &a : areas)
        if (a.what <= least) out << a.rect;
    return out;
}

// The lowest place of `size` inside `area`, nearest its centre line, that keeps clear of
// every rectangle; an empty rectangle when there is none.
QRect clearSpot(QSize size, const QRect &area, const QList<QRect> &keepClear) {
    QList<int> tops{area.bottom() + 1 - size.height()};
    for (const QRect &r : keepClear) tops << r.top() - kClearance - size.height();
    std::sort(tops.begin(), tops.end(), std::greater<int>());
    tops.erase(std::unique(tops.begin(), tops.end()), tops.end());
    const int centred = area.left() + (area.width() - size.width()) / 2;
    for (const int top : tops) {
        if (top < area.top() || top + size.height() > area.bottom() + 1) continue;
        const QRect band(area.left(), top - kClearance, area.width(), size.height() + 2 * kClearance);
        QList<std::pair<int, int>> blocked;  // [from, to) along x
        for (const QRect &r : keepClear)
            if (r.intersects(band)) blocked.append({r.left() - kClearance, r.right() + 1 + kClearance});
        std::sort(blocked.begin(), blocked.end());
        std::optional<int> best;
        int from = area.left();
        const auto consider = [&](int to) {
            if (to - from < size.width()) return;
            const int x = std::clamp(centred, from, to - size.width());
            if (!best || std::abs(x - centred) < std::abs(*best - centred)) best = x;
        };
        for (const auto &[start, end] : blocked) {
            consider(std::min(start, area.right() + 1));
            from = std::max(from, end);
        }
        consider(area.right() + 1);
        if (best) return QRect(QPoint(*best, top), size);
    }
    return {};
}

// The screen `w` belongs to: the nearest screen above it, through the sheets (to the widget
// each was opened from) and the dialogs (to the widget each was opened over); none outside
// every screen.
QWidget *screenOf(QWidget *w) {
    for (QWidget *p = w; p;) {
        if (p->property(kScreenProperty).toBool()) return p;
        if (auto *sheet = qobject_cast<BottomSheet *>(p)) {
            p = sheet->opener();
            continue;
        }
        p = p->parentWidget(); // a dialog's parent is the widget it was opened over
    }
    return nullptr;
}

// The window a bar for `w` stands in: w's own, unless that is a dialog already closed, whose
// outcome then shows over the window beneath it.
QWidget *shownWindowFor(QWidget *w) {
    QWidget *window = w->window();
    while (window->isHidden() && window->parentWidget()) window = window->parentWidget()->window();
    return window;
}

// Keeps the bar where it covers nothing, and with the screen it was shown for. The screen, not
// the widget that showed it: a sheet, a dialog or an inner view that closes after telling its
// outcome leaves the bar over the page beneath for its whole time; a screen that another
// takes the place of takes its bar along. A bar shown over a dialog moves to the window
// beneath when the dialog closes.
class SnackBar : public QFrame {
public:
    SnackBar(QWidget *window, QWidget *anchor) : QFrame(window), m_anchor(anchor != window ? anchor : nullptr) {
        setObjectName(QStringLiteral("snackBar"));
        setProperty(kFloatsProperty, true);
        window->installEventFilter(this);
        if (m_anchor) m_anchor->installEventFilter(this);
        m_recheck.setInterval(kSnackBarRecheckMs);
        connect(&m_recheck, &QTimer::timeout, this, [this] {
            if (coversSomething()) place();
        });
        m_recheck.start();
    }

    void place() {
        QWidget *w = parentWidget();
        if (!w) return;
        const QRect area = w->rect().adjusted(kMargin, kMargin, -kMargin, -kMargin);
        const QList<ClearArea> areas = keepClearAreas(w, this);
        const int wanted = std::clamp(textWidth() + 2, kMinWidth, kMaxWidth);
        // As wide as its text, or narrower (wrapped) where that lets it stand lower; clear of
        // everything, else of what matters most.
        QRect spot;
        for (const Clear least : {Clear::Row, Clear::Control, Clear::ButtonOrFigure}) {
            const QList<QRect> keepClear = rectsUpTo(areas, least);
            for (const int width : {wanted, kMinWidth}) {
                const int fitted = std::max(0, std::min(width, area.width()));
                const QRect found = clearSpot(QSize(fitted, heightAt(fitted)), area, keepClear);
                if (!found.isEmpty() && (spot.isEmpty() || found.bottom() > spot.bottom())) spot = found;
            }
            if (!spot.isEmpty()) break;
        }
        if (spot.isEmpty()) {
            // Nowhere clear: the bottom centre.
            const int fitted = std::max(0, std::min(wanted, area.width()));
            spot = QRect((w->width() - fitted) / 2, area.bottom() + 1 - heightAt(fitted), fitted, heightAt(fitted));
        }
        setGeometry(spot);
        raise();
    }

    void dismiss() {
        setProperty("_closing", true);
        m_recheck.stop();
        hide();
        deleteLater();
    }

protected:
    bool eventFilter(QObject *watched, QEvent *event) override {
        if (watched == parentWidget() && event->type() == QEvent::Resize) place();
        if (watched == parentWidget() && event->type() == QEvent::Hide && !event->spontaneous() &&
            parentWidget()->isWindow() && parentWidget()->parentWidget())
            leaveClosedDialog();
        else if (watched == m_anchor && event->type() == QEvent::Hide && !event->spontaneous())
            // Whether the screen was closed shows once the navigator is done with it.
            QTimer::singleShot(0, this, [this] { followAnchor(); });
        return false;
    }

private:
    // The dialog it stood in closed: the outcome goes on over the window beneath.
    void leaveClosedDialog() {
        QWidget *dialog = parentWidget();
        QWidget *beneath = shownWindowFor(dialog->parentWidget());
        if ((m_anchor && isAlive(m_anchor) && !m_anchor->isVisible()) || beneath->isHidden()) {
            dismiss(); // nothing of its screen is shown any more
            return;
        }
        dialog->removeEventFilter(this);
        setParent(beneath);
        beneath->installEventFilter(this);
        place();
        show();
    }

    void followAnchor() {
        if (m_anchor && isAlive(m_anchor)) {
            // Another screen took its place.
            if (!m_anchor->isVisible()) dismiss();
            return;
        }
        // Its screen was closed: what it tells belongs to what is shown now.
        if (m_anchor) m_anchor->removeEventFilter(this);
        m_anchor = nullptr;
        place();
    }

    int textWidth() const {
        const auto *label = findChild<QLabel *>(QStringLiteral("snackBarText"));
        const QMargins m = layout() ? layout()->contentsMargins() : QMargins();
        if (!label) return kMinWidth;
        label->ensurePolished();
        return label->fontMetrics().horizontalAdvance(label->text()) + m.left() + m.right();
    }

    int heightAt(int width) const { return hasHeightForWidth() ? heightForWidth(width) : sizeHint().height(); }

    bool coversSomething() {
        if (!isVisible() || !parentWidget()) return false;
        const QList<ClearArea> keepClear = keepClearAreas(parentWidget(), this);
        return std::any_of(keepClear.cbegin(), keepClear.cend(), [this](const ClearArea &a) { return a.rect.intersects(geometry()); });
    }

    QPointer<QWidget> m_anchor;
    QTimer m_recheck;
};

} // namespace

QColor snackColor(SnackKind kind) {
    switch (kind) {
    case SnackKind::Success: return QColor(0xFF4CAF50);
    case SnackKind::Error: return QColor(0xFFF44336);
    case SnackKind::Warning: return QColor(0xFFFF9800);
    case SnackKind::Normal: break;
    }
    return QColor(0xFF323232);
}

QFrame *currentSnackBar(QWidget *anyWidgetInWindow) {
    if (!anyWidgetInWindow) return nullptr;
    QWidget *window = anyWidgetInWindow->window();
    const auto bars = window->findChildren<QFrame *>(QStringLiteral("snackBar"), Qt::FindDirectChildrenOnly);
    for (QFrame *bar : bars)
        if (!bar->property("_closing").toBool()) return bar;
    return nullptr;
}

void hideSnackBar(QWidget *anyWidgetInWindow) {
    if (auto *bar = dynamic_cast<SnackBar *>(currentSnackBar(anyWidgetInWindow))) bar->dismiss();
}

QFrame *showSnackBar(QWidget *anyWidgetInWindow, const QString &text, const QColor &background, int durationMs) {
    if (!anyWidgetInWindow) return nullptr;
    hideSnackBar(anyWidgetInWindow);
    QWidget *window = shownWindowFor(anyWidgetInWindow);
    hideSnackBar(window);
    auto *bar = new SnackBar(window, screenOf(anyWidgetInWindow));
    bar->setStyleSheet(QStringLiteral("QFrame#snackBar { background-color: %1; border-radius: 6px; }"
                                      "QLabel#snackBarText { color: white; font-size: 14px; }")
                           .arg(background.name(QColor::HexArgb)));
    auto *layout = new QHBoxLayout(bar);
    layout->setContentsMargins(16, 14, 16, 14);
    // Two lines at most, the rest cut to "…" with the whole text as tooltip: a long product
    // name must not grow the bar over the page (texts often come from the server).
    auto *label = new ClampedLabel(text, kMaxLines, bar);
    label->setObjectName(QStringLiteral("snackBarText"));
    layout->addWidget(label);
    bar->place();
    bar->show();
    // Once the layouts of what was just shown have run.
    QPointer<SnackBar> guard(bar);
    QTimer::singleShot(0, bar, [guard] {
        if (guard) guard->place();
    });
    QTimer::singleShot(std::max(0, durationMs), bar, [guard] {
        if (guard) guard->dismiss();
    });
    return bar;
}

QFrame *showSnackBar(QWidget *anyWidgetInWindow, const QString &text, SnackKind kind, int durationMs) {
    return showSnackBar(anyWidgetInWindow, text, snackColor(kind), durationMs);
}

} // namespace ui
