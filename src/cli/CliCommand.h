#pragma once

#include <QString>
#include <functional>
#include <vector>

class TCliArguments;
class TCliRun;

// One option of a command: "--Name VALUE", or a flag when ValueName is empty.
struct TCliOption {
    QString Name;
    QString ValueName;
    QString Help;
    bool Required = false;
};

// One command of zanthera-publish: what its --help shows, the options it accepts and what it does.
struct TCliCommand {
    QString Name;
    QString Synopsis; // the options part of the usage line, as the help shows it
    QString Summary;  // one line for the list of commands
    std::vector<TCliOption> Options;
    // Checks beyond unknown, missing and repeated options; throws ECliUsageError. May be empty.
    std::function<void(const TCliArguments&)> CheckUsage;
    // Runs the command; it ends the run (TCliRun::Finish) now or from a later callback.
    std::function<void(TCliRun&)> Run;
};
