/*
 * Exercises TAxurePreviewListener, which probes a URL on a timer using probe threads and reports
 * each result through a callback. The fixture records every reported state. TearDown stops the
 * listener and waits until RunningProbeThreads drops to zero, so no probe outlives its test.
 * TTestPeer servers control the answer and its delay, and a real preview process provides a true
 * state.
 */
#include "axure/AxurePreviewListener.h"

#include "PreviewProcess.h"
#include "TestPeer.h"
#include "axure/ProbeThreads.h"
#include "tolvek/Errors.h"

#include <QCoreApplication>
#include <QTest>
#include <atomic>
#include <gtest/gtest.h>

namespace {

// A 100 ms interval lets several probes happen within a test.
constexpr int Interval = 100;

// A listener with a short interval that records every state it reports.
class AxurePreviewListener : public ::testing::Test {
protected:
    void SetUp() override {
        FListener.SetOnAxurePreviewState([this](bool state) { FStates.push_back(state); });
    }
    void TearDown() override {
        FListener.Stop();
        EXPECT_TRUE(QTest::qWaitFor([] { return RunningProbeThreads() == 0; }, 20000));
    }

    bool WaitForStates(size_t count) {
        // Waits up to 10 s, pumping events, until at least count states have arrived.
        return QTest::qWaitFor([&] { return FStates.size() >= count; }, 10000);
    }

    TAxurePreviewListener FListener{nullptr, Interval};
    std::vector<bool> FStates;
};

} // namespace

TEST_F(AxurePreviewListener, ReportsEveryProbeAndSeesThePreviewComeUp) {
    // Nothing listens on this free port yet, so every probe fails and reports false.
    const int port = FreePortRange(1);
    FListener.SetURL(QStringLiteral("http://127.0.0.1:%1/data/document.js").arg(port));
    FListener.Start();
    ASSERT_TRUE(WaitForStates(3)) << "the timer must run again after each probe";
    EXPECT_EQ(FStates, (std::vector<bool>{false, false, false}));
    EXPECT_FALSE(FListener.IsPreviewState());

    // Starting a preview on the same port must turn a later report to true.
    TPreviewProcess preview(GeneratedPrototype(), port, {});
    ASSERT_TRUE(QTest::qWaitFor([&] { return FStates.back(); }, 10000));
    EXPECT_TRUE(FListener.IsPreviewState());
}

TEST_F(AxurePreviewListener, AnErrorStatusIsNoPreview) {
    TTestPeer peer;
    // An answer with status 404 counts as no preview.
    peer.Answer([](const httplib::Request&, httplib::Response& response) { response.status = 404; });
    FListener.SetURL(peer.Url("/data/document.js"));
    FListener.Start();
    ASSERT_TRUE(WaitForStates(1));
    EXPECT_EQ(FStates, std::vector<bool>{false});
    EXPECT_EQ(peer.Requests().size(), 1u) << "the listener makes one attempt per probe";
}

TEST_F(AxurePreviewListener, DisablingPausesTheTimerButNotAProbeInFlight) {
    TTestPeer peer;
    // Atomic because the handler runs on the peer's server thread.
    std::atomic<int> answered = 0;
    peer.Answer([&](const httplib::Request&, httplib::Response& response) {
        // The 200 ms delay keeps a probe in flight long enough to disable the listener meanwhile.
        std::this_thread::sleep_for(std::chrono::milliseconds(200));
        response.set_content("var document = {};", "text/javascript");
        ++answered;
    });
    FListener.SetURL(peer.Url("/data/document.js"));
    FListener.Start();
    FListener.SetEnable(false);
    ASSERT_TRUE(WaitForStates(1));
    // The probe in flight switched the timer on again.
    EXPECT_TRUE(FListener.Enable());
    ASSERT_TRUE(WaitForStates(2));

    // Disabled between probes: no probe starts until enabled again.
    ASSERT_TRUE(QTest::qWaitFor([&] { return FListener.Enable(); }, 5000));
    FListener.SetEnable(false);
    const size_t reported = FStates.size();
    // Five intervals pass with no report while disabled.
    QTest::qWait(Interval * 5);
    EXPECT_EQ(FStates.size(), reported);
    FListener.SetEnable(true);
    ASSERT_TRUE(WaitForStates(reported + 1));
    // Every answer carried content and status 200, so every recorded state must be true.
    for (bool state : FStates)
        EXPECT_TRUE(state);
}

TEST_F(AxurePreviewListener, StopIsFinal) {
    TTestPeer peer;
    peer.Answer([&](const httplib::Request&, httplib::Response& response) {
        std::this_thread::sleep_for(std::chrono::milliseconds(200));
        response.set_content("var document = {};", "text/javascript");
    });
    FListener.SetURL(peer.Url("/data/document.js"));
    FListener.Start();
    // Stop comes once a request has reached the peer, so a probe is in flight.
    ASSERT_TRUE(QTest::qWaitFor([&] { return !peer.Requests().empty(); }, 5000));
    FListener.Stop();
    // The probe in flight ends after Stop: it touches neither the listener nor the timer.
    ASSERT_TRUE(QTest::qWaitFor([] { return RunningProbeThreads() == 0; }, 5000));
    // Any queued event from the finished probe is delivered now and must still record nothing.
    QCoreApplication::processEvents();
    EXPECT_TRUE(FStates.empty());
    EXPECT_FALSE(FListener.IsPreviewState());
    EXPECT_FALSE(FListener.Enable());

    // A try block rather than EXPECT_THROW, so the error's message can be checked.
    try {
        FListener.Start();
        FAIL() << "Start after Stop must raise";
    } catch (const ETolvekError& error) {
        EXPECT_EQ(error.Message(), "UnKnown Error.");
    }
}
