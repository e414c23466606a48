#pragma once

#include "Appender.h"

#include <memory>

class TAbstractPrintWriter;

// Writes each formatted event as one line of its file.
class TFileAppender : public TAppender {
public:
    explicit TFileAppender(const QString& fileName);
    ~TFileAppender() override;

    const QString& FileName() const { return FFilename; }

protected:
    void DoAppend(const TLoggingEvent& event) override;
    virtual std::unique_ptr<TAbstractPrintWriter> CreatePrintWriter();

private:
    QString FFilename;
    std::unique_ptr<TAbstractPrintWriter> FPrintWriter;
};
