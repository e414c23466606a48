/*
 * Drives one publication across two threads. StartWorker launches a detached thread that hashes
 * the preview's pages, asks the service which kind of package it needs and builds that package,
 * passing events and worker state to the interface thread through Dispatch. The upload is started
 * from inside a dispatch, and both the upload and the polling that follows run on the interface
 * thread. Their callbacks hold a QPointer, so any that arrive after the worker is gone do nothing.
 * The thread keeps the shared TRun record alive through its own shared_ptr, so the record outlives
 * the worker.
 */
#include "AxureWorker.h"

#include "AxureCacheManager.h"
#include "AxureResolver.h"
#include "PackageBuilder.h"
#include "PageHasher.h"
#include "language/LanguageTypes.h"
#include "service/JsonReader.h"
#include "service/VeltModel.h"
#include "tolvek/InterfaceThread.h"
#include "tolvek/Logger.h"

#include <QPointer>
#include <QTimer>
#include <nlohmann/json.hpp>
#include <thread>

// What the worker shares with its background thread. Worker is cleared by the worker's destructor and
// read only on the interface thread (inside the dispatchers), so a destroyed worker is never called
// back; the background thread itself touches nothing but this record.
struct TAxureWorker::TRun {
    TAxureWorker* Worker = nullptr;
    TAxureResolver Resolver;
};

namespace {
QString UploadFailedText() {
    return ZanMessage(TZanMessageID::msgUploadFailed);
}
} // namespace

// The timer only starts once the service has accepted an upload in StartPolling; each tick asks
// once for the task's state.
TAxureWorker::TAxureWorker(QObject* owner)
    : QObject(owner), FRun(std::make_shared<TRun>()), FPollingTimer(new QTimer(this)) {
    FRun->Worker = this;
    FPollingTimer->setInterval(1000);
    connect(FPollingTimer, &QTimer::timeout, this, &TAxureWorker::DoPollingTimer);
}

// Clearing Worker turns every later dispatch from the background thread into a no-op, while the
// thread's own reference keeps the TRun record itself valid.
TAxureWorker::~TAxureWorker() {
    FRun->Worker = nullptr;
    FPollingTimer->stop();
}

void TAxureWorker::StartWorker(const QString& url) {
    // Set before the thread starts, so the background thread reads RootAddress without locking;
    // the lambda holds its own shared_ptr, so the record outlives a worker destroyed mid-run.
    FRun->Resolver.RootAddress = url;
    std::thread([run = FRun] {
        DispatchStartEvent(run);
        DispatchProgressEvent(run, QStringLiteral("stage_checking"), 0, QString());
        DoAxureCheck(run);
    }).detach();
}

// Runs on the background thread. After the worker is destroyed it only finishes its current step
// silently; every later contact with the worker happens inside a dispatch, on the interface thread.
void TAxureWorker::DoAxureCheck(const TRunPtr& run) {
    // Logs under the DoAxureThreadWorker prefix and reports the exception text as the error event.
    const auto fail = [&](const std::exception& e) {
        const QString message = QString::fromUtf8(e.what());
        TLogger::GetInstance().Error(QStringLiteral("DoAxureThreadWorker ") + message);
        DispatchErrorEvent(run, message);
    };
    // Captured by value and handed to the page hasher and the package builder, so their progress
    // goes through the same dispatching as the worker's own events.
    const auto progress = [run](const QString& stage, int percent, const QString& message) {
        DispatchProgressEvent(run, stage, percent, message);
    };
    TVeltModel& model = VeltModel();
    QString projectID, prototypeID;
    bool alive = false;
    // Reads the IDs on the interface thread; if the worker is already gone the lambda never runs,
    // alive stays false and the run ends before touching the cache.
    Dispatch(run, [&](TAxureWorker& worker) {
        alive = true;
        worker.FPageClientHash.clear();
        projectID = model.CurrentProject()->ID;
        prototypeID = model.CurrentPrototype()->ID;
    });
    if (!alive) return;
    QString pageClientHash, baseHash;
    try {
        TAxureCacheManager& cache = AxureCacheManager();
        // The temp project is emptied and tagged with this prototype before any page is read.
        cache.TempProject().Clear();
        cache.TempProject().ProjectID = prototypeID;
        if (const TAxurePrototype* stored = cache.GetPrototypeByID(prototypeID)) baseHash = stored->BaseHash;
        // A base hash stored in the cache for this prototype overrides the model's; with none
        // stored, the model's value is kept and copied back into baseHash.
        Dispatch(run, [&](TAxureWorker&) {
            if (!baseHash.isEmpty()) model.CurrentPrototype()->BaseHash = baseHash;
            baseHash = model.CurrentPrototype()->BaseHash;
        });
        // Hashing fetches the pages from the preview on this background thread; an exception here
        // ends the run with an error event.
        pageClientHash = TPageHasher(run->Resolver.RootAddress, progress).GetPageClientHash();
        Dispatch(run, [&](TAxureWorker& worker) { worker.FPageClientHash = pageClientHash; });
    } catch (const std::exception& e) {
        return fail(e);
    }

    std::optional<TCheckPageHashType> mode;
    QString checkError;
    // Calls the service from this thread; the callbacks fill mode or checkError. If no mode has
    // been set when the call returns, the run ends with checkError as its error, which is empty if
    // the failure callback never ran.
    model.CheckPageHash(
        projectID, prototypeID, baseHash, pageClientHash, [&](TCheckPageHashType m) { mode = m; },
        [&](const QString& message) { checkError = message; });
    if (!mode) return DispatchErrorEvent(run, checkError);
    // The service already holds these pages, so the run ends successfully without building
    // anything.
    if (*mode == TCheckPageHashType::phNoUpload)
        return DispatchEndEvent(run, QStringLiteral("key_none_update"));

    try {
        DispatchProgressEvent(run, QStringLiteral("stage_resource"), 0, QString());
        // Each base hash the builder reports goes straight to the model's current prototype, which
        // is where DoUploadZip reads it back from.
        TPackageBuilder builder(run->Resolver, prototypeID, progress,
                                [run](const QString& hash) { DispatchBaseHashEvent(run, hash); });
        TPackageBuilder::TUpdatePackage package;
        // phFull always builds a complete package; any other mode asks for an update, which itself
        // falls back to a full, non-partial package when the cached upload or page list cannot be
        // used.
        if (*mode == TCheckPageHashType::phFull)
            package = {builder.BuildFullPackage(), false, QString()};
        else
            package = builder.BuildUpdatePackage();
        Dispatch(run, [&](TAxureWorker& worker) {
            worker.DoUploadZip(package.Path, package.Partial, package.DeletedPages);
        });
    } catch (const std::exception& e) {
        fail(e);
    }
}

void TAxureWorker::DoUploadZip(const QString& fileName, bool isPartialUpdate, const QString& deletedPages) {
    TVeltModel& model = VeltModel();
    // The upload's callbacks can arrive after the worker is destroyed; the QPointer lets each one
    // drop out, and the copied run keeps the dispatchers' record valid.
    QPointer<TAxureWorker> self(this);
    const auto run = FRun;
    model.UploadZip(
        model.CurrentProject()->ID, model.CurrentPrototype()->ID, model.CurrentPrototype()->BaseHash,
        FPageClientHash, fileName, deletedPages, isPartialUpdate,
        [self, run](int percent) {
            if (self) self->DispatchProgressEvent(run, QStringLiteral("stage_upload"), percent, QString());
        },
        [self, run, isPartialUpdate](const QString& response) {
            if (!self) return;
            // Three outcomes: unparsable text gives the generic failure message, a nonzero code or
            // a null payload gives the service's own message, and anything else starts polling for
            // payload.taskKey.
            const auto reply = JsonReader::Parse(response);
            if (!reply) return self->DispatchErrorEvent(run, UploadFailedText());
            if (JsonReader::Int(*reply, "code") != 0 || JsonReader::Member(*reply, "payload").is_null())
                return self->DispatchErrorEvent(run, JsonReader::String(*reply, "message"));
            self->StartPolling(JsonReader::String(*reply, "payload.taskKey"), isPartialUpdate);
        },
        [self, run] {
            if (self) self->DispatchErrorEvent(run, UploadFailedText());
        });
}

void TAxureWorker::StartPolling(const QString& taskKey, bool isPartialUpdate) {
    TVeltPrototype& prototype = *VeltModel().CurrentPrototype();
    // Stored on the current prototype because the polling tick and FinishUpload read the task key
    // and the partial flag from there, not from the worker.
    prototype.TaskKey = taskKey;
    prototype.IsPartialUpdate = isPartialUpdate;
    QPointer<TAxureWorker> self(this);
    if (OnTaskKeyEvent) OnTaskKeyEvent(taskKey, isPartialUpdate);
    // The task-key handler may destroy the worker, so self is checked before the timer is touched;
    // a timer that is already running is left as is.
    if (self && !FPollingTimer->isActive()) FPollingTimer->start();
}

void TAxureWorker::StopPolling() {
    FPollingTimer->stop();
    // Resetting the tag makes the next polling session's progress count start again at 0.
    FPollingTag = 0;
}

void TAxureWorker::DoPollingTimer() {
    TVeltModel& model = VeltModel();
    const auto run = FRun;
    // With no task key there is nothing to ask about: polling stops and the run fails.
    if (model.CurrentPrototype()->TaskKey.isEmpty()) {
        StopPolling();
        return DispatchErrorEvent(run, UploadFailedText());
    }
    QPointer<TAxureWorker> self(this);
    model.CheckUploadZipTask(
        model.CurrentProject()->ID, model.CurrentPrototype()->TaskKey,
        [self, run](TCheckUploadZipTaskType state) {
            if (!self || !self->FPollingTimer->isActive())
                return; // an answer that overlapped the one that ended the polling
            if (state == TCheckUploadZipTaskType::ztProcessing) {
                // While processing, the percent is only the number of earlier processing answers
                // (0, 1, 2 and so on), not a real share of the work.
                self->DispatchProgressEvent(run, QStringLiteral("stage_polling"), self->FPollingTag,
                                            QString());
                // Rechecked because the progress handler may have destroyed the worker.
                if (self) ++self->FPollingTag;
                return;
            }
            // Any state other than ztProcessing ends polling and is handled as a finished upload:
            // the cache is brought up to date before the success event.
            self->StopPolling();
            TVeltPrototype& prototype = *VeltModel().CurrentPrototype();
            try {
                TPackageBuilder::FinishUpload(prototype.ID, prototype.IsPartialUpdate, prototype.BaseHash);
            } catch (const std::exception& e) {
                TLogger::GetInstance().Error(QStringLiteral("DoAxureThreadWorker ") +
                                             QString::fromUtf8(e.what()));
                return self->DispatchErrorEvent(run, QString::fromUtf8(e.what()));
            }
            // Cleared so PageClientHash reports nothing once the publication has ended.
            self->FPageClientHash.clear();
            self->DispatchEndEvent(run, QStringLiteral("key_upload_success"));
        },
        [self, run](const QString& message) {
            if (!self || !self->FPollingTimer->isActive()) return;
            self->StopPolling();
            self->DispatchErrorEvent(run, message);
        });
}

void TAxureWorker::Dispatch(const TRunPtr& run, const std::function<void(TAxureWorker&)>& call) {
    // The lambda captures call by reference, which holds only because the calling thread waits
    // until it has run.
    RunOnInterfaceThread([&] {
        if (run->Worker) call(*run->Worker);
    });
}

void TAxureWorker::DispatchStartEvent(const TRunPtr& run) {
    Dispatch(run, [](TAxureWorker& worker) {
        if (worker.OnStartEvent) worker.OnStartEvent();
    });
}

void TAxureWorker::DispatchProgressEvent(const TRunPtr& run, const QString& stage, int percent,
                                         const QString& message) {
    Dispatch(run, [&](TAxureWorker& worker) {
        if (worker.OnProgressEvent) worker.OnProgressEvent(stage, percent, message);
    });
}

void TAxureWorker::DispatchBaseHashEvent(const TRunPtr& run, const QString& baseHash) {
    Dispatch(run, [&](TAxureWorker& worker) {
        // The upload that follows sends the current prototype's base hash.
        VeltModel().CurrentPrototype()->BaseHash = baseHash;
        if (worker.OnBaseHashEvent) worker.OnBaseHashEvent(baseHash);
    });
}

void TAxureWorker::DispatchEndEvent(const TRunPtr& run, const QString& resultKey) {
    Dispatch(run, [&](TAxureWorker& worker) {
        if (worker.OnEndEvent) worker.OnEndEvent(resultKey);
    });
}

void TAxureWorker::DispatchErrorEvent(const TRunPtr& run, const QString& message) {
    Dispatch(run, [&](TAxureWorker& worker) {
        if (worker.OnErrorEvent) worker.OnErrorEvent(message);
    });
}
