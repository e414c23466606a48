#include "InterfaceThread.h"

#include <QCoreApplication>
#include <QThread>
#include <condition_variable>
#include <deque>
#include <exception>
#include <mutex>

namespace {

// One call handed over to the interface thread. Everything the two threads share is read and
// written under PendingLock, so the hand-over's ordering is plain to race detectors as well (Qt's
// own wake-up is invisible to them).
struct TPendingCall {
    const std::function<void()>* Call;
    std::exception_ptr Error;
    bool Done = false;
};

std::mutex PendingLock;
std::condition_variable CallDone;
std::deque<TPendingCall*> Pending;

// Runs every call handed over so far, oldest first. A caller's own invocation may find its call
// already run (or running, inside a nested event loop), so callers wait for their own Done flag.
void RunPendingCalls() {
    for (;;) {
        TPendingCall* pending;
        {
            std::lock_guard lock(PendingLock);
            if (Pending.empty()) return;
            pending = Pending.front();
            Pending.pop_front();
        }
        std::exception_ptr error;
        try {
            (*pending->Call)();
        } catch (...) {
            error = std::current_exception();
        }
        std::lock_guard lock(PendingLock);
        pending->Error = error;
        pending->Done = true;
        CallDone.notify_all();
    }
}

} // namespace

bool IsInterfaceThread() {
    const QCoreApplication* app = QCoreApplication::instance();
    return !app || QThread::currentThread() == app->thread();
}

void RunOnInterfaceThread(const std::function<void()>& call) {
    if (IsInterfaceThread()) {
        call();
        return;
    }
    TPendingCall pending{&call, nullptr};
    std::unique_lock lock(PendingLock);
    Pending.push_back(&pending);
    // Posted under the lock, with a slot without state and nothing on this thread's stack, so that
    // Qt's slot object and the call are ordered by the lock for race detectors too.
    QMetaObject::invokeMethod(
        QCoreApplication::instance(), [] { RunPendingCalls(); }, Qt::QueuedConnection);
    CallDone.wait(lock, [&] { return pending.Done; });
    if (pending.Error) std::rethrow_exception(pending.Error);
}
