/*
 * Implements the shared test support. TCaptureAppender stores each logged message under a mutex,
 * so a test can read the messages while other threads are still logging. PeerTest installs its
 * appender on the logger singleton under the name capture in SetUp, and TearDown removes it by
 * that name.
 */
#include "RequestTestSupport.h"

#include "tolvek/Logger.h"
#include "tolvek/LoggingEvent.h"

#include <QTest>

QStringList TCaptureAppender::Lines() const {
    std::lock_guard lock(FLock);
    return FLines;
}

bool TCaptureAppender::Contains(const QString& text) const {
    std::lock_guard lock(FLock);
    return std::any_of(FLines.begin(), FLines.end(),
                       [&](const QString& line) { return line.contains(text); });
}

void TCaptureAppender::DoAppend(const TLoggingEvent& event) {
    std::lock_guard lock(FLock);
    FLines.append(event.Msg());
}

void PeerTest::SetUp() {
    Log->SetName(QStringLiteral("capture"));
    TLogger::GetInstance().AddAppender(Log);
}

void PeerTest::TearDown() {
    TLogger::GetInstance().RemoveAppender(QStringLiteral("capture"));
}

bool PeerTest::WaitFor(const std::function<bool()>& condition, int milliseconds) {
    return QTest::qWaitFor(condition, milliseconds);
}
