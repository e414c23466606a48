#pragma once

#include <cstdint>
#include <filesystem>
#include <string>

// How one velt-server runs: where its data lives, where it listens and what it accepts.
struct TServerOptions {
    std::filesystem::path DataFolder;
    std::string Host = "127.0.0.1";
    int Port = 8700; // 0: any free port
    std::string TlsCert;
    std::string TlsKey;
    std::string SigningKey;
    uint64_t MaxPackageBytes = uint64_t(1024) * 1024 * 1024;
    // The installer offered by the update check; none when empty.
    std::filesystem::path PluginInstaller;
    std::string PluginVersion;
    int PluginStars = 1;
    bool LogRequests = true;
};
