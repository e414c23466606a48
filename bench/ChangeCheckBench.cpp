/*
 * Times the engine's change check against a plain sequential fetch of the same addresses from a
 * preview server. For each page count it generates a prototype with two pictures a page, starts a
 * preview, and builds the address list from the served document.js. It then runs one uncounted
 * warm-up round of each side and alternates engine and baseline runs, keeping each run's ratio.
 * The row reports the medians and holds the median ratio to 1.30.
 */
#include "ChangeCheckBench.h"

#include "BenchEnvironment.h"
#include "BenchTable.h"
#include "ChildProcess.h"
#include "SequentialFetch.h"
#include "axure/AxureCacheManager.h"
#include "axure/PageHasher.h"

#include <QElapsedTimer>
#include <iostream>

namespace {

// The addresses the change check reads, in its order: the start page, document.js, each page with its
// data script, document.js again.
std::vector<std::string> CheckedAddresses(const std::string& root) {
    TSequentialFetch fetch;
    // document.js is fetched once up front to learn the page names; this fetch is outside any
    // timing.
    const QString document = QString::fromStdString(fetch.Fetch(root + "/data/document.js"));
    std::vector<std::string> urls{root + "/start.html", root + "/data/document.js"};
    for (const QString& name : TPageHasher::ExtractPageNames(document)) {
        urls.push_back(root + "/" + name.toStdString());
        urls.push_back(root + TPageHasher::DataScriptURL(name).toStdString());
    }
    urls.push_back(root + "/data/document.js");
    return urls;
}

double TimeEngine(const std::string& root) {
    QElapsedTimer timer;
    timer.start();
    // The hash result is discarded and only the elapsed time counts; the temporary project cache
    // is cleared after the timer is read, so the clearing is not timed and the next run does not
    // find what this one left there.
    TPageHasher(QString::fromStdString(root), {}).GetPageClientHash();
    const double seconds = static_cast<double>(timer.nsecsElapsed()) / 1e9;
    AxureCacheManager().TempProject().Clear();
    return seconds;
}

double TimeBaseline(const std::vector<std::string>& urls) {
    QElapsedTimer timer;
    timer.start();
    TSequentialFetch().FetchAll(urls);
    return static_cast<double>(timer.nsecsElapsed()) / 1e9;
}

} // namespace

TChangeCheckBench::TChangeCheckBench(const TBenchEnvironment& environment, int runs)
    : FEnvironment(environment), FRuns(runs) {}

void TChangeCheckBench::Run(TBenchTable& table, int pages) const {
    std::cout << "change check, " << pages << " pages ..." << std::endl;
    const std::string folder = FEnvironment.Generate("check-" + std::to_string(pages), pages, 2);
    const TBenchEnvironment::TPreview preview = FEnvironment.StartPreview(folder);
    const std::vector<std::string> urls = CheckedAddresses(preview.Root);
    // One round of each first, so both meet a warm file cache and a started server.
    TimeEngine(preview.Root);
    TimeBaseline(urls);
    std::vector<double> engine, baseline, ratios;
    for (int run = 0; run < FRuns; ++run) {
        engine.push_back(TimeEngine(preview.Root));
        baseline.push_back(TimeBaseline(urls));
        // Each ratio comes from a pair measured back to back, and the row reports the median of
        // these ratios rather than the ratio of the two medians.
        ratios.push_back(engine.back() / baseline.back());
    }
    const double ratio = TBenchTable::Median(ratios);
    table.Add({"Change check, nothing changed, " + std::to_string(pages) + " pages (" +
                   std::to_string(urls.size()) + " addresses)",
               TBenchTable::Seconds(TBenchTable::Median(engine)),
               TBenchTable::Seconds(TBenchTable::Median(baseline)) + " sequential keep-alive fetch",
               TBenchTable::Ratio(ratio), "≤ 1.30×", TBenchTable::Met(ratio <= 1.3)});
}
