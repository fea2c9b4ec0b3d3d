/*
 * Keeps listeners by id and hands them each list of network kinds: setKinds() drops a repeat and
 * passes a real change on to deliver().
 */
#include "support/fake_connectivity.h"

void FakeConnectivity::setKinds(const QStringList &now) {
    if (now == kinds) return;
    deliver(now);
}

void FakeConnectivity::deliver(const QStringList &now) {
    kinds = now;
    // Listeners may come or go during the calls, so the loop walks a copy; the count() test skips
    // one removed meanwhile.
    const auto listeners = m_listeners;
    for (const auto &[id, l] : listeners)
        if (l && m_listeners.count(id)) l(now);
}

QCoro::Task<QStringList> FakeConnectivity::check() {
    ++checks;
    if (journal) journal(QStringLiteral("connectivity.check"));
    // A copy: this compiler moves from a member named in co_return.
    const QStringList copy = kinds;
    co_return copy;
}

int FakeConnectivity::onChanged(std::function<void(QStringList)> listener) {
    if (journal) journal(QStringLiteral("connectivity.listen"));
    const int id = m_next++;
    m_listeners.emplace(id, std::move(listener));
    return id;
}
