#include "core/utils/reply_limits.h"

#include <QNetworkReply>
#include <QTimer>
#include <QVariant>

namespace net {

namespace {
constexpr char kTooLarge[] = "brevolanReplyTooLarge";
constexpr char kPastDeadline[] = "brevolanReplyPastDeadline";

// Aborted at once (pieces still on their way are dropped with the reply); whoever waits for
// the reply may resume inside this call, so the reply is not touched after it.
void abortNow(QNetworkReply *reply, const char *why) {
    if (reply->property(kTooLarge).toBool() || reply->property(kPastDeadline).toBool() || !reply->isRunning()) return;
    reply->setProperty(why, true);
    reply->abort();
}
} // namespace

void limitReply(QNetworkReply *reply, qint64 maxBodyBytes, int deadlineMs) {
    QObject::connect(reply, &QNetworkReply::downloadProgress, reply, [reply, maxBodyBytes](qint64 received, qint64 total) {
        if (received > maxBodyBytes || total > maxBodyBytes) abortNow(reply, kTooLarge);
    });
    auto *deadline = new QTimer(reply);
    deadline->setSingleShot(true);
    QObject::connect(deadline, &QTimer::timeout, reply, [reply] { abortNow(reply, kPastDeadline); });
    QObject::connect(reply, &QNetworkReply::finished, deadline, &QTimer::stop);
    deadline->start(deadlineMs);
}

bool replyTooLarge(const QNetworkReply *reply) { return reply && reply->property(kTooLarge).toBool(); }
bool replyPastDeadline(const QNetworkReply *reply) { return reply && reply->property(kPastDeadline).toBool(); }

} // namespace net
