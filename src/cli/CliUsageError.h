#pragma once

#include "tolvek/Errors.h"

// Wrong usage of zanthera-publish (exit status 2): an unknown command or option, a missing or repeated
// one. Command names the command whose usage applies, empty for the program's own.
class ECliUsageError : public ETolvekError {
public:
    ECliUsageError(const QString& command, const QString& message)
        : ETolvekError(message), Command(command) {}

    QString Command;
};
