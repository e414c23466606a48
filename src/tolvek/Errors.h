#pragma once

#include <QString>
#include <stdexcept>

// Error classes of the foundation library. Each carries only its message (UTF-8).

class ETolvekError : public std::runtime_error {
public:
    explicit ETolvekError(const QString& message) : std::runtime_error(message.toStdString()) {}
    QString Message() const { return QString::fromUtf8(what()); }
};

// A folder path that cannot be created.
class EDirPathError : public std::runtime_error {
public:
    explicit EDirPathError(const QString& message) : std::runtime_error(message.toStdString()) {}
};

// An HTTP answer with a status other than 200.
class ENetworkServerError : public ETolvekError {
public:
    using ETolvekError::ETolvekError;
};

// A text that is not a number where one is expected.
class EConvertError : public std::runtime_error {
public:
    explicit EConvertError(const QString& message) : std::runtime_error(message.toStdString()) {}
};

// A broken programming contract (empty logger name, unstopped pool, ...).
class EAssertionFailed : public std::logic_error {
public:
    explicit EAssertionFailed(const QString& message) : std::logic_error(message.toStdString()) {}
};

// Throws EAssertionFailed with the message unless the condition holds.
inline void TolvekAssert(bool condition, const char* message) {
    if (!condition) throw EAssertionFailed(QString::fromUtf8(message));
}
