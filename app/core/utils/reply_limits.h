#pragma once
// Limits of a network reply read by other means than the server client: an overall deadline,
// however steadily its bytes come (a transfer time-out alone restarts with every piece), and a
// cap on its body. Past either the reply is aborted, and asked afterwards which one ended it.
//
//     QNetworkReply *reply = network->get(request);
//     net::limitReply(reply, kMaxBytes, kDeadlineMs);
//     ... the reply finishes ...
//     if (net::replyTooLarge(reply)) ...

#include <QObject>
#include <QTimer>
#include <QtGlobal>

#include <cstdint>
#include <functional>
#include <unordered_map>

class QNetworkReply;

namespace net {

void limitReply(QNetworkReply *reply, qint64 maxBodyBytes, int deadlineMs);
bool replyTooLarge(const QNetworkReply *reply);
bool replyPastDeadline(const QNetworkReply *reply);

// Body bytes the program's readers took from their replies so far (every reader notes them).
void noteBodyBytes(qint64 bytes);
qint64 bodyBytesTaken();

// A reply that says nothing may still be reading a body: Qt takes in the body of a 401 or 407
// reply whole and out of sight (no readyRead, no progress, not even its headers until it
// ends), however long it runs. While the reply is silent, the bytes arriving on the program's
// connections to its port are counted from the side (the system's count per connection),
// less the body bytes the program's readers took meanwhile; past `limit` `onPastLimit` runs
// (once). The watch ends with the reply's first sign (headers, body, progress or its end).
// Where the system keeps no such count the watch does nothing.
class SilentBodyWatch : public QObject {
public:
    SilentBodyWatch(QNetworkReply *reply, qint64 limit, std::function<void()> onPastLimit, QObject *parent = nullptr);

    // How often a silent reply is looked at.
    static constexpr int kIntervalMs = 100;
    // What the other replies on the same port may hold unread at any moment (each reads ahead
    // at most 1 MiB), and what connections cost besides their bodies: never counted against
    // the reply.
    static constexpr qint64 kSlackBytes = 8 * 1024 * 1024;

    // Bytes received so far on each of the process's TCP connections to `port`, by connection.
    using Counts = std::unordered_map<std::uint64_t, std::uint64_t>;
    static bool countReceived(quint16 port, Counts &out);

private:
    void look();
    void stop();

    QTimer m_timer;
    quint16 m_port = 0;
    qint64 m_limit = 0;
    std::function<void()> m_onPastLimit;
    Counts m_start;
    qint64 m_takenAtStart = 0;
};

} // namespace net
