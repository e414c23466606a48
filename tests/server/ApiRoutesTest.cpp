/*
 * Tests the HTTP API of a server that the fixture starts over a seeded store, using a test client
 * that signs query parameters, attaches bearer tokens and parses the answer envelope. In the cases
 * here, refusals come back as HTTP 200 with a nonzero code and a message rather than as HTTP
 * errors; success is code 0 with data in the payload. The tests cover sign-in, the signature,
 * nonce and token checks per route, team-scoped access, tree and list contents, creation, the
 * plugin update check and download, request logging and TLS.
 */
#include "VeltServerFixture.h"

#include <QCryptographicHash>
#include <fstream>

using json = nlohmann::json;

// An empty subclass, so these tests form their own suite on the shared fixture.
class ApiRoutesTest : public TVeltServerFixture {};

TEST_F(ApiRoutesTest, SignInByEmailOrPhoneGivesAWorkingToken) {
    // The account field accepts either an email address or a phone number, and both resolve to the
    // same user; an empty password is refused.
    struct Case {
        const char* Account;
        const char* Password;
        bool Accepted;
    } cases[] = {
        {"alice@example.com", "alice-secret", true},
        {"13900000001", "alice-secret", true},
        {"alice@example.com", "wrong-secret", false},
        {"nobody@example.com", "alice-secret", false},
        {"alice@example.com", "", false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(std::string(c.Account) + " / " + c.Password);
        const TAnswer answer =
            Client().PostForm("/apiforapp/v1/user/signin", {{"email", c.Account}, {"password", c.Password}});
        ASSERT_EQ(answer.Status, 200);
        if (!c.Accepted) {
            EXPECT_NE(answer.Code(), 0);
            EXPECT_FALSE(answer.Message().empty());
            continue;
        }
        ASSERT_EQ(answer.Code(), 0) << answer.Body;
        EXPECT_EQ(answer.Payload()["user"]["id"], Alice);
        EXPECT_EQ(answer.Payload()["user"]["defaultVeltTeamID"], TeamA);
        // The token returned by sign-in must work as the bearer token for user/info.
        const TAnswer info = Client(answer.Payload()["token"]).Get("/apiforapp/v1/user/info");
        ASSERT_EQ(info.Code(), 0) << info.Body;
        EXPECT_EQ(info.Payload()["user"]["id"], Alice);
    }
}

TEST_F(ApiRoutesTest, PasswordsAreStoredOnlyAsSaltedHashes) {
    // Reads the raw bytes of the database and of its write-ahead log; neither may contain the
    // plain password or the token text.
    std::ifstream db(Data / "velt.db", std::ios::binary);
    const std::string content((std::istreambuf_iterator<char>(db)), std::istreambuf_iterator<char>());
    std::ifstream wal(Data / "velt.db-wal", std::ios::binary);
    const std::string log((std::istreambuf_iterator<char>(wal)), std::istreambuf_iterator<char>());
    EXPECT_EQ(content.find("alice-secret"), std::string::npos);
    EXPECT_EQ(log.find("alice-secret"), std::string::npos);
    EXPECT_EQ(log.find(AliceToken), std::string::npos);
    EXPECT_EQ(content.find(AliceToken), std::string::npos);
}

TEST_F(ApiRoutesTest, SignaturesNoncesAndTokensAreChecked) {
    const TVeltTestClient alice = Client(AliceToken);
    // Values are signed as they are and sent percent-encoded.
    EXPECT_EQ(alice.Get("/apiforapp/v1/team", alice.Signed({{"note", "a b é+100%"}, {"B", "3"}})).Code(), 0);
    // Used once with a fixed nonce and accepted here; sending it again in the cases below must
    // fail as a replay.
    TPairs replay = alice.Signed({}, "fixednonce");
    ASSERT_EQ(alice.Get("/apiforapp/v1/team", replay).Code(), 0);
    TPairs wrongSign = alice.Signed({});
    // The signature is the last pair. Its first character is swapped between A and B, so it always
    // differs from the original.
    wrongSign.back().second[0] = wrongSign.back().second[0] == 'A' ? 'B' : 'A';
    TPairs lowerCase = alice.Signed({});
    // Lowercasing must make the signature invalid, so the server compares it exactly, case
    // included.
    for (auto& c : lowerCase.back().second)
        c = char(std::tolower(c));
    TPairs otherKey = {{"nonceStr", "abcdefghij"}};
    // A well-formed signature made with a key the server does not hold.
    otherKey.emplace_back("sign", TVeltTestClient::Sign(otherKey, "another-key"));
    TPairs changedAfterSigning = alice.Signed({{"needAppSet", "true"}});
    // The first parameter is changed after signing while the old signature is kept.
    changedAfterSigning[0].second = "false";

    struct Case {
        const char* What;
        std::string Token;
        TPairs Query;
    } cases[] = {
        {"unsigned", AliceToken, {}},
        {"wrong signature", AliceToken, wrongSign},
        {"lower-case signature", AliceToken, lowerCase},
        {"signed with another key", AliceToken, otherKey},
        {"parameter changed after signing", AliceToken, changedAfterSigning},
        {"replayed nonce", AliceToken, replay},
        {"no token", "", alice.Signed({})},
        {"unknown token", "not-a-token", alice.Signed({})},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.What);
        // This route needs both a signature and a token, so each case below fails on exactly one
        // check.
        const TAnswer answer = Client(c.Token).Get("/apiforapp/v1/app/allAppAndAppSet/" + TeamA, c.Query);
        EXPECT_EQ(answer.Status, 200);
        EXPECT_NE(answer.Code(), 0) << answer.Body;
        EXPECT_FALSE(answer.Message().empty());
    }
}

// Signed routes must refuse an unsigned call with a message containing "sign". Bearer routes must
// refuse a signed call without a token with a message containing "signed in". The upload POSTs are
// checked for their token only.
TEST_F(ApiRoutesTest, EverySignedCallNeedsItsSignatureAndEveryBearerCallItsToken) {
    struct Case {
        const char* Method;
        std::string Path;
        bool Signed;
        bool Bearer;
    } cases[] = {
        {"GET", "user/info", false, true},
        {"GET", "user/getQRCode", true, false},
        {"GET", "user/wx?ticket=t", true, false},
        {"GET", "user/checkPlugLogin?plugCode=c", true, false},
        {"GET", "user/checkPluginInLarkLogin?pluginCode=c", true, false},
        {"GET", "team", true, true},
        {"GET", "app/allAppAndAppSet/" + TeamA + "?needAppSet=true", true, true},
        {"GET", "app/prototype/all/" + P1, true, true},
        {"PUT", "app/", true, true},
        {"PUT", "app/prototype/new-empty-axure/" + P1, true, true},
        {"GET", "app/prototype/shouldUpdate/" + P1 + "/" + Q1 + "?clientHash=h&source=axure", true, true},
        {"PUT", "app/prototype/check-axure/" + P1 + "/" + Q1, true, true},
        {"POST", "app/prototype/update-axure/" + P1 + "/" + Q1, false, true},
        {"POST", "app/async/prototype/update-axure/" + P1 + "/" + Q1, false, true},
        {"GET", "app/async/prototype/get-axure/" + P1 + "?taskKey=k", true, true},
        {"GET", "software/checkUpdateForVeltPlugin?name=velt-for-axure&version=1.3.1&platform=windows", true,
         true},
    };
    // The same form body is sent with every PUT.
    const TPairs form = {{"name", "N"}, {"teamID", TeamA}, {"appSetID", ""}, {"pageClientHash", "H"}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.Path);
        // Splits the row into a path and a query; the query pairs are parsed so they can be signed
        // with the call.
        const size_t q = c.Path.find('?');
        const std::string path = "/apiforapp/v1/" + c.Path.substr(0, q);
        const TPairs query = q == std::string::npos ? TPairs() : TFormText::Parse(c.Path.substr(q + 1));
        // Builds the call for one row. Signing is optional so that the call lacks only the
        // signature or only the token. POST rows send multipart hash fields and a zip holding one
        // file.
        const auto send = [&](const std::string& token, bool sign) {
            const TVeltTestClient client = Client(token);
            const TPairs sent = sign ? client.Signed(query) : query;
            const std::string method = c.Method;
            if (method == "GET") return client.Get(path, sent);
            if (method == "PUT") return client.Put(path, sent, form);
            return client.PostMultipart(
                path, {{"basedClientHash", "A"}, {"pageClientHash", "P"}, {"clientHash", "C"}},
                MakeZip({{"a.html", "a"}}));
        };
        if (c.Signed) {
            const TAnswer unsignedCall = send(AliceToken, false);
            EXPECT_NE(unsignedCall.Code(), 0) << unsignedCall.Body;
            EXPECT_NE(unsignedCall.Message().find("sign"), std::string::npos) << unsignedCall.Body;
        }
        if (c.Bearer) {
            const TAnswer anonymous = send("", true);
            EXPECT_NE(anonymous.Code(), 0) << anonymous.Body;
            EXPECT_NE(anonymous.Message().find("signed in"), std::string::npos) << anonymous.Body;
        }
    }
}

TEST_F(ApiRoutesTest, UsersSeeOnlyTheirOwnTeamsProjectsAndPrototypes) {
    const TVeltTestClient bob = Client(BobToken);
    // A second user's team list holds only that user's own team.
    const TAnswer teams = bob.Api("team");
    ASSERT_EQ(teams.Code(), 0);
    EXPECT_EQ(teams.Payload(), json::parse(R"([{"name":"Team B","id":")" + TeamB + R"("}])"));

    // Foreign or bogus ids, including an empty team id and an id with a character appended. An
    // extra taskKey is sent to every path so the async lookup has its parameter.
    const std::string foreign[] = {
        "app/allAppAndAppSet/" + TeamA,
        "app/allAppAndAppSet/",
        "app/prototype/all/" + P1,
        "app/prototype/all/" + S1,
        "app/prototype/shouldUpdate/" + P1 + "/" + Q1,
        "app/async/prototype/get-axure/" + P1,
        "app/prototype/all/" + PB + "x",
    };
    for (const auto& path : foreign) {
        SCOPED_TRACE(path);
        const TAnswer answer = bob.Api(path, {{"taskKey", "x"}});
        EXPECT_NE(answer.Code(), 0) << answer.Body;
        EXPECT_FALSE(answer.Message().empty());
    }
    // A prototype named under another project than its own.
    EXPECT_NE(Client(AliceToken)
                  .ApiPut("app/prototype/check-axure/" + P2 + "/" + Q1, {{"pageClientHash", "H"}})
                  .Code(),
              0);
    EXPECT_NE(bob.ApiPut("app/prototype/check-axure/" + P1 + "/" + Q1, {{"pageClientHash", "H"}}).Code(), 0);
    EXPECT_NE(bob.ApiPut("app/", {{"name", "X"}, {"teamID", TeamA}, {"appSetID", ""}}).Code(), 0);
    EXPECT_NE(bob.ApiPut("app/prototype/new-empty-axure/" + P1, {{"name", "X"}}).Code(), 0);
}

TEST_F(ApiRoutesTest, ProjectTreeAndPrototypesCarryTheMembersTheClientReads) {
    // Appends a second prototype with state 1 to P1, so the list below must keep insertion order.
    Store().AddPrototype(P1, "Retired", "sub-axure-app", 1);
    const TVeltTestClient alice = Client(AliceToken);
    const TAnswer tree = alice.Api("app/allAppAndAppSet/" + TeamA, {{"needAppSet", "true"}});
    ASSERT_EQ(tree.Code(), 0) << tree.Body;
    // Expected tree: app set S1 holds app set S2, which holds project P2, and project P1 sits at
    // the top level after S1. Projects carry no children member.
    const json expected = {{"apps",
                            {{{"name", "S1"},
                              {"_id", S1},
                              {"isAppSet", true},
                              {"children",
                               {{{"name", "S2"},
                                 {"_id", S2},
                                 {"isAppSet", true},
                                 {"children", {{{"name", "P2"}, {"_id", P2}, {"isAppSet", false}}}}}}}},
                             {{"name", "P1"}, {"_id", P1}, {"isAppSet", false}}}}};
    EXPECT_EQ(tree.Payload(), expected);

    const TAnswer prototypes = alice.Api("app/prototype/all/" + P1);
    ASSERT_EQ(prototypes.Code(), 0);
    ASSERT_EQ(prototypes.Payload().size(), 2u);
    EXPECT_EQ(prototypes.Payload()[0],
              json({{"name", "Q1"}, {"_id", Q1}, {"state", 0}, {"type", "sub-axure-app"}}));
    EXPECT_EQ(prototypes.Payload()[1]["state"], 1);
}

TEST_F(ApiRoutesTest, CreatedProjectsAndPrototypesAppearInTheirLists) {
    const TVeltTestClient alice = Client(AliceToken);
    const TAnswer top = alice.ApiPut("app/", {{"name", "New Top"}, {"teamID", TeamA}, {"appSetID", ""}});
    ASSERT_EQ(top.Code(), 0) << top.Body;
    const TAnswer inner = alice.ApiPut("app/", {{"name", "New Inner"}, {"teamID", TeamA}, {"appSetID", S2}});
    ASSERT_EQ(inner.Code(), 0) << inner.Body;
    // P1 is a project, not an app set, so it cannot be a parent; an empty name is refused too.
    EXPECT_NE(alice.ApiPut("app/", {{"name", "Bad"}, {"teamID", TeamA}, {"appSetID", P1}}).Code(), 0);
    EXPECT_NE(alice.ApiPut("app/", {{"name", ""}, {"teamID", TeamA}, {"appSetID", ""}}).Code(), 0);

    const json apps = alice.Api("app/allAppAndAppSet/" + TeamA).Payload()["apps"];
    // A new top-level project goes at the end of the top list. The inner one is appended to S2,
    // which is reached as apps[0] (S1), then children[0] (S2).
    EXPECT_EQ(apps.back()["_id"], top.Payload()["_id"]);
    EXPECT_EQ(apps[0]["children"][0]["children"].back()["_id"], inner.Payload()["_id"]);

    const std::string project = top.Payload()["_id"];
    // A name with a non-ASCII letter must come back unchanged in the list.
    const TAnswer prototype = alice.ApiPut("app/prototype/new-empty-axure/" + project, {{"name", "Fresh é"}});
    ASSERT_EQ(prototype.Code(), 0) << prototype.Body;
    const TAnswer list = alice.Api("app/prototype/all/" + project);
    EXPECT_EQ(list.Payload(),
              json::parse(R"([{"name":"Fresh é","_id":")" + prototype.Payload()["_id"].get<std::string>() +
                          R"(","state":0,"type":"sub-axure-app"}])"));
}

TEST_F(ApiRoutesTest, UnknownCallsAreRefusedInTheEnvelope) {
    // Three ways to miss a route: an unknown path, POST to a GET route, and PUT to a POST route.
    // Each gets a "no call" message in the envelope.
    for (const auto& answer :
         {Client(AliceToken).Api("app/nothing"), Client().PostForm("/apiforapp/v1/team", {}),
          Client().Put("/apiforapp/v1/user/signin", {}, {})}) {
        EXPECT_EQ(answer.Status, 200);
        EXPECT_NE(answer.Code(), 0);
        EXPECT_NE(answer.Message().find("no call"), std::string::npos) << answer.Body;
    }
}

TEST_F(ApiRoutesTest, ProbeAndFeedbackAnswerWithoutSigning) {
    // The probe answers with a fixed payload and needs no token or signature.
    EXPECT_EQ(Client().Get("/apiforapp/v1/utils/foo").Json,
              json::parse(R"({"code":0,"message":"","payload":"bar"})"));
    // The feedback upload is accepted with an empty file part and stores one feedback record.
    const TAnswer log = Client().PostMultipart(
        "/apiforapp/v1/plugin/addLog?clientversion=1.3.1",
        {{"version", "1.3.1"}, {"script", "pressed start"}, {"error", "boom \r\n"}}, "");
    EXPECT_EQ(log.Code(), 0) << log.Body;
    EXPECT_EQ(Store().FeedbackCount(), 1);
}

TEST_F(ApiRoutesTest, PluginUpdateCheckOffersANewerInstallerWithItsHash) {
    // With no installer configured, the answer is code 0 with a message.
    const TAnswer none =
        Client(AliceToken)
            .Api("software/checkUpdateForVeltPlugin",
                 {{"name", "velt-for-axure"}, {"version", "1.3.1"}, {"platform", "windows"}});
    EXPECT_EQ(none.Code(), 0) << none.Body;
    EXPECT_FALSE(none.Message().empty());

    const auto installer = Data.parent_path() / "ZantheraCloud-1.4.0.exe";
    std::ofstream(installer, std::ios::binary) << "installer bytes";
    TServerOptions options = Options();
    options.PluginInstaller = installer;
    options.PluginVersion = "1.4.0";
    options.PluginStars = 3;
    // Restarts the server with a 1.4.0 installer configured.
    StartServer(options);

    const TAnswer update =
        Client(AliceToken)
            .Api("software/checkUpdateForVeltPlugin",
                 {{"name", "velt-for-axure"}, {"version", "1.3.1"}, {"platform", "windows"}});
    // Code 1 means an update is offered. The payload carries the stars, the SHA-256 hex of the
    // installer bytes and a download URL built from the installer's file name.
    ASSERT_EQ(update.Code(), 1) << update.Body;
    EXPECT_EQ(update.Payload()["stars"], 3);
    EXPECT_EQ(update.Payload()["sha256"],
              QCryptographicHash::hash("installer bytes", QCryptographicHash::Sha256).toHex().toStdString());
    const std::string url = update.Payload()["downloadURL"];
    ASSERT_EQ(url, Base() + "/download/ZantheraCloud-1.4.0.exe");
    EXPECT_EQ(Client().Get("/download/ZantheraCloud-1.4.0.exe").Body, "installer bytes");
    // Only the configured installer is served under /download; other names, such as the database
    // file, get 404.
    EXPECT_EQ(Client().Get("/download/velt.db").Status, 404);
    // Versions compare by number, not as text: 1.10.0 is newer than 1.4.0, so no update is
    // offered. Compared as text, "1.10.0" would sort before "1.4.0".
    const TAnswer newer =
        Client(AliceToken)
            .Api("software/checkUpdateForVeltPlugin",
                 {{"name", "velt-for-axure"}, {"version", "1.10.0"}, {"platform", "windows"}});
    EXPECT_EQ(newer.Code(), 0);
}

TEST_F(ApiRoutesTest, EachRequestIsLoggedOnOneLineWithoutSecrets) {
    TServerOptions options = Options();
    options.LogRequests = true;
    StartServer(options);
    testing::internal::CaptureStderr();
    Client().PostForm("/apiforapp/v1/user/signin",
                      {{"email", "alice@example.com"}, {"password", "alice-secret"}});
    Client(AliceToken).Api("team", {{"x", "y"}});
    StopServer();
    const std::string log = testing::internal::GetCapturedStderr();
    // Each request gives one line with method, path and status. The query string is not part of
    // the logged path, and neither the password, the token nor a sign= parameter may appear.
    EXPECT_NE(log.find(" POST /apiforapp/v1/user/signin 200 "), std::string::npos) << log;
    EXPECT_NE(log.find(" GET /apiforapp/v1/team 200 "), std::string::npos) << log;
    EXPECT_EQ(std::count(log.begin(), log.end(), '\n'), 2) << log;
    for (const std::string& secret : {std::string("alice-secret"), AliceToken, std::string("sign=")})
        EXPECT_EQ(log.find(secret), std::string::npos) << secret;
}

TEST_F(ApiRoutesTest, ServesHttpsWithTheGivenCertificate) {
    const std::string cert = Temp.filePath("cert.pem").toStdString();
    const std::string key = Temp.filePath("key.pem").toStdString();
    // The self-signed certificate also serves as the client's trusted CA below.
    MakeSelfSignedCertificate(cert, key);
    TServerOptions options = Options();
    options.TlsCert = cert;
    options.TlsKey = key;
    StartServer(options);
    TVeltTestClient secure("https://127.0.0.1:" + std::to_string(Port), Key);
    secure.CaFile = cert;
    const TAnswer signIn = secure.PostForm("/apiforapp/v1/user/signin",
                                           {{"email", "alice@example.com"}, {"password", "alice-secret"}});
    EXPECT_EQ(signIn.Code(), 0) << signIn.Body;
    secure.Token = AliceToken;
    EXPECT_EQ(secure.Api("team").Code(), 0);
    // A plain HTTP client against the TLS port throws instead of getting an answer.
    EXPECT_THROW(Client().Get("/apiforapp/v1/utils/foo"), std::runtime_error); // plain HTTP is not served

    options.TlsKey = Temp.filePath("missing.pem").toStdString();
    // A key file that does not exist makes the server constructor throw.
    EXPECT_THROW(TVeltServer{options}, std::runtime_error);
}
