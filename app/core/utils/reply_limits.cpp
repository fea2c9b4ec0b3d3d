#include "core/utils/reply_limits.h"

#include <QNetworkReply>
#include <QPointer>
#include <QTimer>
#include <QVariant>

namespace net {

namespace {
constexpr char kTooLarge[] = "brevolanReplyTooLarge";
constexpr char kPastDeadline[] = "brevolanReplyPastDeadline";

// Aborted from the event loop, not from inside the reply's own signal: whoever waits for the
// reply resumes when it ends.
void abortSoon(QNetworkReply *reply, const char *why) {
    if (reply->property(kTooLarge).toBool() || reply->property(kPastDeadline).toBool()) return;
    reply->setProperty(why, true);
    QTimer::singleShot(0, reply, [guard = QPointer<QNetworkReply>(reply)] {
        if (guard && guard->isRunning()) guard->abort();
    });
}
} // namespace

void limitReply(QNetworkReply *reply, qint64 maxBodyBytes, int deadlineMs) {
    QObject::connect(reply, &QNetworkReply::downloadProgress, reply, [reply, maxBodyBytes](qint64 received, qint64 total) {
        if (received > maxBodyBytes || total > maxBodyBytes) abortSoon(reply, kTooLarge);
    });
    auto *deadline = new QTimer(reply);
    deadline->setSingleShot(true);
    QObject::connect(deadline, &QTimer::timeout, reply, [reply] { abortSoon(reply, kPastDeadline); });
    QObject::connect(reply, &QNetworkReply::finished, deadline, &QTimer::stop);
    deadline->start(deadlineMs);
}

bool replyTooLarge(const QNetworkReply *reply) { return reply && reply->property(kTooLarge).toBool(); }
bool replyPastDeadline(const QNetworkReply *reply) { return reply && reply->property(kPastDeadline).toBool(); }

} // namespace net
