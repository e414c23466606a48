/*
 * Tests scheduling helpers. CallByTimeOut runs a callback at once for a zero delay, or once later
 * on the interface thread through a TZanTimer, and the call is dropped if a watched object is
 * destroyed first. RunOnInterfaceThread blocks a worker until the callback has run on the
 * interface thread and rethrows its exception to the worker. TTaskThreadPool runs at most four
 * tasks at once and must be stopped before it is destroyed. Timer tests pump the Qt event loop
 * with QTest waits.
 */
#include "tolvek/InterfaceThread.h"
#include "tolvek/SystemUtils.h"
#include "tolvek/TaskThreadPool.h"
#include "tolvek/ZanTimer.h"

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QTest>
#include <QThread>
#include <atomic>
#include <condition_variable>
#include <gtest/gtest.h>
#include <mutex>
#include <thread>

TEST(CallByTimeOut, ZeroDelayRunsAtOnceOnTheCallingThread) {
    int runs = 0;
    CallByTimeOut(0, [&] { ++runs; });
    EXPECT_EQ(runs, 1);
}

// qWaitFor runs the event loop so the timer can fire, and the extra 300 ms shows it fires only
// once; 90 rather than 100 leaves room for timer slack.
TEST(CallByTimeOut, DelayedCallRunsOnceLaterOnTheInterfaceThread) {
    int runs = 0;
    QThread* ranOn = nullptr;
    QElapsedTimer clock;
    clock.start();
    qint64 ranAfter = -1;
    CallByTimeOut(100, [&] {
        ++runs;
        ranOn = QThread::currentThread();
        ranAfter = clock.elapsed();
    });
    EXPECT_EQ(runs, 0);
    EXPECT_TRUE(QTest::qWaitFor([&] { return runs > 0; }, 5000));
    QTest::qWait(300);
    EXPECT_EQ(runs, 1);
    EXPECT_EQ(ranOn, QCoreApplication::instance()->thread());
    EXPECT_GE(ranAfter, 90);
    // The fired timer is released right after it fires.
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    EXPECT_TRUE(QCoreApplication::instance()->findChildren<TZanTimer*>().isEmpty());
}

// Deleting the watched object before the 50 ms elapse prevents the call; the 250 ms wait would
// otherwise give it time to fire.
TEST(CallByTimeOut, DestroyingTheWatchedObjectCancelsTheCall) {
    int runs = 0;
    auto* watched = new QObject;
    CallByTimeOut(
        50, [&] { ++runs; }, watched);
    delete watched;
    QTest::qWait(250);
    EXPECT_EQ(runs, 0);
}

// The worker calls RunOnInterfaceThread while the main thread pumps events inside qWaitFor;
// without that pumping the callbacks could not run there and the worker would stay blocked.
TEST(InterfaceThread, HandOverRunsOnTheInterfaceThreadAndWaits) {
    QThread* ranOn = nullptr;
    bool returnedAfterCall = false;
    bool sawError = false;
    std::atomic<bool> done = false;
    std::thread worker([&] {
        RunOnInterfaceThread([&] { ranOn = QThread::currentThread(); });
        returnedAfterCall = ranOn != nullptr;
        try {
            RunOnInterfaceThread([] { throw std::runtime_error("boom"); });
        } catch (const std::runtime_error& e) {
            sawError = std::string(e.what()) == "boom";
        }
        done = true;
    });
    EXPECT_TRUE(QTest::qWaitFor([&] { return done.load(); }, 5000));
    worker.join();
    EXPECT_EQ(ranOn, QCoreApplication::instance()->thread());
    EXPECT_TRUE(returnedAfterCall);
    EXPECT_TRUE(sawError);
}

namespace {
// A gate that tasks wait on until the test opens it.
struct TGate {
    std::mutex Mutex;
    std::condition_variable Opened;
    bool Open = false;
    // The predicate handles spurious wakeups and a Release that happened before Wait.
    void Wait() {
        std::unique_lock lock(Mutex);
        Opened.wait(lock, [&] { return Open; });
    }
    void Release() {
        std::lock_guard lock(Mutex);
        Open = true;
        Opened.notify_all();
    }
};

// Polls every 10 ms for about 5 s, then checks once more so the result reflects the final state.
bool WaitUntil(const std::function<bool()>& condition) {
    for (int i = 0; i < 500 && !condition(); ++i)
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
    return condition();
}
} // namespace

TEST(TaskThreadPool, FiveTasksRunAllButNeverMoreThanFourAtOnce) {
    TTaskThreadPool pool;
    TGate gate;
    std::atomic<int> running = 0, peak = 0, finished = 0;
    for (int i = 0; i < 5; ++i)
        pool.AddTask([&] {
            // Records the highest concurrency: the compare-exchange loop raises peak only while
            // now is larger, retrying when another task changed it first.
            const int now = ++running;
            int seen = peak;
            while (now > seen && !peak.compare_exchange_weak(seen, now)) {
            }
            gate.Wait();
            --running;
            ++finished;
        });
    EXPECT_TRUE(WaitUntil([&] { return running == 4; }));
    // Another 100 ms confirms that the fifth task stays queued while four tasks hold the gate.
    std::this_thread::sleep_for(std::chrono::milliseconds(100));
    EXPECT_EQ(running, 4);
    gate.Release();
    EXPECT_TRUE(WaitUntil([&] { return finished == 5; }));
    EXPECT_EQ(peak, 4);
    pool.Stop();
}

// Four tasks fill the pool and block, then three more are queued through AddTasks, and a null list
// is ignored. Stop is called while the gate is shut and a helper thread opens it 200 ms later. The
// running tasks finish, the queued ones never run, and AddTask after Stop runs nothing.
TEST(TaskThreadPool, StopDropsQueuedTasksAndLetsRunningOnesFinish) {
    TGate gate;
    std::atomic<int> started = 0, finished = 0, queuedRan = 0;
    {
        TTaskThreadPool pool;
        for (int i = 0; i < 4; ++i)
            pool.AddTask([&] {
                ++started;
                gate.Wait();
                ++finished;
            });
        ASSERT_TRUE(WaitUntil([&] { return started == 4; }));
        std::vector<std::shared_ptr<ITask>> queued;
        for (int i = 0; i < 3; ++i)
            queued.push_back(std::make_shared<TTaskThreadPool::TPoolTask>([&] { ++queuedRan; }));
        pool.AddTasks(&queued);
        pool.AddTasks(nullptr);

        std::thread release([&] {
            std::this_thread::sleep_for(std::chrono::milliseconds(200));
            gate.Release();
        });
        pool.Stop();
        release.join();
        pool.AddTask([&] { ++queuedRan; });
    }
    EXPECT_TRUE(WaitUntil([&] { return finished == 4; }));
    std::this_thread::sleep_for(std::chrono::milliseconds(100));
    EXPECT_EQ(queuedRan, 0);
}

// Destroying a pool without Stop must abort with a message containing "without Stop". The
// threadsafe style runs the statement in a freshly started process, which suits a process that
// already has threads.
TEST(TaskThreadPoolDeathTest, DestroyingAnUnstoppedPoolIsAProgrammingError) {
    GTEST_FLAG_SET(death_test_style, "threadsafe");
    EXPECT_DEATH({ TTaskThreadPool pool; }, "without Stop");
}

// Parameters are joined with single blanks and quoted only when they contain a blank; backslashes
// stay as they are, and an empty list gives empty text.
TEST(Shell, ParametersAreJoinedWithBlanksAndQuotedWhenTheyHoldOne) {
    const struct {
        QStringList Params;
        QString Text;
    } cases[] = {
        {{"a", "b c"}, R"(a "b c")"},
        {{"/SILENT"}, "/SILENT"},
        {{}, ""},
        {{"C:\\Program Files\\x.exe", "-v"}, R"("C:\Program Files\x.exe" -v)"},
    };
    for (const auto& c : cases)
        EXPECT_EQ(JoinShellParams(c.Params), c.Text);
}
