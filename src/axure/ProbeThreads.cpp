/*
 * Starts detached probe threads and keeps the number still running in an atomic, so any thread can
 * read it.
 */
#include "ProbeThreads.h"

#include "tolvek/Logger.h"

#include <atomic>
#include <exception>
#include <thread>

namespace {

std::atomic<int> Running = 0;

} // namespace

void StartProbeThread(std::function<void()> probe) {
    // Counted before the thread exists and uncounted if starting it throws, so a running probe is
    // always counted.
    ++Running;
    try {
        std::thread([probe = std::move(probe)] {
            try {
                probe();
            } catch (const std::exception& error) {
                TLogger::GetInstance().Error(QStringLiteral("Preview probe failed: %1").arg(error.what()));
            }
            --Running;
        }).detach();
    } catch (...) {
        --Running;
        throw;
    }
}

int RunningProbeThreads() {
    return Running;
}
