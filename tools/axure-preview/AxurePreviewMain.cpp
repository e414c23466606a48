// axure-preview: serves a prototype folder on 127.0.0.1 as Axure RP's preview server does, until it
// receives SIGTERM or SIGINT.
#include "CommandLine.h"
#include "PreviewServer.h"
#include "PreviewWindow.h"

#include <csignal>
#include <iostream>
#include <pthread.h>

namespace {

const char* const Usage =
    "usage: axure-preview --dir DIR [--port 32767] [--file-name NAME | --no-file-name] [--window-title "
    "TITLE]\n"
    "                     [--verbose]\n"
    "  serves DIR on 127.0.0.1:PORT; /start.html names the prototype NAME (default: the folder's name)\n"
    "  --window-title opens a window of that title on the X display, as Axure RP's main window\n"
    "  --port 0 takes a free port and prints it; --verbose prints one line per request\n";

// The last part of the folder's path, "dir/" and "dir/." included.
std::string FolderName(const std::filesystem::path& dir) {
    // Making the path absolute and normal first lets "." or "dir/." give a real folder name. A
    // trailing separator leaves an empty file name, so the parent is taken: "photos/" becomes
    // "/cwd/photos/", then "/cwd/photos", then "photos".
    std::filesystem::path path = std::filesystem::absolute(dir).lexically_normal();
    if (!path.has_filename()) path = path.parent_path();
    const std::u8string name = path.filename().u8string();
    // The UTF-8 bytes are copied into the std::string unchanged.
    return std::string(name.begin(), name.end());
}

} // namespace

int main(int argc, char** argv) {
    if (argc == 2 && std::string(argv[1]) == "--help") {
        std::cout << Usage;
        return 0;
    }
    // Declared outside the try, so both objects still exist while the error handlers run; the
    // server is destroyed before the window.
    std::optional<TPreviewWindow> window;
    std::optional<TPreviewServer> server;
    try {
        TCommandLine line(std::vector<std::string>(argv + 1, argv + argc),
                          {"--dir", "--port", "--file-name", "--window-title"},
                          {"--no-file-name", "--verbose"});
        // The two options are mutually exclusive.
        if (line.Has("--file-name") && line.Has("--no-file-name"))
            throw std::invalid_argument("give --file-name or --no-file-name, not both");
        const std::string text = line.Text("--dir");
        const std::filesystem::path dir(std::u8string(text.begin(), text.end()));
        // Stays empty with --no-file-name; otherwise it holds the explicit name or the folder's
        // name.
        std::optional<std::string> fileName;
        if (line.Has("--file-name"))
            fileName = line.Text("--file-name");
        else if (!line.Has("--no-file-name"))
            fileName = FolderName(dir);
        // 0 is allowed and asks for any free port.
        const int port = static_cast<int>(line.Number("--port", 32767, 0, 65535));

        // The signals are taken by sigwait below, never by a serving thread: block them before any starts.
        sigset_t stopSignals;
        sigemptyset(&stopSignals);
        sigaddset(&stopSignals, SIGTERM);
        sigaddset(&stopSignals, SIGINT);
        // The mask applies to this thread, and threads started afterwards inherit it, so SIGTERM
        // and SIGINT stay pending until sigwait collects them.
        pthread_sigmask(SIG_BLOCK, &stopSignals, nullptr);

        if (line.Has("--window-title")) window.emplace(line.Text("--window-title"));
        server.emplace(dir, fileName, line.Has("--verbose"));
        const int bound = server->Start("127.0.0.1", port);
        // The bound port is printed only when port 0 was asked for, and std::endl flushes it so a
        // process reading the output sees it at once.
        if (port == 0) std::cout << bound << std::endl;
        int received = 0;
        // Blocks until either signal arrives; which one arrived is not used.
        sigwait(&stopSignals, &received);
        // The server is stopped before returning, and the window goes away when main's locals are
        // destroyed.
        server->Stop();
        return 0;
    } catch (const std::invalid_argument& error) {
        std::cerr << "axure-preview: " << error.what() << "\n" << Usage;
        return 2;
    } catch (const std::exception& error) {
        std::cerr << "axure-preview: " << error.what() << "\n";
        return 1;
    }
}
