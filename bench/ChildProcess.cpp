/*
 * Starts a program with posix_spawnp over two close-on-exec pipes: one feeds a fixed input to its
 * standard input and one captures its standard output, while standard error stays shared with this
 * process. Captured output is buffered in FPending. ReadLine takes lines from that buffer one at a
 * time, while Wait drains the rest, reaps the child with wait4 to get its peak resident set, and
 * turns the exit or signal status into an exit code. Stop and the destructor send SIGTERM and then
 * Wait; FPid reset to -1 marks a reaped child.
 */
#include "ChildProcess.h"

#include <cerrno>
#include <chrono>
#include <csignal>
#include <cstring>
#include <fcntl.h>
#include <spawn.h>
#include <stdexcept>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>
#include <utility>

extern char** environ;

namespace {

double Now() {
    return std::chrono::duration<double>(std::chrono::steady_clock::now().time_since_epoch()).count();
}

void Check(int error, const std::string& what) {
    if (error != 0) throw std::runtime_error(what + ": " + std::strerror(error));
}

} // namespace

TChildProcess::TChildProcess(const std::vector<std::string>& arguments, const std::string& folder,
                             const std::string& input)
    : FName(arguments.at(0)) {
    int output[2], in[2];
    // O_CLOEXEC keeps these pipe ends out of other children, while the dup2 actions still give
    // this child its copies on descriptors 0 and 1.
    if (pipe2(output, O_CLOEXEC) != 0 || pipe2(in, O_CLOEXEC) != 0)
        throw std::runtime_error("cannot make pipes for " + FName + ": " + std::strerror(errno));
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_adddup2(&actions, in[0], STDIN_FILENO);
    posix_spawn_file_actions_adddup2(&actions, output[1], STDOUT_FILENO);
    if (!folder.empty()) posix_spawn_file_actions_addchdir_np(&actions, folder.c_str());
    std::vector<char*> argv;
    for (const std::string& argument : arguments)
        argv.push_back(const_cast<char*>(argument.c_str()));
    argv.push_back(nullptr);
    // The clock starts just before the spawn, so Seconds covers the child's whole life, including
    // its start-up.
    FStarted = Now();
    const int error = posix_spawnp(&FPid, argv[0], &actions, nullptr, argv.data(), environ);
    posix_spawn_file_actions_destroy(&actions);
    // The child's ends are closed here whether or not the spawn worked, so that the read end sees
    // end of file once the child exits.
    close(output[1]);
    close(in[0]);
    if (error != 0) {
        close(output[0]);
        close(in[1]);
        Check(error, "cannot start " + FName);
    }
    FOutput = output[0];
    // Inputs here are a line or two: far below the pipe's buffer, so this never blocks.
    if (!input.empty() && write(in[1], input.data(), input.size()) != static_cast<ssize_t>(input.size())) {
        close(in[1]);
        throw std::runtime_error("cannot write the input of " + FName);
    }
    close(in[1]);
}

TChildProcess::~TChildProcess() {
    if (FPid > 0) Stop();
}

std::string TChildProcess::ReadLine() {
    char buffer[4096];
    for (;;) {
        const std::size_t end = FPending.find('\n');
        if (end != std::string::npos) {
            std::string line = FPending.substr(0, end);
            FPending.erase(0, end + 1);
            return line;
        }
        const ssize_t got = read(FOutput, buffer, sizeof buffer);
        if (got < 0 && errno == EINTR) continue;
        // A read error or end of file returns whatever partial line remains, possibly empty, and
        // empties the buffer.
        if (got <= 0) return std::exchange(FPending, {});
        FPending.append(buffer, static_cast<std::size_t>(got));
    }
}

TChildProcess::TResult TChildProcess::Wait() {
    TResult result;
    char buffer[65536];
    for (;;) {
        const ssize_t got = read(FOutput, buffer, sizeof buffer);
        if (got < 0 && errno == EINTR) continue;
        if (got <= 0) break;
        FPending.append(buffer, static_cast<std::size_t>(got));
    }
    close(FOutput);
    FOutput = -1;
    int status = 0;
    rusage usage{};
    while (wait4(FPid, &status, 0, &usage) < 0 && errno == EINTR) {
    }
    FPid = -1;
    result.Seconds = Now() - FStarted;
    // ru_maxrss is in kilobytes on Linux, so dividing by 1024 gives megabytes.
    result.PeakMB = static_cast<double>(usage.ru_maxrss) / 1024.0;
    // A child ended by a signal reports 128 plus the signal number, as a shell does: SIGTERM (15)
    // gives 143.
    result.ExitCode = WIFEXITED(status) ? WEXITSTATUS(status) : 128 + WTERMSIG(status);
    result.Output = std::exchange(FPending, {});
    return result;
}

TChildProcess::TResult TChildProcess::Stop() {
    kill(FPid, SIGTERM);
    return Wait();
}

TChildProcess::TResult TChildProcess::Run(const std::vector<std::string>& arguments,
                                          const std::string& folder, const std::string& input) {
    // The temporary is destroyed right after Wait has reaped the child and reset FPid, so its
    // destructor sends no signal.
    TResult result = TChildProcess(arguments, folder, input).Wait();
    if (result.ExitCode != 0)
        throw std::runtime_error(arguments.at(0) + " failed with exit status " +
                                 std::to_string(result.ExitCode) + " (see its messages above)");
    return result;
}
