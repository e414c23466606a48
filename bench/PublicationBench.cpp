/*
 * Measures whole publications against a local service seeded for the run. StartService seeds the
 * service data with a fixed password and starts the service on a free port. It then signs the
 * headless publisher in through its login command and signs this process in through UserManager.
 * Each round generates a fresh prototype, publishes it in full with the publishing worker in this
 * process, changes one page and publishes a patch, and then publishes the same preview again
 * through the headless publisher as a separate process. Round 0 only warms caches. The counted
 * rounds give medians held to 1.5 × the zip median + 1 s, a patch share of at most 5 % and 80 MB.
 */
#include "PublicationBench.h"

#include "BenchEnvironment.h"
#include "BenchTable.h"
#include "ChildProcess.h"
#include "accounts/UserManager.h"
#include "axure/AxureCacheManager.h"
#include "axure/AxureWorker.h"
#include "service/VeltModel.h"

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QEventLoop>
#include <QFileInfo>
#include <QTimer>
#include <cstdlib>
#include <iostream>
#include <nlohmann/json.hpp>
#include <regex>
#include <stdexcept>

namespace {

// Fed with a line break to the standard input of both the seed command and the publisher's login,
// and also passed to UserManager's Login.
const char* const Password = "bench-secret-1";

// A value of the seed's report, e.g. the ID after "project Website ".
std::string SeedValue(const std::string& report, const std::string& pattern) {
    // Returns the first capture group of the first match; a report without a match throws, naming
    // the pattern.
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

// Runs the event loop until `done` holds, as the desktop program's loop runs; throws when two minutes pass
// first.
void WaitFor(const std::function<bool()>& done, const std::string& what) {
    // A 5 ms timer polls the condition inside a nested event loop, so queued Qt events keep being
    // processed while this waits.
    QEventLoop loop;
    QElapsedTimer waited;
    waited.start();
    QTimer check;
    QObject::connect(&check, &QTimer::timeout, [&] {
        if (done() || waited.hasExpired(120000)) loop.quit();
    });
    check.start(5);
    // The loop is skipped when the condition already holds, and the final check tells a finished
    // wait apart from the two-minute timeout.
    if (!done()) loop.exec();
    if (!done()) throw std::runtime_error(what + " did not finish within two minutes");
}

// Sets the model's current project and a new prototype of the name, as the pickers leave them.
void UsePrototype(const std::string& projectID, const std::string& name) {
    TVeltModel& model = VeltModel();
    QString id, error;
    bool done = false;
    // Both callbacks set done, so success is recognised afterwards only by a non-empty id.
    model.CreatePrototype(
        QString::fromStdString(name), QString::fromStdString(projectID),
        [&](const QString& created) { id = created, done = true; },
        [&](const QString& message) { error = message, done = true; });
    WaitFor([&] { return done; }, "creating a prototype");
    if (id.isEmpty()) throw std::runtime_error("creating a prototype failed: " + error.toStdString());
    // Only the IDs are filled in on the project and prototype objects handed to the model.
    auto project = std::make_shared<TVeltZtProject>();
    project->ID = QString::fromStdString(projectID);
    model.SetCurrentProject(project);
    auto prototype = std::make_shared<TVeltPrototype>();
    prototype->ID = id;
    model.SetCurrentPrototype(prototype);
}

// One publication by the publishing worker in this process, from the start to its end event, as the
// desktop program runs it (signed in, project and prototype chosen); fails unless it uploads a full
// package or a patch as `partial` says.
TPublication PublishInProcess(const std::string& root, bool partial) {
    TAxureWorker worker;
    QString result, error;
    // uploadedPartial starts as the opposite of what is expected, so a publication that sends no
    // task-key event fails the mode check below.
    bool ended = false, uploadedPartial = !partial;
    worker.OnTaskKeyEvent = [&](const QString&, bool isPartial) { uploadedPartial = isPartial; };
    // Either the end event or the error event ends the wait; success is recognised only by the key
    // "key_upload_success".
    worker.OnEndEvent = [&](const QString& key) { result = key, ended = true; };
    worker.OnErrorEvent = [&](const QString& message) { error = message, ended = true; };
    QElapsedTimer clock;
    clock.start();
    worker.StartWorker(QString::fromStdString(root));
    WaitFor([&] { return ended; }, "a publication");
    const double seconds = static_cast<double>(clock.nsecsElapsed()) / 1e9;
    if (result != "key_upload_success" || uploadedPartial != partial)
        throw std::runtime_error("the publishing worker did not upload " +
                                 std::string(partial ? "a patch" : "in full") + ": " +
                                 (error.isEmpty() ? result : error).toStdString());
    // The size comes from the file the cache manager names for the current prototype that
    // UsePrototype set; the peak memory stays 0 because the worker runs inside this process.
    const QString prototypeID = VeltModel().CurrentPrototype()->ID;
    const QString package = partial ? TAxureCacheManager::PatchZipFile(prototypeID)
                                    : TAxureCacheManager::UploadZipFile(prototypeID);
    return {seconds, 0, static_cast<double>(QFileInfo(package).size())};
}

} // namespace

struct TPublicationBench::TService {
    std::unique_ptr<TChildProcess> Process;
    std::string Address;
    std::string Project;

    // One publication; fails unless the service reports the expected mode.
    TPublication Publish(const std::string& name, int port, const std::string& mode) const {
        // The publisher looks for previews on ten ports from this one.
        setenv("ZANTHERA_PREVIEW_FIRST_PORT", std::to_string(port).c_str(), 1);
        // The publisher must exit with status 0 and print one JSON report whose mode matches;
        // packageBytes falls back to 0 when the report lacks it.
        const TChildProcess::TResult result =
            TChildProcess::Run({TBenchEnvironment::Publisher(), "--service", Address, "publish", "--project",
                                Project, "--name", name, "--port", std::to_string(port), "--json"});
        const nlohmann::json report = nlohmann::json::parse(result.Output);
        if (report.value("mode", "") != mode)
            throw std::runtime_error("zanthera-publish published \"" + report.value("mode", "") +
                                     "\" instead of " + mode + ": " + report.value("message", ""));
        return {result.Seconds, result.PeakMB, report.value("packageBytes", 0.0)};
    }
};

TPublicationBench::TPublicationBench(const TBenchEnvironment& environment, int runs)
    : FEnvironment(environment), FRuns(runs) {}

TPublicationBench::~TPublicationBench() = default;

void TPublicationBench::StartService() {
    const std::string data = FEnvironment.Folder() + "/service";
    // The seed reads the password from standard input, and its printed report is searched below
    // for the project ID and the account email.
    const std::string report = TChildProcess::Run({TBenchEnvironment::VeltServer(), "seed", "--data", data},
                                                  {}, std::string(Password) + "\n")
                                   .Output;
    // The port is chosen before the service starts and handed to it, then WaitForPort polls until
    // it accepts connections.
    const int port = TBenchEnvironment::FreePort();
    FService = std::make_unique<TService>();
    FService->Process = std::make_unique<TChildProcess>(
        std::vector<std::string>{TBenchEnvironment::VeltServer(), "serve", "--data", data, "--listen",
                                 "127.0.0.1:" + std::to_string(port), "--quiet"});
    TBenchEnvironment::WaitForPort(port, "velt-server");
    FService->Address = "http://127.0.0.1:" + std::to_string(port);
    // The ID is the hex word after "project Website ", and the email is the word after "account "
    // that is followed by " (id".
    FService->Project = SeedValue(report, "project Website ([0-9a-f]+)");
    const std::string email = SeedValue(report, "account (\\S+) \\(id");
    // Signs the headless publisher in through its login command, with the password on standard
    // input, before any publish command runs.
    TChildProcess::Run(
        {TBenchEnvironment::Publisher(), "--service", FService->Address, "login", "--email", email}, {},
        std::string(Password) + "\n");
    // This process signs in as well, for the publications it runs itself.
    VeltModel().SetPrivateDeploymentApi(QString::fromStdString(FService->Address));
    QString error;
    bool done = false;
    UserManager().Login(
        QString::fromStdString(email), Password, [&] { done = true; },
        [&](const QString& message) { error = message, done = true; });
    WaitFor([&] { return done; }, "signing in");
    if (!error.isEmpty()) throw std::runtime_error("signing in failed: " + error.toStdString());
}

void TPublicationBench::Run(TBenchTable& table, double zipSeconds) {
    std::cout << "whole publications against velt-server ..." << std::endl;
    StartService();
    std::vector<double> full, patch, fullBytes, patchBytes, process, processMemory;
    for (int run = 0; run <= FRuns; ++run) { // run 0 warms the caches and is not counted
        const std::string folder = FEnvironment.Generate("publication-" + std::to_string(run), 200, 3);
        // The TPreview lives until the end of this iteration, when its TChildProcess destructor
        // stops the preview with SIGTERM; this also holds on the warm-up round's continue.
        const TBenchEnvironment::TPreview preview = FEnvironment.StartPreview(folder);
        // The current project and prototype are set before the worker starts, and PublishInProcess
        // later reads the prototype ID back from the model.
        UsePrototype(FService->Project, "Worker " + std::to_string(run));
        const TPublication first = PublishInProcess(preview.Root, false);
        // One page is changed between the two publications, so the second must upload a patch.
        FEnvironment.Mutate(folder, 1);
        const TPublication second = PublishInProcess(preview.Root, true);
        // The same prototype once more through the headless publisher, a process of its own.
        const TPublication command =
            FService->Publish("Process " + std::to_string(run), preview.Port, "full");
        if (run == 0) continue;
        full.push_back(first.Seconds);
        fullBytes.push_back(first.Bytes);
        patch.push_back(second.Seconds);
        patchBytes.push_back(second.Bytes);
        process.push_back(command.Seconds);
        processMemory.push_back(command.PeakMB);
    }
    // With a 2 s zip median the limit is 1.5 × 2 + 1 = 4 s, and a 3 s publication shows a ratio of
    // 0.75×.
    const double limit = 1.5 * zipSeconds + 1.0;
    const std::string limitText = TBenchTable::Seconds(limit) + " = 1.5 × zip -r -6 + 1 s";
    const double fullSeconds = TBenchTable::Median(full);
    table.Add(
        {"Whole full publication by the publishing worker (check, package, upload, processing, first poll "
         "after 1 s)",
         TBenchTable::Seconds(fullSeconds), limitText, TBenchTable::Ratio(fullSeconds / limit),
         "≤ 1.00× of the limit", TBenchTable::Met(fullSeconds <= limit)});
    table.Add({"Whole patch publication after one changed page",
               TBenchTable::Seconds(TBenchTable::Median(patch)), "", "", "", ""});
    // The share divides the two size medians: a 40,000 B patch against a 1,000,000 B full package
    // gives 4.0 %, which meets the 5 % target.
    const double share = TBenchTable::Median(patchBytes) / TBenchTable::Median(fullBytes);
    table.Add({"Patch package after one changed page", TBenchTable::Bytes(TBenchTable::Median(patchBytes)),
               TBenchTable::Bytes(TBenchTable::Median(fullBytes)) + " full package",
               TBenchTable::Percent(share), "≤ 5 %", TBenchTable::Met(share <= 0.05)});
    const double processSeconds = TBenchTable::Median(process);
    table.Add({"Whole full publication by a zanthera-publish process (adds its start and sign-in)",
               TBenchTable::Seconds(processSeconds), limitText, TBenchTable::Ratio(processSeconds / limit),
               "≤ 1.00× of the limit", TBenchTable::Met(processSeconds <= limit)});
    const double peak = TBenchTable::Median(processMemory);
    table.Add({"Peak memory of zanthera-publish, full publication", TBenchTable::Megabytes(peak), "", "",
               "≤ 80 MB", TBenchTable::Met(peak <= 80)});
}
