#pragma once

#include <iosfwd>
#include <map>
#include <string>
#include <vector>

// The command line of velt-server: "serve" and the administration commands that fill the data folder.
class TAdminCommands {
public:
    TAdminCommands(std::istream& in, std::ostream& out, std::ostream& err);
    // Runs the command of the arguments (without the program name); returns the process exit code.
    int Run(const std::vector<std::string>& args);

private:
    using TOptions = std::multimap<std::string, std::string>;
    int Serve(const TOptions& options);
    int AddUser(const TOptions& options);
    int AddTeam(const TOptions& options);
    int AddAppSet(const TOptions& options);
    int AddProject(const TOptions& options);
    int AddPrototype(const TOptions& options);
    int Seed(const TOptions& options);
    std::string ReadPassword();

    std::istream& FIn;
    std::ostream& FOut;
    std::ostream& FErr;
};
