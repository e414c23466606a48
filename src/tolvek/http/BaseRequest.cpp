/*
 * Implements the request life cycle. Start registers the request with the service group and runs
 * DoExecute once, either inline or on a detached thread; DoFinish then removes it from the
 * registry. Subclasses hand their callbacks to Deliver, which runs them under the delivery lock
 * only while the request is not cancelled. Cancel takes the same lock, sets the flag and calls
 * DoCancel.
 */
#include "BaseRequest.h"

#include "NetworkServiceGroup.h"
#include "tolvek/InterfaceThread.h"
#include "tolvek/Logger.h"

#include <QObject>
#include <thread>

TBaseRequest::TBaseRequest(const QString& url) {
    if (!url.isEmpty()) SetURL(url);
}

TBaseRequest::~TBaseRequest() {
    ForgetOwner();
    NetworkServiceGroup().Unregister(this);
}

QString TBaseRequest::URL() const {
    if (FParameter.Count() == 0) return FURL;
    return FURL + QLatin1Char('?') + FParameter.ToURL();
}

void TBaseRequest::SetURL(const QString& url) {
    const qsizetype mark = url.indexOf(QLatin1Char('?'));
    if (mark < 0) {
        FURL = url;
        return;
    }
    FURL = url.left(mark);
    const QString query = url.mid(mark + 1);
    if (query.isEmpty()) return;
    for (const QString& piece : query.split(QLatin1Char('&'))) {
        const qsizetype equals = piece.indexOf(QLatin1Char('='));
        if (equals < 0)
            AddParameter(QString(), piece);
        else
            AddParameter(piece.left(equals), piece.mid(equals + 1));
    }
}

void TBaseRequest::AddFreeNotifySelf(QObject* owner) {
    ForgetOwner();
    if (owner == nullptr) return;
    std::lock_guard lock(FOwnerLock);
    // A weak reference, so the connection does not keep the request alive. It is empty unless the
    // request is owned by a shared pointer; in that case the owner's destruction cancels nothing.
    FOwnerConnection = QObject::connect(owner, &QObject::destroyed, [weak = weak_from_this()] {
        if (const auto self = weak.lock()) self->Cancel();
    });
}

void TBaseRequest::ForgetOwner() {
    std::lock_guard lock(FOwnerLock);
    QObject::disconnect(FOwnerConnection);
    FOwnerConnection = {};
}

void TBaseRequest::Start() {
    const auto self = shared_from_this();
    NetworkServiceGroup().Register(self);
    NetworkServiceGroup().BeforeRequest(*this);
    // Registration and the hook run on every call, but only the first call runs the request.
    if (FStarted.exchange(true)) return;
    if (FRequestMode == TRequestMode::dmSynchronize)
        Run();
    else
        std::thread([self] { self->Run(); }).detach();
}

void TBaseRequest::Run() {
    try {
        DoExecute();
    } catch (const std::exception& error) {
        TLogger::GetInstance().Error(QStringLiteral("Request failed: ") + QString::fromUtf8(error.what()));
    } catch (...) {
        TLogger::GetInstance().Error(QStringLiteral("Request failed with an unknown error."));
    }
    DoFinish();
}

void TBaseRequest::DoFinish() {
    NetworkServiceGroup().Unregister(this);
}

void TBaseRequest::Cancel() {
    // Recursive, so a callback running inside Deliver can cancel its own request. A cancel from
    // another thread waits for that callback to end.
    std::lock_guard lock(FDeliveryLock);
    FIsCancel = true;
    ForgetOwner();
    try {
        DoCancel();
    } catch (...) {
        // A failed stop leaves nothing to undo: the flag alone already silences the request.
    }
    FIsWorking = false;
}

void TBaseRequest::Deliver(const std::function<void()>& call) {
    const auto guarded = [&] {
        std::lock_guard lock(FDeliveryLock);
        if (FIsCancel) return;
        try {
            call();
        } catch (const std::exception& error) {
            TLogger::GetInstance().Error(QStringLiteral("A request callback failed: ") +
                                         QString::fromUtf8(error.what()));
        } catch (...) {
            TLogger::GetInstance().Error(QStringLiteral("A request callback failed with an unknown error."));
        }
    };
    if (FRequestMode == TRequestMode::dmAsynchronous)
        RunOnInterfaceThread(guarded);
    else
        guarded();
}
