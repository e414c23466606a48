#pragma once

#include "LoggingFormat.h"

// "[PID ]yyyy-MM-dd HH:mm:ss Level: message"
class TNormalFileFormat : public TLoggingFormat {
public:
    QString Format(const TLoggingEvent* event) const override;
};
