/*
 * Tests the client's service model against a scripted local HTTP peer that records each request
 * and answers with whatever the test sets, covering replies the real server never gives and the
 * exact wire form of each call. Each test sets the answer with Reply or a custom handler, calls
 * one model method with success and failure callbacks, spins the Qt event loop until a callback
 * fires, then inspects Peer.Last(). SetUp points the model at the peer, sets a known bearer token
 * and clears the saved team, project and prototype choices so that earlier tests cannot steer list
 * selection. The fixed failure texts compared here come from the message table that a global
 * environment loads once.
 */
#include "TestPeer.h"
#include "accounts/AppOptions.h"
#include "language/LanguageManager.h"
#include "service/VeltModel.h"
#include "tolvek/http/BaseRequest.h"
#include "tolvek/http/NetworkServiceGroup.h"
#include "tolvek/http/ParamHeaders.h"
#include "tolvek/http/Signature.h"

#include <QCoreApplication>
#include <QTemporaryDir>
#include <QTest>
#include <QUrl>
#include <gtest/gtest.h>

// The fixed failure texts come from the message table: apply the start-up language (en-US) once.
class TEnglishTexts : public testing::Environment {
public:
    // A failed load stops the run here, since every fixed failure text below depends on the table
    // being filled.
    void SetUp() override { ASSERT_TRUE(TLanguageManager::GetInstance().LoadDefaultLanguage()); }
};
// Registering at namespace scope adds the environment before the tests run; gtest takes ownership
// of the object.
const testing::Environment* const EnglishTexts = testing::AddGlobalTestEnvironment(new TEnglishTexts);

// The service model against a scripted peer: what velt-server never does, and the exact wire form.
class VeltModelPeerTest : public testing::Test {
protected:
    void SetUp() override {
        // Peer.Url("") is the peer's base address, so every service path the model builds lands on
        // the peer.
        Model.InitServiceURLs(Peer.Url(""));
        Model.SetToken("tok-1");
        // Saved choices live in global options and outlive a test, so they are cleared to keep
        // selection tests independent.
        GetAppOptions().Team().TeamID.clear();
        GetAppOptions().Project().ProjectID.clear();
        GetAppOptions().Project().PrototypeID.clear();
    }

    void Reply(const std::string& body, int status = 200) {
        // The handler captures copies of body and status, so it stays valid after Reply returns.
        Peer.Answer([body, status](const httplib::Request&, httplib::Response& response) {
            response.status = status;
            response.set_content(body, "application/json");
        });
    }

    // Runs the interface thread until the flag is set.
    static bool Await(const bool& done) {
        // qWaitFor processes events while polling, so the model's replies and callbacks run on
        // this thread; false after 20 seconds means no callback fired.
        return QTest::qWaitFor([&] { return done; }, 20000);
    }

    TTestPeer Peer;
    TVeltModel Model;
};

namespace {
// The query of a recorded request as an ordered parameter list.
TParamHeaders QueryOf(const TRecordedRequest& request) {
    TParamHeaders params;
    // Splits on & and = by hand to keep the order the client sent, which the signature check
    // depends on; only values are percent-decoded.
    for (const QString& pair : QString::fromStdString(request.Query()).split('&', Qt::SkipEmptyParts)) {
        // A pair without = gives -1 here; left(-1) then returns the whole text and mid(0) repeats
        // it as the value.
        const qsizetype eq = pair.indexOf('=');
        params.Add(pair.left(eq), QUrl::fromPercentEncoding(pair.mid(eq + 1).toUtf8()));
    }
    return params;
}
} // namespace

TEST_F(VeltModelPeerTest, SignedGetCarriesNonceSignatureAndHeaders) {
    Reply(R"({"code":0,"payload":{"apps":[]}})");
    bool done = false;
    // Both callbacks set the flag so a failure also ends the wait; the checks below concern the
    // request, not the outcome.
    Model.LoadProjects(
        "team-7", [&](const TVeltZtProjectList&) { done = true; }, [&](const QString&) { done = true; });
    ASSERT_TRUE(Await(done));

    const TRecordedRequest request = Peer.Last();
    EXPECT_EQ(request.Method, "GET");
    // The team ID is appended to the path, not sent as a parameter.
    EXPECT_EQ(request.Path, "/apiforapp/v1/app/allAppAndAppSet/team-7");
    EXPECT_EQ(request.Header("X-ZANTHERA-APP"), "velt-for-axure|1.3.1|linux");
    EXPECT_EQ(request.Header("Authorization"), "Bearer tok-1");
    EXPECT_EQ(request.Header("Content-Type"), "application/x-www-form-urlencoded; charset=UTF-8");

    TParamHeaders query = QueryOf(request);
    // needAppSet comes first and nonceStr and sign are appended after it, so exactly three pairs
    // appear.
    ASSERT_EQ(query.Count(), 3);
    EXPECT_EQ(query.Pairs(0).Header, "needAppSet");
    EXPECT_EQ(query.Pairs(0).Value, "true");
    EXPECT_EQ(query.Pairs(1).Header, "nonceStr");
    EXPECT_EQ(query.Pairs(2).Header, "sign");
    const QString sign = query.Pairs(2).Value;
    // With sign removed, recomputing the signature over the remaining ordered pairs must reproduce
    // it, so it covers needAppSet and the nonce but not itself.
    query.RemoveByName("sign");
    EXPECT_EQ(TSignature().SignatureURI(query), sign);
}

TEST_F(VeltModelPeerTest, SignedPutSendsTheFormInTheBodyAndSignsOnlyTheQuery) {
    Reply(R"({"code":0,"payload":{"_id":"new-1"}})");
    QString newID;
    Model.CreateProject(
        "Shop app", "", "team-7", "internal", "", [&](const QString& id) { newID = id; },
        [&](const QString& error) { newID = "failed: " + error; });
    // Both callbacks make newID non-empty, so the wait ends either way and an error text shows up
    // in the mismatch.
    ASSERT_TRUE(QTest::qWaitFor([&] { return !newID.isEmpty(); }, 20000));
    EXPECT_EQ(newID, "new-1");

    const TRecordedRequest request = Peer.Last();
    EXPECT_EQ(request.Method, "PUT");
    EXPECT_EQ(request.Path, "/apiforapp/v1/app/");
    // The form is URL-encoded with + for the space, an empty appSetID is still sent, and neither
    // the empty second argument nor "internal" appears.
    EXPECT_EQ(request.Body, "name=Shop+app&teamID=team-7&appSetID=");
    TParamHeaders query = QueryOf(request);
    // Only nonceStr and sign are in the query, so the body fields stay outside the signature.
    ASSERT_EQ(query.Count(), 2);
    EXPECT_EQ(query.Pairs(0).Header, "nonceStr");
    EXPECT_EQ(query.Pairs(1).Header, "sign");
}

TEST_F(VeltModelPeerTest, UploadSendsOnlyTheFieldsThatApply) {
    QTemporaryDir folder;
    const QString package = folder.filePath("p1_upload.zip");
    QFile file(package);
    ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    // Only the file's name and its presence in the form are checked, not its content.
    file.write("PK\x03\x04 package");
    file.close();

    // The first case gives no base hash, no deleted list and no partial flag, so only file and
    // pageClientHash go out; the second gives all three and adds their fields.
    const struct {
        QString Base, Deleted;
        bool Partial;
        std::vector<std::string> Fields;
    } cases[] = {
        {"", "", false, {"file", "pageClientHash"}},
        {"BASE",
         R"(["a","b"])",
         true,
         {"basedClientHash", "deleteFiles", "file", "isPartialUpdate", "pageClientHash"}},
    };
    for (const auto& c : cases) {
        Reply(R"({"code":0,"payload":{"taskKey":"k1"}})");
        QString response;
        // No progress callback is given here; the success callback receives the raw response text.
        Model.UploadZip(
            "proj-1", "p1", c.Base, "PAGE", package, c.Deleted, c.Partial, nullptr,
            [&](const QString& text) { response = text; }, [&] { response = "failed"; });
        ASSERT_TRUE(QTest::qWaitFor([&] { return !response.isEmpty(); }, 20000));
        EXPECT_EQ(response, R"({"code":0,"payload":{"taskKey":"k1"}})");

        const TRecordedRequest request = Peer.Last();
        EXPECT_EQ(request.Path, "/apiforapp/v1/app/async/prototype/update-axure/proj-1/p1");
        EXPECT_EQ(request.Header("Authorization"), "Bearer tok-1");
        EXPECT_EQ(request.Query(), ""); // uploads are not signed
        std::vector<std::string> names;
        for (const auto& [name, field] : request.Files)
            names.push_back(name);
        // The expected lists are alphabetical, the order in which Files yields its field names.
        EXPECT_EQ(names, c.Fields);
        EXPECT_EQ(request.Files.find("file")->second.filename, "p1_upload.zip");
        EXPECT_EQ(request.Files.find("pageClientHash")->second.content, "PAGE");
        if (c.Partial) {
            EXPECT_EQ(request.Files.find("deleteFiles")->second.content, R"(["a","b"])");
            EXPECT_EQ(request.Files.find("isPartialUpdate")->second.content, "true");
        }
    }
}

TEST_F(VeltModelPeerTest, RefusalsCarryTheServiceMessageAndFailuresTheFixedText) {
    // A JSON refusal passes its message through; a 500 status or a body that is not JSON both fall
    // back to the fixed sign-in failure text.
    const struct {
        std::string Body;
        int Status;
        QString Expected;
    } cases[] = {
        {R"({"code":40001,"message":"Wrong password, try again."})", 200, "Wrong password, try again."},
        {"internal error", 500, "Login failed"},
        {"<html>not json</html>", 200, "Login failed"},
    };
    for (const auto& c : cases) {
        Reply(c.Body, c.Status);
        QString error;
        bool succeeded = false;
        Model.SignIn(
            "ann@example.org", "secret1", [&](const TVeltUserInfo&) { succeeded = true; },
            [&](const QString& text) { error = text; });
        ASSERT_TRUE(QTest::qWaitFor([&] { return succeeded || !error.isEmpty(); }, 20000));
        EXPECT_FALSE(succeeded);
        EXPECT_EQ(error, c.Expected);
        EXPECT_EQ(Model.Token(), "tok-1"); // a failed sign-in keeps the token
    }
}

TEST_F(VeltModelPeerTest, TimeOutGivesTheFixedTextOfTheCall) {
    Peer.Answer([this](const httplib::Request&, httplib::Response& response) {
        // Holds the reply for up to two seconds in 20 ms steps, ending early once the peer stops
        // so teardown does not wait.
        for (int i = 0; i < 100 && !Peer.Stopping(); ++i)
            std::this_thread::sleep_for(std::chrono::milliseconds(20));
        response.set_content(R"({"code":0,"payload":[]})", "application/json");
    });
    // Every request about to start passes the registry's hook: shorten the read time-out there.
    NetworkServiceGroup().RegisterCallback([](TBaseRequest& request) { request.SetReadTimeout(300); });
    QString error;
    Model.LoadTeams([&](const TTeamList&) { error = "succeeded"; },
                    [&](const QString& text) { error = text; });
    const bool answered = QTest::qWaitFor([&] { return !error.isEmpty(); }, 20000);
    // The hook is global to the registry, so it is removed before any assertion can end the test
    // and leave it for later tests.
    NetworkServiceGroup().RegisterCallback(nullptr);
    ASSERT_TRUE(answered);
    // The 300 ms read time-out ends the call well before the two-second reply, and the failure
    // callback gets the fixed text for loading teams.
    EXPECT_EQ(error, "Failed to fetch team data.");
}

TEST_F(VeltModelPeerTest, UnreachableServiceGivesTheFixedTextOfEachCall) {
    // Port 1 on the loopback address takes no connection here, so each call fails before any
    // reply.
    Model.InitServiceURLs("http://127.0.0.1:1");
    QStringList errors;
    const auto collect = [&](const QString& text) { errors << text; };
    Model.LoadTeams([](const TTeamList&) {}, collect);
    Model.LoadProjects(
        "t", [](const TVeltZtProjectList&) {}, collect);
    Model.CreatePrototype(
        "n", "p", [](const QString&) {}, collect);
    Model.CheckUploadZipTask(
        "p", "k", [](TCheckUploadZipTaskType) {}, collect);
    // The four calls run at once and fail in any order, so the list is sorted before comparing.
    ASSERT_TRUE(QTest::qWaitFor([&] { return errors.size() == 4; }, 20000));
    errors.sort();
    EXPECT_EQ(errors, QStringList({"Failed to check for updates", "Failed to create a new project",
                                   "Failed to fetch project data.", "Failed to fetch team data."}));
}

TEST_F(VeltModelPeerTest, MissingMembersReadAsEmpty) {
    Reply(R"({"code":0})");
    bool done = false;
    // 99 is a marker that a callback which never ran would leave in place.
    size_t count = 99;
    Model.LoadPrototypes(
        "proj", [&](const TVeltPrototypeList& list) { count = list.size(), done = true; },
        [&](const QString&) { done = true; });
    ASSERT_TRUE(Await(done));
    // A success envelope without payload gives an empty list rather than a failure.
    EXPECT_EQ(count, 0u);

    Reply("{}");
    // Starting from phFull makes the switch to phNoUpload visible; an empty object with no code
    // yields phNoUpload.
    TCheckPageHashType mode = TCheckPageHashType::phFull;
    Model.CheckPageHash(
        "proj", "p1", "", "H", [&](TCheckPageHashType m) { mode = m; }, [](const QString&) {});
    EXPECT_EQ(mode, TCheckPageHashType::phNoUpload); // synchronous: answered before returning
}

TEST_F(VeltModelPeerTest, CheckPageHashModesAndTaskStates) {
    const struct {
        std::string Body;
        TCheckPageHashType Mode;
    } modes[] = {
        {R"({"code":0,"payload":{"uploadMode":"full"}})", TCheckPageHashType::phFull},
        {R"({"code":0,"payload":{"uploadMode":"patch"}})", TCheckPageHashType::phPatch},
        {R"({"code":0,"payload":{"uploadMode":"none"}})", TCheckPageHashType::phNoUpload},
    };
    for (const auto& c : modes) {
        Reply(c.Body);
        std::optional<TCheckPageHashType> mode;
        Model.CheckPageHash(
            "proj", "p1", "B", "H", [&](TCheckPageHashType m) { mode = m; }, [](const QString&) {});
        // As above, CheckPageHash answers before returning, so mode is read without waiting; full,
        // patch and none map to the three modes.
        EXPECT_EQ(mode, c.Mode);
    }
    // The base and page hashes travel in the form body, base first.
    EXPECT_EQ(Peer.Last().Body, "basedClientHash=B&pageClientHash=H");

    const struct {
        std::string Body;
        QString Outcome;
    } tasks[] = {
        {R"({"code":0})", "processing"},
        {R"({"code":2})", "finished"},
        {R"({"code":1,"message":"The package is damaged."})", "The package is damaged."},
    };
    // Task code 0 reports processing, 2 finished, and code 1 goes to the failure callback with the
    // service message.
    for (const auto& c : tasks) {
        Reply(c.Body);
        QString outcome;
        Model.CheckUploadZipTask(
            "proj", "key-1",
            [&](TCheckUploadZipTaskType t) {
                outcome = t == TCheckUploadZipTaskType::ztFinished ? "finished" : "processing";
            },
            [&](const QString& message) { outcome = message; });
        ASSERT_TRUE(QTest::qWaitFor([&] { return !outcome.isEmpty(); }, 20000));
        EXPECT_EQ(outcome, c.Outcome);
    }
}

TEST_F(VeltModelPeerTest, AccountProbesSucceedOnlyOnTheirExactReplies) {
    // Success needs code 0 and a payload that is exactly the string bar; another string, a nonzero
    // code or an object holding bar all fail.
    const struct {
        std::string Body;
        bool Success;
    } probes[] = {
        {R"({"code":0,"payload":"bar"})", true},
        {R"({"code":0,"payload":"baz"})", false},
        {R"({"code":1,"payload":"bar"})", false},
        {R"({"code":0,"payload":{"x":"bar"}})", false},
    };
    for (const auto& c : probes) {
        Reply(c.Body);
        std::optional<bool> result;
        Model.CheckSSOURL(
            Peer.Url(""), [&] { result = true; }, [&] { result = false; });
        ASSERT_TRUE(QTest::qWaitFor([&] { return result.has_value(); }, 20000));
        EXPECT_EQ(*result, c.Success) << c.Body;
    }
    // The probe goes to a fixed path under the given base.
    EXPECT_EQ(Peer.Last().Path, "/apiforapp/v1/utils/foo");

    // A QR code not scanned yet calls nothing; a scanned one signs in.
    Reply(R"({"code":0,"payload":{"wxCode":0}})");
    int calls = 0;
    Model.CheckWeChatLogin(
        "t1", [&](const TUserInfo&) { ++calls; }, [&] { ++calls; });
    // With wxCode 0 neither callback runs; half a second of event processing shows no late call
    // arrives.
    QTest::qWait(500);
    EXPECT_EQ(calls, 0);
    Reply(R"({"code":0,"payload":{"wxCode":1,"token":"tok-wx","user":{"email":"wx@example.org"}}})");
    QString email;
    Model.CheckWeChatLogin(
        "t1", [&](const TUserInfo& user) { email = user.Email(); }, [] {});
    ASSERT_TRUE(QTest::qWaitFor([&] { return !email.isEmpty(); }, 20000));
    EXPECT_EQ(email, "wx@example.org");
    // A confirmed scan also replaces the model's token with the one in the payload.
    EXPECT_EQ(Model.Token(), "tok-wx");
}

TEST_F(VeltModelPeerTest, PluginUpdateLevels) {
    // Code 0 means no update and passes the message; code 1 maps stars 1, 3 and 5 to normal,
    // important and forced, while 2 stays utNone yet still passes the download address; code 500
    // goes to the failure callback and leaves level unset.
    const struct {
        std::string Body;
        std::optional<TPluginUpdateType> Level;
        QString Text;
    } cases[] = {
        {R"({"code":0,"message":"Up to date"})", TPluginUpdateType::utNone, "Up to date"},
        {R"({"code":1,"payload":{"stars":1,"downloadURL":"https://x/setup.exe"}})",
         TPluginUpdateType::utNoraml, "https://x/setup.exe"},
        {R"({"code":1,"payload":{"stars":3,"downloadURL":"u3"}})", TPluginUpdateType::utImportant, "u3"},
        {R"({"code":1,"payload":{"stars":5,"downloadURL":"u5"}})", TPluginUpdateType::utForce, "u5"},
        {R"({"code":1,"payload":{"stars":2,"downloadURL":"u2"}})", TPluginUpdateType::utNone, "u2"},
        {R"({"code":500,"message":"Service down"})", std::nullopt, "Service down"},
    };
    for (const auto& c : cases) {
        Reply(c.Body);
        bool done = false;
        std::optional<TPluginUpdateType> level;
        QString text;
        Model.CheckPluginUpldate(
            [&](TPluginUpdateType l, const QString& t) { level = l, text = t, done = true; },
            [&](const QString& t) { text = t, done = true; });
        ASSERT_TRUE(Await(done));
        EXPECT_EQ(level, c.Level) << c.Body;
        EXPECT_EQ(text, c.Text);
    }
    const TParamHeaders query = QueryOf(Peer.Last());
    // The update check sends name, version and platform as the first three query pairs, in that
    // order.
    EXPECT_EQ(query.Pairs(0).Header + "=" + query.Pairs(0).Value, "name=velt-for-axure");
    EXPECT_EQ(query.Pairs(1).Header + "=" + query.Pairs(1).Value, "version=1.3.1");
    EXPECT_EQ(query.Pairs(2).Header + "=" + query.Pairs(2).Value, "platform=linux");
}

TEST_F(VeltModelPeerTest, ListsChooseTheSavedEntriesAgain) {
    GetAppOptions().Team().TeamID = "t2";
    Reply(R"({"code":0,"payload":[{"name":"One","id":"t1"},{"name":"Two","id":"t2"}]})");
    bool done = false;
    Model.LoadTeams([&](const TTeamList&) { done = true; }, [&](const QString&) { done = true; });
    ASSERT_TRUE(Await(done));
    // The saved team ID picks the matching entry; below, an ID missing from the list falls back to
    // the first team.
    EXPECT_EQ(Model.CurrentTeam().ID, "t2");

    GetAppOptions().Team().TeamID = "gone";
    done = false;
    Model.LoadTeams([&](const TTeamList&) { done = true; }, [&](const QString&) { done = true; });
    ASSERT_TRUE(Await(done));
    EXPECT_EQ(Model.CurrentTeam().ID, "t1");

    GetAppOptions().Project().ProjectID = "deep";
    // The saved project sits inside two nested app sets, so the choice searches children and the
    // Parent link points back to the inner set.
    Reply(
        R"({"code":0,"payload":{"apps":[{"name":"P","_id":"p"},{"name":"S","_id":"s","isAppSet":true,"children":[)"
        R"({"name":"S2","_id":"s2","isAppSet":true,"children":[{"name":"Deep","_id":"deep"}]}]}]}})");
    done = false;
    Model.LoadProjects(
        "t1", [&](const TVeltZtProjectList&) { done = true; }, [&](const QString&) { done = true; });
    ASSERT_TRUE(Await(done));
    EXPECT_EQ(Model.ProjectList().front()->Name, "S"); // app sets first
    EXPECT_EQ(Model.CurrentProject()->Name, "Deep");
    EXPECT_EQ(Model.CurrentProject()->Parent.lock()->ID, "s2");

    // A new project goes to the front of its app set; a plain project's ID matches nothing.
    auto added = std::make_shared<TVeltZtProject>();
    added->ID = "new";
    Model.AddAppSetProject(added, "p");
    // An expired Parent shows the project was attached nowhere.
    EXPECT_TRUE(added->Parent.expired());
    Model.AddAppSetProject(added, "s2");
    const auto s2 = added->Parent.lock();
    ASSERT_TRUE(s2);
    EXPECT_EQ(s2->ID, "s2");
    EXPECT_EQ(s2->AppSets.front(), added);

    // A refusal empties the list and leaves a new empty current project.
    Reply(R"({"code":3,"message":"No access to this team."})");
    QString error;
    Model.LoadProjects(
        "t1", [](const TVeltZtProjectList&) {}, [&](const QString& text) { error = text; });
    ASSERT_TRUE(QTest::qWaitFor([&] { return !error.isEmpty(); }, 20000));
    // The refusal passes the service message, not the fixed text, and the list is emptied.
    EXPECT_EQ(error, "No access to this team.");
    EXPECT_TRUE(Model.ProjectList().empty());
    // The current project stays an object with an empty ID, so it can be read without a null
    // check.
    EXPECT_TRUE(Model.CurrentProject()->ID.isEmpty());

    GetAppOptions().Project().PrototypeID = "k2";
    // Only entries of the first type with state 0 or no state field are listed: B has state 1 and
    // C another type, so the saved k2 is absent.
    Reply(
        R"({"code":0,"payload":[{"name":"A","_id":"k1","type":"sub-axure-app","state":0},)"
        R"({"name":"B","_id":"k2","type":"sub-axure-app","state":1},{"name":"C","_id":"k3","type":"sketch","state":0},)"
        R"({"name":"D","_id":"k4","type":"sub-axure-app"}]})");
    done = false;
    Model.LoadPrototypes(
        "deep", [&](const TVeltPrototypeList&) { done = true; }, [&](const QString&) { done = true; });
    ASSERT_TRUE(Await(done));
    QStringList names;
    for (const auto& prototype : Model.PrototypeList())
        names << prototype->Name;
    EXPECT_EQ(names, QStringList({"A", "D"}));
    EXPECT_TRUE(Model.CurrentPrototype()->ID.isEmpty()); // k2 is not listed
}

TEST_F(VeltModelPeerTest, DestroyingTheModelCancelsItsRequests) {
    // The peer answers only after 300 ms, while the model leaves scope at once.
    Peer.Answer([](const httplib::Request&, httplib::Response& response) {
        std::this_thread::sleep_for(std::chrono::milliseconds(300));
        response.set_content(R"({"code":0,"payload":[]})", "application/json");
    });
    int calls = 0;
    {
        TVeltModel model;
        model.InitServiceURLs(Peer.Url(""));
        model.LoadTeams([&](const TTeamList&) { ++calls; }, [&](const QString&) { ++calls; });
    }
    QTest::qWait(800);
    // Waiting 800 ms shows that no callback of the destroyed model runs, so the counter captured
    // by reference is never touched.
    EXPECT_EQ(calls, 0);
}

TEST(VeltModelAddresses, PublicAndPrivateDeployments) {
    TVeltModel model;
    EXPECT_EQ(model.TutorialURL(), "https://help.velt.example/p/323");
    EXPECT_EQ(model.SupportURL(), model.WebSite() + "/support");
    EXPECT_TRUE(model.LarkURL().endsWith("pluginCode_"));

    // Setting a private address stores it in the options and bases sign-up, password reset, help,
    // sign-in and the log endpoint on it, while the support mail and the pluginCode_ suffix stay
    // as before.
    model.SetPrivateDeploymentApi("https://velt.corp.example:8443");
    EXPECT_EQ(GetAppOptions().VeltData().PrivateAddress, "https://velt.corp.example:8443");
    EXPECT_EQ(model.RegisterURL(), "https://velt.corp.example:8443/signup?/next=/app");
    EXPECT_EQ(model.ForgotPasswordURL(), "https://velt.corp.example:8443/forgotpassword?/next=/app");
    EXPECT_EQ(model.TutorialURL(), "https://velt.corp.example:8443/help/p/234");
    EXPECT_EQ(model.SSOURL(), "https://velt.corp.example:8443/signin?next=axure&plugCode=");
    EXPECT_EQ(model.FeedbackError(), "https://velt.corp.example:8443/apiforapp/v1/plugin/addLog");
    EXPECT_EQ(model.SupportEmail(), "support@velt-cn.example");
    EXPECT_TRUE(model.LarkURL().endsWith("pluginCode_"));
}
