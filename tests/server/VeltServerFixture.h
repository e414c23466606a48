#pragma once

#include "VeltServer.h"
#include "VeltTestClient.h"

#include <QTemporaryDir>
#include <gtest/gtest.h>
#include <memory>

// A velt-server on a free loopback port over a fresh data folder, with two users in two teams:
// Alice (team A: app set S1 > app set S2 > project P2, project P1 with prototype Q1) and Bob (team B,
// project PB with prototype QB). Tokens are issued directly; only sign-in tests pay for the password hash.
class TVeltServerFixture : public ::testing::Test {
protected:
    static constexpr const char* Key = "testsigningkey0123456789abcdefghijklmnop";
    static constexpr uint64_t MaxPackageBytes = 4 * 1024 * 1024;

    void SetUp() override;
    void TearDown() override { StopServer(); }
    // The options of the test server; StartServer(options) restarts it with changed ones.
    TServerOptions Options() const;
    void StartServer() { StartServer(Options()); }
    void StartServer(const TServerOptions& options);
    void StopServer() { Server.reset(); }

    TVeltStore& Store() { return Server->Store(); }
    TVeltTestClient Client(const std::string& token = "") const;
    std::string Base() const { return "http://127.0.0.1:" + std::to_string(Port); }
    std::filesystem::path Published(const std::string& prototypeId) const {
        return Data / "published" / prototypeId;
    }
    // Uploads a package to Alice's P1/Q1 (or the given prototype) and returns the answer.
    TAnswer Upload(const std::string& zip, const TPairs& fields, const std::string& project = "",
                   const std::string& prototype = "");
    // Polls the task until it is no longer processing; returns the last answer.
    TAnswer WaitTask(const std::string& taskKey, const std::string& project = "");
    std::string CheckMode(const std::string& based, const std::string& page);

    QTemporaryDir Temp;
    std::filesystem::path Data;
    std::unique_ptr<TVeltServer> Server;
    int Port = 0;
    int64_t Alice = 0, Bob = 0;
    std::string AliceToken, BobToken;
    std::string TeamA, TeamB, S1, S2, P1, P2, Q1, PB, QB;
};
