#pragma once
// Process double: records what would have been started and the exit that would
// have ended the process, and starts nothing. A started installer takes the update over at once
// (its file <installer>.taken-over appears beside it), unless it `endsBeforeTakingOver` or
// `neverAnswers` (runs on without taking it over, as a stopped one does).

#include <QFile>
#include <QString>
#include <QStringList>
#include <optional>
#include <vector>

#include "services/process_launcher.h"
#include "services/update_service.h"

class FakeProcessLauncher : public ProcessLauncher {
public:
    struct Started {
        QString program;
        QStringList arguments;
    };

    std::vector<Started> started;
    std::optional<int> exitCode;
    bool failStart = false; // answer "could not start"
    bool endsBeforeTakingOver = false;
    bool neverAnswers = false;

    bool startDetached(const QString &program, const QStringList &arguments, QString *error, qint64 *pid) override {
        if (failStart) {
            if (error) *error = QStringLiteral("could not start %1 (test)").arg(program);
            return false;
        }
        started.push_back({program, arguments});
        if (pid) *pid = kPid;
        if (!endsBeforeTakingOver && !neverAnswers && !arguments.isEmpty()) {
            QFile marker(UpdateService::takenOverMarker(arguments.constFirst()));
            marker.open(QIODevice::WriteOnly);
        }
        return true;
    }

    bool isRunning(qint64 pid) override { return pid == kPid && !endsBeforeTakingOver; }

    void exitProcess(int code) override { exitCode = code; }

    static constexpr qint64 kPid = 4242;
};
