#pragma once

#include "CliCommand.h"

#include <QStringList>
#include <vector>

// zanthera-publish: the command table, the help, the private deployment's address and one run of a
// command. Exit status: 0 done, 1 failed (the reason on standard error), 2 wrong usage.
class TPublishCli {
public:
    TPublishCli();

    // Runs the command line (without the program's name) and returns the exit status.
    int Run(const QStringList& args);

    const std::vector<TCliCommand>& Commands() const { return FCommands; }

private:
    QString ProgramHelp() const;
    static QString CommandHelp(const TCliCommand& command);
    int UsageError(const QString& command, const QString& message) const;
    static void UseService(const QString& address);

    std::vector<TCliCommand> FCommands;
};
