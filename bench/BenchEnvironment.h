#pragma once

#include <memory>
#include <string>

class TChildProcess;

// The benchmarks' world: a throw-away folder that is also the private Home of this process and of every
// program it starts (so no account, option or upload cache of the user is touched), the paths of the
// tools, prototypes made by axure-gen and axure-preview processes serving them.
class TBenchEnvironment {
public:
    TBenchEnvironment();
    ~TBenchEnvironment();
    TBenchEnvironment(const TBenchEnvironment&) = delete;
    TBenchEnvironment& operator=(const TBenchEnvironment&) = delete;

    const std::string& Folder() const { return FFolder; }

    // A new prototype of `pages` pages with `images` pictures each in a fresh sub-folder.
    std::string Generate(const std::string& name, int pages, int images) const;
    // Changes `pages` pages of the prototype (a new generation, every time stamp renewed).
    void Mutate(const std::string& folder, int pages) const;

    struct TPreview {
        std::unique_ptr<TChildProcess> Process;
        std::string Root; // "http://127.0.0.1:" + port
        int Port = 0;
    };
    // axure-preview serving the folder on a free port.
    TPreview StartPreview(const std::string& folder) const;

    // A loopback port nothing listens on now.
    static int FreePort();
    // Waits up to ten seconds for the port to accept connections.
    static void WaitForPort(int port, const std::string& what);

    static std::string AxurePreview();
    static std::string AxureGen();
    static std::string VeltServer();
    static std::string Publisher();
    static std::string Self();

private:
    std::string FFolder;
};
