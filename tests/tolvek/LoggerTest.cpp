/*
 * Tests for TLogger writing daily files in the log folder. The root logger writes to the file
 * named by the date, and a named logger to a file named by the logger's name, a dash and the date.
 * Each line holds the timestamp, the level name, a colon and the message, and ends in CRLF.
 * Loggers are process-wide and found by case-insensitive name, so a logger and its level set in
 * one test stay for the rest of the program.
 */
#include "tolvek/Logger.h"

#include "tolvek/AppUtils.h"
#include "tolvek/Errors.h"
#include "tolvek/FileAppender.h"
#include "tolvek/Level.h"
#include "tolvek/LoggingEvent.h"
#include "tolvek/NormalFileFormat.h"

#include <QDate>
#include <QDir>
#include <QFile>
#include <QRegularExpression>
#include <gtest/gtest.h>
#include <thread>
#include <vector>

namespace {

QString Today() {
    return QDate::currentDate().toString("yyyy-MM-dd");
}

QString LogPath(const QString& fileName) {
    return GetLogFolder() + "/" + fileName;
}

QString ReadLog(const QString& fileName) {
    QFile file(LogPath(fileName));
    return file.open(QIODevice::ReadOnly) ? QString::fromUtf8(file.readAll()) : QString();
}

// Captures the level name and the message of a line in the default format, which has no PID.
const QRegularExpression LinePattern(R"(^\d{4}-\d{2}-\d{2} \d{2}:\d{2}:\d{2} (\w+): (.*)$)");

} // namespace

TEST(Logger, RootLoggerCreatesFolderAndDailyFileWithExactLines) {
    // Deleting the folder first makes the logger create it again, and the day's root file then
    // holds only this test's two lines.
    QDir(GetLogFolder()).removeRecursively();
    TLogger& root = TLogger::GetInstance();
    EXPECT_EQ(&root, &TLogger::GetInstance("root"));
    EXPECT_EQ(root.GetName(), "ROOT");

    root.Info("application start.");
    root.Error(QString::fromUtf8("上传失败"));

    const QString text = ReadLog(Today() + ".log");
    // Two CRLF-terminated lines split into three parts, and the last part is empty.
    const QStringList lines = text.split("\r\n");
    ASSERT_EQ(lines.size(), 3) << text.toStdString();
    EXPECT_EQ(lines[2], "");
    const auto first = LinePattern.match(lines[0]);
    ASSERT_TRUE(first.hasMatch()) << lines[0].toStdString();
    EXPECT_EQ(first.captured(1), "Info");
    EXPECT_EQ(first.captured(2), "application start.");
    EXPECT_TRUE(lines[1].endsWith(QString::fromUtf8(" Error: 上传失败")));
}

TEST(Logger, NamedLoggerWritesItsOwnFileNextToRoot) {
    TLogger& worker = TLogger::GetInstance("Worker");
    EXPECT_EQ(&worker, &TLogger::GetInstance("WORKER"));
    EXPECT_NE(&worker, &TLogger::GetInstance());
    // GetAppender matches the file name without regard to case, while the file on disk keeps the
    // spelling the logger was given, "Worker-".
    ASSERT_TRUE(worker.GetAppender("worker-" + Today() + ".log"));

    worker.Info("from the worker");
    EXPECT_TRUE(ReadLog("Worker-" + Today() + ".log").endsWith("Info: from the worker\r\n"));
    EXPECT_FALSE(ReadLog(Today() + ".log").contains("from the worker"));
}

TEST(Logger, LevelFilterKeepsOnlyEventsAtOrAboveTheLoggersLevel) {
    TLogger& logger = TLogger::GetInstance("Filter");
    logger.SetLevel(TLevel::Error());
    logger.Debug("debug");
    logger.Info("info");
    logger.Warn("warn");
    logger.Error("error");
    logger.Fatal("fatal");

    QStringList levels;
    for (const QString& line : ReadLog("Filter-" + Today() + ".log").split("\r\n", Qt::SkipEmptyParts))
        levels << LinePattern.match(line).captured(1);
    EXPECT_EQ(levels, QStringList({"Error", "Fatal"}));

    // Off drops even Fatal, which the Error level let through.
    logger.SetLevel(TLevel::Off());
    logger.Fatal("dropped");
    EXPECT_FALSE(ReadLog("Filter-" + Today() + ".log").contains("dropped"));
}

TEST(Logger, LineThatCannotBeWrittenIsDroppedAndTheNextOneIsWritten) {
    TLogger& logger = TLogger::GetInstance("Blocked");
    const QString path = LogPath("Blocked-" + Today() + ".log");
    // A folder where the file should be: opening it for appending fails.
    ASSERT_TRUE(QDir().mkpath(path));
    // The failed line must be swallowed, and the next line must be written once the folder is
    // gone.
    EXPECT_NO_THROW(logger.Info("lost"));

    ASSERT_TRUE(QDir(path).removeRecursively());
    logger.Info("kept");
    const QString text = ReadLog("Blocked-" + Today() + ".log");
    EXPECT_FALSE(text.contains("lost"));
    EXPECT_TRUE(text.endsWith("Info: kept\r\n"));
    // Exactly one CRLF shows that the lost line was neither buffered nor written later.
    EXPECT_EQ(text.count("\r\n"), 1);
}

TEST(Logger, SameAppenderAddedTwiceWritesOnce) {
    TLogger& logger = TLogger::GetInstance("Twice");
    // Adding the logger's first appender again still leaves one appender, so each event is written
    // once.
    logger.AddAppender(logger.GetAllAppenders().Get(0));
    EXPECT_EQ(logger.GetAllAppenders().Count(), 1);
    logger.Info("once");
    EXPECT_EQ(ReadLog("Twice-" + Today() + ".log").count("once"), 1);
}

TEST(Logger, FormatPutsPidFirstOnlyWhenSet) {
    TNormalFileFormat format;
    TLoggingEvent event(TLevel::Warn(), "careful");
    const QString stamp = event.StartTime().toString("yyyy-MM-dd HH:mm:ss");
    EXPECT_EQ(format.Format(&event), stamp + " Warn: careful");
    // After a PID is set, it comes first, followed by a space and then the timestamp; a null event
    // formats as an empty string.
    event.SetPID(4711);
    EXPECT_EQ(format.Format(&event), "4711 " + stamp + " Warn: careful");
    EXPECT_EQ(format.Format(nullptr), "");
}

TEST(Logger, ProgrammingErrorsRaiseAssertions) {
    // An empty level name, an empty logger name and a null event count as programming errors and
    // throw EAssertionFailed.
    EXPECT_THROW(TLevel(1, ""), EAssertionFailed);
    EXPECT_THROW(TLogger(""), EAssertionFailed);
    EXPECT_THROW(TLogger::GetInstance().Log(nullptr), EAssertionFailed);
}

TEST(Logger, ThreadsNeverInterleaveWithinALine) {
    TLogger& logger = TLogger::GetInstance("Threads");
    std::vector<std::thread> threads;
    for (int t = 0; t < 4; ++t)
        threads.emplace_back([&logger, t] {
            for (int i = 0; i < 50; ++i)
                logger.Info(QString("thread %1 line %2 ").arg(t).arg(i).repeated(5));
        });
    for (auto& thread : threads)
        thread.join();

    const QStringList lines = ReadLog("Threads-" + Today() + ".log").split("\r\n", Qt::SkipEmptyParts);
    // Four threads of 50 lines each give 200.
    ASSERT_EQ(lines.size(), 200);
    for (const QString& line : lines) {
        const auto match = LinePattern.match(line);
        ASSERT_TRUE(match.hasMatch()) << line.toStdString();
        // All five copies have the same length, so the first fifth of the message is exactly one
        // phrase.
        const QString first = match.captured(2).left(match.captured(2).size() / 5);
        EXPECT_EQ(match.captured(2), first.repeated(5));
    }
}
