#pragma once

#include <QString>
#include <cstdint>

// A severity level of the logger: its rank and its display name. Eight shared levels exist for the
// whole run; loggers and events refer to them and never own them.
class TLevel {
public:
    TLevel(int32_t value, const QString& name);

    int32_t LevelValue() const { return FLevelValue; }
    const QString& Name() const { return FName; }

    static const TLevel& Off();
    static const TLevel& Fatal();
    static const TLevel& Error();
    static const TLevel& Warn();
    static const TLevel& Info();
    static const TLevel& Debug();
    static const TLevel& Trace();
    static const TLevel& All();

private:
    const int32_t FLevelValue;
    const QString FName;
};
