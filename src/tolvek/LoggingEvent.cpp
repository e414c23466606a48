/*
 * Builds a log event that records the current local time at construction; the two-argument form
 * carries no exception.
 */
#include "LoggingEvent.h"

TLoggingEvent::TLoggingEvent(const TLevel& level, const QString& message)
    : TLoggingEvent(level, message, nullptr) {}

TLoggingEvent::TLoggingEvent(const TLevel& level, const QString& message, const std::exception* e)
    : FLevel(&level), FMessage(message), FStartTime(QDateTime::currentDateTime()), FException(e) {}
