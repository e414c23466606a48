#pragma once

class TBenchEnvironment;
class TBenchTable;

// The change check with nothing changed (every page and page data script fetched and hashed) against
// fetching the same addresses one after the other over one kept-alive libcurl handle.
class TChangeCheckBench {
public:
    TChangeCheckBench(const TBenchEnvironment& environment, int runs);
    void Run(TBenchTable& table, int pages) const;

private:
    const TBenchEnvironment& FEnvironment;
    int FRuns;
};
