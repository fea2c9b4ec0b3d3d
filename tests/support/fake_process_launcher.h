#pragma once
// Process double: records what would have been started and the exit that would
// have ended the process, and starts nothing.

#include <QString>
#include <QStringList>
#include <optional>
#include <vector>

#include "services/process_launcher.h"

class FakeProcessLauncher : public ProcessLauncher {
public:
    struct Started {
        QString program;
        QStringList arguments;
    };

    std::vector<Started> started;
    std::optional<int> exitCode;
    bool failStart = false; // answer "could not start"

    bool startDetached(const QString &program, const QStringList &arguments, QString *error) override {
        if (failStart) {
            if (error) *error = QStringLiteral("could not start %1 (test)").arg(program);
            return false;
        }
        started.push_back({program, arguments});
        return true;
    }

    void exitProcess(int code) override { exitCode = code; }
};
