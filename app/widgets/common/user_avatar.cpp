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
#include "core/image_request.h"
#include "core/tls_config.h"
#include "core/utils/reply_wait.h"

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
    const int side = int(std::ceil(2 * m_radius));
    setFixedSize(side, side);
    if (m_imageUrl) (void)loadPhoto();
}

UserAvatar::~UserAvatar() {
    // A photo still loading ends here: its coroutine resumes, finds the avatar gone and stops.
    m_alive.reset();
    m_network.reset();
}

QString UserAvatar::initials(const QString &name) {
    if (name.isEmpty()) return QStringLiteral("U");
    const int length = name.size() > 1 && name.at(0).isHighSurrogate() && name.at(1).isLowSurrogate() ? 2 : 1;
    return name.left(length).toUpper();
}

QSize UserAvatar::sizeHint() const {
    const int side = int(std::ceil(2 * m_radius));
    return {side, side};
}

QCoro::Task<> UserAvatar::loadPhoto() {
    QUrl url(*m_imageUrl);
    if (!url.isValid() || url.scheme().isEmpty()) co_return; // the initial stays
    m_loading = true;
    m_network = std::make_unique<QNetworkAccessManager>();
    tls::configureTlsPolicy(*m_network);
    // The caller's headers carry the sign-in: they go to the back-office's own origin only,
    // and each redirect is checked again.
    images::Headers credentials;
    for (auto it = m_headers.cbegin(); it != m_headers.cend(); ++it)
        credentials.append({it.key().toUtf8(), it.value().toUtf8()});

    const std::weak_ptr<bool> alive = m_alive;
    QImage image;
    for (int hop = 0; hop <= images::kMaxRedirects; ++hop) {
        QNetworkReply *reply = m_network->get(images::request(url, credentials));
        QPointer<QNetworkReply> guard(reply);
        net::ReplyDone done(reply);
        co_await done;
        // The avatar went away meanwhile (its client, and with it the reply, is gone).
        if (alive.expired() || !guard) co_return;
        reply->deleteLater();
        if (const std::optional<QUrl> next = images::redirectTarget(reply)) {
            url = *next;
            continue;
        }
        const int status = reply->attribute(QNetworkRequest::HttpStatusCodeAttribute).toInt();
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
        const QSizeF cut(target.width() / scale, target.height() / scale);
        const QRectF from((source.width() - cut.width()) / 2, (source.height() - cut.height()) / 2, cut.width(),
                          cut.height());
        p.drawImage(box, m_photo, from);
        return;
    }
    if (m_loading) return;

    QFont font(AppTheme::fontFamily());
    font.setPixelSize(std::max(1, int(std::lround(m_fontSize))));
    font.setBold(true);
    p.setFont(font);
    p.setPen(primary);
    p.drawText(box, Qt::AlignCenter, initials(m_name));
}
