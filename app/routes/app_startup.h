#pragma once
// The start-up of the application: the process-wide services in their order, then the
// root view on "/".

#include <QCoroTask>
#include <QString>
#include <functional>
#include <vector>

class VelmorApp;

namespace startup {

// The application-side plug-ins, registered one by one; a failing one is reported on
// standard output and the next is tried.
struct PluginRegistration {
    QString name;
    std::function<void()> registerPlugin;
};
std::vector<PluginRegistration> applicationPlugins();
// Returns the names that registered.
QStringList registerPlugins(const std::vector<PluginRegistration> &plugins);

// Runs every step on `root`. A failing step calls `onFailure` with its message (the default
// shows a message box and ends the program with exit code 1) and the root view stays empty.
QCoro::Task<> run(VelmorApp *root, std::function<void(const QString &)> onFailure = {});

// The default failure report.
void reportFailure(const QString &message);

} // namespace startup
