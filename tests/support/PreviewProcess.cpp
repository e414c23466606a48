#include "PreviewProcess.h"

#include <stdexcept>

QString TPreviewProcess::Generate(const QStringList& arguments) {
    QProcess gen;
    gen.start(QStringLiteral(ZAN_AXURE_GEN), arguments);
    if (!gen.waitForFinished(60000) || gen.exitStatus() != QProcess::NormalExit || gen.exitCode() != 0)
        throw std::runtime_error("axure-gen failed: " + gen.readAllStandardError().toStdString());
    return QString::fromUtf8(gen.readAllStandardOutput());
}

int TPreviewProcess::Start(const QString& folder, const QStringList& extra) {
    FProcess.start(QStringLiteral(ZAN_AXURE_PREVIEW),
                   QStringList{QStringLiteral("--dir"), folder, QStringLiteral("--port"), QStringLiteral("0")} + extra);
    if (!FProcess.waitForStarted(10000))
        throw std::runtime_error("axure-preview did not start");
    while (!FProcess.canReadLine())
        if (!FProcess.waitForReadyRead(10000))
            throw std::runtime_error("axure-preview printed no port: " + FProcess.readAllStandardError().toStdString());
    FPort = FProcess.readLine().trimmed().toInt();
    return FPort;
}

void TPreviewProcess::Stop() {
    if (FProcess.state() == QProcess::NotRunning)
        return;
    FProcess.terminate();
    if (!FProcess.waitForFinished(5000)) {
        FProcess.kill();
        FProcess.waitForFinished(5000);
    }
}
