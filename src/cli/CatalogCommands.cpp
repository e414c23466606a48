/*
 * Implements teams, projects and prototypes. Each first passes RequireSignIn, then asks the shared
 * model to load data. The load's success callback prints text lines, or with --json one indented
 * JSON document, and ends the run; a failure message ends it with exit code 1. Projects chains two
 * loads: the teams, to resolve the chosen team, then that team's projects. ordered_json keeps keys
 * in the order they are written, so id always comes first.
 */
#include "CatalogCommands.h"

#include "AccountCommands.h"
#include "CliRun.h"
#include "language/LanguageTypes.h"
#include "service/VeltModel.h"

#include <algorithm>
#include <nlohmann/json.hpp>

namespace {
using json = nlohmann::ordered_json;

// Shared by all three commands; with no value name it is a flag.
const TCliOption JsonOption{"json", {}, "print one JSON document instead of text", false};

std::string Utf8(const QString& text) {
    // toStdString encodes as UTF-8, the encoding the JSON library expects for strings.
    return text.toStdString();
}

// The nodes of one level, app sets first, in the service's order within each group.
TVeltZtProjectList Sorted(const TVeltZtProjectList& level) {
    // SortProjects sorts in place, so the const level is copied first.
    TVeltZtProjectList sorted = level;
    SortProjects(sorted);
    return sorted;
}

json ProjectTree(const TVeltZtProjectList& level) {
    json nodes = json::array();
    for (const TVeltZtProjectPtr& node : Sorted(level)) {
        json entry = {{"id", Utf8(node->ID)}, {"name", Utf8(node->Name)}, {"isAppSet", node->IsAppSet}};
        // Only app sets carry "children", built by the same ordering one level down.
        if (node->IsAppSet) entry["children"] = ProjectTree(node->AppSets);
        nodes.push_back(std::move(entry));
    }
    return nodes;
}

// An app set reads "Name/", a project "Name  ID"; each level is indented by two more blanks.
void PrintProjectTree(const TVeltZtProjectList& level, const QString& indent) {
    for (const TVeltZtProjectPtr& node : Sorted(level)) {
        if (node->IsAppSet) {
            TCliRun::Out(indent + node->Name + "/");
            // An app set "Set" holding project 42 "Home" prints "Set/" and then "  Home  42".
            PrintProjectTree(node->AppSets, indent + "  ");
        } else {
            TCliRun::Out(indent + node->Name + "  " + node->ID);
        }
    }
}

// The team the run names with --team, else the one the desktop program would choose.
const TTeam* ChosenTeam(const TCliRun& run, const TTeamList& teams) {
    // Without --team, the model's current team is used, or none when the account has no teams.
    if (!run.Arguments().Has("team")) return teams.empty() ? nullptr : &VeltModel().CurrentTeam();
    const QString id = run.Arguments().Value("team");
    const auto found =
        std::find_if(teams.begin(), teams.end(), [&](const TTeam& team) { return team.ID == id; });
    // An ID that matches no team gives nullptr, which Projects reports together with the ID.
    return found == teams.end() ? nullptr : &*found;
}
} // namespace

std::vector<TCliCommand> TCatalogCommands::Commands() {
    return {
        {"teams", "[--json]", "list your teams; * marks the one chosen last", {JsonOption}, {}, Teams},
        {"projects",
         "[--team ID] [--json]",
         "list a team's projects as a tree, app sets first (default: the team chosen last)",
         {{"team", "ID", "the team (see the teams command)", false}, JsonOption},
         {},
         Projects},
        {"prototypes",
         "--project ID [--json]",
         "list the Axure prototypes of a project",
         {{"project", "ID", "the project (see the projects command)", true}, JsonOption},
         {},
         Prototypes},
    };
}

void TCatalogCommands::Teams(TCliRun& run) {
    TAccountCommands::RequireSignIn(run, [&run] {
        VeltModel().LoadTeams(
            [&run](const TTeamList& teams) {
                // The current ID is read once; that team gets the mark "*" in text output and
                // "current": true in JSON.
                const QString current = VeltModel().CurrentTeam().ID;
                if (run.Json()) {
                    json list = json::array();
                    for (const TTeam& team : teams)
                        list.push_back({{"id", Utf8(team.ID)},
                                        {"name", Utf8(team.Name)},
                                        {"current", team.ID == current}});
                    TCliRun::PrintJson(list);
                } else {
                    for (const TTeam& team : teams)
                        TCliRun::Out((team.ID == current ? "* " : "  ") + team.ID + "  " + team.Name);
                }
                run.Succeed();
            },
            [&run](const QString& message) { run.Fail(message); });
    });
}

void TCatalogCommands::Projects(TCliRun& run) {
    TAccountCommands::RequireSignIn(run, [&run] {
        VeltModel().LoadTeams(
            [&run](const TTeamList& teams) {
                const TTeam* team = ChosenTeam(run, teams);
                if (!team) {
                    // With no teams at all there is nothing to choose from, so the no-team message
                    // replaces the unknown-ID message.
                    if (teams.empty()) return run.Fail(ZanMessage(TZanMessageID::msgNoSelectedTeam));
                    return run.Fail(QStringLiteral("You have no team with the ID %1: run \"zanthera-publish "
                                                   "teams\" for the list.")
                                        .arg(run.Arguments().Value("team")));
                }
                VeltModel().LoadProjects(
                    team->ID,
                    [&run](const TVeltZtProjectList& projects) {
                        // In JSON an empty tree prints as [] instead of the empty-app-set message.
                        if (run.Json())
                            TCliRun::PrintJson(ProjectTree(projects));
                        else if (projects.empty())
                            TCliRun::Out(ZanMessage(TZanMessageID::msgAppSetEmpty));
                        else
                            PrintProjectTree(projects, {});
                        run.Succeed();
                    },
                    [&run](const QString& message) { run.Fail(message); });
            },
            [&run](const QString& message) { run.Fail(message); });
    });
}

void TCatalogCommands::Prototypes(TCliRun& run) {
    TAccountCommands::RequireSignIn(run, [&run] {
        VeltModel().LoadPrototypes(
            run.Arguments().Value("project"),
            [&run](const TVeltPrototypeList& prototypes) {
                if (run.Json()) {
                    json list = json::array();
                    for (const TVeltPrototypePtr& prototype : prototypes)
                        list.push_back({{"id", Utf8(prototype->ID)}, {"name", Utf8(prototype->Name)}});
                    TCliRun::PrintJson(list);
                } else if (prototypes.empty()) {
                    TCliRun::Out(ZanMessage(TZanMessageID::msgNoDocument));
                } else {
                    for (const TVeltPrototypePtr& prototype : prototypes)
                        TCliRun::Out(prototype->ID + "  " + prototype->Name);
                }
                run.Succeed();
            },
            [&run](const QString& message) { run.Fail(message); });
    });
}
