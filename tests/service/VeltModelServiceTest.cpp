/*
 * Runs the client's service model against a real server started by TVeltServiceHost, whose data
 * holds the users, teams, projects and prototypes named by Host members. SetUp points the model at
 * the host's base and clears the saved team, project and prototype choices, which are global and
 * would otherwise steer selection. Most tests sign in first, then call a model method and spin the
 * Qt event loop until a callback fires. WriteZip builds real packages with libzip so that uploads
 * pass through the server's own processing, and Host.Restart changes server options between cases.
 */
#include "VeltServiceHost.h"
#include "VeltStore.h"
#include "accounts/AppOptions.h"
#include "language/LanguageManager.h"
#include "service/VeltModel.h"
#include "tolvek/SystemUtils.h"

#include <QFile>
#include <QTemporaryDir>
#include <QTest>
#include <functional>
#include <gtest/gtest.h>
#include <nlohmann/json.hpp>
#include <zip.h>

// The service model against a real velt-server, through every call the client makes.
class VeltModelServiceTest : public testing::Test {
protected:
    // Loaded once per suite because the failure texts compared below come from the message table.
    static void SetUpTestSuite() { ASSERT_TRUE(TLanguageManager::GetInstance().LoadDefaultLanguage()); }

    void SetUp() override {
        Model.InitServiceURLs(Host.Base());
        GetAppOptions().Team().TeamID.clear();
        GetAppOptions().Project().ProjectID.clear();
        GetAppOptions().Project().PrototypeID.clear();
    }

    // Runs the interface thread until the call has answered one way or the other.
    static bool Await(const bool& done) { return QTest::qWaitFor([&] { return done; }, 30000); }

    void SignIn() {
        bool done = false;
        Model.SignIn("ann@example.org", TVeltServiceHost::Password, [&](const TVeltUserInfo&) { done = true; },
                     [&](const QString& error) { FAIL() << error.toStdString(); });
        ASSERT_TRUE(Await(done));
    }

    TVeltServiceHost Host;
    TVeltModel Model;
};

namespace {

// A ZIP file holding the entries (name, content).
QString WriteZip(const QString& path, const std::vector<std::pair<std::string, std::string>>& entries) {
    int error = 0;
    // Each content buffer must stay alive until zip_close writes the archive, which holds because
    // entries outlives this function.
    zip_t* archive = zip_open(path.toUtf8().constData(), ZIP_CREATE | ZIP_TRUNCATE, &error);
    for (const auto& [name, content] : entries) {
        zip_source_t* source = zip_source_buffer(archive, content.data(), content.size(), 0);
        zip_file_add(archive, name.c_str(), source, ZIP_FL_ENC_UTF_8);
    }
    zip_close(archive);
    QFile file(path);
    file.open(QIODevice::ReadOnly);
    // The MD5 of the written file is returned for use as the package's base hash in uploads and
    // page checks.
    return StreamMD5(file);
}

} // namespace

TEST_F(VeltModelServiceTest, SignInByEmailPhoneAndToken) {
    const struct {
        QString Account, Password;
        // "*" only marks that a failure is expected; what the text must be is checked below.
        QString Error; // empty: success
    } cases[] = {
        {"ann@example.org", TVeltServiceHost::Password, ""},
        {"13900000001", TVeltServiceHost::Password, ""},
        {"ann@example.org", "wrong-password", "*"},
        {"nobody@example.org", "whatever1", "*"},
    };
    for (const auto& c : cases) {
        // A known token first shows whether the call replaced it.
        Model.SetToken("before");
        bool done = false;
        TVeltUserInfo user;
        QString error;
        Model.SignIn(c.Account, c.Password, [&](const TVeltUserInfo& u) { user = u, done = true; },
                     [&](const QString& e) { error = e, done = true; });
        ASSERT_TRUE(Await(done));
        if (c.Error.isEmpty()) {
            EXPECT_TRUE(error.isEmpty()) << error.toStdString();
            EXPECT_EQ(user.ID, Host.Ann);
            EXPECT_EQ(user.DefaultVeltTeamID.toStdString(), Host.Design);
            EXPECT_FALSE(user.Token.isEmpty());
            EXPECT_EQ(Model.Token(), user.Token);
        } else {
            EXPECT_FALSE(error.isEmpty()); // the service's own explanation
            // A refusal carries the server's own message, so it differs from the fixed transport
            // failure text, and the token is kept.
            EXPECT_NE(error, "Login failed");
            EXPECT_EQ(Model.Token(), "before");
        }
    }

    // Token sign-in: a good token is taken over, a rejected one is not.
    const QString token = QString::fromStdString(Host.Store().IssueToken(Host.Ann));
    for (const QString& candidate : {token, QString("not-a-token")}) {
        Model.SetToken("before");
        bool done = false, succeeded = false;
        Model.GetUserInfoByToken(candidate, [&](const TVeltUserInfo&) { succeeded = done = true; },
                                 [&](const QString&) { done = true; });
        ASSERT_TRUE(Await(done));
        EXPECT_EQ(succeeded, candidate == token);
        EXPECT_EQ(Model.Token(), succeeded ? token : QString("before"));
    }
}

TEST_F(VeltModelServiceTest, TeamsProjectsAndPrototypesWithTheSavedChoices) {
    SignIn();
    GetAppOptions().Team().TeamID = QString::fromStdString(Host.Research);
    bool done = false;
    Model.LoadTeams([&](const TTeamList&) { done = true; }, [&](const QString& e) { FAIL() << e.toStdString(); });
    ASSERT_TRUE(Await(done));
    ASSERT_EQ(Model.TeamList().size(), 2u);
    // The saved team ID picks Research out of the two teams the user belongs to.
    EXPECT_EQ(Model.CurrentTeam().ID.toStdString(), Host.Research);
    EXPECT_EQ(Model.CurrentTeam().Name, "Research");

    GetAppOptions().Project().ProjectID = QString::fromStdString(Host.Checkout);
    done = false;
    Model.LoadProjects(QString::fromStdString(Host.Design), [&](const TVeltZtProjectList&) { done = true; },
                       [&](const QString& e) { FAIL() << e.toStdString(); });
    ASSERT_TRUE(Await(done));
    ASSERT_EQ(Model.ProjectList().size(), 2u);
    EXPECT_EQ(Model.ProjectList()[0]->Name, "Web");
    EXPECT_TRUE(Model.ProjectList()[0]->IsAppSet);
    // The saved project lies inside an app set within another app set; following Parent twice
    // reaches the top set, which is listed first.
    EXPECT_EQ(Model.CurrentProject()->Name, "Checkout");
    EXPECT_EQ(Model.CurrentProject()->Parent.lock()->Name, "Shop");
    EXPECT_EQ(Model.CurrentProject()->Parent.lock()->Parent.lock()->Name, "Web");

    GetAppOptions().Project().PrototypeID = QString::fromStdString(Host.Home);
    done = false;
    Model.LoadPrototypes(QString::fromStdString(Host.Landing), [&](const TVeltPrototypeList&) { done = true; },
                         [&](const QString& e) { FAIL() << e.toStdString(); });
    ASSERT_TRUE(Await(done));
    ASSERT_EQ(Model.PrototypeList().size(), 1u); // Draft (state 1) and Sketch (other type) are not listed
    EXPECT_EQ(Model.CurrentPrototype()->Name, "Home");

    // A team the user is not in is refused with the service's message.
    const std::string foreign = Host.Store().AddTeam("Elsewhere");
    QString error;
    Model.LoadProjects(QString::fromStdString(foreign), [](const TVeltZtProjectList&) {},
                       [&](const QString& e) { error = e; });
    ASSERT_TRUE(QTest::qWaitFor([&] { return !error.isEmpty(); }, 30000));
    // A refusal passes the server's text instead of the fixed failure text, and the project list
    // is emptied.
    EXPECT_NE(error, "Failed to fetch project data.");
    EXPECT_TRUE(Model.ProjectList().empty());
}

TEST_F(VeltModelServiceTest, CreatingProjectsAtTheTopAndInsideAnAppSet) {
    SignIn();
    const QString design = QString::fromStdString(Host.Design);
    QStringList created;
    // An empty app set creates a top-level project; the second pass creates one inside the Shop
    // app set.
    for (const QString& appSet : {QString(), QString::fromStdString(Host.Shop)}) {
        QString id;
        Model.CreateProject(appSet.isEmpty() ? "Top" : "Inner", "", design, "internal", appSet,
                            [&](const QString& newID) { id = newID; },
                            [&](const QString& e) { id = "failed: " + e; });
        ASSERT_TRUE(QTest::qWaitFor([&] { return !id.isEmpty(); }, 30000));
        ASSERT_FALSE(id.startsWith("failed")) << id.toStdString();
        created << id;
    }
    QString prototypeID;
    // The prototype is created inside the project just made in the app set.
    Model.CreatePrototype("Fresh", created[1], [&](const QString& id) { prototypeID = id; },
                          [&](const QString& e) { prototypeID = "failed: " + e; });
    ASSERT_TRUE(QTest::qWaitFor([&] { return !prototypeID.isEmpty(); }, 30000));
    EXPECT_FALSE(prototypeID.startsWith("failed"));

    bool done = false;
    Model.LoadProjects(design, [&](const TVeltZtProjectList&) { done = true; }, [&](const QString&) { done = true; });
    ASSERT_TRUE(Await(done));
    QStringList top;
    for (const auto& node : Model.ProjectList())
        top << node->Name;
    EXPECT_TRUE(top.contains("Top"));
    GetAppOptions().Project().ProjectID = created[1];
    // FindProjectByID searches the reloaded tree, so the inner project is found below the top
    // level with Parent set to its app set.
    const auto inner = FindProjectByID(Model.ProjectList(), created[1]);
    ASSERT_TRUE(inner);
    EXPECT_EQ(inner->Parent.lock()->Name, "Shop");
}

TEST_F(VeltModelServiceTest, FullUploadThenNoneThenPatch) {
    SignIn();
    const QString project = QString::fromStdString(Host.Landing), prototype = QString::fromStdString(Host.Home);
    QTemporaryDir folder;
    const QString package = folder.filePath("full.zip");
    const QString packageHash =
        WriteZip(package, {{"start.html", "<html>start</html>"}, {"index.html", "<html>index</html>"},
                           {"Home.html", "<html>home</html>"}, {"info.xml", "<pages/>"}});

    // Reads mode right after the call, relying on CheckPageHash answering before it returns;
    // otherwise the optional stays empty and the comparison fails.
    const auto check = [&](const QString& base, const QString& page) {
        std::optional<TCheckPageHashType> mode;
        Model.CheckPageHash(project, prototype, base, page, [&](TCheckPageHashType m) { mode = m; },
                            [&](const QString& e) { ADD_FAILURE() << e.toStdString(); });
        return mode;
    };
    // No base hash has been stored yet, so a full upload is asked for.
    EXPECT_EQ(check("", "PAGES-1"), TCheckPageHashType::phFull);

    int lastProgress = -1;
    QString reply;
    // The ZIP's MD5 goes up as the base hash so later checks can compare against it; progress must
    // reach 100 once the body is sent.
    Model.UploadZip(project, prototype, packageHash, "PAGES-1", package, "", false,
                    [&](int percent) { lastProgress = percent; }, [&](const QString& text) { reply = text; },
                    [&] { reply = "failed"; });
    ASSERT_TRUE(QTest::qWaitFor([&] { return !reply.isEmpty(); }, 30000));
    ASSERT_NE(reply, "failed");
    EXPECT_EQ(lastProgress, 100);
    const auto envelope = nlohmann::json::parse(reply.toStdString());
    ASSERT_EQ(envelope["code"], 0) << reply.toStdString();
    // The success callback gets the raw reply text, so the task key is read from its JSON payload.
    const QString taskKey = QString::fromStdString(envelope["payload"]["taskKey"].get<std::string>());

    std::optional<TCheckUploadZipTaskType> state;
    // Polls up to 300 times, about 20 ms apart plus the call time, until the task reports
    // finished.
    for (int poll = 0; poll < 300 && state != TCheckUploadZipTaskType::ztFinished; ++poll) {
        bool done = false;
        Model.CheckUploadZipTask(project, taskKey, [&](TCheckUploadZipTaskType s) { state = s, done = true; },
                                 [&](const QString& e) { ADD_FAILURE() << e.toStdString(), done = true; });
        ASSERT_TRUE(Await(done));
        QTest::qWait(20);
    }
    EXPECT_EQ(state, TCheckUploadZipTaskType::ztFinished);

    // Same base and page hash gives nothing to send, same base with new pages a patch, and another
    // base a full upload again.
    EXPECT_EQ(check(packageHash, "PAGES-1"), TCheckPageHashType::phNoUpload);
    EXPECT_EQ(check(packageHash, "PAGES-2"), TCheckPageHashType::phPatch);
    EXPECT_EQ(check("OTHER", "PAGES-2"), TCheckPageHashType::phFull);
}

TEST_F(VeltModelServiceTest, UpdateCheckLevels) {
    SignIn();
    const struct {
        int Stars;
        QString Version;
        TPluginUpdateType Level;
    } cases[] = {
        {1, "1.4.0", TPluginUpdateType::utNoraml},
        {3, "1.4.0", TPluginUpdateType::utImportant},
        {5, "2.0.0", TPluginUpdateType::utForce},
        {5, "1.3.1", TPluginUpdateType::utNone},
    };
    QTemporaryDir folder;
    const QString installer = folder.filePath("ZantheraCloudSetup.exe");
    QFile file(installer);
    ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    file.write("installer bytes");
    file.close();
    for (const auto& c : cases) {
        // Each case restarts the host with a published version and star count; five stars on a
        // version equal to the client's own gives no update.
        Host.Restart([&](TServerOptions& options) {
            options.PluginInstaller = installer.toStdString();
            options.PluginVersion = c.Version.toStdString();
            options.PluginStars = c.Stars;
        });
        // The restarted host may listen at another address, so the model is pointed at its base
        // again.
        Model.InitServiceURLs(Host.Base());
        bool done = false;
        std::optional<TPluginUpdateType> level;
        QString text;
        Model.CheckPluginUpldate([&](TPluginUpdateType l, const QString& t) { level = l, text = t, done = true; },
                                 [&](const QString& t) { text = t, done = true; });
        ASSERT_TRUE(Await(done));
        EXPECT_EQ(level, c.Level) << text.toStdString();
        if (c.Level != TPluginUpdateType::utNone) {
            // For an update the text is the download address made from the host base and the
            // installer's file name.
            EXPECT_EQ(text, Host.Base() + "/download/ZantheraCloudSetup.exe");
        }
    }
}
