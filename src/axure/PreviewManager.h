#pragma once

#include "service/PreviewInfo.h"

#include <QList>
#include <QObject>
#include <functional>

class TPrivewChecker;

// Finds the Axure previews running on the ten loopback ports from the first preview port on. A pass
// probes every port at once, one checker each, and reports once through OnCheckSucceed when all ten
// have answered; a new pass discards the one still running.
class TPreviewManager : public QObject {
    Q_OBJECT
public:
    static constexpr int DefaultFirstPort = 32767;
    static constexpr int PortCount = 10;

    using TCheckSucceedProc = std::function<void(bool showList)>;

    explicit TPreviewManager(QObject* owner = nullptr, int firstPort = DefaultFirstPort);

    // Starts a pass and returns at once; it also clears the service model's current preview.
    void Check(bool AShowList);

    // The previews found in the current pass, in the order their reports arrived.
    const QList<TPreviewInfo>& PreviewList() const { return FPreviewList; }
    void SetOnCheckSucceed(TCheckSucceedProc handler) { FOnCheckSucceed = std::move(handler); }

private:
    void Init();
    void DispatchPreviewResult(const TPreviewInfo& info);

    const int FFirstPort;
    QList<TPrivewChecker*> FCheckList;
    QList<TPreviewInfo> FPreviewList;
    int FReportCount = 0;
    bool FShowList = true;
    TCheckSucceedProc FOnCheckSucceed;
};
