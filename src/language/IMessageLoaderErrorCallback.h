#pragma once

#include <QString>

// Receives the report of texts missing from a message file (one line per key).
class IMessageLoaderErrorCallback {
public:
    virtual ~IMessageLoaderErrorCallback() = default;

    virtual void CallbackLoadErrorInfo(bool isDefaultLanguage, const QString& report) = 0;
};
