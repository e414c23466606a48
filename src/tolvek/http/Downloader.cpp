/*
 * Runs a transfer through a libcurl-based transport and turns its result into callbacks. DoExecute
 * prepares the transport, lets TransferData move the data, calls SaveData unless cancelled,
 * releases the transport, and then delivers either completion or failure. Progress comes from the
 * transport's callback on the transfer thread. Callback setters and DoCancel work under the
 * delivery lock, and the transport pointer has a lock of its own so Cancel can reach it
 * mid-transfer.
 */
#include "Downloader.h"

#include "HttpRequestSetting.h"
#include "tolvek/Logger.h"

#include <QBuffer>

std::shared_ptr<TDownloader> TDownloader::Create(const QString& url) {
    return std::make_shared<TDownloader>(url);
}

TDownloader::TDownloader(const QString& url, TServiceWorkMode workMode)
    : TBaseRequest(url), FWorkMode(workMode) {}

TDownloader::~TDownloader() = default;

void TDownloader::SetOnProgress(TProgressEvent event) {
    std::lock_guard lock(DeliveryLock());
    FOnProgress = std::move(event);
}

void TDownloader::SetOnFailed(TFailedEvent event) {
    std::lock_guard lock(DeliveryLock());
    FOnFailed = std::move(event);
}

void TDownloader::SetOnComplete(TCompleteEvent event) {
    std::lock_guard lock(DeliveryLock());
    FOnComplete = std::move(event);
}

void TDownloader::SetOnProgressProc(TDownloadProgress proc) {
    std::lock_guard lock(DeliveryLock());
    FOnProgressProc = std::move(proc);
}

void TDownloader::SetOnFailedProc(std::function<void()> proc) {
    std::lock_guard lock(DeliveryLock());
    FOnFailedProc = std::move(proc);
}

void TDownloader::SetOnCompleteProc(std::function<void()> proc) {
    std::lock_guard lock(DeliveryLock());
    FOnCompleteProc = std::move(proc);
}

void TDownloader::DoExecute() {
    // With no address nothing is sent, and the failure is reported straight away.
    if (URL().isEmpty()) {
        SetWorking(false);
        DispatchFailed();
        return;
    }
    try {
        PrepareDownload();
        try {
            TransferData();
            if (!IsCancel()) SaveData();
        } catch (...) {
            FinishTransfer();
            throw;
        }
        FinishTransfer();
    } catch (const std::exception& error) {
        TLogger::GetInstance().Error(QString::fromUtf8(error.what()));
        SetWorking(false);
        DispatchFailed();
        return;
    }
    // Cancel clears the working flag, so a transfer cancelled after it finished still reports
    // nothing.
    if (!IsCancel() && IsWorking()) {
        SetWorking(false);
        DispatchComplete();
    }
}

void TDownloader::PrepareDownload() {
    SetWorking(true);
    auto transport =
        NewClientRequest(FWorkMode, ConnectTimeout(), ReadTimeout(), HttpRequestSetting().ProxyParams());
    transport->SetHandleRedirect(FHandleRedirect);
    transport->SetReceiveDataCallBack([this](int percent) { DispatchProgress(percent); });
    transport->MakeRequest(*this);
    {
        std::lock_guard lock(FTransportLock);
        // Copies the cancel flag under the lock. A Cancel that ran before FRequest was set found
        // no transport, and this keeps that cancel from being lost.
        transport->SetCancel(IsCancel());
        FRequest = std::move(transport);
    }
    FDownloadStream.clear();
}

void TDownloader::TransferData() {
    QBuffer sink(&FDownloadStream);
    sink.open(QIODevice::WriteOnly);
    Transport().Get(sink);
}

void TDownloader::FinishTransfer() {
    std::unique_ptr<THttpClientRequest> transport;
    std::lock_guard lock(FTransportLock);
    // The local is declared before the guard, so the transport is destroyed after the lock is
    // released.
    transport = std::move(FRequest);
}

void TDownloader::DoCancel() {
    {
        std::lock_guard lock(FTransportLock);
        if (FRequest) FRequest->SetCancel(true);
    }
    // Runs under the delivery lock held by Cancel, so no dispatch sees the callbacks half cleared.
    FOnProgress = nullptr;
    FOnFailed = nullptr;
    FOnComplete = nullptr;
    FOnProgressProc = nullptr;
    FOnFailedProc = nullptr;
    FOnCompleteProc = nullptr;
}

// Copies first: a callback may cancel the transfer (directly or by destroying its owner), which
// clears the callbacks while one of them runs; the callable then no longer runs either.
void TDownloader::DispatchComplete() {
    Deliver([this] {
        const TCompleteEvent event = FOnComplete;
        const std::function<void()> proc = FOnCompleteProc;
        if (event) event(*this);
        if (proc && !IsCancel()) proc();
    });
}

void TDownloader::DispatchFailed() {
    Deliver([this] {
        const TFailedEvent event = FOnFailed;
        const std::function<void()> proc = FOnFailedProc;
        if (event) event(*this);
        if (proc && !IsCancel()) proc();
    });
}

void TDownloader::DispatchProgress(int percent) {
    {
        std::lock_guard lock(DeliveryLock());
        // Skips posting a delivery when no progress callback is set.
        if (!FOnProgress && !FOnProgressProc) return;
    }
    Deliver([this, percent] {
        const TProgressEvent event = FOnProgress;
        const TDownloadProgress proc = FOnProgressProc;
        if (event) event(*this, percent);
        if (proc && !IsCancel()) proc(percent);
    });
}
