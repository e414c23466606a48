#pragma once

#include <QString>
#include <algorithm>
#include <condition_variable>
#include <deque>
#include <exception>
#include <functional>
#include <map>
#include <mutex>
#include <thread>
#include <vector>

// Work on queued items (addresses, page names) that runs on several threads while the caller takes the
// results strictly in queue order, so whatever it builds from them (package entries, hashes, progress,
// items it queues next) comes out exactly as from working through the queue one by one. The caller
// works on the item it waits for itself when no worker has taken it; a worker thread starts for every
// 16 items waiting, up to `threads` (a short queue is not worth a thread and a connection). Workers stay at
// most `window` results ahead of the caller, which bounds the memory held.
template <typename TValue> class TOrderedWork {
public:
    struct TResult {
        QString Item;
        TValue Value;
        QString Error; // what the work raised; Value is then empty
    };
    // Runs on a worker thread, so it may only touch thread-safe state.
    using TWork = std::function<TValue(const QString& item)>;

    TOrderedWork(TWork work, int threads, int window)
        : FWork(std::move(work)), FMaxThreads(static_cast<std::size_t>(std::max(threads, 0))),
          FWindow(static_cast<std::size_t>(std::max(window, 1))) {}

    // Stops the workers; results not taken are dropped.
    ~TOrderedWork() {
        {
            std::lock_guard lock(FLock);
            FStopping = true;
        }
        FChanged.notify_all();
        for (std::thread& thread : FThreads)
            thread.join();
    }

    TOrderedWork(const TOrderedWork&) = delete;
    TOrderedWork& operator=(const TOrderedWork&) = delete;

    void Enqueue(const QString& item) {
        {
            std::lock_guard lock(FLock);
            FQueue.push_back(item);
            ++FQueued;
            if (FThreads.size() < FMaxThreads && FQueue.size() >= ItemsPerThread * (FThreads.size() + 1))
                FThreads.emplace_back([this] { Serve(); });
        }
        FChanged.notify_all();
    }

    // Waits for the result of the next queued item; false when every queued item has been taken.
    bool Next(TResult& result) {
        std::unique_lock lock(FLock);
        if (FTaken == FQueued) return false;
        while (FDone.count(FTaken) == 0) {
            if (FQueued - FQueue.size() == FTaken)
                WorkOnFront(lock); // nobody has taken the item waited for
            else
                FChanged.wait(lock);
        }
        auto done = FDone.find(FTaken);
        result = std::move(done->second);
        FDone.erase(done);
        ++FTaken;
        lock.unlock();
        FChanged.notify_all(); // the window moved on
        return true;
    }

private:
    static constexpr std::size_t ItemsPerThread = 16;

    void Serve() {
        std::unique_lock lock(FLock);
        for (;;) {
            FChanged.wait(lock, [this] {
                return FStopping || (!FQueue.empty() && FQueued - FQueue.size() < FTaken + FWindow);
            });
            if (FStopping) return;
            WorkOnFront(lock);
        }
    }

    // Takes the front item and works on it with the lock released.
    void WorkOnFront(std::unique_lock<std::mutex>& lock) {
        // Everything queued before the front has been taken: its position follows from the counts.
        const std::size_t position = FQueued - FQueue.size();
        TResult result{FQueue.front(), {}, {}};
        FQueue.pop_front();
        lock.unlock();
        try {
            result.Value = FWork(result.Item);
        } catch (const std::exception& e) {
            result.Error = QString::fromUtf8(e.what());
        }
        lock.lock();
        FDone.emplace(position, std::move(result));
        FChanged.notify_all();
    }

    TWork FWork;
    const std::size_t FMaxThreads;
    const std::size_t FWindow;
    std::mutex FLock;
    std::condition_variable FChanged;
    std::deque<QString> FQueue;           // items not yet claimed by a worker
    std::size_t FQueued = 0;              // items ever queued
    std::size_t FTaken = 0;               // results handed to the caller
    std::map<std::size_t, TResult> FDone; // finished results by queue position
    bool FStopping = false;
    std::vector<std::thread> FThreads;
};
