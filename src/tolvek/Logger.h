#pragma once

#include "AppendersCollection.h"

#include <QString>
#include <atomic>

class QMetaObject;
class TLevel;
class TLoggingEvent;

// A named, level-filtered logger. Every logger is a single instance kept in a process-wide registry
// (names compared without regard to case) and writes to its own daily file in the log folder:
// "yyyy-MM-dd.log" for the root logger, "<name>-yyyy-MM-dd.log" for any other.
class TLogger {
public:
    // The logger named "ROOT", the one the program logs to.
    static TLogger& GetInstance();
    static TLogger& GetInstance(const QString& name);
    static TLogger& GetInstance(const QMetaObject& cls);
    // Program end: destroys every logger in registry order, which flushes their files.
    static void DestroyAll();

    explicit TLogger(const QString& name);

    const QString& GetName() const { return FName; }
    const TLevel& GetLevel() const { return *FLevel.load(); }
    void SetLevel(const TLevel& level) { FLevel.store(&level); }

    void AddAppender(std::shared_ptr<IAppender> appender) { FAppenders.Add(std::move(appender)); }
    void RemoveAppender(const QString& name) { FAppenders.Delete(name); }
    void RemoveAllAppenders() { FAppenders.Clear(); }
    std::shared_ptr<IAppender> GetAppender(const QString& name) const { return FAppenders.FindByName(name); }
    TAppendersCollection& GetAllAppenders() { return FAppenders; }

    // Writes the event to every appender when its level is at least the logger's level.
    void Log(const TLoggingEvent* event);
    void Log(const TLevel& level, const QString& message);
    void Fatal(const QString& message);
    void Error(const QString& message);
    void Warn(const QString& message);
    void Info(const QString& message);
    void Debug(const QString& message);
    void Trace(const QString& message);

private:
    TAppendersCollection FAppenders;
    std::atomic<const TLevel*> FLevel;
    const QString FName;
};
