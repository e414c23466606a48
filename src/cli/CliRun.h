#pragma once

#include "CliArguments.h"

#include <QEventLoop>
#include <QString>
#include <nlohmann/json_fwd.hpp>

// One run of a command: its arguments, its output and its end. Text goes to standard output as UTF-8
// lines; failures go to standard error in the client's own words. A command that waits for the
// service ends the run from its callbacks; Wait keeps the interface thread's events flowing till then.
class TCliRun {
public:
    explicit TCliRun(TCliArguments arguments) : FArguments(std::move(arguments)) {}

    const TCliArguments& Arguments() const { return FArguments; }
    bool Json() const { return FArguments.Has("json"); }

    static void Out(const QString& line);
    static void Err(const QString& line);
    // The one JSON document of a --json run.
    static void PrintJson(const nlohmann::ordered_json& document);

    void Succeed() { Finish(0); }
    // Ends the run with exit status 1, the message on standard error.
    void Fail(const QString& message);
    void Finish(int exitCode);
    bool Finished() const { return FExitCode >= 0; }

    // Runs the event loop until the run has finished; returns the exit status.
    int Wait();

private:
    TCliArguments FArguments;
    QEventLoop FLoop;
    int FExitCode = -1;
};
