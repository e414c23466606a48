// zanthera-bench: the engine's speed and memory against baselines measured in the same invocation.
#include "BenchEnvironment.h"
#include "BenchTable.h"
#include "ChangeCheckBench.h"
#include "PackageBench.h"
#include "PublicationBench.h"
#include "accounts/UserManager.h"
#include "language/LanguageManager.h"
#include "service/VeltModel.h"
#include "tolvek/Logger.h"

#include <QCoreApplication>
#include <cstdlib>
#include <cstring>
#include <iostream>

namespace {

// Printed on standard output for --help and on standard error after every argument error.
const char* const Usage =
    "usage: zanthera-bench [--runs N] [--out FILE] [--only check|package]\n"
    "  runs every benchmark N times (default 5, at least 5 for the record), prints the medians\n"
    "  and writes the table to FILE (default bench/results.md); --only runs the change check or the\n"
    "  package benchmark alone\n";

int Bench(int runs, const std::string& out, const std::string& only) {
    // Created first, so HOME, TMPDIR and the XDG variables already point into the throw-away
    // folder before the language is loaded; it is destroyed, and the folder removed, when Bench
    // returns or throws.
    TBenchEnvironment environment;
    if (!TLanguageManager::GetInstance().LoadDefaultLanguage()) return 1;
    TBenchTable table;
    if (only.empty() || only == "check") {
        const TChangeCheckBench check(environment, runs);
        // Three prototype sizes, each giving its own table row.
        for (int pages : {10, 100, 1000})
            check.Run(table, pages);
    }
    // An empty `only` runs everything; the publication benchmark needs the zip median from the
    // package benchmark, so it runs only when no --only was given.
    if (only.empty() || only == "package") {
        const double zipSeconds = TPackageBench(environment, runs).Run(table);
        if (only.empty()) TPublicationBench(environment, runs).Run(table, zipSeconds);
    }
    table.Write(out, runs);
    return 0;
}

} // namespace

int main(int argc, char** argv) {
    // The measuring child of the package benchmark runs in the environment its parent made.
    const bool child = argc == 3 && std::strcmp(argv[1], "package-child") == 0;
    QCoreApplication app(argc, argv);
    int runs = 5;
    std::string out = "bench/results.md", only;
    try {
        // The package child returns before option parsing, so its root argument is never rejected
        // as an unknown argument.
        if (child) return TPackageBench::Child(argv[2]);
        for (int i = 1; i < argc; ++i) {
            const std::string argument = argv[i];
            // An option missing its value falls through to the unknown-argument branch; atoi gives
            // 0 for non-numeric text, which the check after the loop rejects.
            if (argument == "--runs" && i + 1 < argc)
                runs = std::atoi(argv[++i]);
            else if (argument == "--out" && i + 1 < argc)
                out = argv[++i];
            else if (argument == "--only" && i + 1 < argc &&
                     (std::strcmp(argv[i + 1], "check") == 0 || std::strcmp(argv[i + 1], "package") == 0))
                only = argv[++i];
            else if (argument == "--help") {
                std::cout << Usage;
                return 0;
            } else {
                std::cerr << "zanthera-bench: unknown argument \"" << argument << "\"\n" << Usage;
                return 2;
            }
        }
        if (runs < 1) {
            std::cerr << "zanthera-bench: --runs takes a number of at least 1\n" << Usage;
            return 2;
        }
        const int exitCode = Bench(runs, out, only);
        // The user manager, the model and the loggers are released after the benchmarks finish and
        // before QCoreApplication goes out of scope.
        FreeUserManager();
        FreeVeltModel();
        TLogger::DestroyAll();
        return exitCode;
    } catch (const std::exception& error) {
        std::cerr << "zanthera-bench: " << error.what() << std::endl;
        return 1;
    }
}
