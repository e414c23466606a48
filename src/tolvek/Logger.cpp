/*
 * Keeps one TLogger per name in a mutex-guarded registry. GetInstance looks a name up without
 * regard to case and, the first time, builds the logger with a file appender in the log folder
 * using the normal file format. The level methods wrap a message in an event stamped with the time
 * and pass it to Log. Log filters the event by level, then hands it to each appender in turn.
 */
#include "Logger.h"

#include "AppUtils.h"
#include "Errors.h"
#include "FileAppender.h"
#include "Level.h"
#include "LoggingEvent.h"
#include "NormalFileFormat.h"
#include "SystemUtils.h"

#include <QDate>
#include <QMetaObject>
#include <memory>
#include <mutex>
#include <utility>
#include <vector>

namespace {

const QString RootName = QStringLiteral("ROOT");

struct TRegistry {
    std::mutex Guard;
    std::vector<std::pair<QString, std::unique_ptr<TLogger>>> Items;
};

TRegistry& Registry() {
    static TRegistry registry;
    return registry;
}

// The day's file name, fixed when the logger is made: a run past midnight keeps its first file.
QString LogFileName(const QString& loggerName) {
    // For example, a logger named Net writes to "Net-", followed by this date and ".log".
    const QString date = QDate::currentDate().toString(QStringLiteral("yyyy-MM-dd"));
    if (loggerName == RootName) return date + QStringLiteral(".log");
    return loggerName + QLatin1Char('-') + date + QStringLiteral(".log");
}

} // namespace

TLogger& TLogger::GetInstance() {
    return GetInstance(RootName);
}

TLogger& TLogger::GetInstance(const QMetaObject& cls) {
    return GetInstance(QString::fromLatin1(cls.className()));
}

TLogger& TLogger::GetInstance(const QString& name) {
    TRegistry& registry = Registry();
    std::lock_guard lock(registry.Guard);
    // A linear search, so "net" and "NET" return the same logger. The registry keeps the spelling
    // used first.
    for (const auto& [key, logger] : registry.Items)
        if (key.compare(name, Qt::CaseInsensitive) == 0) return *logger;

    auto logger = std::make_unique<TLogger>(name);
    const QString fileName = LogFileName(name);
    // The logger is created while the lock is held, so two threads asking for a new name cannot
    // both create it.
    auto appender = std::make_shared<TFileAppender>(JoinPath(GetLogFolder(), fileName));
    appender->SetName(fileName);
    appender->SetFormat(std::make_shared<TNormalFileFormat>());
    logger->AddAppender(std::move(appender));
    registry.Items.emplace_back(name, std::move(logger));
    // The logger sits behind a unique_ptr, so the returned reference stays valid when the vector
    // grows.
    return *registry.Items.back().second;
}

void TLogger::DestroyAll() {
    TRegistry& registry = Registry();
    std::lock_guard lock(registry.Guard);
    for (auto& item : registry.Items)
        item.second.reset();
    registry.Items.clear();
}

TLogger::TLogger(const QString& name) : FLevel(&TLevel::All()), FName(name) {
    TolvekAssert(!name.isEmpty(), "A logger needs a name.");
}

void TLogger::Log(const TLoggingEvent* event) {
    TolvekAssert(event != nullptr, "Log needs an event.");
    // Events below the logger's level are dropped. For example, with the level set to Warn
    // (40000), an Info event (30000) never reaches an appender.
    if (event->Level().LevelValue() < GetLevel().LevelValue()) return;
    for (int i = 0; i < FAppenders.Count(); ++i)
        FAppenders.Get(i)->Append(*event);
}

void TLogger::Log(const TLevel& level, const QString& message) {
    const TLoggingEvent event(level, message);
    Log(&event);
}

void TLogger::Fatal(const QString& message) {
    Log(TLevel::Fatal(), message);
}
void TLogger::Error(const QString& message) {
    Log(TLevel::Error(), message);
}
void TLogger::Warn(const QString& message) {
    Log(TLevel::Warn(), message);
}
void TLogger::Info(const QString& message) {
    Log(TLevel::Info(), message);
}
void TLogger::Debug(const QString& message) {
    Log(TLevel::Debug(), message);
}
void TLogger::Trace(const QString& message) {
    Log(TLevel::Trace(), message);
}
