#pragma once

#include "ITask.h"

#include <functional>
#include <memory>
#include <vector>

// A fixed pool of four worker threads fed from one queue. Stop drops the queued tasks and waits at
// most 1000 ms for the workers; a worker still running a task then finishes it on its own (the
// shared state outlives the pool). The pool must be stopped before it is destroyed.
class TTaskThreadPool {
public:
    class TPoolTask : public ITask {
    public:
        explicit TPoolTask(std::function<void()> proc) : FProc(std::move(proc)) {}
        const std::function<void()>& Proc() const { return FProc; }
        void InnerRunning() override { Run(); }
        void Run() override {
            if (FProc) FProc();
        }

    private:
        const std::function<void()> FProc;
    };

    static constexpr int WorkerCount = 4;

    TTaskThreadPool();
    ~TTaskThreadPool();
    TTaskThreadPool(const TTaskThreadPool&) = delete;
    TTaskThreadPool& operator=(const TTaskThreadPool&) = delete;

    void AddTask(std::function<void()> proc);
    void AddTasks(const std::vector<std::shared_ptr<ITask>>* tasks);
    void Stop();

    // The program's pool, made on first use; ShutdownShared stops and destroys it at program end.
    static TTaskThreadPool& Shared();
    static void ShutdownShared();

private:
    struct TState;
    void InitWorkerThread();
    static void WorkerLoop(const std::shared_ptr<TState>& state);

    std::shared_ptr<TState> FState;
};
