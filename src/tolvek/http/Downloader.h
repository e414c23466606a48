#pragma once

#include "BaseRequest.h"
#include "HttpClientRequest.h"

#include <QByteArray>

// A transfer of a body of any size with progress reports: GETs into memory (downloads) or, in the
// uploader, POSTs the form fields as a multipart form. Never signed; the transport's fixed user
// agent applies. Exactly one of completion or failure is delivered unless cancelled; a failure's
// reason goes only to the log.
class TDownloader : public TBaseRequest {
public:
    using TProgressEvent = std::function<void(TDownloader& sender, int percent)>;
    using TFailedEvent = std::function<void(TDownloader& sender)>;
    using TCompleteEvent = std::function<void(TDownloader& sender)>;
    using TDownloadProgress = std::function<void(int percent)>;

    static std::shared_ptr<TDownloader> Create(const QString& url = {});
    explicit TDownloader(const QString& url, TServiceWorkMode workMode = TServiceWorkMode::wmRead);
    ~TDownloader() override;

    TServiceWorkMode WorkMode() const { return FWorkMode; }
    bool HandleRedirect() const { return FHandleRedirect; }
    void SetHandleRedirect(bool follow) { FHandleRedirect = follow; }

    // Events first, then callables, each only when set.
    void SetOnProgress(TProgressEvent event);
    void SetOnFailed(TFailedEvent event);
    void SetOnComplete(TCompleteEvent event);
    void SetOnProgressProc(TDownloadProgress proc);
    void SetOnFailedProc(std::function<void()> proc);
    void SetOnCompleteProc(std::function<void()> proc);

protected:
    void DoExecute() override;
    void DoCancel() override;
    // The transfer itself: here a GET into the data stream.
    virtual void TransferData();
    // Runs after a transfer that was not cancelled; does nothing here.
    virtual void SaveData() {}

    THttpClientRequest& Transport() { return *FRequest; }
    // What was received.
    QByteArray FDownloadStream;

private:
    void PrepareDownload();
    void FinishTransfer();
    void DispatchComplete();
    void DispatchFailed();
    void DispatchProgress(int percent);

    std::mutex FTransportLock;
    std::unique_ptr<THttpClientRequest> FRequest;
    const TServiceWorkMode FWorkMode;
    TProgressEvent FOnProgress;
    TFailedEvent FOnFailed;
    TCompleteEvent FOnComplete;
    TDownloadProgress FOnProgressProc;
    std::function<void()> FOnFailedProc;
    std::function<void()> FOnCompleteProc;
    bool FHandleRedirect = false;
};
