#pragma once

#include "Downloader.h"

// A download kept in memory.
class TMemoryDownload : public TDownloader {
public:
    static std::shared_ptr<TMemoryDownload> Create(const QString& url = {});
    explicit TMemoryDownload(const QString& url) : TDownloader(url) {}

    // The received data; complete inside the completion callbacks.
    const QByteArray& MemoryStream() const { return FDownloadStream; }
};
