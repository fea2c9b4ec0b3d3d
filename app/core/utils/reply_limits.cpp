/*
 * Bounds a running reply in body size and total time, and records on the reply itself, as a
 * dynamic property, which bound ended it. limitReply hangs a progress handler, a SilentBodyWatch
 * and a one-shot timer on the reply, and each of them ends in abortNow. The progress handler also
 * feeds a process-wide byte total, which the watch subtracts from the kernel's socket counts to
 * find bytes no reader has seen. That difference holds only while readers note what they take.
 */
#include "core/utils/reply_limits.h"

#include <QNetworkReply>
#include <QTimer>
#include <QVariant>

#include <atomic>
#include <memory>

#if defined(__linux__)
#include <dirent.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <linux/tcp.h>
#include <cstddef>
#include <cstdlib>
#endif

namespace net {

namespace {
constexpr char kTooLarge[] = "brevolanReplyTooLarge";
constexpr char kPastDeadline[] = "brevolanReplyPastDeadline";

std::atomic<qint64> taken{0};

// Aborted at once (pieces still on their way are dropped with the reply); whoever waits for
// the reply may resume inside this call, so the reply is not touched after it.
void abortNow(QNetworkReply *reply, const char *why) {
    // The first reason stands, and a reply that already finished is not marked as cut off by a
    // late signal.
    if (reply->property(kTooLarge).toBool() || reply->property(kPastDeadline).toBool() || !reply->isRunning()) return;
    // Set before the abort, because abort() emits finished() and its handlers may already ask
    // which limit was hit.
    reply->setProperty(why, true);
    reply->abort();
}
} // namespace

// Relaxed order is enough: only the sum matters, and no other data is published through it.
void noteBodyBytes(qint64 bytes) { taken.fetch_add(bytes, std::memory_order_relaxed); }
qint64 bodyBytesTaken() { return taken.load(std::memory_order_relaxed); }

void limitReply(QNetworkReply *reply, qint64 maxBodyBytes, int deadlineMs) {
    auto counted = std::make_shared<qint64>(0);
    QObject::connect(reply, &QNetworkReply::downloadProgress, reply, [reply, maxBodyBytes, counted](qint64 received, qint64 total) {
        // Progress reports running totals, so only the growth is noted: 1000 and then 2500 add
        // 1000 and 1500.
        if (received > *counted) {
            noteBodyBytes(received - *counted);
            *counted = received;
        }
        // A declared length above the cap ends the reply before its body has arrived; an unknown
        // length is -1 and never trips this.
        if (received > maxBodyBytes || total > maxBodyBytes) abortNow(reply, kTooLarge);
    });
    new SilentBodyWatch(reply, maxBodyBytes, [reply] { abortNow(reply, kTooLarge); }, reply);
    auto *deadline = new QTimer(reply);
    deadline->setSingleShot(true);
    QObject::connect(deadline, &QTimer::timeout, reply, [reply] { abortNow(reply, kPastDeadline); });
    QObject::connect(reply, &QNetworkReply::finished, deadline, &QTimer::stop);
    deadline->start(deadlineMs);
}

bool replyTooLarge(const QNetworkReply *reply) { return reply && reply->property(kTooLarge).toBool(); }
bool replyPastDeadline(const QNetworkReply *reply) { return reply && reply->property(kPastDeadline).toBool(); }

SilentBodyWatch::SilentBodyWatch(QNetworkReply *reply, qint64 limit, std::function<void()> onPastLimit, QObject *parent)
    : QObject(parent), m_limit(limit), m_onPastLimit(std::move(onPastLimit)) {
    const QUrl url = reply->url();
    m_port = quint16(url.port(url.scheme().compare(QLatin1String("https"), Qt::CaseInsensitive) == 0 ? 443 : 80));
    // Returning here leaves the timer unstarted, so look() never runs.
    if (!countReceived(m_port, m_start)) return; // nothing to count with
    // Both baselines are taken together, since look() compares growth with growth.
    m_takenAtStart = bodyBytesTaken();
    const auto sign = [this] { stop(); };
    connect(reply, &QNetworkReply::metaDataChanged, this, sign);
    connect(reply, &QNetworkReply::readyRead, this, sign);
    connect(reply, &QNetworkReply::finished, this, sign);
    connect(reply, &QNetworkReply::downloadProgress, this, [this](qint64 received, qint64) {
        if (received > 0) stop();
    });
    connect(&m_timer, &QTimer::timeout, this, [this] { look(); });
    m_timer.start(kIntervalMs);
}

void SilentBodyWatch::stop() {
    m_timer.stop();
    // Swapping with an empty map also releases its storage, which clear() may keep.
    Counts().swap(m_start);
}

void SilentBodyWatch::look() {
    Counts now;
    if (!countReceived(m_port, now)) return;
    qint64 arrived = 0;
    for (const auto &[connection, bytes] : now) {
        const auto before = m_start.find(connection);
        const std::uint64_t from = before == m_start.end() ? 0 : before->second; // new since the start: all of it
        // A count below its baseline is skipped; the unsigned subtraction would wrap to a huge
        // number.
        if (bytes > from) arrived += qint64(bytes - from);
    }
    const qint64 unseen = arrived - (bodyBytesTaken() - m_takenAtStart);
    // With a 1 MiB limit the threshold is 9 MiB: 12 MiB arrived less 2 MiB taken leaves 10 and
    // trips it, while 11 less 2 does not.
    if (unseen <= m_limit + kSlackBytes) return;
    stop();
    // Taken out first: it may end the reply, and this watch with it.
    const std::function<void()> onPastLimit = std::move(m_onPastLimit);
    if (onPastLimit) onPastLimit();
}

bool SilentBodyWatch::countReceived(quint16 port, Counts &out) {
    out.clear();
#if defined(__linux__)
    DIR *fds = opendir("/proc/self/fd");
    if (!fds) return false;
    while (const dirent *entry = readdir(fds)) {
        if (entry->d_name[0] < '0' || entry->d_name[0] > '9') continue;
        const int fd = std::atoi(entry->d_name);
        if (fd == dirfd(fds)) continue;
        struct stat st {};
        if (fstat(fd, &st) != 0 || !S_ISSOCK(st.st_mode)) continue;
        int protocol = 0;
        socklen_t size = sizeof protocol;
        if (getsockopt(fd, SOL_SOCKET, SO_PROTOCOL, &protocol, &size) != 0 || protocol != IPPROTO_TCP) continue;
        sockaddr_storage peer {};
        socklen_t peerSize = sizeof peer;
        // Fails for a socket without a peer, such as a listening one, which is passed over.
        if (getpeername(fd, reinterpret_cast<sockaddr *>(&peer), &peerSize) != 0) continue;
        quint16 peerPort = 0;
        if (peer.ss_family == AF_INET) peerPort = ntohs(reinterpret_cast<const sockaddr_in *>(&peer)->sin_port);
        else if (peer.ss_family == AF_INET6) peerPort = ntohs(reinterpret_cast<const sockaddr_in6 *>(&peer)->sin6_port);
        if (peerPort != port) continue;
        tcp_info info {};
        socklen_t infoSize = sizeof info;
        if (getsockopt(fd, IPPROTO_TCP, TCP_INFO, &info, &infoSize) != 0) continue;
        // The kernel writes back how much it filled in; a shorter answer would leave the field
        // zero and look like no traffic.
        if (infoSize < offsetof(tcp_info, tcpi_bytes_received) + sizeof info.tcpi_bytes_received) {
            closedir(fds);
            return false; // a system too old to count
        }
        // Keyed by the socket's inode, so duplicated descriptors count once and a reused
        // descriptor number is not taken for the old connection.
        out[std::uint64_t(st.st_ino)] = info.tcpi_bytes_received;
    }
    closedir(fds);
    return true;
#else
    Q_UNUSED(port);
    return false;
#endif
}

} // namespace net
