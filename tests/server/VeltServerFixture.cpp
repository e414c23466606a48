/*
 * Implements the fixture that starts a server over a data folder in a fresh temporary directory
 * and seeds its store. The seed is two users, each in a team, plus app sets, projects and
 * prototypes; tokens are issued directly. The request helpers always act as Alice and default to
 * project P1 and prototype Q1. Upload, WaitTask and CheckMode wrap the three calls the package
 * tests repeat.
 */
#include "VeltServerFixture.h"

#include "PasswordHash.h"

#include <chrono>
#include <thread>

void TVeltServerFixture::SetUp() {
    // Without a usable temporary directory every later path would be wrong, so the test stops
    // here.
    ASSERT_TRUE(Temp.isValid());
    Data = std::filesystem::path(Temp.path().toStdString()) / "data";
    StartServer();
    // The server must be running first, because Store() reaches the store through it.
    auto& store = Store();
    Alice =
        store.AddUser("alice@example.com", "13900000001", "Alice", TPasswordHash::Make("alice-secret", 1000));
    Bob = store.AddUser("bob@example.com", "", "Bob", TPasswordHash::Make("bob-secret", 1000));
    TeamA = store.AddTeam("Team A");
    TeamB = store.AddTeam("Team B");
    store.AddMember(TeamA, Alice);
    store.AddMember(TeamB, Bob);
    // S1 and S2 are nested app sets, and P2 sits inside S2; P1 and PB are top-level projects.
    S1 = store.AddApp(TeamA, "", "S1", true);
    S2 = store.AddApp(TeamA, S1, "S2", true);
    P2 = store.AddApp(TeamA, S2, "P2", false);
    P1 = store.AddApp(TeamA, "", "P1", false);
    Q1 = store.AddPrototype(P1, "Q1", "sub-axure-app", 0);
    PB = store.AddApp(TeamB, "", "PB", false);
    QB = store.AddPrototype(PB, "QB", "sub-axure-app", 0);
    AliceToken = store.IssueToken(Alice);
    BobToken = store.IssueToken(Bob);
}

TServerOptions TVeltServerFixture::Options() const {
    TServerOptions options;
    options.DataFolder = Data;
    // Port 0 lets the system pick a free port, and Start returns the one actually bound.
    options.Port = 0;
    options.SigningKey = Key;
    options.MaxPackageBytes = MaxPackageBytes;
    options.LogRequests = false;
    return options;
}

void TVeltServerFixture::StartServer(const TServerOptions& options) {
    // Any running server is destroyed before a new one is built over the same data folder.
    Server.reset();
    Server = std::make_unique<TVeltServer>(options);
    Port = Server->Start();
}

TVeltTestClient TVeltServerFixture::Client(const std::string& token) const {
    TVeltTestClient client(Base(), Key);
    client.Token = token;
    return client;
}

TAnswer TVeltServerFixture::Upload(const std::string& zip, const TPairs& fields, const std::string& project,
                                   const std::string& prototype) {
    // An empty project or prototype falls back to P1 or Q1.
    return Client(AliceToken)
        .PostMultipart("/apiforapp/v1/app/async/prototype/update-axure/" + (project.empty() ? P1 : project) +
                           "/" + (prototype.empty() ? Q1 : prototype),
                       fields, zip);
}

TAnswer TVeltServerFixture::WaitTask(const std::string& taskKey, const std::string& project) {
    // Polling every 20 ms for at most 60 seconds.
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(60);
    for (;;) {
        TAnswer answer = Client(AliceToken)
                             .Api("app/async/prototype/get-axure/" + (project.empty() ? P1 : project),
                                  {{"taskKey", taskKey}});
        // A code other than 0 means the task is no longer processing. After the deadline the last
        // answer is returned anyway, so the caller's expectation fails instead of hanging.
        if (answer.Code() != 0 || std::chrono::steady_clock::now() > deadline) return answer;
        std::this_thread::sleep_for(std::chrono::milliseconds(20));
    }
}

std::string TVeltServerFixture::CheckMode(const std::string& based, const std::string& page) {
    const TAnswer answer = Client(AliceToken)
                               .ApiPut("app/prototype/check-axure/" + P1 + "/" + Q1,
                                       {{"basedClientHash", based}, {"pageClientHash", page}});
    EXPECT_EQ(answer.Code(), 0) << answer.Body;
    // A failed request yields "", which never equals an expected mode.
    return answer.Code() == 0 ? answer.Payload().value("uploadMode", "") : "";
}
