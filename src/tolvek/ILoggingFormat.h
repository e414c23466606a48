#pragma once

#include <QString>

class TLoggingEvent;

// Turns an event into the text of one log line.
class ILoggingFormat {
public:
    virtual ~ILoggingFormat() = default;
    virtual QString Format(const TLoggingEvent* event) const = 0;
    virtual QString GetHeader() const = 0;
    virtual QString GetFooter() const = 0;
};
