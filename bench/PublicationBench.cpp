#include "PublicationBench.h"

#include "BenchEnvironment.h"
#include "BenchTable.h"
#include "ChildProcess.h"

#include <cstdlib>
#include <iostream>
#include <nlohmann/json.hpp>
#include <regex>
#include <stdexcept>

namespace {

const char* const Password = "bench-secret-1";

// A value of the seed's report, e.g. the ID after "project Website ".
std::string SeedValue(const std::string& report, const std::string& pattern) {
    std::smatch match;
    if (!std::regex_search(report, match, std::regex(pattern)))
        throw std::runtime_error("velt-server seed printed no line matching " + pattern);
    return match[1];
}

struct TPublication {
    double Seconds = 0;
    double PeakMB = 0;
    double Bytes = 0;
};

} // namespace

struct TPublicationBench::TService {
    std::unique_ptr<TChildProcess> Process;
    std::string Address;
    std::string Project;

    // One publication; fails unless the service reports the expected mode.
    TPublication Publish(const std::string& name, int port, const std::string& mode) const {
        // The publisher looks for previews on ten ports from this one.
        setenv("ZANTHERA_PREVIEW_FIRST_PORT", std::to_string(port).c_str(), 1);
        const TChildProcess::TResult result =
            TChildProcess::Run({TBenchEnvironment::Publisher(), "--service", Address, "publish", "--project", Project,
                                "--name", name, "--port", std::to_string(port), "--json"});
        const nlohmann::json report = nlohmann::json::parse(result.Output);
        if (report.value("mode", "") != mode)
            throw std::runtime_error("zanthera-publish published \"" + report.value("mode", "") + "\" instead of " +
                                     mode + ": " + report.value("message", ""));
        return {result.Seconds, result.PeakMB, report.value("packageBytes", 0.0)};
    }
};

TPublicationBench::TPublicationBench(const TBenchEnvironment& environment, int runs)
    : FEnvironment(environment), FRuns(runs) {}

TPublicationBench::~TPublicationBench() = default;

void TPublicationBench::StartService() {
    const std::string data = FEnvironment.Folder() + "/service";
    const std::string report =
        TChildProcess::Run({TBenchEnvironment::VeltServer(), "seed", "--data", data}, {}, std::string(Password) + "\n")
            .Output;
    const int port = TBenchEnvironment::FreePort();
    FService = std::make_unique<TService>();
    FService->Process = std::make_unique<TChildProcess>(std::vector<std::string>{
        TBenchEnvironment::VeltServer(), "serve", "--data", data, "--listen", "127.0.0.1:" + std::to_string(port),
        "--quiet"});
    TBenchEnvironment::WaitForPort(port, "velt-server");
    FService->Address = "http://127.0.0.1:" + std::to_string(port);
    FService->Project = SeedValue(report, "project Website ([0-9a-f]+)");
    TChildProcess::Run({TBenchEnvironment::Publisher(), "--service", FService->Address, "login", "--email",
                        SeedValue(report, "account (\\S+) \\(id")},
                       {}, std::string(Password) + "\n");
}

void TPublicationBench::Run(TBenchTable& table, double zipSeconds) {
    std::cout << "whole publications against velt-server ..." << std::endl;
    StartService();
    std::vector<double> full, fullMemory, patch, fullBytes, patchBytes;
    for (int run = 0; run <= FRuns; ++run) { // run 0 warms the caches and is not counted
        const std::string folder = FEnvironment.Generate("publication-" + std::to_string(run), 200, 3);
        const TBenchEnvironment::TPreview preview = FEnvironment.StartPreview(folder);
        const std::string name = "Bench " + std::to_string(run);
        const TPublication first = FService->Publish(name, preview.Port, "full");
        FEnvironment.Mutate(folder, 1);
        const TPublication second = FService->Publish(name, preview.Port, "patch");
        if (run == 0) continue;
        full.push_back(first.Seconds);
        fullMemory.push_back(first.PeakMB);
        fullBytes.push_back(first.Bytes);
        patch.push_back(second.Seconds);
        patchBytes.push_back(second.Bytes);
    }
    const double limit = 1.5 * zipSeconds + 1.0;
    const double fullSeconds = TBenchTable::Median(full);
    table.Add({"Whole full publication (zanthera-publish process: check, package, upload, processing, first poll "
               "after 1 s)",
               TBenchTable::Seconds(fullSeconds), TBenchTable::Seconds(limit) + " = 1.5 × zip -r -6 + 1 s",
               TBenchTable::Ratio(fullSeconds / limit), "≤ 1.00× of the limit", TBenchTable::Met(fullSeconds <= limit)});
    const double peak = TBenchTable::Median(fullMemory);
    table.Add({"Peak memory of zanthera-publish, full publication", TBenchTable::Megabytes(peak), "", "", "≤ 80 MB",
               TBenchTable::Met(peak <= 80)});
    table.Add({"Whole patch publication after one changed page", TBenchTable::Seconds(TBenchTable::Median(patch)),
               "", "", "", ""});
    const double share = TBenchTable::Median(patchBytes) / TBenchTable::Median(fullBytes);
    table.Add({"Patch package after one changed page", TBenchTable::Bytes(TBenchTable::Median(patchBytes)),
               TBenchTable::Bytes(TBenchTable::Median(fullBytes)) + " full package",
               TBenchTable::Percent(share), "≤ 5 %", TBenchTable::Met(share <= 0.05)});
}
