#include "axure/PreviewManager.h"

#include "PreviewProcess.h"
#include "axure/ProbeThreads.h"
#include "language/LanguageManager.h"
#include "service/VeltModel.h"

#include <QCoreApplication>
#include <QTest>
#include <gtest/gtest.h>
#include <memory>

namespace {

// A manager on a free range of ports that records its completions.
class PreviewDiscovery : public ::testing::Test {
protected:
    static void SetUpTestSuite() { ASSERT_TRUE(TLanguageManager::GetInstance().LoadDefaultLanguage()); }

    void SetUp() override {
        FFirstPort = FreePortRange(TPreviewManager::PortCount + 1);
        FManager = std::make_unique<TPreviewManager>(nullptr, FFirstPort);
        FManager->SetOnCheckSucceed([this](bool showList) { FSucceeded.push_back(showList); });
    }

    // Waits until every probe has reported (late ones of released passes included), then a moment
    // more for reports that would count twice.
    void WaitForProbes() {
        EXPECT_TRUE(QTest::qWaitFor([] { return RunningProbeThreads() == 0; }, 20000));
        QCoreApplication::processEvents();
    }

    // The previews found, by port.
    std::map<int, TPreviewInfo> Found() const {
        std::map<int, TPreviewInfo> found;
        for (const TPreviewInfo& info : FManager->PreviewList())
            found[info.Port] = info;
        EXPECT_EQ(found.size(), static_cast<size_t>(FManager->PreviewList().size())) << "a port listed twice";
        return found;
    }

    int FFirstPort = 0;
    std::unique_ptr<TPreviewManager> FManager;
    std::vector<bool> FSucceeded;
};

} // namespace

TEST_F(PreviewDiscovery, NothingRunningCompletesThePassWithAnEmptyList) {
    TPreviewInfo stale;
    stale.FilaName = "Old";
    stale.Port = FFirstPort;
    VeltModel().SetCurrentPreview(stale);

    FManager->Check(true);
    EXPECT_TRUE(VeltModel().CurrentPreview().FilaName.isEmpty()) << "a new pass clears the current preview";
    WaitForProbes();
    EXPECT_EQ(FSucceeded, std::vector<bool>{true});
    EXPECT_TRUE(FManager->PreviewList().isEmpty());
}

TEST_F(PreviewDiscovery, FindsPreviewsByTheFileNameOfTheirStartPage) {
    const QString dir = GeneratedPrototype();
    TPreviewProcess shop(dir, FFirstPort, {"--file-name", "Shop"});
    FManager->Check(true);
    WaitForProbes();
    ASSERT_EQ(FSucceeded, std::vector<bool>{true});
    ASSERT_EQ(FManager->PreviewList().size(), 1);
    const TPreviewInfo info = FManager->PreviewList().first();
    EXPECT_EQ(info.FilaName, "Shop");
    EXPECT_EQ(info.URL, "http://127.0.0.1");
    EXPECT_EQ(info.Port, FFirstPort);
    EXPECT_FALSE(info.IsDefaultName);
    EXPECT_TRUE(info.PID.isEmpty());

    // Two more at once, on the last port of the range and just beyond it (not a candidate).
    TPreviewProcess last(dir, FFirstPort + 9, {"--file-name", "商城 二"});
    TPreviewProcess beyond(dir, FFirstPort + 10, {"--file-name", "Beyond"});
    FManager->Check(false);
    WaitForProbes();
    EXPECT_EQ(FSucceeded, (std::vector<bool>{true, false}));
    const auto found = Found();
    ASSERT_EQ(found.size(), 2u);
    EXPECT_EQ(found.at(FFirstPort).FilaName, "Shop");
    EXPECT_EQ(found.at(FFirstPort + 9).FilaName, QStringLiteral("商城 二"));
}

TEST_F(PreviewDiscovery, WithoutAFileNameTheOwnersWindowTitleNamesThePreview) {
    if (qEnvironmentVariableIsEmpty("DISPLAY")) GTEST_SKIP() << "no X display (xvfb-run is missing)";
    const QString dir = GeneratedPrototype();
    TPreviewProcess titled(dir, FFirstPort, {"--no-file-name", "--window-title", "Shop - Axure RP 9"});
    TPreviewProcess untitled(dir, FFirstPort + 1, {"--no-file-name", "--window-title", "Axure RP 9"});
    TPreviewProcess other(dir, FFirstPort + 2, {"--no-file-name", "--window-title", "Shop - Sketch"});
    TPreviewProcess windowless(dir, FFirstPort + 3, {"--no-file-name"});
    FManager->Check(true);
    WaitForProbes();
    // Previews whose owner shows no Axure window reach no decision: they count as failed checks.
    EXPECT_EQ(FSucceeded, std::vector<bool>{true});
    const auto found = Found();
    ASSERT_EQ(found.size(), 2u);

    const TPreviewInfo& named = found.at(FFirstPort);
    EXPECT_EQ(named.FilaName, "Shop");
    EXPECT_EQ(named.PID, QString::number(titled.Pid()));
    EXPECT_FALSE(named.IsDefaultName);

    const TPreviewInfo& numbered = found.at(FFirstPort + 1);
    EXPECT_EQ(numbered.FilaName, QStringLiteral("Port(%1)").arg(FFirstPort + 1));
    EXPECT_TRUE(numbered.IsDefaultName);
    EXPECT_EQ(numbered.PID, QString::number(untitled.Pid()));
}

TEST_F(PreviewDiscovery, ASecondPassDiscardsTheRunningOne) {
    TPreviewProcess shop(GeneratedPrototype(), FFirstPort + 4, {"--file-name", "Shop"});
    // The first pass's reports wait for the interface thread, which starts the second pass first.
    FManager->Check(true);
    FManager->Check(false);
    WaitForProbes();
    EXPECT_EQ(FSucceeded, std::vector<bool>{false});
    ASSERT_EQ(FManager->PreviewList().size(), 1);
    EXPECT_EQ(FManager->PreviewList().first().FilaName, "Shop");

    // A pass started from the completion handler itself releases the checker that is reporting.
    FManager->SetOnCheckSucceed([this](bool showList) {
        FSucceeded.push_back(showList);
        if (FSucceeded.size() == 2) FManager->Check(true);
    });
    FManager->Check(false);
    WaitForProbes();
    EXPECT_EQ(FSucceeded, (std::vector<bool>{false, false, true}));
    EXPECT_EQ(FManager->PreviewList().size(), 1);
}
