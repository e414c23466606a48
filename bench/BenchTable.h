#pragma once

#include <string>
#include <vector>

// The benchmark figures: each engine figure beside its baseline from the same run, the ratio and the
// target it is held to. Printed as it grows and written as a Markdown table at the end.
class TBenchTable {
public:
    struct TRow {
        std::string Figure;
        std::string Engine;
        std::string Baseline;
        std::string Ratio;
        std::string Target;
        std::string Met; // "yes", "no" or empty when no target applies
    };

    void Add(TRow row);
    // Writes the table with the date, the machine and the number of runs.
    void Write(const std::string& fileName, int runs) const;

    static double Median(std::vector<double> values);
    static std::string Seconds(double seconds);
    static std::string Megabytes(double megabytes);
    static std::string Bytes(double bytes);
    static std::string Ratio(double ratio);
    static std::string Percent(double share);
    // Whether a figure is within its limit, as the table states it.
    static std::string Met(bool met);

private:
    std::vector<TRow> FRows;
};
