#pragma once

#include "TestPeer.h"
#include "tolvek/Appender.h"

#include <QStringList>
#include <QTest>
#include <gtest/gtest.h>
#include <memory>
#include <mutex>

// Keeps every message written to the root logger while it is installed.
class TCaptureAppender : public TAppender {
public:
    QStringList Lines() const;
    bool Contains(const QString& text) const;

protected:
    void DoAppend(const TLoggingEvent& event) override;

private:
    mutable std::mutex FLock;
    QStringList FLines;
};

// A test peer and the root logger's messages for each test.
class PeerTest : public testing::Test {
protected:
    void SetUp() override;
    void TearDown() override;

    // Waits (running the interface thread's events) until the object is released.
    template <typename T> static bool WaitReleased(const std::weak_ptr<T>& object, int milliseconds = 30000) {
        return WaitFor([&] { return object.expired(); }, milliseconds);
    }
    static bool WaitFor(const std::function<bool()>& condition, int milliseconds = 30000);

    TTestPeer Peer;
    std::shared_ptr<TCaptureAppender> Log = std::make_shared<TCaptureAppender>();
};
