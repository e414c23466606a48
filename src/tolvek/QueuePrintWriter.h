#pragma once

#include "AbstractPrintWriter.h"

#include <deque>
#include <mutex>

// Appends texts to one file, opening and closing it for every text so other programs may read or
// remove it meanwhile. Texts that cannot be written are dropped; nothing is reported.
class TQueuePrintWriter : public TAbstractPrintWriter {
public:
    explicit TQueuePrintWriter(const QString& fileName) : FFilename(fileName) {}
    ~TQueuePrintWriter() override { Flush(); }

    void Flush();
    const QString& FileName() const { return FFilename; }

protected:
    void WriteText(const QString& text) override;

private:
    void DrainQueue();

    std::mutex FCriticalSection;
    std::deque<QString> FQueue;
    const QString FFilename;
};
