#pragma once

#include "axure/ZipEntry.h"

#include <QString>
#include <QStringList>
#include <condition_variable>
#include <deque>
#include <functional>
#include <map>
#include <mutex>
#include <thread>
#include <vector>

// A crawl whose fetching runs on several threads while the caller takes the results strictly in the
// order the addresses were queued, so what it builds from them (entries, progress, the addresses it
// queues next) comes out exactly as from a one-by-one crawl. Workers keep at most `window` results
// ahead of the caller, which bounds the memory held.
class TOrderedCrawl {
public:
    struct TResult {
        QString Address;
        TZipEntry Entry;        // the body, ready for a package
        QStringList References; // the addresses the body refers to
        QString Error;          // why the address could not be read; then nothing else is set
    };
    // Reads one address; runs on a worker thread, so it may only touch thread-safe state.
    using TWork = std::function<TResult(const QString& address)>;

    TOrderedCrawl(TWork work, int threads, int window);
    // Stops the workers; results not taken are dropped.
    ~TOrderedCrawl();
    TOrderedCrawl(const TOrderedCrawl&) = delete;
    TOrderedCrawl& operator=(const TOrderedCrawl&) = delete;

    void Enqueue(const QString& address);
    // Waits for the result of the next queued address; false when every queued address has been taken.
    bool Next(TResult& result);

private:
    void Serve();

    TWork FWork;
    const std::size_t FWindow;
    std::mutex FLock;
    std::condition_variable FChanged;
    std::deque<QString> FQueue;            // addresses not yet claimed by a worker
    std::size_t FQueued = 0;               // addresses ever queued
    std::size_t FTaken = 0;                // results handed to the caller
    std::map<std::size_t, TResult> FDone;  // finished results by queue position
    bool FStopping = false;
    std::vector<std::thread> FThreads;
};
