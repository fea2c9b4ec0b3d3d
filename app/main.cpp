// Entry point of the application library, called by the host once its window exists.
#include <QPointer>
#include <QTimer>

#include <platform/app_entry.h>

#include "core/platform_access.h"
#include "core/utils/trace.h"
#include "routes/app_startup.h"
#include "routes/velmor_app.h"
#include "services/sync/sync_service.h"

extern "C" __attribute__((visibility("default"))) QWidget *brevolan_app_main(platform::Services *services, int argc,
                                                                               const char *const *argv) {
    // The application reads none of its arguments.
    (void)argc;
    (void)argv;
    trace::mark("start: application library entered");
    trace::watchEventLoop();
    platform::setServices(services);
    startup::registerPlugins(startup::applicationPlugins());
    // The local database opens and counts its rows on its own thread while the window and the
    // first start-up steps are made; the start-up waits for it at its turn, as before.
    SyncService::instance();

    auto *root = new VelmorApp;
    // The start-up runs on the event loop, after the host has attached the view.
    QPointer<VelmorApp> guard(root);
    QTimer::singleShot(0, root, [guard] {
        if (guard) startup::run(guard);
    });
    return root;
}
