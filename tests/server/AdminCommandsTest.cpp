/*
 * Runs the admin command runner in-process, with string streams standing in for stdin, stdout and
 * stderr, then opens the database the commands wrote to check the result. Commands are chained:
 * the first output line of add-team, add-app-set and add-project is used as that record's id by
 * later commands. Secrets such as passwords are read from the input stream, not from the
 * arguments. In the cases here, usage mistakes exit with 2, refused requests with 1, and --help
 * with 0.
 */
#include "AdminCommands.h"

#include "VeltStore.h"

#include <QTemporaryDir>
#include <gtest/gtest.h>
#include <sstream>

namespace {
// Exit code plus everything the command wrote to stdout and stderr.
struct TRun {
    int Exit;
    std::string Out;
    std::string Err;
};

// The input string becomes the command's stdin, for example one password line ending in '\n'.
TRun RunCommand(const std::vector<std::string>& args, const std::string& input = "") {
    std::istringstream in(input);
    std::ostringstream out, err;
    TAdminCommands commands(in, out, err);
    const int exit = commands.Run(args);
    return {exit, out.str(), err.str()};
}

// Text up to the first '\n'; find returns npos when there is none, so the whole text is returned.
std::string FirstLine(const std::string& text) {
    return text.substr(0, text.find('\n'));
}
} // namespace

TEST(AdminCommandsTest, CommandsBuildAccountsTeamsAndTrees) {
    QTemporaryDir temp;
    const std::string data = temp.path().toStdString() + "/data";
    // add-user and add-app-set name the team by its name "Studio", while add-project takes the id
    // printed here.
    const TRun team = RunCommand({"add-team", "--data", data, "--name", "Studio"});
    ASSERT_EQ(team.Exit, 0) << team.Err;
    const TRun user = RunCommand(
        {"add-user", "--data", data, "--email", "ann@example.com", "--team", "Studio"}, "ann-secret\n");
    ASSERT_EQ(user.Exit, 0) << user.Err;
    const TRun set = RunCommand({"add-app-set", "--data", data, "--team", "Studio", "--name", "Folder"});
    ASSERT_EQ(set.Exit, 0) << set.Err;
    const TRun project = RunCommand({"add-project", "--data", data, "--team", FirstLine(team.Out), "--name",
                                     "App", "--app-set", FirstLine(set.Out)});
    ASSERT_EQ(project.Exit, 0) << project.Err;
    const TRun prototype =
        RunCommand({"add-prototype", "--data", data, "--project", FirstLine(project.Out), "--name", "Home"});
    ASSERT_EQ(prototype.Exit, 0) << prototype.Err;

    // Opens the database file that the commands created under the data folder, to check what they
    // stored.
    TVeltStore store(data + "/velt.db");
    const auto ann = store.CheckPassword("ann@example.com", "ann-secret");
    ASSERT_TRUE(ann);
    // The team given to add-user becomes that account's default team.
    EXPECT_EQ(ann->DefaultTeamId, FirstLine(team.Out));
    EXPECT_EQ(store.FindApp(FirstLine(project.Out))->ParentId, FirstLine(set.Out));
    EXPECT_EQ(store.PrototypesOf(FirstLine(project.Out)).size(), 1u);
}

TEST(AdminCommandsTest, MistakesAreReportedWithUsage) {
    QTemporaryDir temp;
    const std::string data = temp.path().toStdString() + "/data";
    // Syntax errors exit with 2: an unknown command, a missing --name, an unknown option, or a
    // --listen value without host and port. A password that is too short and an unknown team exit
    // with 1. Every case must also write to stderr.
    struct Case {
        std::vector<std::string> Args;
        std::string Input;
        int Exit;
    } cases[] = {
        {{"launch"}, "", 2},
        {{"add-team", "--data", data}, "", 2},
        {{"add-team", "--data", data, "--colour", "red"}, "", 2},
        {{"add-user", "--data", data, "--email", "a@b.c"}, "short\n", 1},
        {{"add-project", "--data", data, "--team", "Nope", "--name", "X"}, "", 1},
        {{"serve", "--data", data, "--listen", "nohostport"}, "", 2},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.Args[0]);
        const TRun run = RunCommand(c.Args, c.Input);
        EXPECT_EQ(run.Exit, c.Exit);
        EXPECT_FALSE(run.Err.empty());
    }
    // Each command's --help exits with 0 and prints a usage line that names the command.
    for (const char* command :
         {"serve", "add-user", "add-team", "add-app-set", "add-project", "add-prototype", "seed"}) {
        const TRun help = RunCommand({command, "--help"});
        EXPECT_EQ(help.Exit, 0);
        EXPECT_NE(help.Out.find(std::string("velt-server ") + command), std::string::npos);
    }
}

TEST(AdminCommandsTest, SeedMakesTheDemoData) {
    QTemporaryDir temp;
    const std::string data = temp.path().toStdString() + "/data";
    const TRun seed = RunCommand({"seed", "--data", data}, "demo-secret\n");
    ASSERT_EQ(seed.Exit, 0) << seed.Err;
    TVeltStore store(data + "/velt.db");
    // seed creates an account that can be found by this phone number, with two teams.
    const auto user = store.FindUser("13800000000");
    ASSERT_TRUE(user);
    EXPECT_EQ(store.TeamsOf(user->Id).size(), 2u);
    const auto apps = store.AppsOfTeam(user->DefaultTeamId);
    // Counts projects whose parent is an app set that itself has a parent, i.e. nesting at least
    // two levels deep.
    int nested = 0;
    for (const auto& app : apps)
        nested += !app.ParentId.empty() && store.FindApp(app.ParentId)->IsAppSet &&
                  !store.FindApp(app.ParentId)->ParentId.empty();
    EXPECT_GE(nested, 1);
}
