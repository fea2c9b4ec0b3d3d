/*
 * Paints a rounded square holding a photo or text, and starts fetching the photo from the
 * constructor. The coroutine loadPhoto() sends each hop through request(), stores the decoded
 * image in m_photo and asks for a repaint; paintEvent() chooses what to draw from m_photo and
 * m_loading. The static helpers build the address and header that a caller can pass in, and
 * mayCarryCredentials() decides for each hop whether the headers go along. The coroutine can
 * outlast the widget, so it watches m_alive to know when to stop.
 */
#include "widgets/common/user_avatar.h"

#include <QNetworkAccessManager>
#include <QNetworkReply>
#include <QNetworkRequest>
#include <QPainter>
#include <QPainterPath>
#include <QPointer>
#include <QUrl>
#include <cmath>

#include "core/app_theme.h"
#include "core/constants/api_constants.h"
#include "core/image_request.h"
#include "core/tls_config.h"
#include "core/utils/reply_wait.h"

namespace {

// Counts redirects, not requests: hops 0 to 3 allow four requests, and a redirect answered to the
// fourth ends the loop without a photo.
constexpr int kMaxRedirects = 3;

// Stands in for a port the address leaves out, so that an https address with ":443" and one
// without a port compare as equal.
int defaultPort(const QUrl &u) { return u.scheme() == QLatin1String("https") ? 443 : 80; }

} // namespace

UserAvatar::UserAvatar(QString name, std::optional<QString> imageUrl, QMap<QString, QString> headers, double radius,
                       double cornerRadius, double fontSize, QWidget *parent)
    : QWidget(parent),
      m_name(std::move(name)),
      m_imageUrl(std::move(imageUrl)),
      m_headers(std::move(headers)),
      m_radius(radius),
      m_cornerRadius(cornerRadius),
      m_fontSize(fontSize) {
    setObjectName(QStringLiteral("userAvatar"));
    // Rounded up so that a fractional radius still fits: 18.2 gives a side of 36.4, hence 37
    // pixels.
    const int side = int(std::ceil(2 * m_radius));
    setFixedSize(side, side);
    // The discarded task does not cancel the coroutine, which runs to its first wait here and
    // resumes later from the event loop.
    if (m_imageUrl) (void)loadPhoto();
}

UserAvatar::~UserAvatar() {
    // A photo still loading ends here: its coroutine resumes, finds the avatar gone and stops.
    m_alive.reset();
    // Must follow the reset of m_alive: deleting the manager deletes its replies, and a coroutine
    // woken by that has to find the flag expired.
    m_network.reset();
}

QString UserAvatar::initials(const QString &name) {
    if (name.isEmpty()) return QStringLiteral("U");
    // A character outside the basic plane takes two UTF-16 units; cutting after one would leave
    // half a surrogate pair.
    const int length = name.size() > 1 && name.at(0).isHighSurrogate() && name.at(1).isLowSurrogate() ? 2 : 1;
    return name.left(length).toUpper();
}

QSize UserAvatar::sizeHint() const {
    const int side = int(std::ceil(2 * m_radius));
    return {side, side};
}

quint32 UserAvatar::stableHash(const QString &text) {
    quint32 h = 2166136261u;
    for (const char c : text.toUtf8()) {
        // The cast to quint8 keeps bytes from 0x80 up from being sign-extended where char is
        // signed, which would change the hash. The multiplication wraps modulo 2^32.
        h ^= quint32(quint8(c));
        h *= 16777619u;
    }
    return h;
}

std::optional<QString> UserAvatar::photoUrl(const Json &user, const std::optional<QString> &token) {
    const Json *id = json::firstPresent(user, {"user_id", "bump_user_id"});
    const QString idText = json::text(id);
    const Json *photo = json::member(user, "profile_photo");
    const QString photoText = json::text(photo);
    if (idText.isEmpty() || photoText.isEmpty() || !token || token->isEmpty()) return std::nullopt;
    const Json *updated = json::member(user, "updated_date");
    // A missing or null date falls back to the photo text, so the address still changes when that
    // text does.
    const QString version = updated && !updated->is_null() ? json::text(*updated) : photoText;
    const QString path = ApiConstants::staffPhoto(QString::fromLatin1(QUrl::toPercentEncoding(idText)));
    return path + QStringLiteral("?t=") + QString::number(stableHash(version));
}

QMap<QString, QString> UserAvatar::photoHeaders(const std::optional<QString> &token) {
    return {{QStringLiteral("Authorization"), QStringLiteral("Bearer ") + token.value_or(QString())}};
}

bool UserAvatar::mayCarryCredentials(const QUrl &url) {
    const QUrl base(ApiConstants::apiBase());
    if (url.scheme().compare(base.scheme(), Qt::CaseInsensitive) != 0) return false;
    if (url.host().compare(base.host(), Qt::CaseInsensitive) != 0) return false;
    if (url.port(defaultPort(url)) != base.port(defaultPort(base))) return false;
    // The path as sent, with dot segments resolved, must stay under the API base's path.
    const QString path = url.adjusted(QUrl::NormalizePathSegments).path(QUrl::FullyEncoded);
    return path.startsWith(base.path(QUrl::FullyEncoded));
}

void UserAvatar::setInitialsText(const QString &text) {
    m_initialsText = text;
    update();
}

QNetworkReply *UserAvatar::request(const QUrl &url, bool withHeaders) {
    QNetworkRequest request(url);
    tls::prepareRequest(request);
    // Redirects are followed by hand, so the credentials never travel to the new address.
    request.setAttribute(QNetworkRequest::RedirectPolicyAttribute, QNetworkRequest::ManualRedirectPolicy);
    request.setTransferTimeout(15000);
    if (withHeaders)
        for (auto it = m_headers.cbegin(); it != m_headers.cend(); ++it)
            request.setRawHeader(it.key().toUtf8(), it.value().toUtf8());
    return images::get(*m_network, request);
}

QCoro::Task<> UserAvatar::loadPhoto() {
    QUrl url(*m_imageUrl);
    if (!url.isValid() || url.scheme().isEmpty()) co_return; // the initial stays
    m_loading = true;
    m_network = std::make_unique<QNetworkAccessManager>();
    tls::configureTlsPolicy(*m_network);

    // A local weak copy, because after the wait the widget may be destroyed and its members must
    // not be read before this is checked.
    const std::weak_ptr<bool> alive = m_alive;
    QImage image;
    for (int hop = 0; hop <= kMaxRedirects; ++hop) {
        // Each address, redirects included, is checked again before it gets the credentials.
        QNetworkReply *reply = request(url, mayCarryCredentials(url));
        QPointer<QNetworkReply> guard(reply);
        net::ReplyDone done(reply);
        co_await done;
        // The avatar went away meanwhile (its client, and with it the reply, is gone).
        if (alive.expired() || !guard) co_return;
        reply->deleteLater();
        const int status = reply->attribute(QNetworkRequest::HttpStatusCodeAttribute).toInt();
        if (status >= 300 && status < 400) {
            const std::optional<QUrl> target = images::redirectTarget(reply);
            const bool downgrade = target && url.scheme() == QLatin1String("https") &&
                                   target->scheme() != QLatin1String("https");
            // Leaving the loop here keeps the image null, so the initials are drawn; an https
            // address is not followed to another scheme.
            if (!target || downgrade) break;
            url = *target;
            continue;
        }
        // Data that does not decode leaves the image null, just as a failed request does, and the
        // avatar falls back to its text.
        if (reply->error() == QNetworkReply::NoError && status >= 200 && status < 300) image.loadFromData(reply->readAll());
        break;
    }
    m_photo = image;
    m_loading = false;
    update();
}

void UserAvatar::paintEvent(QPaintEvent *) {
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    p.setRenderHint(QPainter::SmoothPixmapTransform);
    const QColor primary = palette().color(QPalette::Highlight);
    const QRectF box(0, 0, 2 * m_radius, 2 * m_radius);
    QPainterPath shape;
    shape.addRoundedRect(box, m_cornerRadius, m_cornerRadius);
    QColor fill = primary;
    fill.setAlphaF(0.15);
    p.fillPath(shape, fill);
    p.setClipPath(shape);

    if (!m_photo.isNull()) {
        // Cover the square, cropped about the centre.
        const QSizeF target = box.size();
        const QSizeF source = m_photo.size();
        const qreal scale = std::max(target.width() / source.width(), target.height() / source.height());
        // The part of the photo, in its own pixels, that fills the box. For a 400x200 photo in a
        // 36x36 box the scale is max(0.09, 0.18) = 0.18, so the cut is 200x200 and starts at x =
        // 100, y = 0.
        const QSizeF cut(target.width() / scale, target.height() / scale);
        const QRectF from((source.width() - cut.width()) / 2, (source.height() - cut.height()) / 2, cut.width(),
                          cut.height());
        p.drawImage(box, m_photo, from);
        return;
    }
    // Only the fill shows while loading, so the initials do not flash up just before the photo.
    if (m_loading) return;

    QFont font(AppTheme::fontFamily());
    // At least 1, since Qt rejects a pixel size of zero or less.
    font.setPixelSize(std::max(1, int(std::lround(m_fontSize))));
    font.setBold(true);
    p.setFont(font);
    p.setPen(primary);
    p.drawText(box, Qt::AlignCenter, m_initialsText.value_or(initials(m_name)));
}
