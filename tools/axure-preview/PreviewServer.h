#pragma once

#include <atomic>
#include <filesystem>
#include <memory>
#include <optional>
#include <string>
#include <thread>

namespace httplib {
class Server;
}

// Serves a prototype folder over HTTP as Axure RP's preview does: every file at its path (names with
// non-ASCII characters at their percent-encoded UTF-8 addresses), with its content type, 404 for what does
// not exist, and "/start.html" carrying the fragment { fileName : '<name>'} that tells the client which
// prototype this is.
class TPreviewServer {
public:
    // `fileName`: the name put into "/start.html"; none leaves the start page as it is on disk.
    // `verbose`: print one line per request on standard error.
    TPreviewServer(std::filesystem::path dir, std::optional<std::string> fileName, bool verbose = false);
    ~TPreviewServer();
    TPreviewServer(const TPreviewServer&) = delete;
    TPreviewServer& operator=(const TPreviewServer&) = delete;

    // Listens on `host`:`port` (port 0: any free port) and serves on a thread of its own. Returns the
    // port. Throws std::runtime_error when the folder is missing or the port cannot be taken.
    int Start(const std::string& host, int port);
    // Stops serving and waits for the serving thread; does nothing when not started.
    void Stop();

    // The script line added to the start page for `fileName`.
    static std::string FileNameScript(const std::string& fileName);

private:
    std::filesystem::path FDir;
    std::optional<std::string> FFileName;
    std::unique_ptr<httplib::Server> FServer;
    std::thread FThread;
    std::atomic<bool> FListening = false;
};
