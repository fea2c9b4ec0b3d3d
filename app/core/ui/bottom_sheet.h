#pragma once
// A panel that slides up from the bottom of the window over a dimmed page. A tap on the
// dimmed area or Escape closes it without a result (when dismissible). The sheet has the
// objectName "bottomSheet", the dimmed area "bottomSheetScrim".
//
// By default the sheet is as tall as its content (up to `maxHeightFactor` of the window). With
// a `heightFactor` it opens at that share of the window's height whatever its content, and its
// handle ("bottomSheetHandle", a grip at the top edge) drags it between `minHeightFactor` and
// `maxHeightFactor`; the share is kept when the window is resized.

#include <QCoroTask>
#include <QFrame>
#include <QPointer>
#include <coroutine>
#include <memory>
#include <optional>
#include <utility>

#include "core/json.h"

namespace ui {

struct BottomSheetOptions {
    bool dismissible = true;
    // Share of the window height the sheet may take at most.
    double maxHeightFactor = 0.9;
    // > 0: the share of the window height the sheet opens at, dragged by its handle.
    double heightFactor = 0;
    // The least share a drag leaves (with heightFactor).
    double minHeightFactor = 0.25;
};

class BottomSheet : public QFrame {
    Q_OBJECT
public:
    // Shows `content` in a sheet over the window of `anyWidgetInWindow` and completes with
    // the result the sheet is closed with (null when dismissed).
    static QCoro::Task<Json> show(QWidget *anyWidgetInWindow, QWidget *content, BottomSheetOptions options = {});
    // The sheet that holds `w`, or nullptr.
    static BottomSheet *of(QWidget *w);

    void closeWith(Json result = nullptr);
    QWidget *content() const { return m_content; }
    // The widget the sheet was opened from (nullptr once it is gone).
    QWidget *opener() const { return m_opener; }
    // The share of the window height of a sheet with a set height (0 for one sized to its
    // content); setting it holds it between the option's bounds and places the sheet.
    double heightFactor() const { return m_factor; }
    void setHeightFactor(double factor);
    QWidget *handle() const { return m_handle; }

protected:
    bool eventFilter(QObject *watched, QEvent *event) override;
    void keyPressEvent(QKeyEvent *event) override;

private:
    struct State {
        bool done = false;
        Json result;
        std::coroutine_handle<> waiter;
    };
    struct Awaiter {
        std::shared_ptr<State> state;
        bool await_ready() const noexcept { return state->done; }
        void await_suspend(std::coroutine_handle<> h) noexcept { state->waiter = h; }
        Json await_resume() const { return state->result; }
    };

    BottomSheet(QWidget *window, QWidget *content, BottomSheetOptions options);
    ~BottomSheet() override;
    void place();

    QPointer<QWidget> m_scrim;
    QPointer<QWidget> m_opener;
    QWidget *m_content = nullptr;
    QWidget *m_handle = nullptr;
    BottomSheetOptions m_options;
    double m_factor = 0;
    // A drag of the handle: the pointer's window y and the height when it started.
    std::optional<std::pair<int, int>> m_drag;
    std::shared_ptr<State> m_state = std::make_shared<State>();
};

} // namespace ui
