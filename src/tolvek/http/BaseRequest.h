#pragma once

#include "ParamHeaders.h"
#include "Request.h"

#include <QMetaObject>
#include <atomic>
#include <functional>
#include <memory>
#include <mutex>

class QObject;

// dmAsynchronous: Start returns at once, the request runs on a thread of its own and calls back on
// the interface thread. dmSynchronize: Start runs the request and its callbacks on the calling
// thread and returns after the last callback.
enum class TRequestMode { dmAsynchronous, dmSynchronize };

// The life cycle shared by every request: filled, started once, run, then exactly one success or
// failure callback unless cancelled.
//
// Requests are shared objects (make them with the subclasses' Create): the run holds a reference
// until it has ended, so a request is released after its last callback once the caller has let go
// of its handle. A cancel, explicit or by the destruction of the owner, guarantees that no callback
// runs afterwards; a cancelled run still ends on its thread, silently.
class TBaseRequest : public IRequest, public std::enable_shared_from_this<TBaseRequest> {
public:
    explicit TBaseRequest(const QString& url);
    ~TBaseRequest() override;
    TBaseRequest(const TBaseRequest&) = delete;
    TBaseRequest& operator=(const TBaseRequest&) = delete;

    // The address with its query. Writing splits the query on "&" and "=" into parameters as they
    // are (no decoding); a piece without "=" becomes a parameter with an empty name.
    QString URL() const override;
    void SetURL(const QString& url);

    TRequestMode RequestMode() const { return FRequestMode; }
    void SetRequestMode(TRequestMode mode) { FRequestMode = mode; }
    int ConnectTimeout() const { return FConnectTimeout; }
    void SetConnectTimeout(int milliseconds) { FConnectTimeout = milliseconds; }
    int ReadTimeout() const { return FReadTimeout; }
    void SetReadTimeout(int milliseconds) { FReadTimeout = milliseconds; }
    bool IsWorking() const { return FIsWorking; }
    bool IsCancel() const { return FIsCancel; }
    // A free slot to keep any object alive together with the request.
    const std::shared_ptr<void>& Ref() const { return FRef; }
    void SetRef(std::shared_ptr<void> ref) { FRef = std::move(ref); }

    void AddParameter(const QString& key, const QString& value) { FParameter.Add(key, value); }
    void AddHeader(const QString& header, const QString& value) { FHeader.Add(header, value); }
    void AddFormHeader(const QString& key, const QString& value, TFormHeaderType formType) {
        FFormHeader.AddFormHeader(key, value, formType);
    }
    const TParamHeaders& Parameter() const override { return FParameter; }
    TParamHeaders& Header() override { return FHeader; }
    const TParamHeaders& FormHeader() const override { return FFormHeader; }
    TBodyType GetBodyType() const override { return TBodyType::btFormData; }

    // The owner whose destruction cancels the request (nullptr forgets it). Call it on the owner's
    // thread.
    void AddFreeNotifySelf(QObject* owner);

    // Registers the request, calls the registry's hook and runs it unless it has run already.
    void Start();
    // Stops the request: no callback runs after this returns. Meant for the interface thread (or
    // the thread of a synchronous run); from elsewhere it waits for a callback in progress.
    void Cancel();

protected:
    // Performs the request (on the request's own thread in asynchronous mode).
    virtual void DoExecute() = 0;
    // Stops the transfer and drops the callbacks; runs under the delivery lock.
    virtual void DoCancel() {}
    // The last step of every run: leaves the registry.
    virtual void DoFinish();

    void SetWorking(bool working) { FIsWorking = working; }
    // Runs the call, which invokes the callbacks, where they belong (the interface thread, or the
    // calling thread in synchronous mode), unless the request is cancelled. An exception thrown by
    // a callback is logged and goes no further.
    void Deliver(const std::function<void()>& call);
    // The lock under which callbacks are read, changed and run.
    std::recursive_mutex& DeliveryLock() const { return FDeliveryLock; }

    TParamHeaders FParameter;
    TParamHeaders FHeader;
    TParamHeaders FFormHeader;

private:
    void Run();
    void ForgetOwner();

    std::shared_ptr<void> FRef;
    QString FURL;
    TRequestMode FRequestMode = TRequestMode::dmAsynchronous;
    int FReadTimeout = 180000;
    int FConnectTimeout = 10000;
    std::atomic<bool> FIsWorking = false;
    std::atomic<bool> FIsCancel = false;
    std::atomic<bool> FStarted = false;
    mutable std::recursive_mutex FDeliveryLock;
    std::mutex FOwnerLock;
    QMetaObject::Connection FOwnerConnection;
};
