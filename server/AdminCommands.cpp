/*
 * Parses the velt-server command line and runs one command. Run looks up the first argument in the
 * Commands table and collects the "--name value" pairs into a multimap, accepting only that
 * command's known options. It then dispatches to a member, which reads the options with One,
 * Needed and All. Each administration command opens velt.db in the --data folder (creating the
 * folder), checks the teams, accounts and app sets it refers to, and prints the new ID on standard
 * output. Serve instead starts TVeltServer and blocks until SIGINT or SIGTERM. Usage errors exit
 * with 2 and other failures with 1.
 */
#include "AdminCommands.h"

#include "PasswordHash.h"
#include "VeltServer.h"
#include "VeltStore.h"
#include "tolvek/http/SigningKey.h"

#include <csignal>
#include <functional>
#include <iostream>
#include <pthread.h>
#include <stdexcept>

namespace {
// A command's name, the usage text printed for --help and after usage errors, and the only option
// names Run accepts for it.
struct TCommand {
    const char* Name;
    const char* Usage;
    std::vector<std::string> Known; // option names without "--"
};

// The order here is the order of the help output. Run dispatches by Name, so a new entry also
// needs a branch in Run's dispatch; otherwise it falls through to Seed.
const std::vector<TCommand> Commands = {
    {"serve",
     "velt-server serve --data DIR [--listen HOST:PORT] [--tls-cert FILE --tls-key FILE] [--max-package-mb "
     "N]\n"
     "                  [--plugin-installer FILE --plugin-version VERSION [--plugin-stars 1|3|5]] [--quiet]\n"
     "  Serves the API under /apiforapp/v1/ and the web pages (default --listen 127.0.0.1:8700).\n"
     "  The request signing key comes from ZANTHERA_SIGNING_KEY (built-in default when unset).\n"
     "  Each request is logged on standard error (method, path, status, time) unless --quiet is given.",
     {"data", "listen", "tls-cert", "tls-key", "max-package-mb", "plugin-installer", "plugin-version",
      "plugin-stars", "quiet"}},
    {"add-user",
     "velt-server add-user --data DIR (--email ADDRESS | --phone NUMBER) [--email ... --phone ...] [--name "
     "NAME]\n"
     "                     [--team TEAM]...\n"
     "  Adds an account; the password is read from the first line of standard input.\n"
     "  TEAM is a team's ID or name; the first becomes the default team.",
     {"data", "email", "phone", "name", "team"}},
    {"add-team",
     "velt-server add-team --data DIR --name NAME [--member ACCOUNT]...\n"
     "  Adds a team and prints its ID; ACCOUNT is a member's e-mail or phone.",
     {"data", "name", "member"}},
    {"add-app-set",
     "velt-server add-app-set --data DIR --team TEAM --name NAME [--parent APP_SET_ID]\n"
     "  Adds an app set (a folder of projects) and prints its ID.",
     {"data", "team", "name", "parent"}},
    {"add-project",
     "velt-server add-project --data DIR --team TEAM --name NAME [--app-set APP_SET_ID]\n"
     "  Adds a project and prints its ID.",
     {"data", "team", "name", "app-set"}},
    {"add-prototype",
     "velt-server add-prototype --data DIR --project PROJECT_ID --name NAME\n"
     "  Adds an empty Axure prototype to a project and prints its ID.",
     {"data", "project", "name"}},
    {"seed",
     "velt-server seed --data DIR [--email ADDRESS]\n"
     "  Adds demo data: an account (default demo@zanthera.example, phone 13800000000; the password is read\n"
     "  from the first line of standard input), two teams, nested app sets, projects and prototypes.",
     {"data", "email"}},
};

// Linear search of the static table; the returned pointer stays valid for the whole run, and null
// means the command is unknown.
const TCommand* FindCommand(const std::string& name) {
    for (const auto& command : Commands)
        if (name == command.Name) return &command;
    return nullptr;
}

// Returns a value given for the option, or the fallback when the option is absent. An option given
// with an empty value returns empty, not the fallback. Repeated options are read with All.
std::string One(const std::multimap<std::string, std::string>& options, const std::string& name,
                const std::string& fallback = "") {
    const auto it = options.find(name);
    return it == options.end() ? fallback : it->second;
}

// An empty value counts as missing. The invalid_argument makes Run print the message and the usage
// and return 2.
std::string Needed(const std::multimap<std::string, std::string>& options, const std::string& name) {
    const std::string value = One(options, name);
    if (value.empty()) throw std::invalid_argument("--" + name + " is missing");
    return value;
}

// Returns every value of a repeated option in the order given on the command line, since a
// multimap keeps equal keys in insertion order. Example: "--team a --team b" gives {"a", "b"}.
std::vector<std::string> All(const std::multimap<std::string, std::string>& options,
                             const std::string& name) {
    std::vector<std::string> values;
    for (auto [it, end] = options.equal_range(name); it != end; ++it)
        values.push_back(it->second);
    return values;
}

// The lookup goes through store.FindTeam. A missing team is a runtime_error, so Run prints only
// the message and returns 1, without the usage text.
TTeamRow NeedTeam(TVeltStore& store, const std::string& team) {
    const auto row = store.FindTeam(team);
    if (!row) throw std::runtime_error("there is no team \"" + team + "\": add it with add-team first");
    return *row;
}

// Creates the folder and its parents so a fresh path works on first use; a filesystem failure
// throws and ends the command with exit code 1.
std::filesystem::path DataFolder(const std::multimap<std::string, std::string>& options) {
    const std::filesystem::path folder = Needed(options, "data");
    std::filesystem::create_directories(folder);
    return folder;
}
} // namespace

TAdminCommands::TAdminCommands(std::istream& in, std::ostream& out, std::ostream& err)
    : FIn(in), FOut(out), FErr(err) {}

// With no arguments the help goes to standard error and the exit code is 2, as for any usage
// error. An explicit help request prints to standard output and returns 0.
int TAdminCommands::Run(const std::vector<std::string>& args) {
    if (args.empty() || args[0] == "--help" || args[0] == "-h" || args[0] == "help") {
        (args.empty() ? FErr : FOut) << "velt-server: the Velt service for ZantheraCloud.\n\nCommands:\n";
        for (const auto& command : Commands)
            (args.empty() ? FErr : FOut) << "\n" << command.Usage << "\n";
        return args.empty() ? 2 : 0;
    }
    const TCommand* command = FindCommand(args[0]);
    if (!command) {
        FErr << "velt-server: unknown command \"" << args[0] << "\"; run velt-server --help for the list\n";
        return 2;
    }
    TOptions options;
    // Each argument must be "--name" with a known name. "quiet" takes no value, and every other
    // option consumes the next argument even if it starts with "--". Example: "add-team --data d
    // --member a --member b" gives data=d, member=a, member=b. A help flag anywhere prints only
    // this command's usage.
    for (size_t i = 1; i < args.size(); ++i) {
        if (args[i] == "--help" || args[i] == "-h") {
            FOut << command->Usage << "\n";
            return 0;
        }
        // An argument without the "--" prefix gets an empty name, which no Known list contains, so
        // stray words are refused as unknown options.
        const std::string name = args[i].rfind("--", 0) == 0 ? args[i].substr(2) : "";
        bool known = false;
        for (const auto& k : command->Known)
            known = known || k == name;
        if (!known) {
            FErr << "velt-server " << command->Name << ": unknown option \"" << args[i] << "\"\n"
                 << command->Usage << "\n";
            return 2;
        }
        if (name == "quiet") {
            options.emplace(name, "1");
            continue;
        }
        if (i + 1 >= args.size()) {
            FErr << "velt-server " << command->Name << ": " << args[i] << " needs a value\n";
            return 2;
        }
        options.emplace(name, args[++i]);
    }
    // invalid_argument marks bad usage and is answered with the usage text and 2. Any other
    // exception is a failed operation and gives 1.
    try {
        const std::string name = command->Name;
        if (name == "serve") return Serve(options);
        if (name == "add-user") return AddUser(options);
        if (name == "add-team") return AddTeam(options);
        if (name == "add-app-set") return AddAppSet(options);
        if (name == "add-project") return AddProject(options);
        if (name == "add-prototype") return AddPrototype(options);
        return Seed(options);
    } catch (const std::invalid_argument& e) {
        FErr << "velt-server " << command->Name << ": " << e.what() << "\n" << command->Usage << "\n";
        return 2;
    } catch (const std::exception& e) {
        FErr << "velt-server " << command->Name << ": " << e.what() << "\n";
        return 1;
    }
}

// Reads only the first line of standard input and strips a trailing carriage return, so input with
// CRLF line endings gives the same password. Empty or closed input yields an empty string, which
// the length check refuses.
std::string TAdminCommands::ReadPassword() {
    std::string password;
    std::getline(FIn, password);
    if (!password.empty() && password.back() == '\r') password.pop_back();
    if (password.size() < 6)
        throw std::runtime_error("the password read from standard input must have at least 6 characters");
    return password;
}

// Builds the server options from the command line, starts the server and blocks the calling thread
// until a stop signal arrives.
int TAdminCommands::Serve(const TOptions& options) {
    TServerOptions server;
    server.DataFolder = DataFolder(options);
    const std::string listen = One(options, "listen", "127.0.0.1:8700");
    const size_t colon = listen.rfind(':');
    if (colon == std::string::npos)
        throw std::invalid_argument("--listen needs HOST:PORT, for example 127.0.0.1:8700");
    server.Host = listen.substr(0, colon);
    // stoi and stoull throw invalid_argument or out_of_range, both derived from logic_error; they
    // are turned into a usage error. A trailing non-digit is ignored: "8700x" gives 8700. Example:
    // --max-package-mb 2 gives 2 * 1024 * 1024 = 2097152 bytes.
    try {
        server.Port = std::stoi(listen.substr(colon + 1));
        server.MaxPackageBytes = std::stoull(One(options, "max-package-mb", "1024")) * 1024 * 1024;
        server.PluginStars = std::stoi(One(options, "plugin-stars", "1"));
    } catch (const std::logic_error&) {
        throw std::invalid_argument("a port, size or level is not a number");
    }
    server.TlsCert = One(options, "tls-cert");
    server.TlsKey = One(options, "tls-key");
    server.PluginInstaller = One(options, "plugin-installer");
    server.PluginVersion = One(options, "plugin-version");
    // An installer needs a version, but a version without an installer is accepted.
    if (!server.PluginInstaller.empty() && server.PluginVersion.empty())
        throw std::invalid_argument("--plugin-installer needs --plugin-version");
    server.SigningKey = zanthera::SigningKey();
    // Run stores "quiet" as "1", so any non-empty value means logging is off.
    server.LogRequests = One(options, "quiet").empty();

    // SIGINT and SIGTERM are taken by a waiting thread, not by a handler, so stopping is ordinary code.
    sigset_t stopSignals;
    // The mask is set before TVeltServer is constructed and started. Threads created afterwards
    // inherit it, so the signals stay pending for sigwait instead of ending the process.
    sigemptyset(&stopSignals);
    sigaddset(&stopSignals, SIGINT);
    sigaddset(&stopSignals, SIGTERM);
    pthread_sigmask(SIG_BLOCK, &stopSignals, nullptr);
    TVeltServer velt(server);
    // Start returns the port actually bound, and that port is printed rather than the requested
    // one.
    const int port = velt.Start();
    FErr << "velt-server: serving " << server.DataFolder.string() << " at "
         << (server.TlsCert.empty() ? "http://" : "https://") << server.Host << ":" << port << "\n";
    int signal = 0;
    // Blocks until SIGINT or SIGTERM arrives, then stops the server and exits with 0.
    sigwait(&stopSignals, &signal);
    FErr << "velt-server: stopping\n";
    velt.Stop();
    return 0;
}

// At least one of e-mail and phone is needed. The display name defaults to the e-mail, or to the
// phone when no e-mail is given.
int TAdminCommands::AddUser(const TOptions& options) {
    const std::string email = One(options, "email");
    const std::string phone = One(options, "phone");
    if (email.empty() && phone.empty()) throw std::invalid_argument("give --email or --phone");
    TVeltStore store(DataFolder(options) / "velt.db");
    std::vector<TTeamRow> teams;
    // Every team is resolved before anything is written, so an unknown team fails before the
    // account is created or the password is read.
    for (const auto& team : All(options, "team"))
        teams.push_back(NeedTeam(store, team));
    const int64_t id = store.AddUser(email, phone, One(options, "name", email.empty() ? phone : email),
                                     TPasswordHash::Make(ReadPassword()));
    // Membership is added for each named team in command-line order; the first team given becomes
    // the default.
    for (const auto& team : teams)
        store.AddMember(team.Id, id);
    if (!teams.empty()) store.SetDefaultTeam(id, teams.front().Id);
    FOut << id << "\n";
    return 0;
}

// Every --member account is resolved before the team is added, so an unknown account leaves no
// team behind.
int TAdminCommands::AddTeam(const TOptions& options) {
    TVeltStore store(DataFolder(options) / "velt.db");
    const std::string name = Needed(options, "name");
    std::vector<TUserRow> members;
    for (const auto& account : All(options, "member")) {
        const auto user = store.FindUser(account);
        if (!user)
            throw std::runtime_error("there is no account \"" + account + "\": add it with add-user first");
        members.push_back(*user);
    }
    const std::string id = store.AddTeam(name);
    for (const auto& user : members) {
        store.AddMember(id, user.Id);
        // A member who has no default team yet gets this team as the default; existing defaults
        // are kept.
        if (user.DefaultTeamId.empty()) store.SetDefaultTeam(user.Id, id);
    }
    FOut << id << "\n";
    return 0;
}

// Without --parent the app set is placed at the top level. A parent must be an existing app set of
// the same team. The last argument of AddApp marks the new entry as an app set.
int TAdminCommands::AddAppSet(const TOptions& options) {
    TVeltStore store(DataFolder(options) / "velt.db");
    const auto team = NeedTeam(store, Needed(options, "team"));
    const std::string parent = One(options, "parent");
    if (!parent.empty()) {
        const auto set = store.FindApp(parent);
        if (!set || !set->IsAppSet || set->TeamId != team.Id)
            throw std::runtime_error("--parent " + parent + " is not an app set of team \"" + team.Name +
                                     "\"");
    }
    FOut << store.AddApp(team.Id, parent, Needed(options, "name"), true) << "\n";
    return 0;
}

// Same checks as for an app set, but the entry is added as a project (last argument false) inside
// the optional app set.
int TAdminCommands::AddProject(const TOptions& options) {
    TVeltStore store(DataFolder(options) / "velt.db");
    const auto team = NeedTeam(store, Needed(options, "team"));
    const std::string set = One(options, "app-set");
    if (!set.empty()) {
        const auto row = store.FindApp(set);
        if (!row || !row->IsAppSet || row->TeamId != team.Id)
            throw std::runtime_error("--app-set " + set + " is not an app set of team \"" + team.Name + "\"");
    }
    FOut << store.AddApp(team.Id, set, Needed(options, "name"), false) << "\n";
    return 0;
}

int TAdminCommands::AddPrototype(const TOptions& options) {
    TVeltStore store(DataFolder(options) / "velt.db");
    const std::string project = Needed(options, "project");
    const auto app = store.FindApp(project);
    // Only a project may hold prototypes; an app set ID is refused like a missing one.
    if (!app || app->IsAppSet)
        throw std::runtime_error("there is no project " + project + ": list IDs with add-project's output");
    // A new prototype is created with type "sub-axure-app" and state 0, as the seed data uses for
    // current Axure prototypes.
    FOut << store.AddPrototype(app->Id, Needed(options, "name"), "sub-axure-app", 0) << "\n";
    return 0;
}

// Fills the store with demo data. The tree is Design (set) > Mobile (set) > Checkout Flow, Design
// > Dashboard, a top-level Website project, and Marketing Site in the second team. The user
// belongs to both teams, with Demo Team as the default.
int TAdminCommands::Seed(const TOptions& options) {
    TVeltStore store(DataFolder(options) / "velt.db");
    const std::string email = One(options, "email", "demo@zanthera.example");
    // The phone number is attached only to the default demo address; a custom --email gets no
    // phone.
    const int64_t user = store.AddUser(email, email == "demo@zanthera.example" ? "13800000000" : "",
                                       "Demo Designer", TPasswordHash::Make(ReadPassword()));
    const std::string team = store.AddTeam("Demo Team");
    const std::string second = store.AddTeam("Second Team");
    store.AddMember(team, user);
    store.AddMember(second, user);
    store.SetDefaultTeam(user, team);

    const std::string design = store.AddApp(team, "", "Design", true);
    const std::string mobile = store.AddApp(team, design, "Mobile", true);
    const std::string checkout = store.AddApp(team, mobile, "Checkout Flow", false);
    const std::string dashboard = store.AddApp(team, design, "Dashboard", false);
    const std::string website = store.AddApp(team, "", "Website", false);
    const std::string marketing = store.AddApp(second, "", "Marketing Site", false);
    const std::string home = store.AddPrototype(website, "Home Page", "sub-axure-app", 0);
    // One prototype gets state 1 and one the type "sub-doc-app", so the demo covers more than the
    // plain case.
    store.AddPrototype(website, "Old Home Page", "sub-axure-app", 1);
    store.AddPrototype(website, "Style Guide", "sub-doc-app", 0);
    store.AddPrototype(checkout, "Checkout", "sub-axure-app", 0);
    store.AddPrototype(dashboard, "Dashboard", "sub-axure-app", 0);
    store.AddPrototype(marketing, "Landing Page", "sub-axure-app", 0);

    // Prints the IDs that the other commands and the API calls need, such as the Website project
    // and Home Page prototype IDs.
    FOut << "account " << email << " (id " << user << ")\n"
         << "team Demo Team " << team << "\n"
         << "team Second Team " << second << "\n"
         << "project Website " << website << "\n"
         << "prototype Home Page " << home << "\n";
    return 0;
}
