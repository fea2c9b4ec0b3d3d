#pragma once
// Awaiting the end of a network reply inside a coroutine.
//
//     QNetworkReply *reply = client.get(request);
//     QPointer<QNetworkReply> guard(reply);
//     net::ReplyDone done(reply); // named: this compiler mishandles temporaries in a co_await
//     co_await done;
//     if (!guard) ... // the reply was deleted before it finished (its client went away)
//
// Unlike awaiting the reply itself, this also resumes when the reply is deleted before it
// finished (its network client was destroyed, at shutdown for example), so the awaiting
// coroutine never stays suspended for ever.

#include <QNetworkReply>
#include <QObject>
#include <QPointer>
#include <coroutine>
#include <memory>

namespace net {

class ReplyDone {
public:
    explicit ReplyDone(QNetworkReply *reply) : m_reply(reply) {}

    bool await_ready() const noexcept { return !m_reply || m_reply->isFinished(); }
    void await_suspend(std::coroutine_handle<> waiter) {
        // Whichever comes first resumes; the other finds the flag set.
        auto resumed = std::make_shared<bool>(false);
        auto resume = [waiter, resumed] {
            if (*resumed) return;
            *resumed = true;
            waiter.resume();
        };
        m_finished = QObject::connect(m_reply, &QNetworkReply::finished, resume);
        m_destroyed = QObject::connect(m_reply, &QObject::destroyed, resume);
    }
    void await_resume() {
        QObject::disconnect(m_finished);
        QObject::disconnect(m_destroyed);
    }

private:
    QPointer<QNetworkReply> m_reply;
    QMetaObject::Connection m_finished;
    QMetaObject::Connection m_destroyed;
};

} // namespace net
