#pragma once
// The window's title bar follows the desktop's light or dark preference: read from the XDG
// desktop portal ("org.freedesktop.appearance" "color-scheme") and written to the window as
// the X11 property _GTK_THEME_VARIANT. No answer from the desktop leaves the title bar alone.

#include <QDBusVariant>
#include <QObject>
#include <QPointer>
#include <QWidget>
#include <functional>
#include <memory>
#include <optional>

namespace host {

// Where the preference comes from.
class ColorSchemeSource {
public:
    virtual ~ColorSchemeSource() = default;
    // Calls `done` once: true for dark, false for light, nullopt when there is no answer.
    virtual void read(std::function<void(std::optional<bool> dark)> done) = 0;
    // `changed` runs whenever the desktop reports a new preference.
    virtual void watch(std::function<void()> changed) = 0;
};

// How the title bar is told.
class TitleBarApplier {
public:
    virtual ~TitleBarApplier() = default;
    virtual void apply(QWidget *window, bool dark) = 0;
};

// The XDG desktop portal on the session bus.
class PortalColorScheme : public QObject, public ColorSchemeSource {
    Q_OBJECT
public:
    explicit PortalColorScheme(QObject *parent = nullptr);
    void read(std::function<void(std::optional<bool>)> done) override;
    void watch(std::function<void()> changed) override;

    // The portal's value: 1 prefers dark, 0 (no preference) and 2 prefer light.
    static std::optional<bool> darkFromValue(const QVariant &value);

private slots:
    void onSettingChanged(const QString &group, const QString &key, const QDBusVariant &value);

private:
    std::function<void()> m_changed;
    bool m_watching = false;
};

// X11: the _GTK_THEME_VARIANT property of the window; does nothing on other platforms.
class X11TitleBar : public TitleBarApplier {
public:
    void apply(QWidget *window, bool dark) override;
};

class TitleBarTheme : public QObject {
    Q_OBJECT
public:
    TitleBarTheme(QWidget *window, std::unique_ptr<ColorSchemeSource> source, std::unique_ptr<TitleBarApplier> applier,
                  QObject *parent = nullptr);
    // Reads the preference and applies it; also done whenever the desktop changes it and
    // whenever the native window is made anew.
    void applyNow();

protected:
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    QPointer<QWidget> m_window;
    std::unique_ptr<ColorSchemeSource> m_source;
    std::unique_ptr<TitleBarApplier> m_applier;
};

} // namespace host
