/*
 * Runs queued tasks on a fixed set of detached worker threads that share one state object with the
 * pool. AddTask and AddTasks push onto the queue under the state's mutex and then wake workers.
 * Each worker pops one task at a time and runs it outside the lock. Stop must come before
 * destruction: it sets the quit flag, drops whatever is still queued and waits briefly for the
 * workers to leave.
 */
#include "TaskThreadPool.h"

#include "Logger.h"

#include <QString>
#include <chrono>
#include <condition_variable>
#include <cstdio>
#include <cstdlib>
#include <deque>
#include <mutex>
#include <thread>

// Owned jointly by the pool and by every worker thread, so a worker still running a task after
// Stop has returned keeps it alive.
struct TTaskThreadPool::TState {
    std::mutex FWorkerGuard;
    std::condition_variable FWorkerEvent;
    std::condition_variable FWorkersEnded;
    std::deque<std::shared_ptr<ITask>> FTaskQueue;
    bool FIsQuit = false;
    int FRunningWorkers = 0;
};

void TTaskThreadPool::WorkerLoop(const std::shared_ptr<TState>& state) {
    for (;;) {
        std::shared_ptr<ITask> task;
        {
            std::unique_lock lock(state->FWorkerGuard);
            // The predicate guards against spurious wake-ups. Quit is tested first, so a worker
            // leaves even when tasks are still queued.
            state->FWorkerEvent.wait(lock, [&] { return state->FIsQuit || !state->FTaskQueue.empty(); });
            if (state->FIsQuit) break;
            task = std::move(state->FTaskQueue.front());
            state->FTaskQueue.pop_front();
        }
        try {
            task->InnerRunning();
        } catch (const std::exception& e) {
            // A task reports its own errors; one that escapes must not end the whole program.
            TLogger::GetInstance().Error(QStringLiteral("A pool task failed: ") +
                                         QString::fromUtf8(e.what()));
        }
    }
    std::lock_guard lock(state->FWorkerGuard);
    // Stop waits for this count to reach zero.
    --state->FRunningWorkers;
    state->FWorkersEnded.notify_all();
}

TTaskThreadPool::TTaskThreadPool() : FState(std::make_shared<TState>()) {
    InitWorkerThread();
}

TTaskThreadPool::~TTaskThreadPool() {
    std::lock_guard lock(FState->FWorkerGuard);
    if (!FState->FIsQuit) {
        std::fputs("TTaskThreadPool destroyed without Stop: a programming error.\n", stderr);
        std::abort();
    }
}

void TTaskThreadPool::InitWorkerThread() {
    // Set before any thread starts, so a worker that ends at once can only count down from the
    // full number.
    FState->FRunningWorkers = WorkerCount;
    for (int i = 0; i < WorkerCount; ++i)
        std::thread(WorkerLoop, FState).detach();
}

void TTaskThreadPool::AddTask(std::function<void()> proc) {
    {
        std::lock_guard lock(FState->FWorkerGuard);
        FState->FTaskQueue.push_back(std::make_shared<TPoolTask>(std::move(proc)));
    }
    FState->FWorkerEvent.notify_one();
}

void TTaskThreadPool::AddTasks(const std::vector<std::shared_ptr<ITask>>* tasks) {
    if (!tasks) return;
    {
        std::lock_guard lock(FState->FWorkerGuard);
        FState->FTaskQueue.insert(FState->FTaskQueue.end(), tasks->begin(), tasks->end());
    }
    FState->FWorkerEvent.notify_all();
}

void TTaskThreadPool::Stop() {
    std::unique_lock lock(FState->FWorkerGuard);
    FState->FIsQuit = true;
    FState->FTaskQueue.clear();
    FState->FWorkerEvent.notify_all();
    // Returns after 1000 ms even if some worker is still inside a task.
    FState->FWorkersEnded.wait_for(lock, std::chrono::milliseconds(1000),
                                   [&] { return FState->FRunningWorkers == 0; });
}

namespace {
std::unique_ptr<TTaskThreadPool>& SharedPool() {
    static std::unique_ptr<TTaskThreadPool> pool;
    return pool;
}
} // namespace

TTaskThreadPool& TTaskThreadPool::Shared() {
    auto& pool = SharedPool();
    if (!pool) pool = std::make_unique<TTaskThreadPool>();
    return *pool;
}

void TTaskThreadPool::ShutdownShared() {
    auto& pool = SharedPool();
    if (pool) {
        // Stopped first, because destroying a pool that was never stopped aborts the program.
        pool->Stop();
        pool.reset();
    }
}
