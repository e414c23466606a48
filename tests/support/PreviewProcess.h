#pragma once

#include <QProcess>
#include <QString>
#include <QStringList>

// An axure-preview process serving a prototype folder on one loopback port, stopped on destruction.
class TPreviewProcess {
public:
    // Starts axure-preview with these arguments after "--dir dir --port port" and waits until the port
    // answers; the test fails (gtest) when it does not.
    TPreviewProcess(const QString& dir, int port, const QStringList& arguments);
    ~TPreviewProcess();
    TPreviewProcess(const TPreviewProcess&) = delete;
    TPreviewProcess& operator=(const TPreviewProcess&) = delete;

    qint64 Pid() const { return FProcess.processId(); }

private:
    QProcess FProcess;
};

// The first of `count` consecutive loopback ports that nothing listens on, picked at random below the
// ephemeral range so that parallel test runs rarely meet.
int FreePortRange(int count);

// A prototype made by axure-gen in a fresh folder of the test's Home, made once per test program.
QString GeneratedPrototype();

// Runs axure-gen with the arguments and returns what it printed; the test fails when it fails.
QString RunAxureGen(const QStringList& arguments);
