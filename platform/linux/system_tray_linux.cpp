/*
 * Shows a QSystemTrayIcon and turns clicks on it and choices in its menu into TrayEvent values for
 * one listener. The menu is never attached to the icon: a Context activation just emits an event,
 * and popUpContextMenu opens whatever setContextMenu built last. The icon becomes visible in
 * setIcon.
 */
#include "system_tray_linux.h"

#include <QCursor>
#include <QFileInfo>
#include <QIcon>
#include <QImageReader>
#include <QMenu>
#include <QSystemTrayIcon>
#include <stdexcept>

namespace platform {

namespace {
// An icon file offers a handful of sizes; an animated or broken one is not read without end.
constexpr int kMaxIconImages = 32;
} // namespace

LinuxSystemTray::LinuxSystemTray(QObject *parent) : QObject(parent), m_icon(new QSystemTrayIcon(this)) {
    connect(m_icon, &QSystemTrayIcon::activated, this, [this](QSystemTrayIcon::ActivationReason reason) {
        switch (reason) {
        case QSystemTrayIcon::Trigger: emitEvent({TrayEvent::LeftMouseDown, 0}); break;
        case QSystemTrayIcon::Context: emitEvent({TrayEvent::RightMouseDown, 0}); break;
        default: break;
        }
    });
}

LinuxSystemTray::~LinuxSystemTray() {
    // The icon is a child object and is deleted later by the QObject base; hiding it here takes it
    // out of the tray first.
    if (m_icon) m_icon->hide();
}

bool LinuxSystemTray::isAvailable() const { return QSystemTrayIcon::isSystemTrayAvailable(); }

void LinuxSystemTray::emitEvent(const TrayEvent &event) {
    // Events that arrive before a listener is set are dropped.
    if (m_listener) m_listener(event);
}

QCoro::Task<> LinuxSystemTray::setIcon(QString path, int size) {
    const QFileInfo info(path);
    if (!info.isFile() || !info.isReadable())
        throw std::runtime_error(("Icon file not found: " + path).toStdString());
    // Every size the file offers, each decoded once, and one at the requested edge made from
    // the first.
    QImageReader reader(path);
    QIcon icon;
    QImage first;
    for (int i = 0; i < kMaxIconImages; ++i) {
        const QImage image = reader.read();
        if (image.isNull()) break;
        if (first.isNull()) first = image;
        icon.addPixmap(QPixmap::fromImage(image));
        if (!reader.jumpToNextImage()) break;
    }
    // Thrown before m_icon is touched, so a file that doesn't decode leaves the previous icon in
    // place.
    if (first.isNull())
        throw std::runtime_error(("Icon file can't be read: " + path + " (" + reader.errorString() + ")").toStdString());
    // A size of zero or less falls back to 18. The aspect ratio is kept, so a 32x16 image becomes
    // 18x9.
    const int edge = size > 0 ? size : 18;
    icon.addPixmap(QPixmap::fromImage(first.scaled(edge, edge, Qt::KeepAspectRatio, Qt::SmoothTransformation)));
    m_icon->setIcon(icon);
    m_icon->show();
    co_return;
}

QCoro::Task<> LinuxSystemTray::setToolTip(QString toolTip) {
    m_icon->setToolTip(toolTip);
    co_return;
}

QCoro::Task<> LinuxSystemTray::setContextMenu(std::vector<TrayMenuItem> items) {
    auto menu = std::make_unique<QMenu>();
    menu->setObjectName(QStringLiteral("trayMenu"));
    for (const TrayMenuItem &item : items) {
        if (item.separator) {
            menu->addSeparator();
            continue;
        }
        QAction *action = menu->addAction(item.label);
        action->setObjectName(item.key);
        action->setEnabled(!item.disabled);
        // The id is copied because items is gone by the time an entry is clicked.
        const int id = item.id;
        connect(action, &QAction::triggered, this, [this, id] { emitEvent({TrayEvent::MenuItemClick, id}); });
    }
    // The old menu stays until the new one is complete, then is destroyed along with its actions
    // and their connections.
    m_menu = std::move(menu);
    co_return;
}

QCoro::Task<> LinuxSystemTray::popUpContextMenu() {
    // popup returns at once; the user's choice arrives later as a MenuItemClick event.
    if (m_menu) m_menu->popup(QCursor::pos());
    co_return;
}

void LinuxSystemTray::setListener(std::function<void(const TrayEvent &)> listener) { m_listener = std::move(listener); }

} // namespace platform
