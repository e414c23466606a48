/*
 * Implements the ordered crawl with a fixed pool of threads started at construction, all sharing
 * one mutex and one condition variable that is signalled on every enqueue, finished result and
 * hand-over.
 */
#include "OrderedCrawl.h"

TOrderedCrawl::TOrderedCrawl(TWork work, int threads, int window)
    : FWork(std::move(work)), FWindow(static_cast<std::size_t>(std::max(window, 1))) {
    // At least one thread runs even for a zero or negative count; the window is likewise at least
    // 1.
    for (int i = 0; i < std::max(threads, 1); ++i)
        FThreads.emplace_back([this] { Serve(); });
}

TOrderedCrawl::~TOrderedCrawl() {
    {
        std::lock_guard lock(FLock);
        FStopping = true;
    }
    FChanged.notify_all();
    for (std::thread& thread : FThreads)
        thread.join();
}

void TOrderedCrawl::Enqueue(const QString& address) {
    {
        std::lock_guard lock(FLock);
        FQueue.push_back(address);
        ++FQueued;
    }
    FChanged.notify_all();
}

bool TOrderedCrawl::Next(TResult& result) {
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

void TOrderedCrawl::Serve() {
    std::unique_lock lock(FLock);
    for (;;) {
        FChanged.wait(lock, [this] {
            // A worker claims the front only while fewer than FTaken + FWindow positions are
            // claimed: with a window of 256 and 10 results taken, positions up to 265 may be
            // worked on.
            return FStopping || (!FQueue.empty() && FQueued - FQueue.size() < FTaken + FWindow);
        });
        if (FStopping) return;
        // Everything queued before the front has been claimed: the front's position follows from the counts.
        const std::size_t position = FQueued - FQueue.size();
        const QString address = FQueue.front();
        FQueue.pop_front();
        lock.unlock();
        TResult result;
        try {
            result = FWork(address);
        } catch (const std::exception& e) {
            // A throwing address still yields a result at its position, so the caller's Next still
            // finds an entry there.
            result = TResult{};
            result.Error = QString::fromUtf8(e.what());
        }
        result.Address = address;
        lock.lock();
        FDone.emplace(position, std::move(result));
        FChanged.notify_all();
    }
}
