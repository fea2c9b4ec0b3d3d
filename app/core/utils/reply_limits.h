#pragma once
// Limits of a network reply read by other means than the server client: an overall deadline,
// however steadily its bytes come (a transfer time-out alone restarts with every piece), and a
// cap on its body. Past either the reply is aborted, and asked afterwards which one ended it.
//
//     QNetworkReply *reply = network->get(request);
//     net::limitReply(reply, kMaxBytes, kDeadlineMs);
//     ... the reply finishes ...
//     if (net::replyTooLarge(reply)) ...

#include <QtGlobal>

class QNetworkReply;

namespace net {

void limitReply(QNetworkReply *reply, qint64 maxBodyBytes, int deadlineMs);
bool replyTooLarge(const QNetworkReply *reply);
bool replyPastDeadline(const QNetworkReply *reply);

} // namespace net
