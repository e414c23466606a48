/*
 * Builds one log line from an event: the process id and a blank only when it is non-zero, the
 * start time to the second, the level name and the message.
 */
#include "NormalFileFormat.h"

#include "Level.h"
#include "LoggingEvent.h"

QString TNormalFileFormat::Format(const TLoggingEvent* event) const {
    if (!event) return {};
    QString line;
    if (event->PID() != 0) line += QString::number(event->PID()) + QLatin1Char(' ');
    line += event->StartTime().toString(QStringLiteral("yyyy-MM-dd HH:mm:ss"));
    line += QLatin1Char(' ') + event->Level().Name() + QStringLiteral(": ") + event->Msg();
    return line;
}
