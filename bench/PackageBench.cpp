/*
 * Measures building the full package of a generated 200-page prototype with three pictures a page
 * against zipping the same folder. Run starts a preview, then on each round launches this same
 * program in its child mode, which reads the preview, builds the package and prints its own
 * seconds and package size. After the child it runs zip from inside the prototype folder. Round 0
 * only warms caches. The results become three rows: time against zip, package size against the zip
 * file, and the child's peak memory, which is held to 80 MB.
 */
#include "PackageBench.h"

#include "BenchEnvironment.h"
#include "BenchTable.h"
#include "ChildProcess.h"
#include "axure/AxureResolver.h"
#include "axure/PackageBuilder.h"
#include "axure/PageHasher.h"

#include <QElapsedTimer>
#include <QFileInfo>
#include <filesystem>
#include <iostream>
#include <sstream>

namespace {

const int Pages = 200;
const int Images = 3;

struct TFolderSize {
    std::size_t Files = 0;
    std::uintmax_t Bytes = 0;
};

TFolderSize SizeOf(const std::string& folder) {
    TFolderSize size;
    // Counts only regular files, recursively; the totals appear only in the row's description.
    for (const auto& entry : std::filesystem::recursive_directory_iterator(folder))
        if (entry.is_regular_file()) {
            ++size.Files;
            size.Bytes += entry.file_size();
        }
    return size;
}

} // namespace

TPackageBench::TPackageBench(const TBenchEnvironment& environment, int runs)
    : FEnvironment(environment), FRuns(runs) {}

int TPackageBench::Child(const std::string& root) {
    TAxureResolver resolver;
    resolver.RootAddress = QString::fromStdString(root);
    // The hash pass runs before the timer starts, so the printed seconds cover the package build
    // alone.
    TPageHasher(resolver.RootAddress, {}).GetPageClientHash();
    QElapsedTimer timer;
    timer.start();
    const QString package = TPackageBuilder(resolver, QStringLiteral("bench"), {}, {}).BuildFullPackage();
    // One "SECONDS BYTES" line, which Run parses through an istringstream.
    std::cout << static_cast<double>(timer.nsecsElapsed()) / 1e9 << " " << QFileInfo(package).size()
              << std::endl;
    return 0;
}

double TPackageBench::Run(TBenchTable& table) const {
    std::cout << "full package, " << Pages << " pages with " << Images << " pictures each ..." << std::endl;
    const std::string folder = FEnvironment.Generate("package", Pages, Images);
    const TFolderSize size = SizeOf(folder);
    const TBenchEnvironment::TPreview preview = FEnvironment.StartPreview(folder);
    const std::string zipFile = FEnvironment.Folder() + "/baseline.zip";

    std::vector<double> engine, memory, baseline, ratios;
    double packageBytes = 0, zipBytes = 0;
    // With --runs 5 the loop makes six rounds, of which five are counted.
    for (int run = 0; run <= FRuns; ++run) { // run 0 warms the caches and is not counted
        const TChildProcess::TResult child =
            TChildProcess::Run({TBenchEnvironment::Self(), "package-child", preview.Root});
        std::istringstream figures(child.Output);
        double seconds = 0;
        figures >> seconds >> packageBytes;
        // The old archive is removed first, because zip -r would otherwise update it instead of
        // writing a new one.
        std::filesystem::remove(zipFile);
        const TChildProcess::TResult zip =
            TChildProcess::Run({"zip", "-r", "-6", "-q", zipFile, "."}, folder);
        // Both sizes are overwritten on each round, so the size row reports the last round rather
        // than a median.
        zipBytes = static_cast<double>(std::filesystem::file_size(zipFile));
        if (run == 0) continue;
        engine.push_back(seconds);
        memory.push_back(child.PeakMB);
        baseline.push_back(zip.Seconds);
        ratios.push_back(seconds / zip.Seconds);
    }
    const std::string name = std::to_string(Pages) + " pages × " + std::to_string(Images) + " pictures (" +
                             std::to_string(size.Files) + " files, " +
                             TBenchTable::Bytes(static_cast<double>(size.Bytes)) + ")";
    const double zipSeconds = TBenchTable::Median(baseline);
    const double ratio = TBenchTable::Median(ratios);
    table.Add({"Full package, " + name, TBenchTable::Seconds(TBenchTable::Median(engine)),
               TBenchTable::Seconds(zipSeconds) + " zip -r -6", TBenchTable::Ratio(ratio), "≤ 1.30×",
               TBenchTable::Met(ratio <= 1.3)});
    table.Add({"Full package size", TBenchTable::Bytes(packageBytes),
               TBenchTable::Bytes(zipBytes) + " zip -r -6", TBenchTable::Ratio(packageBytes / zipBytes), "",
               ""});
    const double peak = TBenchTable::Median(memory);
    table.Add({"Peak memory of the packaging process", TBenchTable::Megabytes(peak), "", "", "≤ 80 MB",
               TBenchTable::Met(peak <= 80)});
    // The zip median becomes the yardstick for the publication benchmark's time limit.
    return zipSeconds;
}
