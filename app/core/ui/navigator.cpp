/*
 * Keeps a stack of pages and lets a coroutine wait for the result of the page it opened. Each
 * entry shares a Completion with its waiting coroutine, so the result outlives both entry and
 * page. Removal follows a fixed order: the entry leaves the stack, the new top is shown and
 * announced, and then the old page is disposed of and its result delivered. Waiters normally
 * resume from the event loop; the destructor resumes them directly.
 */
#include "core/ui/navigator.h"

#include <QLabel>
#include <QStackedLayout>
#include <QTimer>

#include "core/ui/screen_guard.h"
#include "core/utils/deferred_resume.h"

namespace ui {

Navigator::Navigator(QWidget *parent) : QWidget(parent) {
    setObjectName(QStringLiteral("navigator"));
    m_stack = new QStackedLayout(this);
    m_stack->setContentsMargins(0, 0, 0, 0);
}

Navigator::~Navigator() {
    // Callers still waiting for a result get null now, while the pages still exist but are
    // marked removed: their guards see them gone. A resume posted to the event loop could
    // come too late (the loop may never run again), leaving the callers suspended for ever.
    setProperty(kDisposedProperty, true);
    // All pages are marked before any waiter runs, since a resumed caller may belong to a
    // different page than the one it waited for.
    for (auto &e : m_entries) {
        if (QWidget *page = e.page) page->setProperty(kDisposedProperty, true);
    }
    std::vector<Entry> entries;
    // Resumed code may call back into the navigator. With the member list already empty, pop()
    // returns at once and the loop below walks a list nobody else can change.
    entries.swap(m_entries);
    for (auto &e : entries) finish(e.completion, nullptr);
}

Navigator *Navigator::of(QWidget *w) {
    for (QWidget *p = w; p; p = p->parentWidget())
        if (auto *n = qobject_cast<Navigator *>(p)) return n;
    return nullptr;
}

void Navigator::setRouteFactory(RouteFactory factory) { m_factory = std::move(factory); }

Navigator::Entry Navigator::build(const QString &name, const Json &arguments) {
    return adopt(name, m_factory ? m_factory(name, arguments) : nullptr);
}

Navigator::Entry Navigator::adopt(const QString &name, QWidget *page) {
    // A missing factory, or one that returns null, ends up here: a label with the route name
    // stands in, so the entry still has a page.
    if (!page) {
        page = new QLabel(name);
        page->setObjectName(QStringLiteral("emptyRoute"));
    }
    page->setProperty("routeName", name);
    page->setProperty(kScreenProperty, true);
    // Reparents the page to the navigator, which thereby owns it.
    m_stack->addWidget(page);
    return Entry{name, page, std::make_shared<Completion>()};
}

void Navigator::showTop() {
    if (m_entries.empty()) return;
    QWidget *top = m_entries.back().page;
    // The pointer is null if the page was deleted elsewhere; the change is still announced.
    if (top) {
        m_stack->setCurrentWidget(top);
        top->setFocus();
    }
    emit currentChanged(m_entries.back().name);
}

void Navigator::complete(const std::shared_ptr<Completion> &completion, const Json &result) {
    // Only the first result counts. If nobody waits yet, it is stored and a later await returns it
    // without suspending.
    if (!completion || completion->done) return;
    completion->done = true;
    completion->result = result;
    if (auto h = completion->waiter) {
        completion->waiter = nullptr;
        // Resumed from the event loop, never from inside the call that removed the page; a
        // resume still pending when the application object goes away runs then.
        coro::resumeLater(h);
    }
}

void Navigator::finish(const std::shared_ptr<Completion> &completion, const Json &result) {
    if (!completion || completion->done) return;
    completion->done = true;
    completion->result = result;
    if (auto h = completion->waiter) {
        // Cleared before resuming, as the coroutine runs inside the next call and may finish and
        // free its frame there.
        completion->waiter = nullptr;
        h.resume();
    }
}

void Navigator::dispose(Entry &entry, const Json &result) {
    if (QWidget *page = entry.page) {
        page->setProperty(kDisposedProperty, true);
        m_stack->removeWidget(page);
        // Leaving the layout does not hide the page, which is still a child of the navigator.
        page->hide();
        // Deferred because the removal may have been started by a slot of this very page.
        page->deleteLater();
    }
    complete(entry.completion, result);
}

QCoro::Task<Json> Navigator::push(const QString &name, Json arguments) {
    m_entries.push_back(build(name, arguments));
    // Copied before showTop(): a slot on currentChanged may alter the stack, and back() could then
    // be another entry.
    auto completion = m_entries.back().completion;
    showTop();
    // A named awaiter: this compiler destroys a temporary one in a co_await twice.
    ResultAwaiter awaiter{completion};
    co_return co_await awaiter;
}

QCoro::Task<Json> Navigator::pushPage(const QString &name, QWidget *page) {
    m_entries.push_back(adopt(name, page));
    auto completion = m_entries.back().completion;
    showTop();
    ResultAwaiter awaiter{completion};
    co_return co_await awaiter;
}

void Navigator::pushReplacement(const QString &name, Json arguments) {
    // Built while the old page is still on the stack, so the factory sees it as current.
    Entry next = build(name, arguments);
    if (!m_entries.empty()) {
        Entry old = m_entries.back();
        m_entries.pop_back();
        m_entries.push_back(std::move(next));
        showTop();
        dispose(old, nullptr);
    } else {
        m_entries.push_back(std::move(next));
        showTop();
    }
}

void Navigator::pushAndRemoveAll(const QString &name, Json arguments) {
    Entry next = build(name, arguments);
    std::vector<Entry> old;
    old.swap(m_entries);
    m_entries.push_back(std::move(next));
    showTop();
    // Newest first; each waiter gets null. From a depth of 3, three pages go and the new one
    // remains.
    for (auto it = old.rbegin(); it != old.rend(); ++it) dispose(*it, nullptr);
}

void Navigator::pop(Json result) {
    // The last page stays, and its waiter is not completed.
    if (m_entries.size() <= 1) return;
    Entry old = m_entries.back();
    m_entries.pop_back();
    showTop();
    dispose(old, result);
}

bool Navigator::canPop() const { return m_entries.size() > 1; }
QString Navigator::currentName() const { return m_entries.empty() ? QString() : m_entries.back().name; }
// Can be null on a non-empty stack, if the page was deleted elsewhere.
QWidget *Navigator::currentPage() const { return m_entries.empty() ? nullptr : m_entries.back().page.data(); }
int Navigator::depth() const { return int(m_entries.size()); }

QStringList Navigator::routeNames() const {
    QStringList names;
    for (const auto &e : m_entries) names << e.name;
    return names;
}

} // namespace ui
