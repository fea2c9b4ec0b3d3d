#pragma once
// Requests for pictures (the user's photo, product pictures): the sign-in headers go to the
// back-office's own origin only, on the first request and on every redirect.

#include <QByteArray>
#include <QList>
#include <QNetworkRequest>
#include <QUrl>
#include <optional>
#include <utility>

class QNetworkAccessManager;
class QNetworkReply;

namespace images {

inline constexpr int kMaxRedirects = 5;
inline constexpr int kTransferTimeoutMs = 15000;
// A picture's whole request, however steadily its bytes come, and its body at most.
inline constexpr int kDeadlineMs = 60000;
inline constexpr qint64 kMaxBytes = 8 * 1024 * 1024;

using Headers = QList<std::pair<QByteArray, QByteArray>>;

// Same scheme, host and port (a missing port is the scheme's default).
bool sameOrigin(const QUrl &a, const QUrl &b);
// On the origin of the build's base URL.
bool isBackOfficeOrigin(const QUrl &url);

// A GET for `url`: certificates as for the server client, redirects left to the caller (so
// each hop is checked again), a transfer time-out, and `credentials` only when `url` is on
// the back-office's own origin.
QNetworkRequest request(const QUrl &url, const Headers &credentials);

// Sends the GET of a picture on `network`, its reply limited to kMaxBytes and kDeadlineMs
// (aborted past either).
QNetworkReply *get(QNetworkAccessManager &network, const QNetworkRequest &request);

// Where a finished reply sends the caller next: an http(s) URL from the Location of a 3xx
// reply, resolved against the reply's own URL; nullopt for any other reply.
std::optional<QUrl> redirectTarget(QNetworkReply *reply);

} // namespace images
