#pragma once

#include <QString>
#include <memory>

// The life of one file of a prototype on its way to the service. The resolver uses tsNone (a new task)
// and tsResolved (a file whose text has been read).
enum class TStatus {
    tsNone,
    tsDownloading,
    tsDownloadSuccess,
    tsDownloadFail,
    tsResolved,
    tsUploading,
    tsUpLoadSuccess,
    tsUPLoadFail,
    tsOver
};

// One file address on the preview server. ParentSource is the file in whose text the address was found
// (empty for the file being read); it is shared so that it stays valid as long as any child needs it.
class TTask {
public:
    QString URL;
    std::shared_ptr<TTask> ParentSource;
    TStatus Status = TStatus::tsNone;

    bool IsFreeStatus() const { return Status == TStatus::tsNone; }
};

using TTaskPtr = std::shared_ptr<TTask>;
