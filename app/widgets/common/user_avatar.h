#pragma once
// The signed-in user's small square picture: the profile photo when an address is given and
// it loads, otherwise the initial of the name. The caller builds the address and headers; the
// headers go to the back-office's own origin only, redirects included.

#include <QCoroTask>
#include <QImage>
#include <QMap>
#include <QString>
#include <QWidget>
#include <memory>
#include <optional>

class QNetworkAccessManager;

class UserAvatar : public QWidget {
    Q_OBJECT
public:
    // radius: half the side; cornerRadius: the square's corners; fontSize: the initial's size.
    UserAvatar(QString name, std::optional<QString> imageUrl, QMap<QString, QString> headers, double radius = 18,
               double cornerRadius = 10, double fontSize = 14, QWidget *parent = nullptr);
    ~UserAvatar() override;

    // The first character of the name in upper case; "U" for an empty name.
    static QString initials(const QString &name);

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

    QString m_name;
    std::optional<QString> m_imageUrl;
    QMap<QString, QString> m_headers;
    double m_radius;
    double m_cornerRadius;
    double m_fontSize;
    QImage m_photo;
    bool m_loading = false;
    std::shared_ptr<bool> m_alive = std::make_shared<bool>(true);
    std::unique_ptr<QNetworkAccessManager> m_network;
};
