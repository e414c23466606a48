#pragma once

#include "Downloader.h"

// dmMemoryCache: the received data is written to SavePath after the transfer; dmImmediatelySave:
// nothing is written.
enum class TDownloaderSaveType { dmMemoryCache, dmImmediatelySave };

// A download saved to a file. An existing file at SavePath is replaced; when it cannot be deleted
// and AutoRename is on, the data goes to "name(1).ext", "name(2).ext", ... and SavePath tells
// which. The file is written whole or not at all.
class TFileDownloader : public TDownloader {
public:
    static std::shared_ptr<TFileDownloader> Create(const QString& url = {});
    explicit TFileDownloader(const QString& url) : TDownloader(url) {}

    // Read it back in the completion callback: a rename changes it.
    QString SavePath() const;
    void SetSavePath(const QString& path);
    bool AutoRename() const { return FAutoRename; }
    void SetAutoRename(bool autoRename) { FAutoRename = autoRename; }
    TDownloaderSaveType DownloaderSaveType() const { return FDownloaderSaveType; }
    void SetDownloaderSaveType(TDownloaderSaveType saveType) { FDownloaderSaveType = saveType; }

protected:
    void SaveData() override;

private:
    QString GetRenamedPath() const;

    mutable std::mutex FPathLock;
    QString FSavePath;
    bool FAutoRename = true;
    TDownloaderSaveType FDownloaderSaveType = TDownloaderSaveType::dmMemoryCache;
};
