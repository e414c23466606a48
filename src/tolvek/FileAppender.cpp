/*
 * Sends each log event, formatted by the appender's current format, as one line through a
 * queue-based print writer bound to the appender's file name.
 */
#include "FileAppender.h"

#include "ILoggingFormat.h"
#include "QueuePrintWriter.h"

TFileAppender::TFileAppender(const QString& fileName) : FFilename(fileName) {
    // The call is qualified, so the constructor always uses this class's writer, even when a
    // subclass overrides CreatePrintWriter.
    FPrintWriter = TFileAppender::CreatePrintWriter();
}

TFileAppender::~TFileAppender() = default;

std::unique_ptr<TAbstractPrintWriter> TFileAppender::CreatePrintWriter() {
    return std::make_unique<TQueuePrintWriter>(FFilename);
}

void TFileAppender::DoAppend(const TLoggingEvent& event) {
    const auto format = GetFormat();
    // Without a format, the event is dropped silently.
    if (format) FPrintWriter->Println(format->Format(&event));
}
