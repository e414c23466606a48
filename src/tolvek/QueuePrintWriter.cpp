#include "QueuePrintWriter.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>

void TQueuePrintWriter::WriteText(const QString& text) {
    std::lock_guard lock(FCriticalSection);
    FQueue.push_back(text);
    DrainQueue();
}

void TQueuePrintWriter::Flush() {
    std::lock_guard lock(FCriticalSection);
    DrainQueue();
}

void TQueuePrintWriter::DrainQueue() {
    if (FQueue.empty()) return;
    QFile file(FFilename);
    // The folders are made with the first line, and again if someone removed them meanwhile.
    bool ok = (file.exists() || QDir().mkpath(QFileInfo(FFilename).absolutePath())) &&
              file.open(QIODevice::WriteOnly | QIODevice::Append);
    while (ok && !FQueue.empty()) {
        const QByteArray bytes = FQueue.front().toUtf8();
        ok = file.write(bytes) == bytes.size() && file.flush();
        if (ok) FQueue.pop_front();
    }
    // A text that could not be written is lost together with the ones waiting behind it.
    FQueue.clear();
}
