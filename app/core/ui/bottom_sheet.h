#pragma once
// A panel that slides up from the bottom of the window over a dimmed page. A tap on the
// dimmed area or Escape closes it without a result (when dismissible). The sheet has the
// objectName "bottomSheet", the dimmed area "bottomSheetScrim".

#include <QCoroTask>
#include <QFrame>
#include <QPointer>
#include <coroutine>
#include <memory>

#include "core/json.h"

namespace ui {

struct BottomSheetOptions {
    bool dismissible = true;
    // Share of the window height the sheet may take at most.
    double maxHeightFactor = 0.9;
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
    QWidget *m_content = nullptr;
    BottomSheetOptions m_options;
    std::shared_ptr<State> m_state = std::make_shared<State>();
};

} // namespace ui
