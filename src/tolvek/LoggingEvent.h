#pragma once

#include <QDateTime>
#include <QString>
#include <exception>

class TLevel;

// One message on its way to the appenders; StartTime is taken when the event is made.
class TLoggingEvent {
public:
    TLoggingEvent(const TLevel& level, const QString& message);
    TLoggingEvent(const TLevel& level, const QString& message, const std::exception* e);

    const TLevel& Level() const { return *FLevel; }
    const QString& Msg() const { return FMessage; }
    const QDateTime& StartTime() const { return FStartTime; }
    const std::exception* E() const { return FException; }
    int32_t PID() const { return FPID; }
    void SetPID(int32_t pid) { FPID = pid; }

private:
    const TLevel* FLevel;
    QString FMessage;
    QDateTime FStartTime;
    const std::exception* FException = nullptr;
    int32_t FPID = 0;
};
