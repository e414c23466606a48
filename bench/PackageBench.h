#pragma once

#include <string>

class TBenchEnvironment;
class TBenchTable;

// The full package of a 200-page prototype with three pictures a page, built from the running preview
// in a process of its own (so its peak memory is the package's), against `zip -r -6` of the same files
// from disk.
class TPackageBench {
public:
    TPackageBench(const TBenchEnvironment& environment, int runs);
    // Adds the package rows; returns the median seconds of `zip -r -6` (the publication's yardstick).
    double Run(TBenchTable& table) const;

    // The measuring process: checks the preview at `root`, builds the full package and prints
    // "SECONDS BYTES" of the package alone.
    static int Child(const std::string& root);

private:
    const TBenchEnvironment& FEnvironment;
    int FRuns;
};
