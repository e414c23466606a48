/*
 * Defines the eight shared log levels as function-local statics. Each is built on first use and
 * returned as the same object every time, which lets loggers store plain pointers to them. Levels
 * are ranked by value in steps of 10000, with OFF and ALL at the int32 extremes.
 */
#include "Level.h"

#include "Errors.h"

#include <limits>

TLevel::TLevel(int32_t value, const QString& name) : FLevelValue(value), FName(name) {
    // An empty name throws EAssertionFailed.
    TolvekAssert(!name.isEmpty(), "A log level needs a name.");
}

const TLevel& TLevel::Off() {
    // The maximum value is above every event's level, so a logger set to OFF drops every event.
    static const TLevel level(std::numeric_limits<int32_t>::max(), QStringLiteral("OFF"));
    return level;
}
const TLevel& TLevel::Fatal() {
    static const TLevel level(60000, QStringLiteral("Fatal"));
    return level;
}
const TLevel& TLevel::Error() {
    static const TLevel level(50000, QStringLiteral("Error"));
    return level;
}
const TLevel& TLevel::Warn() {
    static const TLevel level(40000, QStringLiteral("Warn"));
    return level;
}
const TLevel& TLevel::Info() {
    static const TLevel level(30000, QStringLiteral("Info"));
    return level;
}
const TLevel& TLevel::Debug() {
    static const TLevel level(20000, QStringLiteral("Debug"));
    return level;
}
const TLevel& TLevel::Trace() {
    static const TLevel level(10000, QStringLiteral("Trace"));
    return level;
}
const TLevel& TLevel::All() {
    // The minimum value lets every event through; new loggers start at this level.
    static const TLevel level(std::numeric_limits<int32_t>::min(), QStringLiteral("ALL"));
    return level;
}
