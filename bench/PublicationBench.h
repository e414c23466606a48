#pragma once

#include <memory>
#include <string>

class TBenchEnvironment;
class TBenchTable;

// Whole publications with zanthera-publish against a local velt-server: a 200-page prototype with three
// pictures a page published in full, then again after one page changed (a patch).
class TPublicationBench {
public:
    TPublicationBench(const TBenchEnvironment& environment, int runs);
    ~TPublicationBench();
    TPublicationBench(const TPublicationBench&) = delete;
    TPublicationBench& operator=(const TPublicationBench&) = delete;

    // `zipSeconds`: the median of `zip -r -6` of the same files, measured in this invocation.
    void Run(TBenchTable& table, double zipSeconds);

private:
    void StartService();

    const TBenchEnvironment& FEnvironment;
    int FRuns;
    struct TService;
    std::unique_ptr<TService> FService;
};
