#pragma once
// The program as a user sees it, for the gallery and the page walk: the root view in a window
// of a chosen size at the top left of a screen of that size whose bottom edge a desktop panel
// takes (the available geometry dialogs are placed in), light or dark, signed in as the demo admin against the demo back-office
// (one started in this process, or the one at a given address), with the platform doubles of
// the tests (preferences, key store, connectivity, a paired Bluetooth printer not connected,
// printing, window manager) and a private
// local database.

#include <QImage>
#include <QList>
#include <QPointer>
#include <QRect>
#include <QSize>
#include <QString>
#include <QTemporaryDir>
#include <memory>

#include <platform/services.h>

#include "support/demo_world.h"
#include "support/sanitized.h"
#include "support/hostile_replies.h"

class AuthProvider;
class FakeBackOffice;
class FakeBluetoothLink;
class FakeConnectivity;
class FakePreferences;
class FakePrintDialog;
class FakeSecureStore;
class FakeWindowManager;
class MainLayout;
class QAbstractButton;
struct RecordedRequest;
class QWidget;
class ServerThread;
class VelmorApp;

namespace ui {
class Navigator;
}

namespace gallery {

// Whether this program runs under the address sanitizer: slower, so times and memory are not
// measured there, and the walks take fewer variants.
inline bool sanitizedBuild() { return addressSanitized(); }

struct StageOptions {
    QSize size{1600, 900};
    bool dark = false;
    // Empty: a demo back-office in this process. Otherwise its address and certificate.
    QString serverUrl;
    QString certificateFile;
    // The in-process demo back-office on a thread of its own rather than on the UI thread, so
    // that its work (e.g. bending its replies) is not counted in the UI thread's turns.
    bool serverThread = false;
};

class Stage {
public:
    explicit Stage(StageOptions options);
    ~Stage();
    Stage(const Stage &) = delete;
    Stage &operator=(const Stage &) = delete;

    // Starts the back-office (or reaches the given one), signs the demo admin in and shows the
    // shell on its first page, whose loads may still run (settle() waits for them). An empty
    // text on success, else what failed. The services it sets up (the local database, the
    // platform doubles) are the process's: the scene of any stage started before ends first (its
    // window, its dialogs and its sign-in are gone; the stage stays, with nothing shown).
    QString start();

    // The desktop panel the stage's screen has at its bottom edge; the window stands at the
    // screen's top left, as large as the size asked for.
    static constexpr int kPanelHeight = 40;
    // The screen's available geometry for a window of that size (ui::availableGeometry).
    static QRect availableArea(QSize window);

    const StageOptions &options() const { return m_options; }
    bool isDark() const { return m_options.dark; }
    QWidget *window() const;
    ui::Navigator *navigator() const;
    // The shell under the navigator's pages (alive while a page is pushed over it).
    MainLayout *shell() const;
    AuthProvider *auth() const { return m_auth.get(); }
    // The in-process back-office's world; null against an outside back-office (and with the
    // server on a thread of its own, that thread's alone).
    const DemoWorld &world() const { return m_world; }

    // From now on the in-process demo back-office bends every reply (hostile_replies.h);
    // nullopt: its ordinary replies again.
    void setHostile(std::optional<hostile::Variant> variant);

    // The machine's network as the connectivity double reports it (and tells its listeners):
    // offline, a sale is queued without being sent.
    void setOnline(bool online);

    // The requests the demo back-office has had, oldest first; none against an outside one.
    QList<RecordedRequest> requests() const;

    // Resizes the window and lets the layouts follow (nothing when it has that size).
    void resize(QSize size);
    // Opens the side menu beside the page as the top bar's menu button does (nothing when it is
    // open already) and waits until it stands at its full width; false when it did not.
    bool openMenu();
    // Folds the side menu as the top bar's menu button does (nothing when it is folded) and waits
    // until it stands at its folded width and a snack bar shown has moved clear of what the page
    // now shows where it stands; false when it did not fold.
    bool foldMenu();
    // Waits until no request has run for `quietMs` (the loads of what is shown have settled);
    // false when they did not within `timeoutMs`. Long enough for a page loading hostile
    // replies on a machine running the tests side by side (Data Produk under long texts took
    // over 15 s there); a page that hangs is caught by the walks' watchdog.
    bool settle(int quietMs = 300, int timeoutMs = 60000);
    // Closes pop-ups and dialogs, returns to the shell and its first page.
    void reset();
    // Navigates the shell to a page and waits for its loads.
    bool showPage(int pageIndex);

    // Brings every running animation to a fixed point, so that a picture does not depend on
    // the moment it was taken: one that runs without end to its start (paused), any other to
    // its end.
    void holdAnimations();

    // What is on screen now: the window, then every visible dialog and pop-up over it.
    QList<QWidget *> surfaces() const;
    // The window with its dialogs and pop-ups painted where they stand.
    QImage picture() const;

    // The first visible widget of that name on any surface (the topmost surface first).
    QWidget *findShown(const QString &objectName) const;
    // The visible widgets of that name on any surface, top to bottom.
    QList<QWidget *> allShown(const QString &objectName) const;
    // Waits for a visible widget of that name; nullptr when none came. Long enough for a form
    // that loads its lists first under hostile replies on a machine running the tests side by
    // side (the purchase form with 4,000-character names took over 8 s there); a page that
    // hangs is caught by the walks' watchdog, and slowness by the hostile walk's turns.
    QWidget *waitShown(const QString &objectName, int timeoutMs = 20000) const;
    // Clicks a visible button (or any widget) of that name; false when none is shown.
    bool click(const QString &objectName);
    bool click(QWidget *widget);
    // Types into a visible field of that name (replacing its text), optionally pressing Enter.
    bool type(const QString &objectName, const QString &text, bool enter = false);

    // Opens a shift (with the morning pull of products, customers and staff) unless one is open.
    bool ensureShiftOpen();
    // Closes the open shift, so that the next start finds none.
    void closeShift();

private:
    // Closes the dialogs, destroys the window (and what it deleted later) and the sign-in.
    void endScene();

    StageOptions m_options;
    DemoWorld m_world;
    std::unique_ptr<FakeBackOffice> m_server;
    std::unique_ptr<ServerThread> m_serverThread;
    std::unique_ptr<FakePreferences> m_preferences;
    std::unique_ptr<FakeSecureStore> m_secureStore;
    std::unique_ptr<FakeConnectivity> m_connectivity;
    std::unique_ptr<FakeBluetoothLink> m_bluetooth;
    std::unique_ptr<FakePrintDialog> m_printing;
    std::unique_ptr<FakeWindowManager> m_windowManager;
    platform::Services m_services;
    platform::Services *m_previousServices = nullptr;
    QTemporaryDir m_dir;
    std::unique_ptr<AuthProvider> m_auth;
    std::unique_ptr<QWidget> m_window;
    QPointer<VelmorApp> m_app;
    bool m_installed = false;
};

} // namespace gallery
