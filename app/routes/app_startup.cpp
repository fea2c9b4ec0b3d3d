#include "routes/app_startup.h"
#include "core/utils/trace.h"

#include <QApplication>
#include <QCoreApplication>
#include <QDir>
#include <QMessageBox>
#include <QPointer>
#include <QStandardPaths>
#include <stdexcept>

#include "core/constants/app_constants.h"
#include "core/utils/diagnostics.h"
#include "core/api_service.h"
#include "core/storage_service.h"
#include "core/unknown_writes.h"
#include "providers/auth_provider.h"
#include "providers/cart_provider.h"
#include "routes/velmor_app.h"
#include "services/desktop_manager.h"
#include "services/sync/sync_service.h"
#include "services/sync/unknown_writes_table.h"
#include "services/update_service.h"

namespace startup {

std::vector<PluginRegistration> applicationPlugins() {
    // On this platform only the known folders need setting up; the others are reached
    // directly and register nothing.
    const auto nothing = [] {};
    return {
        {QStringLiteral("file_picker"), nothing},
        {QStringLiteral("usb_serial"), nothing},
        {QStringLiteral("secure_store"), nothing},
        {QStringLiteral("package_version"), nothing},
        {QStringLiteral("known_folders"),
         [] {
             for (auto location : {QStandardPaths::AppDataLocation, QStandardPaths::TempLocation}) {
                 const QString path = QStandardPaths::writableLocation(location);
                 if (path.isEmpty() || !QDir().mkpath(path))
                     throw std::runtime_error(("no writable folder at \"" + path + "\"").toStdString());
             }
         }},
        {QStringLiteral("preferences"), nothing},
    };
}

QStringList registerPlugins(const std::vector<PluginRegistration> &plugins) {
    QStringList registered;
    for (const auto &plugin : plugins) {
        try {
            if (plugin.registerPlugin) plugin.registerPlugin();
            registered << plugin.name;
        } catch (const std::exception &e) {
            diagnostics::line(QStringLiteral("Tried to register plugin %1 but it raised an error: %2. The app may "
                                             "not work as expected until that plugin is removed from the project.")
                                  .arg(plugin.name, QString::fromUtf8(e.what())));
        } catch (...) {
            diagnostics::line(QStringLiteral("Tried to register plugin %1 but it raised an error: unknown error. The "
                                             "app may not work as expected until that plugin is removed from the "
                                             "project.")
                                  .arg(plugin.name));
        }
    }
    return registered;
}

void reportFailure(const QString &message) {
    diagnostics::line(QStringLiteral("Start-up failed: ") + message);
    auto *box = new QMessageBox(QMessageBox::Critical, QStringLiteral("Brevolan"),
                                QStringLiteral("Aplikasi tidak dapat dimulai.\n\n") + message, QMessageBox::Ok);
    box->setObjectName(QStringLiteral("startupFailure"));
    box->setAttribute(Qt::WA_DeleteOnClose);
    QObject::connect(box, &QMessageBox::finished, [] { QCoreApplication::exit(1); });
    box->show();
}

QCoro::Task<> run(VelmorApp *root, std::function<void(const QString &)> onFailure) {
    QPointer<VelmorApp> rootGuard(root);
    if (!onFailure) onFailure = &reportFailure;
    QString failure;
    try {
        // Initialise the UI binding: the application object and its look exist already.

        // Package version information.
        co_await AppConstants::initPackageInfo();
        trace::mark("start: package information read");

        // Desktop window and tray.
        co_await DesktopManager::instance().init();
        trace::mark("start: desktop window and tray set up");

        // What an earlier update left in the temporary folder (an installer killed there).
        UpdateService::instance().clearEarlierDownloads();

        // Open the preferences store.
        co_await StorageService::init();
        // Delete the preference "server_base_url": the server address is fixed at build time.
        co_await StorageService::remove(QStringLiteral("server_base_url"));
        trace::mark("start: preferences open");
        // Wait for the synchronisation service: its first use creates it with the local
        // database and loads the caches; a file that cannot be opened fails here.
        co_await SyncService::init();
        // Writes whose outcome was not known when the program last ran are remembered there;
        // they are read before the pulls queue their work.
        sync_store::keepUnknownWritesIn(SyncService::instance().database());
        trace::mark("start: local database open");
        // Create the server client.
        co_await ApiService::init();
        trace::mark("start: server client made");
        // Start the synchronisation observer and the incremental product pull (not awaited).
        SyncService::instance().startSyncObserver();
        (void)SyncService::instance().syncProducts();

        // Create the cart, then the sign-in state (its logout callback empties the cart).
        CartProvider *cart = &CartProvider::instance();
        static AuthProvider *auth = new AuthProvider([cart] { cart->clear(); });
        writes::UnknownWrites::shared().setUserSource([] { return auth->currentUser(); });
        AppState state;
        state.auth = auth;
        state.cart = cart;
        state.signIn = SignInState::of(auth);

        // Restore the saved sign-in.
        co_await auth->restoreSession();
        trace::mark("start: sign-in restored");

        // Show the root view.
        if (rootGuard) rootGuard->start(state);
        trace::mark("start: first route built");
        co_return;
    } catch (const std::exception &e) {
        failure = QString::fromUtf8(e.what());
    } catch (...) {
        failure = QStringLiteral("unknown error");
    }
    onFailure(failure);
}

} // namespace startup
