/*
 * Lets commands print and end a run: Out and Err write lines, and Fail or Finish set the exit code
 * and stop the event loop that Wait runs, the first ending being the one that counts.
 */
#include "CliRun.h"

#include <QCoreApplication>
#include <cstdio>
#include <nlohmann/json.hpp>

namespace {
void PrintLine(std::FILE* stream, const QString& line) {
    std::fputs(line.toUtf8().constData(), stream);
    std::fputc('\n', stream);
    // Each line is flushed at once so that output on stdout and stderr keeps its order.
    std::fflush(stream);
}
} // namespace

void TCliRun::Out(const QString& line) {
    PrintLine(stdout, line);
}

void TCliRun::Err(const QString& line) {
    PrintLine(stderr, line);
}

void TCliRun::PrintJson(const nlohmann::ordered_json& document) {
    Out(QString::fromStdString(document.dump(2)));
}

void TCliRun::Fail(const QString& message) {
    Err(message);
    Finish(1);
}

void TCliRun::Finish(int exitCode) {
    // Later endings are ignored: a second Fail still prints its message, but the first exit code
    // stays.
    if (Finished()) return;
    FExitCode = exitCode;
    FLoop.quit();
}

int TCliRun::Wait() {
    // A run that finished before Wait never enters the loop, since quit before exec would not stop
    // a later exec.
    if (!Finished()) FLoop.exec();
    // Objects released with deleteLater while the run ended go now, before the program tears down.
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    return FExitCode;
}
