/*
 * Carries the desktop's colour preference to a window's title bar. TitleBarTheme asks its source
 * for the preference and passes a definite answer to its applier, usually later from the event
 * loop, because the portal is asked by an asynchronous D-Bus call. A change signal serves only as
 * a trigger: the value it brings is ignored and the preference is read again. The same path runs
 * when the widget gets a new native window, since the X11 property belongs to that window and not
 * to the QWidget.
 */
#include "title_bar_theme.h"

#include <QDBusConnection>
#include <QDBusMessage>
#include <QDBusPendingCallWatcher>
#include <QDBusPendingReply>
#include <QGuiApplication>
#include <QtGui/qguiapplication_platform.h>

#include <xcb/xcb.h>

namespace host {

namespace {
const QString kService = QStringLiteral("org.freedesktop.portal.Desktop");
const QString kPath = QStringLiteral("/org/freedesktop/portal/desktop");
const QString kInterface = QStringLiteral("org.freedesktop.portal.Settings");
const QString kGroup = QStringLiteral("org.freedesktop.appearance");
const QString kKey = QStringLiteral("color-scheme");

// Peels D-Bus variant layers until a plain value is left, so an answer of uint 1 inside two layers
// takes two passes. The limit of four bounds the work on a deeply nested answer.
QVariant unwrap(QVariant v) {
    // Read() answers a variant inside a variant.
    for (int i = 0; i < 4 && v.canConvert<QDBusVariant>() && v.userType() == qMetaTypeId<QDBusVariant>(); ++i)
        v = v.value<QDBusVariant>().variant();
    return v;
}
} // namespace

PortalColorScheme::PortalColorScheme(QObject *parent) : QObject(parent) {}

std::optional<bool> PortalColorScheme::darkFromValue(const QVariant &raw) {
    const QVariant v = unwrap(raw);
    bool ok = false;
    const uint scheme = v.toUInt(&ok);
    // A value that is no number gives nullopt here; a number outside 0 to 2, such as 3, gives it
    // at the end.
    if (!ok || !v.isValid()) return std::nullopt;
    if (scheme == 1) return true;
    if (scheme == 0 || scheme == 2) return false;
    return std::nullopt;
}

void PortalColorScheme::read(std::function<void(std::optional<bool>)> done) {
    QDBusConnection bus = QDBusConnection::sessionBus();
    if (!bus.isConnected()) {
        // Without a session bus the callback runs before read() returns, so callers must cope with
        // both an immediate and a later answer.
        done(std::nullopt);
        return;
    }
    QDBusMessage call = QDBusMessage::createMethodCall(kService, kPath, kInterface, QStringLiteral("Read"));
    call << kGroup << kKey;
    // The watcher is a child of this object: if the object goes first, the call is dropped and
    // `done` does not run. After 2000 ms without a reply the call ends as an error, which becomes
    // nullopt.
    auto *watcher = new QDBusPendingCallWatcher(bus.asyncCall(call, 2000), this);
    connect(watcher, &QDBusPendingCallWatcher::finished, this, [done = std::move(done)](QDBusPendingCallWatcher *w) {
        w->deleteLater();
        const QDBusMessage reply = w->reply();
        if (reply.type() != QDBusMessage::ReplyMessage || reply.arguments().isEmpty()) {
            done(std::nullopt);
            return;
        }
        done(darkFromValue(reply.arguments().first()));
    });
}

void PortalColorScheme::watch(std::function<void()> changed) {
    // The callback is replaced before the check, so a second watch() swaps it without subscribing
    // to the signal twice. If the bus was missing, m_watching stays false and a later call tries
    // again.
    m_changed = std::move(changed);
    if (m_watching) return;
    QDBusConnection bus = QDBusConnection::sessionBus();
    if (!bus.isConnected()) return;
    m_watching = bus.connect(kService, kPath, kInterface, QStringLiteral("SettingChanged"), this,
                             SLOT(onSettingChanged(QString, QString, QDBusVariant)));
}

void PortalColorScheme::onSettingChanged(const QString &group, const QString &key, const QDBusVariant &) {
    // The portal sends this signal for other settings too, so group and key must both match.
    if (group == kGroup && key == kKey && m_changed) m_changed();
}

void X11TitleBar::apply(QWidget *window, bool dark) {
    if (!window) return;
    auto *x11 = qGuiApp ? qGuiApp->nativeInterface<QNativeInterface::QX11Application>() : nullptr;
    if (!x11 || !x11->connection()) return;
    xcb_connection_t *c = x11->connection();
    auto intern = [c](const char *name) -> xcb_atom_t {
        // The 0 makes the server create the atom if it does not exist yet. Waiting for the reply
        // blocks for a round trip, and the reply is the caller's to free.
        auto cookie = xcb_intern_atom(c, 0, uint16_t(strlen(name)), name);
        xcb_intern_atom_reply_t *reply = xcb_intern_atom_reply(c, cookie, nullptr);
        if (!reply) return XCB_ATOM_NONE;
        const xcb_atom_t atom = reply->atom;
        free(reply);
        return atom;
    };
    const xcb_atom_t variant = intern("_GTK_THEME_VARIANT");
    const xcb_atom_t utf8 = intern("UTF8_STRING");
    if (variant == XCB_ATOM_NONE || utf8 == XCB_ATOM_NONE) return;
    const QByteArray value = dark ? QByteArrayLiteral("dark") : QByteArrayLiteral("light");
    // Format 8 means the length counts bytes: 4 for "dark", 5 for "light". winId() creates the
    // native window if there is none yet.
    xcb_change_property(c, XCB_PROP_MODE_REPLACE, xcb_window_t(window->winId()), variant, utf8, 8,
                        uint32_t(value.size()), value.constData());
    // xcb only queues requests; without the flush the change could wait until something else sends
    // the queue.
    xcb_flush(c);
}

TitleBarTheme::TitleBarTheme(QWidget *window, std::unique_ptr<ColorSchemeSource> source,
                             std::unique_ptr<TitleBarApplier> applier, QObject *parent)
    : QObject(parent), m_window(window), m_source(std::move(source)), m_applier(std::move(applier)) {
    if (m_source) m_source->watch([this] { applyNow(); });
    if (window) window->installEventFilter(this);
}

bool TitleBarTheme::eventFilter(QObject *watched, QEvent *event) {
    // A new native window starts without the property, so it has to be written again. The event is
    // still passed on.
    if (watched == m_window && event->type() == QEvent::WinIdChange) applyNow();
    return QObject::eventFilter(watched, event);
}

void TitleBarTheme::applyNow() {
    if (!m_source || !m_applier) return;
    // The answer may arrive after this object or its window is gone, so the callback holds a
    // QPointer and tests both.
    QPointer<TitleBarTheme> self(this);
    m_source->read([self](std::optional<bool> dark) {
        if (!self || !dark || !self->m_window) return;
        self->m_applier->apply(self->m_window, *dark);
    });
}

} // namespace host
