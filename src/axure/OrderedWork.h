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
// items it queues next) comes out exactly as from working through the queue one by one. Workers stay
// at most `window` results ahead of the caller, which bounds the memory held.
template <typename TValue>
class TOrderedWork {
public:
    struct TResult {
        QString Item;
        TValue Value;
        QString Error; // what the work raised; Value is then empty
    };
    // Runs on a worker thread, so it may only touch thread-safe state.
    using TWork = std::function<TValue(const QString& item)>;

    TOrderedWork(TWork work, int threads, int window)
        : FWork(std::move(work)), FWindow(static_cast<std::size_t>(std::max(window, 1))) {
        for (int i = 0; i < std::max(threads, 1); ++i)
            FThreads.emplace_back([this] { Serve(); });
    }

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
        }
        FChanged.notify_all();
    }

    // Waits for the result of the next queued item; false when every queued item has been taken.
    bool Next(TResult& result) {
        std::unique_lock lock(FLock);
        if (FTaken == FQueued) return false;
        FChanged.wait(lock, [this] { return FDone.count(FTaken) > 0; });
        auto done = FDone.find(FTaken);
        result = std::move(done->second);
        FDone.erase(done);
        ++FTaken;
        lock.unlock();
        FChanged.notify_all(); // the window moved on
        return true;
    }

private:
    void Serve() {
        std::unique_lock lock(FLock);
        for (;;) {
            FChanged.wait(lock, [this] {
                return FStopping || (!FQueue.empty() && FQueued - FQueue.size() < FTaken + FWindow);
            });
            if (FStopping) return;
            // Everything queued before the front has been claimed: its position follows from the counts.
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
    }

    TWork FWork;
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
