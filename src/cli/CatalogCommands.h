#pragma once

#include "CliCommand.h"

#include <vector>

// The listing commands of zanthera-publish: teams, projects (the tree of a team) and prototypes (of a
// project), as text or as one JSON document (--json).
class TCatalogCommands {
public:
    static std::vector<TCliCommand> Commands();

private:
    static void Teams(TCliRun& run);
    static void Projects(TCliRun& run);
    static void Prototypes(TCliRun& run);
};
