#pragma once
// The signed-in user's small square picture: the profile photo when an address is given and
// it loads, otherwise the initial of the name. The caller builds the address and headers; the
// headers go only to addresses under the back-office's API, redirects included.

#include <QCoroTask>
#include <QImage>
#include <QMap>
#include <QString>
#include <QUrl>
#include <QWidget>
#include <memory>
#include <optional>

#include "core/json.h"

class QNetworkAccessManager;
class QNetworkReply;

class UserAvatar : public QWidget {
    Q_OBJECT
public:
    // radius: half the side; cornerRadius: the square's corners; fontSize: the initial's size.
    UserAvatar(QString name, std::optional<QString> imageUrl, QMap<QString, QString> headers, double radius = 18,
               double cornerRadius = 10, double fontSize = 14, QWidget *parent = nullptr);
    ~UserAvatar() override;

    // The first character of the name in upper case; "U" for an empty name.
    static QString initials(const QString &name);

    // The address of a user's photo: API base + "staff/photo/" + the user id (`user_id`, else
    // `bump_user_id`, percent-encoded) + "?t=" + a number that changes with `updated_date`
    // (else with `profile_photo`). Only when the id is there, `profile_photo` is a non-empty
    // text and the token is not empty.
    static std::optional<QString> photoUrl(const Json &user, const std::optional<QString> &token);
    // The request header of the photo: the bearer token.
    static QMap<QString, QString> photoHeaders(const std::optional<QString> &token);
    // A number of a text that stays the same from run to run (FNV-1a of its UTF-8 bytes).
    static quint32 stableHash(const QString &text);
    // Whether a request to `url` may carry the credentials: only addresses under the API base.
    static bool mayCarryCredentials(const QUrl &url);

    // Shows this text in place of the single initial (the profile's two letters).
    void setInitialsText(const QString &text);

    const QString &name() const { return m_name; }
    const std::optional<QString> &imageUrl() const { return m_imageUrl; }
    // The photo has loaded and is drawn.
    bool showsPhoto() const { return !m_photo.isNull(); }
    // The photo is still loading (nothing is drawn over the fill meanwhile).
    bool isLoading() const { return m_loading; }

    QSize sizeHint() const override;

protected:
    void paintEvent(QPaintEvent *event) override;

private:
    QCoro::Task<> loadPhoto();
    QNetworkReply *request(const QUrl &url, bool withHeaders);

    QString m_name;
    std::optional<QString> m_imageUrl;
    QMap<QString, QString> m_headers;
    double m_radius;
    double m_cornerRadius;
    double m_fontSize;
    std::optional<QString> m_initialsText;
    QImage m_photo;
    bool m_loading = false;
    std::shared_ptr<bool> m_alive = std::make_shared<bool>(true);
    std::unique_ptr<QNetworkAccessManager> m_network;
};
