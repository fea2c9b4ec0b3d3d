#pragma once
// Starting other programs and ending our own process, behind an interface so
// that tests can watch what would be started instead of starting it.

#include <QString>
#include <QStringList>

class ProcessLauncher {
public:
    virtual ~ProcessLauncher() = default;

    // Starts `program` detached from this process with `arguments`; `pid` gets its process id.
    // Gives false and fills `error` when it could not be started.
    virtual bool startDetached(const QString &program, const QStringList &arguments, QString *error, qint64 *pid) = 0;

    // True while the process `pid` started here has not ended.
    virtual bool isRunning(qint64 pid) = 0;

    // Ends this process with `code`. The real launcher does not return.
    virtual void exitProcess(int code) = 0;

    // The launcher the program uses: QProcess::startDetached and an immediate exit.
    static ProcessLauncher &system();
};
