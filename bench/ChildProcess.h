#pragma once

#include <string>
#include <sys/types.h>
#include <vector>

// A program run by the benchmarks: started with its own argument list (no shell), its standard output
// captured, its standard error passed through, and its wall time and peak resident memory taken from
// the kernel when it ends. A process still running at destruction is stopped with SIGTERM.
class TChildProcess {
public:
    struct TResult {
        int ExitCode = -1;
        double Seconds = 0;
        double PeakMB = 0;
        std::string Output;
    };

    // Starts the program; `input` is written to its standard input, which is then closed. Throws
    // std::runtime_error when it cannot be started.
    explicit TChildProcess(const std::vector<std::string>& arguments, const std::string& folder = {},
                           const std::string& input = {});
    ~TChildProcess();
    TChildProcess(const TChildProcess&) = delete;
    TChildProcess& operator=(const TChildProcess&) = delete;

    // The next line of the standard output, without its line break (empty at the end of the output).
    std::string ReadLine();
    // Reads the rest of the output and waits for the end.
    TResult Wait();
    // SIGTERM, then Wait.
    TResult Stop();

    // Runs the program to its end; throws std::runtime_error naming it when it fails.
    static TResult Run(const std::vector<std::string>& arguments, const std::string& folder = {},
                       const std::string& input = {});

private:
    std::string FName;
    pid_t FPid = -1;
    int FOutput = -1;
    std::string FPending;
    double FStarted = 0;
};
