#pragma once

#include <QProcess>
#include <QString>
#include <QStringList>

// axure-gen and axure-preview for tests: prototypes written into a folder, and a preview server on a
// free loopback port serving one. The binaries' paths come from the build (ZAN_AXURE_GEN,
// ZAN_AXURE_PREVIEW).
class TPreviewProcess {
public:
    ~TPreviewProcess() { Stop(); }

    // Runs axure-gen with the arguments; returns its standard output. Throws on failure.
    static QString Generate(const QStringList& arguments);
    // Starts axure-preview --dir folder --port 0 (plus the extra arguments); returns the port.
    int Start(const QString& folder, const QStringList& extra = {});
    void Stop();
    QString Root() const { return QStringLiteral("http://127.0.0.1:%1").arg(FPort); }

private:
    QProcess FProcess;
    int FPort = 0;
};
