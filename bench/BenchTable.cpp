/*
 * Collects benchmark rows, echoing each one to standard output as it is added. At the end it
 * renders them as a Markdown table headed by the UTC time, the processor model, the thread count
 * and the kernel name and release. The static helpers compute medians and format numbers into the
 * text cells the rows carry, so every row holds only finished strings.
 */
#include "BenchTable.h"

#include <algorithm>
#include <ctime>
#include <fstream>
#include <iomanip>
#include <iostream>
#include <sstream>
#include <stdexcept>
#include <sys/utsname.h>
#include <thread>

namespace {

std::string Fixed(double value, int decimals) {
    std::ostringstream text;
    text << std::fixed << std::setprecision(decimals) << value;
    return text.str();
}

std::string CpuModel() {
    std::ifstream cpuinfo("/proc/cpuinfo");
    std::string line;
    while (std::getline(cpuinfo, line))
        if (line.rfind("model name", 0) == 0) return line.substr(line.find(':') + 2);
    return "unknown processor";
}

std::string Line(const TBenchTable::TRow& row) {
    return "| " + row.Figure + " | " + row.Engine + " | " + row.Baseline + " | " + row.Ratio + " | " +
           row.Target + " | " + row.Met + " |";
}

} // namespace

void TBenchTable::Add(TRow row) {
    std::cout << row.Figure << ": " << row.Engine;
    // The baseline and target parts are left out of the console line when their cells are empty.
    if (!row.Baseline.empty()) std::cout << " (baseline " << row.Baseline << ", ratio " << row.Ratio << ")";
    if (!row.Target.empty()) std::cout << " target " << row.Target << ": " << row.Met;
    std::cout << std::endl;
    FRows.push_back(std::move(row));
}

void TBenchTable::Write(const std::string& fileName, int runs) const {
    const std::time_t now = std::time(nullptr);
    char date[64];
    std::strftime(date, sizeof date, "%Y-%m-%d %H:%M UTC", std::gmtime(&now));
    utsname system{};
    uname(&system);
    std::ostringstream text;
    text << "# Benchmark results\n\n"
         << "Measured " << date << " on " << CpuModel() << ", nproc " << std::thread::hardware_concurrency()
         << ", " << system.sysname << " " << system.release << ".\n"
         << "Each time is the median of " << runs
         << " runs, each run's engine figure measured right beside its baseline on the same machine; the\n"
            "ratio to a baseline is the median of the runs' own ratios. Written by `./run bench`.\n\n"
         << "| Figure | ZantheraCloud | Baseline | Ratio | Target | Met |\n"
         << "|---|---|---|---|---|---|\n";
    for (const TRow& row : FRows)
        text << Line(row) << "\n";
    std::ofstream out(fileName, std::ios::trunc);
    out << text.str();
    // flush reports failure both for a file that could not be opened and for a failed write, so
    // both raise the error.
    if (!out.flush()) throw std::runtime_error("cannot write " + fileName);
    std::cout << "\n" << text.str();
}

double TBenchTable::Median(std::vector<double> values) {
    if (values.empty()) return 0;
    std::sort(values.begin(), values.end());
    const std::size_t middle = values.size() / 2;
    // Even counts average the two middle values: {4, 1, 3, 2} sorts to {1, 2, 3, 4} and gives (2 +
    // 3) / 2 = 2.5; an empty list gives 0.
    return values.size() % 2 ? values[middle] : (values[middle - 1] + values[middle]) / 2;
}

std::string TBenchTable::Seconds(double seconds) {
    // Values under one second switch to milliseconds: 0.0456 becomes "45.6 ms", while 2.5 becomes
    // "2.500 s".
    return seconds < 1 ? Fixed(seconds * 1000, 1) + " ms" : Fixed(seconds, 3) + " s";
}

std::string TBenchTable::Megabytes(double megabytes) {
    return Fixed(megabytes, 1) + " MB";
}

std::string TBenchTable::Bytes(double bytes) {
    std::string digits = Fixed(bytes, 0);
    // Commas go in every three digits counting from the right, starting at the back so earlier
    // positions stay valid: 1234567 becomes "1,234,567 B".
    for (int at = static_cast<int>(digits.size()) - 3; at > 0; at -= 3)
        digits.insert(static_cast<std::size_t>(at), ",");
    return digits + " B";
}

std::string TBenchTable::Ratio(double ratio) {
    return Fixed(ratio, 2) + "×";
}

std::string TBenchTable::Percent(double share) {
    return Fixed(share * 100, 1) + " %";
}

std::string TBenchTable::Met(bool met) {
    return met ? "yes" : "no";
}
