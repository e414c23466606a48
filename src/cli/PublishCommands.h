#pragma once

#include "CliCommand.h"

#include <vector>

// The publishing commands of zanthera-publish: previews (the running Axure previews) and publish.
// Their options and usage are fixed here; the publishing engine is not part of this program yet, so
// running them ends with a plain failure.
class TPublishCommands {
public:
    static std::vector<TCliCommand> Commands();

private:
    static void CheckPublishUsage(const TCliArguments& arguments);
    static void NotBuilt(TCliRun& run);
};
