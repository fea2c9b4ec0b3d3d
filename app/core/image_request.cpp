/*
 * Builds and sends picture requests and works out where a redirect leads. The comparison with the
 * configured base URL decides whether the caller's headers are attached. Qt does not follow
 * redirects here, so the caller has to build a new request for each target, which repeats that
 * comparison.
 */
#include "core/image_request.h"

#include <QNetworkAccessManager>
#include <QNetworkReply>

#include "core/constants/api_constants.h"
#include "core/tls_config.h"
#include "core/utils/reply_limits.h"

namespace images {

namespace {
// An https URL without a port therefore matches one that names 443; any other scheme falls back to
// 80.
int portOf(const QUrl &u) { return u.port(u.scheme().compare(QLatin1String("https"), Qt::CaseInsensitive) == 0 ? 443 : 80); }
} // namespace

bool sameOrigin(const QUrl &a, const QUrl &b) {
    return a.scheme().compare(b.scheme(), Qt::CaseInsensitive) == 0 &&
           a.host().compare(b.host(), Qt::CaseInsensitive) == 0 && portOf(a) == portOf(b);
}

bool isBackOfficeOrigin(const QUrl &url) {
    const QUrl base(ApiConstants::baseUrl());
    return url.isValid() && base.isValid() && !url.host().isEmpty() && sameOrigin(url, base);
}

QNetworkRequest request(const QUrl &url, const Headers &credentials) {
    QNetworkRequest req(url);
    tls::prepareRequest(req);
    req.setAttribute(QNetworkRequest::RedirectPolicyAttribute, QNetworkRequest::ManualRedirectPolicy);
    // Manual in both directions keeps the manager's cookie jar out: its cookies are not sent and
    // the reply's are not stored.
    req.setAttribute(QNetworkRequest::CookieLoadControlAttribute, QNetworkRequest::Manual);
    req.setAttribute(QNetworkRequest::CookieSaveControlAttribute, QNetworkRequest::Manual);
    req.setTransferTimeout(kTransferTimeoutMs);
    if (isBackOfficeOrigin(url))
        for (const auto &[name, value] : credentials) req.setRawHeader(name, value);
    return req;
}

QNetworkReply *get(QNetworkAccessManager &network, const QNetworkRequest &request) {
    QNetworkReply *reply = network.get(request);
    net::limitReply(reply, kMaxBytes, kDeadlineMs);
    return reply;
}

std::optional<QUrl> redirectTarget(QNetworkReply *reply) {
    // Without an HTTP status, as after a failed connection, the attribute is empty and reads as 0,
    // so there is no target.
    const int status = reply->attribute(QNetworkRequest::HttpStatusCodeAttribute).toInt();
    if (status < 300 || status > 399) return std::nullopt;
    const QByteArray location = reply->rawHeader("Location");
    if (location.isEmpty()) return std::nullopt;
    const QUrl target = reply->url().resolved(QUrl::fromEncoded(location));
    const QString scheme = target.scheme().toLower();
    if (!target.isValid() || target.host().isEmpty() || (scheme != QLatin1String("https") && scheme != QLatin1String("http")))
        return std::nullopt;
    return target;
}

} // namespace images
