#pragma once

#include <QString>
#include <memory>

class ILoggingFormat;
class TLoggingEvent;

// A destination of log events. Appenders are shared: whoever holds them keeps them alive.
class IAppender {
public:
    virtual ~IAppender() = default;
    virtual void Append(const TLoggingEvent& event) = 0;
    virtual std::shared_ptr<ILoggingFormat> GetFormat() const = 0;
    virtual void SetFormat(std::shared_ptr<ILoggingFormat> format) = 0;
    virtual QString GetName() const = 0;
    virtual void SetName(const QString& name) = 0;
};
