#pragma once

#include "service/PreviewInfo.h"

#include <QObject>
#include <functional>

// Probes one candidate port for a running Axure preview and works out its display name: the file name
// on the start page, else the title of the owning process's window, else the numbered default name.
class TPrivewChecker : public QObject {
    Q_OBJECT
public:
    using TCheckedProc = std::function<void(const TPreviewInfo&)>;

    explicit TPrivewChecker(QObject* owner = nullptr);

    // Starts the probe on a background thread and returns at once. The probe reports exactly once, on
    // the interface thread, through OnChecked; a failed check reports Info with an empty FilaName. A
    // checker released before its probe ends gets no report.
    void Check();

    const TPreviewInfo& Info() const { return FInfo; }
    void SetInfo(const TPreviewInfo& info) { FInfo = info; }
    void SetOnChecked(TCheckedProc handler) { FOnChecked = std::move(handler); }

private:
    TPreviewInfo FInfo;
    TCheckedProc FOnChecked;
};
