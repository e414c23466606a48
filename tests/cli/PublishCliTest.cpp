/*
 * Runs the zanthera-publish binary as a child process against an in-process TVeltServiceHost,
 * writing its standard input and collecting its exit code and both output streams in a TCliResult.
 * The fixture's SetUp points the home, XDG and temp directories at a temporary folder and names
 * the host in ZANTHERA_SERVICE, so every test starts signed out. Runs within one test share that
 * home, so a login carries over to later runs. PublishCliPreviewTest adds a block of free ports
 * where axure-preview processes serve a generated prototype for publishing. The tests cover
 * signing in and out, listings as text and JSON, error messages, usage errors, help, publishing,
 * and sharing the account with TUserManager.
 */
#include "PreviewProcess.h"
#include "VeltServiceHost.h"
#include "accounts/UserManager.h"
#include "axure/PreviewManager.h"
#include "language/LanguageManager.h"
#include "language/LanguageTypes.h"
#include "service/UserInfo.h"
#include "service/VeltModel.h"

#include <QDir>
#include <QFile>
#include <QProcess>
#include <QTemporaryDir>
#include <QTest>
#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

// zanthera-publish run as a program against an in-process velt-server, each run with a private home
// (so its own user file and log) unless a test says otherwise.
namespace {
// ExitCode stays -1 when the program did not exit normally (see Run).
struct TCliResult {
    int ExitCode = -1;
    QString Out;
    QString Err;
};

// Lets a TCliResult be streamed into assertion messages, so a failure shows the exit code and both
// outputs.
std::ostream& operator<<(std::ostream& stream, const TCliResult& result) {
    return stream << "exit " << result.ExitCode << "\nstdout:\n"
                  << result.Out.toStdString() << "stderr:\n"
                  << result.Err.toStdString();
}

// nlohmann::json::parse throws on output that is not JSON, which fails the test at that point.
nlohmann::json Json(const TCliResult& result) {
    return nlohmann::json::parse(result.Out.toStdString());
}
} // namespace

class PublishCliTest : public testing::Test {
protected:
    void SetUp() override {
        ASSERT_TRUE(Home.isValid());
        Env = QProcessEnvironment::systemEnvironment();
        // Every location the program may use for its data, configuration, cache or temp files
        // points into the same private folder.
        for (const char* name : {"HOME", "XDG_DATA_HOME", "XDG_CONFIG_HOME", "XDG_CACHE_HOME", "TMPDIR"})
            Env.insert(name, Home.path());
        Env.insert("ZANTHERA_SERVICE", Host.Base());
        // Without this variable, login reads the password only from standard input; tests that
        // need it set it again.
        Env.remove("ZANTHERA_PASSWORD");
    }

    // Waits up to 30 s for the start and 120 s for the end. Closing the write channel after the
    // input lets a program reading standard input see its end rather than wait. A crash reports -1
    // instead of an exit code.
    TCliResult Run(const QStringList& args, const QByteArray& input = {}) const {
        QProcess process;
        process.setProcessEnvironment(Env);
        process.start(ZANTHERA_PUBLISH_BINARY, args);
        EXPECT_TRUE(process.waitForStarted(30000));
        process.write(input);
        process.closeWriteChannel();
        EXPECT_TRUE(process.waitForFinished(120000)) << args.join(' ').toStdString();
        return {process.exitStatus() == QProcess::NormalExit ? process.exitCode() : -1,
                QString::fromUtf8(process.readAllStandardOutput()),
                QString::fromUtf8(process.readAllStandardError())};
    }

    TCliResult LoginAnn() const {
        // The password goes to standard input, followed by a newline.
        return Run({"login", "--email", "ann@example.org"}, QByteArray(TVeltServiceHost::Password) + "\n");
    }

    static QString Id(const std::string& id) { return QString::fromStdString(id); }

    // Constructed with the fixture, so Host.Base() is ready by the time SetUp reads it.
    TVeltServiceHost Host;
    QTemporaryDir Home;
    QProcessEnvironment Env;
};

TEST_F(PublishCliTest, SignInListEverythingAndSignOut) {
    const TCliResult login = LoginAnn();
    ASSERT_EQ(login.ExitCode, 0) << login;
    EXPECT_EQ(login.Out, "Signed in as ann@example.org\n");
    // The password must appear neither in the output nor, below, in the saved user file.
    EXPECT_FALSE((login.Out + login.Err).contains(TVeltServiceHost::Password));
    // The file that remembers the signed-in user, under the private home.
    const QString userFile = Home.filePath("VeltForQx/VeltForAxure.dat");
    QFile file(userFile);
    ASSERT_TRUE(file.open(QIODevice::ReadOnly)) << userFile.toStdString();
    EXPECT_FALSE(file.readAll().contains(TVeltServiceHost::Password));

    EXPECT_EQ(Run({"whoami"}).Out, "ann@example.org\n");

    const TCliResult teams = Run({"teams"});
    ASSERT_EQ(teams.ExitCode, 0) << teams;
    EXPECT_EQ(teams.Out,
              QStringLiteral("* %1  Design\n  %2  Research\n").arg(Id(Host.Design), Id(Host.Research)));
    const nlohmann::json teamsJson = Json(Run({"teams", "--json"}));
    EXPECT_EQ(teamsJson,
              nlohmann::json::parse(R"([{"id":")" + Host.Design + R"(","name":"Design","current":true},
        {"id":")" + Host.Research + R"(","name":"Research","current":false}])"));

    // The tree of the default team, app sets first, indented; the project Landing was added after Web.
    const TCliResult projects = Run({"projects"});
    ASSERT_EQ(projects.ExitCode, 0) << projects;
    // Each nesting level indents by two spaces, and an app set's name ends in "/".
    EXPECT_EQ(projects.Out, QStringLiteral("Web/\n  Shop/\n    Checkout  %1\nLanding  %2\n")
                                .arg(Id(Host.Checkout), Id(Host.Landing)));
    const nlohmann::json tree =
        Json(Run({"--service", Host.Base() + "/", "projects", "--json", "--team", Id(Host.Design)}));
    ASSERT_EQ(tree.size(), 2u) << tree.dump();
    EXPECT_EQ(tree[0]["name"], "Web");
    EXPECT_EQ(tree[0]["isAppSet"], true);
    EXPECT_EQ(tree[0]["children"][0]["children"][0]["id"], Host.Checkout);
    EXPECT_EQ(tree[0]["children"][0]["children"][0]["isAppSet"], false);
    EXPECT_EQ(tree[1]["id"], Host.Landing);
    EXPECT_EQ(Run({"projects", "--team", Id(Host.Research)}).Out, "No projects yet\n");

    // Only the live Axure prototypes are listed.
    EXPECT_EQ(Run({"prototypes", "--project", Id(Host.Landing)}).Out, Id(Host.Home) + "  Home\n");
    // The "--project=ID" form is accepted as well as a separate value.
    EXPECT_EQ(Json(Run({"prototypes", "--project=" + Id(Host.Landing), "--json"})),
              nlohmann::json::parse(R"([{"id":")" + Host.Home + R"(","name":"Home"}])"));
    EXPECT_EQ(Run({"prototypes", "--project", Id(Host.Checkout)}).Out,
              "No prototypes yet. You can create new Axure prototypes in this project.\n");

    const TCliResult logout = Run({"logout"});
    ASSERT_EQ(logout.ExitCode, 0) << logout;
    EXPECT_EQ(logout.Out, "Signed out ann@example.org\n");
    // After logout, commands that need an account exit with 1 and say so on standard error.
    for (const QString command : {"whoami", "teams"}) {
        const TCliResult after = Run({command});
        EXPECT_EQ(after.ExitCode, 1) << after;
        EXPECT_TRUE(after.Err.startsWith("Not signed in")) << after;
    }

    // Every run logged "application start." first.
    const QStringList logs = QDir(Home.filePath("Logs")).entryList({"*.log"}, QDir::Files);
    ASSERT_EQ(logs.size(), 1) << logs.join(' ').toStdString();
    QFile log(Home.filePath("Logs/" + logs[0]));
    ASSERT_TRUE(log.open(QIODevice::ReadOnly));
    EXPECT_TRUE(log.readLine().trimmed().endsWith("Info: application start."));
}

TEST_F(PublishCliTest, FailuresAreReportedInTheClientsWords) {
    struct TCase {
        const char* Name;
        QStringList Args;
        QByteArray Input;
        QString Err;
    };
    const QStringList login = {"login", "--email", "ann@example.org"};
    // Each case must exit with 1, print nothing on standard output, and print exactly the expected
    // text on standard error.
    const TCase cases[] = {
        {"wrong password: the service's message", login, "WrongPassword\n",
         "The account or the password is wrong.\n"},
        {"service down: the fixed message", QStringList{"--service", "http://127.0.0.1:1"} + login,
         "AnnPassword\n", "Login failed\n"},
        {"password too short", login, "short\n", "Incorrect account or password\n"},
        {"not an account", {"login", "--email", "ann"}, "AnnPassword\n", "Incorrect account or password\n"},
        {"nobody signed in",
         {"teams"},
         {},
         "Not signed in: run \"zanthera-publish login --email ADDRESS\" first.\n"},
    };
    for (const TCase& c : cases) {
        const TCliResult result = Run(c.Args, c.Input);
        EXPECT_EQ(result.ExitCode, 1) << c.Name << "\n" << result;
        EXPECT_EQ(result.Err, c.Err) << c.Name;
        EXPECT_EQ(result.Out, "") << c.Name;
    }

    // Signed in, then the service goes away or refuses what is asked.
    ASSERT_EQ(LoginAnn().ExitCode, 0);
    // With an account remembered, a service that does not answer and a team the user lacks still
    // fail with exit code 1.
    const TCase signedIn[] = {
        {"service down", {"--service", "http://127.0.0.1:1", "teams"}, {}, "Login failed\n"},
        {"not one of the user's teams",
         {"projects", "--team", "no-such-team"},
         {},
         "You have no team with the ID no-such-team: run \"zanthera-publish teams\" for the list.\n"},
    };
    for (const TCase& c : signedIn) {
        const TCliResult result = Run(c.Args, c.Input);
        EXPECT_EQ(result.ExitCode, 1) << c.Name << "\n" << result;
        EXPECT_EQ(result.Err, c.Err) << c.Name;
    }
    // For an unknown project only a non-empty error is required, not a fixed text.
    const TCliResult unknownProject = Run({"prototypes", "--project", "no-such-project"});
    EXPECT_EQ(unknownProject.ExitCode, 1) << unknownProject;
    EXPECT_FALSE(unknownProject.Err.trimmed().isEmpty());
}

TEST_F(PublishCliTest, PasswordFromTheEnvironmentAndServiceOptionBeforeTheEnvironment) {
    // ZANTHERA_SERVICE names an address where nothing answers, so the login below succeeds only if
    // --service, given after the command, takes precedence. The password comes from
    // ZANTHERA_PASSWORD because no input is written.
    Env.insert("ZANTHERA_SERVICE", "http://127.0.0.1:1");
    Env.insert("ZANTHERA_PASSWORD", TVeltServiceHost::Password);
    const TCliResult login = Run({"login", "--email", "13900000001", "--service", Host.Base()});
    ASSERT_EQ(login.ExitCode, 0) << login;
    EXPECT_EQ(Run({"--service", Host.Base(), "whoami"}).Out, "13900000001\n");
    // The variable alone names a service that is down.
    EXPECT_EQ(Run({"whoami"}).Err, "Login failed\n");
}

TEST_F(PublishCliTest, WrongUsageExitsWithTwo) {
    // Each case must exit with 2 and point the user to a "Run "zanthera-publish ..." hint: missing
    // or unknown commands, unknown or repeated options, stray arguments, values where none belong,
    // missing values, and services that are not http addresses.
    const QStringList cases[] = {
        {},
        {"frobnicate"},
        {"teams", "--colour"},
        {"teams", "extra"},
        {"teams", "--json", "--json"},
        {"teams", "--json=yes"},
        {"--json", "teams"},
        {"login"},
        {"login", "--email"},
        {"prototypes"},
        {"prototypes", "--project", "--json"},
        {"--service", "ftp://velt.example.com", "teams"},
        {"--service", "velt.example.com", "teams"},
        {"publish", "--project", "p"},
        {"publish", "--project", "p", "--prototype", "a", "--name", "b"},
    };
    for (const QStringList& args : cases) {
        const TCliResult result = Run(args);
        EXPECT_EQ(result.ExitCode, 2) << args.join(' ').toStdString() << "\n" << result;
        EXPECT_TRUE(result.Err.contains("Run \"zanthera-publish")) << result;
    }
    // A login without any password to read.
    const TCliResult noPassword = Run({"login", "--email", "ann@example.org"});
    EXPECT_EQ(noPassword.ExitCode, 2) << noPassword;
    EXPECT_TRUE(noPassword.Err.contains("ZANTHERA_PASSWORD")) << noPassword;
}

TEST_F(PublishCliTest, HelpEverywhere) {
    const struct {
        QStringList Args;
        QString Shows;
    } cases[] = {
        {{"--help"}, "Usage: zanthera-publish [--service URL] COMMAND [OPTIONS]"},
        {{"-h"}, "prototypes --project ID [--json]"},
        {{"login", "--help"}, "--email ADDRESS"},
        {{"--service", "not-even-a-url", "projects", "-h"}, "--team ID"},
        {{"publish", "--help"}, "--project ID (--prototype ID | --name NAME)"},
        {{"previews", "--json", "--help"}, "Usage: zanthera-publish [--service URL] previews [--json]"},
    };
    // --help or -h exits with 0 wherever it appears, even beside an invalid service or other
    // options.
    for (const auto& c : cases) {
        const TCliResult result = Run(c.Args);
        EXPECT_EQ(result.ExitCode, 0) << result;
        EXPECT_TRUE(result.Out.contains(c.Shows)) << c.Shows.toStdString() << "\n" << result;
    }
}

// Publications of a generated prototype served by axure-preview on ports of the test's own: the
// program looks for previews from ZANTHERA_PREVIEW_FIRST_PORT on.
class PublishCliPreviewTest : public PublishCliTest {
protected:
    void SetUp() override {
        PublishCliTest::SetUp();
        // The texts of ZanMessage are compared below, so the default language must be loaded.
        ASSERT_TRUE(TLanguageManager::GetInstance().LoadDefaultLanguage());
        // The program scans for previews from FirstPort across TPreviewManager::PortCount ports,
        // so a free block of that size keeps other servers out of its view.
        FirstPort = FreePortRange(TPreviewManager::PortCount);
        Env.insert("ZANTHERA_PREVIEW_FIRST_PORT", QString::number(FirstPort));
        Folder = Home.filePath("prototype");
    }

    QStringList PublishArgs(const QStringList& more) const {
        // Every publication goes to the Landing project; the callers add how the prototype is
        // chosen.
        return QStringList{"publish", "--project", Id(Host.Landing)} + more;
    }

    int FirstPort = 0;
    QString Folder;
};

TEST_F(PublishCliPreviewTest, PublishesTheWholePrototypeThenNothingThenAPatch) {
    ASSERT_EQ(LoginAnn().ExitCode, 0);
    // Generates an eight-page prototype with a fixed seed, so the same content is produced on each
    // run.
    RunAxureGen({"--out", Folder, "--pages", "8", "--seed", "4"});
    // Served at an offset inside the scanned range, so finding it means the scan covered more than
    // the first port.
    TPreviewProcess preview(Folder, FirstPort + 3, {"--file-name", "Shop"});

    const nlohmann::json previews = Json(Run({"previews", "--json"}));
    ASSERT_EQ(previews.size(), 1u) << previews;
    EXPECT_EQ(previews[0]["port"], FirstPort + 3);
    EXPECT_EQ(previews[0]["name"], "Shop");

    // --name creates the prototype, which the project lists from then on.
    const TCliResult full = Run(PublishArgs({"--name", "Shop", "--json"}));
    ASSERT_EQ(full.ExitCode, 0) << full;
    const nlohmann::json fullDocument = Json(full);
    EXPECT_EQ(fullDocument["result"], "key_upload_success");
    EXPECT_EQ(fullDocument["mode"], "full");
    // A new prototype ID, different from the existing Home prototype.
    const QString prototypeID = QString::fromStdString(fullDocument["prototypeID"]);
    ASSERT_FALSE(prototypeID.isEmpty());
    EXPECT_NE(prototypeID, Id(Host.Home));
    EXPECT_EQ(fullDocument["projectID"], Host.Landing);
    EXPECT_TRUE(QString::fromStdString(fullDocument["url"])
                    .endsWith("/app/" + Id(Host.Landing) + "/prototype/" + prototypeID))
        << fullDocument;
    EXPECT_GT(fullDocument["packageBytes"].get<qint64>(), 0);
    EXPECT_FALSE(fullDocument["baseHash"].get<std::string>().empty());
    EXPECT_FALSE(fullDocument["pageClientHash"].get<std::string>().empty());
    EXPECT_TRUE(Run({"prototypes", "--project", Id(Host.Landing)}).Out.contains(prototypeID + "  Shop\n"));

    // The same name finds that prototype again; nothing changed, so nothing goes; text output.
    const TCliResult again = Run(PublishArgs({"--name", "Shop"}));
    ASSERT_EQ(again.ExitCode, 0) << again;
    // The first line says an update is being checked, the second-to-last that no upload is needed,
    // and the last gives the prototype's address.
    const QStringList lines = again.Out.split('\n', Qt::SkipEmptyParts);
    ASSERT_GE(lines.size(), 3) << again;
    EXPECT_EQ(lines.front(), ZanMessage(TZanMessageID::msgCheckingNeedUpdate));
    EXPECT_EQ(lines[lines.size() - 2], ZanMessage(TZanMessageID::msgNoNeedUpload).simplified());
    EXPECT_EQ(lines.back(), QString::fromStdString(fullDocument["url"]));

    // Changes two pages, adds one and removes one, so the next publication must be a patch.
    RunAxureGen({"mutate", "--dir", Folder, "--change", "2", "--add", "1", "--remove", "1", "--seed", "2"});
    const TCliResult patch =
        Run(PublishArgs({"--prototype", prototypeID, "--port", QString::number(FirstPort + 3), "--json"}));
    ASSERT_EQ(patch.ExitCode, 0) << patch;
    const nlohmann::json patchDocument = Json(patch);
    EXPECT_EQ(patchDocument["result"], "key_upload_success");
    EXPECT_EQ(patchDocument["mode"], "patch");
    EXPECT_GT(patchDocument["packageBytes"].get<qint64>(), 0);
    // A patch with these few changes must be smaller than the full package.
    EXPECT_LT(patchDocument["packageBytes"].get<qint64>(), fullDocument["packageBytes"].get<qint64>());
    EXPECT_NE(patchDocument["pageClientHash"], fullDocument["pageClientHash"]);
}

TEST_F(PublishCliPreviewTest, RefusesWithoutASinglePreviewToPublish) {
    ASSERT_EQ(LoginAnn().ExitCode, 0);
    const QString noPreview = ZanMessage(TZanMessageID::msgNoAxurePreview);
    // With no preview running, "previews" prints the message on standard output, while publish
    // exits with 1 and prints it on standard error.
    EXPECT_EQ(Run({"previews"}).Out, noPreview + "\n");
    const TCliResult none = Run(PublishArgs({"--name", "Shop"}));
    EXPECT_EQ(none.ExitCode, 1) << none;
    EXPECT_EQ(none.Err, noPreview + "\n");

    RunAxureGen({"--out", Folder, "--pages", "2"});
    TPreviewProcess first(Folder, FirstPort, {"--file-name", "One"});
    TPreviewProcess second(Folder, FirstPort + 6, {"--file-name", "Two"});
    // With two previews, publish refuses and lists each port on its own indented line, pointing to
    // --port N.
    const TCliResult several = Run(PublishArgs({"--prototype", Id(Host.Home)}));
    EXPECT_EQ(several.ExitCode, 1) << several;
    EXPECT_TRUE(several.Err.contains("--port N")) << several;
    for (int port : {FirstPort, FirstPort + 6})
        EXPECT_TRUE(several.Err.contains(QStringLiteral("\n  %1  ").arg(port))) << several;
    const TCliResult wrongPort =
        Run(PublishArgs({"--prototype", Id(Host.Home), "--port", QString::number(FirstPort + 1)}));
    EXPECT_EQ(wrongPort.ExitCode, 1) << wrongPort;
    EXPECT_TRUE(wrongPort.Err.contains("previews")) << wrongPort;
}

// The program and the desktop program's user manager share the remembered account.
TEST_F(PublishCliTest, SharesTheRememberedAccountWithTheUserManager) {
    ASSERT_TRUE(TLanguageManager::GetInstance().LoadDefaultLanguage());
    // TUserManager reaches the service through VeltModel, so its addresses must name the host.
    VeltModel().InitServiceURLs(Host.Base());
    {
        // Scoped so this manager is destroyed before the program runs and reads the account it
        // remembered.
        TUserManager manager;
        bool done = false;
        manager.Login(
            "ann@example.org", TVeltServiceHost::Password, [&] { done = true; },
            [&](const QString& message) { ADD_FAILURE() << message.toStdString(), done = true; });
        // qWaitFor keeps processing events until a callback sets done, or fails after 30 s.
        ASSERT_TRUE(QTest::qWaitFor([&] { return done; }, 30000));
    }
    FreeVeltModel();
    // Unlike SetUp, no private home is set here, so the program reads the user file that the
    // manager above saved.
    Env = QProcessEnvironment::systemEnvironment(); // this test binary's own home
    Env.insert("ZANTHERA_SERVICE", Host.Base());
    EXPECT_EQ(Run({"whoami"}).Out, "ann@example.org\n");
    ASSERT_EQ(Run({"logout"}).ExitCode, 0);

    // A new manager reads the file after the program's logout: the email stays, while the password
    // and token are cleared.
    TUserManager manager;
    ASSERT_NE(manager.CurrentUser(), nullptr);
    EXPECT_EQ(manager.CurrentUser()->Email(), "ann@example.org");
    EXPECT_TRUE(manager.CurrentUser()->Password().isEmpty());
    EXPECT_TRUE(manager.CurrentUser()->Token().isEmpty());
}
