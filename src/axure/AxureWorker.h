#pragma once

#include <QObject>
#include <QString>
#include <functional>
#include <memory>

class QTimer;

// One publication of the running preview to the service's current prototype: hashes the pages, asks
// the service what it needs, builds and uploads the package, then polls the service's task every
// second until it has finished and records the new state in the upload cache.
//
// Every event arrives on the interface thread; the producing thread waits until the handler has
// returned. The end or error event is the worker's last action: its handler may release the worker,
// with deleteLater (or by destroying it once control is back in the event loop). Destroying the
// worker earlier silences it: no event runs afterwards.
class TAxureWorker : public QObject {
    Q_OBJECT
public:
    using TWorkerProgressEvent =
        std::function<void(const QString& stage, int percent, const QString& message)>;
    using TWorkerEndEvent = std::function<void(const QString& resultKey)>;
    using TWorkerEvent = std::function<void(const QString& message)>;

    explicit TAxureWorker(QObject* owner = nullptr);
    ~TAxureWorker() override;

    std::function<void()> OnStartEvent;
    TWorkerProgressEvent OnProgressEvent;
    TWorkerEndEvent OnEndEvent;
    TWorkerEvent OnErrorEvent;
    std::function<void(const QString& baseHash)> OnBaseHashEvent;
    std::function<void(const QString& taskKey, bool isPartialUpdate)> OnTaskKeyEvent;

    // Starts the publication of the preview at "http://127.0.0.1:" + port on a thread of its own.
    void StartWorker(const QString& url);
    // The pages' hash of the current publication, known once the change check has run.
    const QString& PageClientHash() const { return FPageClientHash; }

    struct TRun;
    using TRunPtr = std::shared_ptr<TRun>;

private:
    static void DoAxureCheck(const TRunPtr& run);
    void DoUploadZip(const QString& fileName, bool isPartialUpdate, const QString& deletedPages);
    void DoPollingTimer();
    void StartPolling(const QString& taskKey, bool isPartialUpdate);
    void StopPolling();

    // Each dispatcher hands its event to the interface thread and waits; nothing runs once the worker
    // is gone.
    static void Dispatch(const TRunPtr& run, const std::function<void(TAxureWorker&)>& call);
    static void DispatchStartEvent(const TRunPtr& run);
    static void DispatchProgressEvent(const TRunPtr& run, const QString& stage, int percent,
                                      const QString& message);
    static void DispatchBaseHashEvent(const TRunPtr& run, const QString& baseHash);
    static void DispatchEndEvent(const TRunPtr& run, const QString& resultKey);
    static void DispatchErrorEvent(const TRunPtr& run, const QString& message);

    TRunPtr FRun;
    QString FPageClientHash;
    QTimer* FPollingTimer;
    int FPollingTag = 0;
};
