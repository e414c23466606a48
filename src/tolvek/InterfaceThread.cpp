#include "InterfaceThread.h"

#include <QCoreApplication>
#include <QThread>
#include <exception>

#ifdef __SANITIZE_THREAD__
// Qt is not built with ThreadSanitizer, so the hand-over's own synchronisation is invisible to it:
// state the happens-before edges of the hand-over explicitly.
extern "C" void __tsan_acquire(void* address);
extern "C" void __tsan_release(void* address);
#define ZAN_TSAN_ACQUIRE(address) __tsan_acquire(address)
#define ZAN_TSAN_RELEASE(address) __tsan_release(address)
#else
#define ZAN_TSAN_ACQUIRE(address) (void)(address)
#define ZAN_TSAN_RELEASE(address) (void)(address)
#endif

bool IsInterfaceThread() {
    const QCoreApplication* app = QCoreApplication::instance();
    return !app || QThread::currentThread() == app->thread();
}

void RunOnInterfaceThread(const std::function<void()>& call) {
    if (IsInterfaceThread()) {
        call();
        return;
    }
    std::exception_ptr error;
    ZAN_TSAN_RELEASE(&error);
    QMetaObject::invokeMethod(
        QCoreApplication::instance(),
        [&] {
            ZAN_TSAN_ACQUIRE(&error);
            try {
                call();
            } catch (...) {
                error = std::current_exception();
            }
            ZAN_TSAN_RELEASE(&error);
        },
        Qt::BlockingQueuedConnection);
    ZAN_TSAN_ACQUIRE(&error);
    if (error) std::rethrow_exception(error);
}
