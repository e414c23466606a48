/*
 * Runs passes of port checks: each pass replaces its ten checkers, starts them all and counts
 * their reports, so OnCheckSucceed fires once, when the tenth arrives, with the ShowList flag
 * given to Check.
 */
#include "PreviewManager.h"

#include "PrivewChecker.h"
#include "service/VeltModel.h"

TPreviewManager::TPreviewManager(QObject* owner, int firstPort) : QObject(owner), FFirstPort(firstPort) {
    Init();
}

void TPreviewManager::Check(bool AShowList) {
    Init();
    FShowList = AShowList;
    for (TPrivewChecker* checker : FCheckList)
        checker->Check();
}

// Releases the previous pass (its late reports then reach nobody) and prepares ten idle checkers.
void TPreviewManager::Init() {
    qDeleteAll(FCheckList);
    FCheckList.clear();
    FPreviewList.clear();
    VeltModel().SetCurrentPreview(TPreviewInfo());
    FReportCount = 0;
    for (int i = 0; i < PortCount; ++i) {
        auto* checker = new TPrivewChecker(this);
        TPreviewInfo candidate;
        candidate.URL = QStringLiteral("http://127.0.0.1");
        candidate.Port = FFirstPort + i;
        checker->SetInfo(candidate);
        checker->SetOnChecked([this](const TPreviewInfo& info) { DispatchPreviewResult(info); });
        FCheckList.append(checker);
    }
}

void TPreviewManager::DispatchPreviewResult(const TPreviewInfo& info) {
    ++FReportCount;
    // A failed check reports an empty FilaName; it is counted but not listed.
    if (!info.FilaName.isEmpty()) FPreviewList.append(info);
    // The old checkers are deleted in Init, and a deleted checker sends no report, so a discarded
    // pass's late reports never add to this count.
    if (FReportCount == PortCount && FOnCheckSucceed) FOnCheckSucceed(FShowList);
}
