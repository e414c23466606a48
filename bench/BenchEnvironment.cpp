/*
 * Builds a throw-away folder under TMPDIR, or under /tmp when TMPDIR is unset or empty. It then
 * points HOME, TMPDIR and the XDG data, config and cache variables of this process into that
 * folder, so every child started afterwards through environ inherits them, and it removes the
 * folder again on destruction. Generate and Mutate run the prototype generator to its end through
 * TChildProcess::Run, which throws on a nonzero exit. StartPreview leaves a preview server running
 * for as long as the returned TPreview owns it. FreePort and WaitForPort serve programs that are
 * given their port up front.
 */
#include "BenchEnvironment.h"

#include "ChildProcess.h"

#include <arpa/inet.h>
#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <netinet/in.h>
#include <stdexcept>
#include <sys/socket.h>
#include <thread>
#include <unistd.h>

namespace {

// Tries one TCP connection to the loopback port and reports whether it was accepted; the socket is
// closed either way, so repeated polling does not pile up descriptors.
bool Connects(int port) {
    const int socket = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
    sockaddr_in address{};
    address.sin_family = AF_INET;
    address.sin_port = htons(static_cast<uint16_t>(port));
    address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    const bool connected = connect(socket, reinterpret_cast<sockaddr*>(&address), sizeof address) == 0;
    close(socket);
    return connected;
}

} // namespace

TBenchEnvironment::TBenchEnvironment() {
    const char* temp = std::getenv("TMPDIR");
    // mkdtemp replaces the six trailing X characters in place, which is why the pattern is a
    // writable std::string passed through data(); an empty TMPDIR is treated like an unset one.
    std::string pattern = std::string(temp && *temp ? temp : "/tmp") + "/zanthera-bench.XXXXXX";
    if (!mkdtemp(pattern.data()))
        throw std::runtime_error("cannot make a folder for the benchmarks in " + pattern);
    FFolder = pattern;
    const std::string home = FFolder + "/home";
    for (const char* sub : {"/.local/share", "/.config", "/.cache", "/tmp"})
        std::filesystem::create_directories(home + sub);
    setenv("TMPDIR", (home + "/tmp").c_str(), 1); // the upload cache's packages
    setenv("HOME", home.c_str(), 1);
    setenv("XDG_DATA_HOME", (home + "/.local/share").c_str(), 1);
    setenv("XDG_CONFIG_HOME", (home + "/.config").c_str(), 1);
    setenv("XDG_CACHE_HOME", (home + "/.cache").c_str(), 1);
    // Cleared so that neither this process nor its children see any value the caller had set for
    // these two variables.
    unsetenv("ZANTHERA_SERVICE");
    unsetenv("ZANTHERA_PASSWORD");
}

TBenchEnvironment::~TBenchEnvironment() {
    std::error_code ignored;
    // The error_code overload keeps a failed removal from throwing out of the destructor.
    std::filesystem::remove_all(FFolder, ignored);
}

std::string TBenchEnvironment::Generate(const std::string& name, int pages, int images) const {
    const std::string folder = FFolder + "/" + name;
    TChildProcess::Run({AxureGen(), "--out", folder, "--pages", std::to_string(pages), "--images-per-page",
                        std::to_string(images)});
    return folder;
}

void TBenchEnvironment::Mutate(const std::string& folder, int pages) const {
    TChildProcess::Run({AxureGen(), "mutate", "--dir", folder, "--change", std::to_string(pages)});
}

TBenchEnvironment::TPreview TBenchEnvironment::StartPreview(const std::string& folder) const {
    TPreview preview;
    preview.Process = std::make_unique<TChildProcess>(
        std::vector<std::string>{AxurePreview(), "--dir", folder, "--port", "0", "--file-name", "Bench"});
    // The preview is started on port 0 and must print the port it chose as its first output line;
    // atoi yields 0 for an empty or non-numeric line, for instance when the child exits and
    // ReadLine returns empty, and the check below turns that into an error.
    const std::string line = preview.Process->ReadLine();
    preview.Port = std::atoi(line.c_str());
    if (preview.Port <= 0)
        throw std::runtime_error("axure-preview did not report its port (see its messages above)");
    preview.Root = "http://127.0.0.1:" + std::to_string(preview.Port);
    return preview;
}

int TBenchEnvironment::FreePort() {
    const int socket = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
    sockaddr_in address{};
    address.sin_family = AF_INET;
    address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    socklen_t length = sizeof address;
    // Binding to port 0 lets the kernel pick a free port and getsockname reads it back; the socket
    // is closed before returning, so the port is released again before the caller uses it.
    if (bind(socket, reinterpret_cast<sockaddr*>(&address), sizeof address) != 0 ||
        getsockname(socket, reinterpret_cast<sockaddr*>(&address), &length) != 0) {
        close(socket);
        throw std::runtime_error("cannot find a free loopback port");
    }
    close(socket);
    return ntohs(address.sin_port);
}

void TBenchEnvironment::WaitForPort(int port, const std::string& what) {
    // 100 attempts 100 ms apart give the ten-second limit, plus whatever time the connects
    // themselves take.
    for (int i = 0; i < 100; ++i) {
        if (Connects(port)) return;
        std::this_thread::sleep_for(std::chrono::milliseconds(100));
    }
    throw std::runtime_error(what + " did not start listening on port " + std::to_string(port) +
                             " (see its messages above)");
}

std::string TBenchEnvironment::AxurePreview() {
    return AXURE_PREVIEW_PATH;
}

std::string TBenchEnvironment::AxureGen() {
    return AXURE_GEN_PATH;
}

std::string TBenchEnvironment::VeltServer() {
    return VELT_SERVER_PATH;
}

std::string TBenchEnvironment::Publisher() {
    return ZANTHERA_PUBLISH_PATH;
}

// Reads the /proc/self/exe link, so the path names the running binary, which lets the package
// benchmark start this same program as its child.
std::string TBenchEnvironment::Self() {
    return std::filesystem::read_symlink("/proc/self/exe").string();
}
