#pragma once
// A stack of full-window pages opened by route name, with arguments as a Json map and a
// result handed back when a page is popped.

#include <QCoroTask>
#include <QPointer>
#include <QString>
#include <QWidget>
#include <coroutine>
#include <functional>
#include <memory>
#include <vector>

#include "core/json.h"

class QStackedLayout;

namespace ui {

class Navigator : public QWidget {
    Q_OBJECT
public:
    using RouteFactory = std::function<QWidget *(const QString &name, const Json &arguments)>;

    explicit Navigator(QWidget *parent = nullptr);
    ~Navigator() override;

    // The nearest navigator above `w` (or `w` itself); nullptr when there is none.
    static Navigator *of(QWidget *w);

    void setRouteFactory(RouteFactory factory);

    // Opens a page on top; completes with the result the page is popped with (null when none,
    // or when it was removed without a result).
    QCoro::Task<Json> push(const QString &name, Json arguments = nullptr);
    // Opens a page the caller has built (one that takes more than Json arguments, such as a
    // callback); the navigator owns it from then on. Completes like push().
    QCoro::Task<Json> pushPage(const QString &name, QWidget *page);
    // Replaces the current page with a new one.
    void pushReplacement(const QString &name, Json arguments = nullptr);
    // Opens a page and removes every other, so going back is impossible.
    void pushAndRemoveAll(const QString &name, Json arguments = nullptr);
    // Closes the current page with `result`; does nothing on the last page.
    void pop(Json result = nullptr);

    bool canPop() const;
    QString currentName() const;
    QWidget *currentPage() const;
    int depth() const;
    QStringList routeNames() const;

signals:
    // After every change of the current page.
    void currentChanged(const QString &name);

private:
    struct Completion {
        bool done = false;
        Json result;
        std::coroutine_handle<> waiter;
    };
    struct Entry {
        QString name;
        QPointer<QWidget> page;
        std::shared_ptr<Completion> completion;
    };
    struct ResultAwaiter {
        std::shared_ptr<Completion> completion;
        bool await_ready() const noexcept { return completion->done; }
        void await_suspend(std::coroutine_handle<> h) noexcept { completion->waiter = h; }
        Json await_resume() { return completion->result; }
    };

    Entry build(const QString &name, const Json &arguments);
    Entry adopt(const QString &name, QWidget *page);
    void showTop();
    void dispose(Entry &entry, const Json &result);
    // Hands the result over; the waiter resumes from the event loop.
    static void complete(const std::shared_ptr<Completion> &completion, const Json &result);
    // Hands the result over and resumes the waiter at once.
    static void finish(const std::shared_ptr<Completion> &completion, const Json &result);

    RouteFactory m_factory;
    QStackedLayout *m_stack = nullptr;
    std::vector<Entry> m_entries;
};

} // namespace ui
