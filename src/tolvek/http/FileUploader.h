#pragma once

#include "Downloader.h"

// A multipart POST of the form fields (text fields and files) whose progress follows the data
// sent. A reply of status 200 completes the upload whatever its body says; the caller reads it
// from Response.
class TFileUploader : public TDownloader {
public:
    static std::shared_ptr<TFileUploader> Create(const QString& url = {});
    explicit TFileUploader(const QString& url) : TDownloader(url, TServiceWorkMode::wmWrite) {}

    // The reply text; complete inside the completion callbacks.
    const QString& Response() const { return FResponse; }

protected:
    void TransferData() override;

private:
    QString FResponse;
};
