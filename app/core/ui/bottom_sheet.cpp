/*
 * Runs a modal-style sheet as a coroutine: show() builds the sheet and its scrim, places it,
 * slides it in and then waits on a State shared with the sheet. Closing by scrim press, Escape or
 * closeWith() stores the result there, marks it done and schedules the waiter. Destroying an
 * unclosed sheet also releases the waiter, so the caller doesn't hang. An event filter on the
 * window, scrim and handle turns resizes and drags into new geometry through place().
 */
#include "core/ui/bottom_sheet.h"
#include "core/ui/scrim.h"
#include "core/utils/deferred_resume.h"

#include <QKeyEvent>
#include <QMouseEvent>
#include <QPropertyAnimation>
#include <QTimer>
#include <QHBoxLayout>
#include <QVBoxLayout>
#include <algorithm>

namespace ui {


BottomSheet::BottomSheet(QWidget *window, QWidget *content, BottomSheetOptions options)
    : QFrame(window), m_content(content), m_options(options) {
    auto *scrim = new Scrim(window, QStringLiteral("bottomSheetScrim"));
    scrim->installEventFilter(this);
    m_scrim = scrim;

    setObjectName(QStringLiteral("bottomSheet"));
    setAttribute(Qt::WA_StyledBackground, true);
    setStyleSheet(QStringLiteral("QFrame#bottomSheet { background-color: palette(base);"
                                 " border-top-left-radius: 16px; border-top-right-radius: 16px; }"));
    setFocusPolicy(Qt::StrongFocus);
    auto *layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 12, 0, 0);
    if (m_options.heightFactor > 0) {
        // The grip: a short rounded bar in the top margin, dragged up and down.
        layout->setContentsMargins(0, 0, 0, 0);
        layout->setSpacing(0);
        auto *handle = m_handle = new QWidget(this);
        handle->setObjectName(QStringLiteral("bottomSheetHandle"));
        handle->setFixedHeight(20);
        handle->setCursor(Qt::SizeVerCursor);
        handle->setToolTip(QStringLiteral("Geser untuk mengubah tinggi"));
        auto *grip = new QFrame(handle);
        grip->setObjectName(QStringLiteral("bottomSheetGrip"));
        grip->setFixedSize(40, 4);
        grip->setStyleSheet(QStringLiteral("QFrame#bottomSheetGrip { background-color: palette(dark); border-radius: 2px; }"));
        auto *row = new QHBoxLayout(handle);
        row->setContentsMargins(0, 8, 0, 8);
        row->addWidget(grip, 0, Qt::AlignCenter);
        handle->installEventFilter(this);
        layout->addWidget(handle);
        // m_factor stays 0 without a heightFactor, and place() takes that as "size to the
        // content".
        m_factor = std::clamp(m_options.heightFactor, m_options.minHeightFactor, m_options.maxHeightFactor);
    }
    // The sheet becomes the content's parent, so the content is deleted along with it.
    content->setParent(this);
    layout->addWidget(content, 1);
    window->installEventFilter(this);
}

BottomSheet::~BottomSheet() {
    // The scrim is no child of the sheet, so it has to be removed here; the QPointer is null if it
    // went first.
    if (m_scrim) m_scrim->deleteLater();
    // A sheet removed with its window gives no result.
    if (!m_state->done) {
        m_state->done = true;
        if (auto h = m_state->waiter) {
            m_state->waiter = nullptr;
            coro::resumeLater(h);
        }
    }
}

BottomSheet *BottomSheet::of(QWidget *w) {
    for (QWidget *p = w; p; p = p->parentWidget())
        if (auto *s = qobject_cast<BottomSheet *>(p)) return s;
    return nullptr;
}

// Raises the scrim first and the sheet last, so the sheet ends on top. In a window 800 high, a
// factor of 0.5 gives height 400 at y 400; without a factor, a content hint of 900 is cut to 720
// by a maximum of 0.9.
void BottomSheet::place() {
    QWidget *window = parentWidget();
    if (!window) return;
    if (m_scrim) m_scrim->raise();
    const int maxHeight = int(window->height() * m_options.maxHeightFactor);
    const int height = m_factor > 0 ? int(window->height() * m_factor)
                                    : std::min(maxHeight, std::max(sizeHint().height(), minimumSizeHint().height()));
    setGeometry(0, window->height() - height, window->width(), height);
    raise();
}

void BottomSheet::setHeightFactor(double factor) {
    if (m_options.heightFactor <= 0) return;
    m_factor = std::clamp(factor, m_options.minHeightFactor, m_options.maxHeightFactor);
    place();
}

bool BottomSheet::eventFilter(QObject *watched, QEvent *event) {
    if (watched == parentWidget() && event->type() == QEvent::Resize) place();
    if (watched == m_handle && parentWidget()) {
        // Only the three mouse events below are read as mouse events.
        const auto mouse = [event] { return static_cast<QMouseEvent *>(event); };
        // At least 1, since the drag below divides by it.
        const int windowHeight = std::max(1, parentWidget()->height());
        switch (event->type()) {
        case QEvent::MouseButtonPress:
            if (mouse()->button() == Qt::LeftButton) {
                // Screen coordinates, because the handle moves with the sheet during the drag and
                // a position relative to it would shift too.
                m_drag = std::make_pair(int(mouse()->globalPosition().y()), height());
                return true;
            }
            break;
        case QEvent::MouseMove:
            if (m_drag) {
                // Dragging up makes the sheet taller by as much as the pointer moved.
                const int y = int(mouse()->globalPosition().y());
                // Measured from the start of the drag, so rounding doesn't add up: pressed at y
                // 500 with height 400, moved to 420 in a window 800 high, gives (400 + 80) / 800 =
                // 0.6.
                setHeightFactor(double(m_drag->second + (m_drag->first - y)) / windowHeight);
                return true;
            }
            break;
        case QEvent::MouseButtonRelease:
            if (m_drag) {
                m_drag.reset();
                return true;
            }
            break;
        default:
            break;
        }
    }
    if (watched == m_scrim && event->type() == QEvent::MouseButtonPress && m_options.dismissible) {
        closeWith(nullptr);
        return true;
    }
    return QFrame::eventFilter(watched, event);
}

void BottomSheet::keyPressEvent(QKeyEvent *event) {
    if (event->key() == Qt::Key_Escape && m_options.dismissible) {
        closeWith(nullptr);
        return;
    }
    QFrame::keyPressEvent(event);
}

void BottomSheet::closeWith(Json result) {
    // The first close wins; later calls leave its result alone.
    if (m_state->done) return;
    m_state->done = true;
    m_state->result = std::move(result);
    if (auto h = m_state->waiter) {
        m_state->waiter = nullptr;
        coro::resumeLater(h); // from the event loop; at the latest when the application goes

    }
    if (m_scrim) m_scrim->hide();
    hide();
    // Deferred, as this can run inside the sheet's own event handlers.
    deleteLater();
}

QCoro::Task<Json> BottomSheet::show(QWidget *anyWidgetInWindow, QWidget *content, BottomSheetOptions options) {
    if (!anyWidgetInWindow || !content) co_return Json(nullptr);
    auto *sheet = new BottomSheet(anyWidgetInWindow->window(), content, options);
    sheet->m_opener = anyWidgetInWindow;
    // Own reference to the state: the sheet may be deleted before the coroutine resumes and reads
    // the result.
    auto state = sheet->m_state;
    sheet->m_scrim->show();
    sheet->place();
    sheet->QFrame::show();
    // Slide up from below the window's lower edge.
    const QRect end = sheet->geometry();
    auto *slide = new QPropertyAnimation(sheet, "geometry", sheet);
    slide->setDuration(200);
    // Starts lower by the sheet's own height, so its top edge sits at the window's bottom. This
    // needs the geometry place() has just set.
    slide->setStartValue(end.translated(0, end.height()));
    slide->setEndValue(end);
    slide->setEasingCurve(QEasingCurve::OutCubic);
    slide->start(QAbstractAnimation::DeleteWhenStopped);
    // Without focus, Escape wouldn't reach keyPressEvent().
    sheet->setFocus();
    // A named awaiter: this compiler destroys a temporary one in a co_await twice.
    Awaiter awaiter{state};
    co_return co_await awaiter;
}

} // namespace ui
