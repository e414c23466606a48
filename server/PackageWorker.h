#pragma once

#include "VeltStore.h"

#include <condition_variable>
#include <cstdint>
#include <deque>
#include <filesystem>
#include <mutex>
#include <string>
#include <thread>

// Processes uploaded packages in the background, one at a time in the order they arrived: checks a
// package (a ZIP within the size limit, safe entry names, the hash it claims), then publishes it. A full
// package replaces the published files of its prototype; a patch replaces the files it carries and
// removes the deleted pages. A package that fails changes nothing; its task ends with the reason.
class TPackageWorker {
public:
    TPackageWorker(TVeltStore& store, std::filesystem::path dataFolder, uint64_t maxPackageBytes);
    ~TPackageWorker();
    TPackageWorker(const TPackageWorker&) = delete;
    TPackageWorker& operator=(const TPackageWorker&) = delete;

    // Starts the worker thread; tasks left unprocessed by an earlier run are queued first.
    void Start();
    // Finishes the package in progress, then stops; queued tasks stay for the next start.
    void Stop();
    void Enqueue(const std::string& taskKey);
    // Processes a stored task on the calling thread (the direct upload) and returns its final row.
    TTaskRow ProcessNow(const std::string& taskKey);

    // Where an upload is kept until it is processed, and where a prototype's files are published.
    std::filesystem::path UploadPath(const std::string& taskKey) const;
    std::filesystem::path PublishedFolder(const std::string& prototypeId) const;

    // True for a relative entry name without "..", drive or backslash.
    static bool IsSafeEntryName(const std::string& name);

private:
    void Run();
    void Process(const std::string& taskKey);
    void Publish(const TTaskRow& task);

    TVeltStore& FStore;
    const std::filesystem::path FDataFolder;
    const uint64_t FMaxPackageBytes;
    std::mutex FQueueLock;
    std::condition_variable FWake;
    std::deque<std::string> FQueue;
    bool FStopping = false;
    std::thread FThread;
    std::mutex FProcessLock; // one package at a time, also against direct uploads
};
