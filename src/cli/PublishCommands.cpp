#include "PublishCommands.h"

#include "CliArguments.h"
#include "CliRun.h"
#include "CliUsageError.h"

std::vector<TCliCommand> TPublishCommands::Commands() {
    const TCliOption json{"json", {}, "print one JSON document instead of text", false};
    return {
        {"previews",
         "[--json]",
         "list the running Axure previews found on the ten ports",
         {json},
         {},
         NotBuilt},
        {"publish",
         "--project ID (--prototype ID | --name NAME) [--team ID] [--port N] [--json]",
         "publish the running Axure preview to a prototype (a full package or a patch)",
         {{"project", "ID", "the project to publish into", true},
          {"prototype", "ID", "the prototype to replace", false},
          {"name", "NAME", "the prototype's name; it is created unless one of that name exists", false},
          {"team", "ID", "the team of the project (default: the team chosen last)", false},
          {"port", "N", "the preview's port (default: the single running preview)", false},
          json},
         CheckPublishUsage,
         NotBuilt},
    };
}

void TPublishCommands::CheckPublishUsage(const TCliArguments& arguments) {
    if (arguments.Has("prototype") == arguments.Has("name"))
        throw ECliUsageError("publish", "publish: give either --prototype ID or --name NAME");
}

void TPublishCommands::NotBuilt(TCliRun& run) {
    run.Fail(QStringLiteral("%1: publishing is not built into this version of zanthera-publish yet.")
                 .arg(run.Arguments().Command()->Name));
}
