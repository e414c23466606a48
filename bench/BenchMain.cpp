// zanthera-bench: the engine's speed and memory against baselines measured in the same invocation.
#include "BenchEnvironment.h"
#include "BenchTable.h"
#include "ChangeCheckBench.h"
#include "PackageBench.h"
#include "PublicationBench.h"
#include "tolvek/Logger.h"

#include <QCoreApplication>
#include <cstdlib>
#include <cstring>
#include <iostream>

namespace {

const char* const Usage = "usage: zanthera-bench [--runs N] [--out FILE]\n"
                          "  runs every benchmark N times (default 5, at least 5 for the record), prints the medians\n"
                          "  and writes the table to FILE (default bench/results.md)\n";

int Bench(int runs, const std::string& out) {
    TBenchEnvironment environment;
    TBenchTable table;
    const TChangeCheckBench check(environment, runs);
    for (int pages : {10, 100, 1000})
        check.Run(table, pages);
    const double zipSeconds = TPackageBench(environment, runs).Run(table);
    TPublicationBench(environment, runs).Run(table, zipSeconds);
    table.Write(out, runs);
    return 0;
}

} // namespace

int main(int argc, char** argv) {
    // The measuring child of the package benchmark runs in the environment its parent made.
    const bool child = argc == 3 && std::strcmp(argv[1], "package-child") == 0;
    QCoreApplication app(argc, argv);
    int runs = 5;
    std::string out = "bench/results.md";
    try {
        if (child) return TPackageBench::Child(argv[2]);
        for (int i = 1; i < argc; ++i) {
            const std::string argument = argv[i];
            if (argument == "--runs" && i + 1 < argc)
                runs = std::atoi(argv[++i]);
            else if (argument == "--out" && i + 1 < argc)
                out = argv[++i];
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
        const int exitCode = Bench(runs, out);
        TLogger::DestroyAll();
        return exitCode;
    } catch (const std::exception& error) {
        std::cerr << "zanthera-bench: " << error.what() << std::endl;
        return 1;
    }
}
