#pragma once

#include "CliCommand.h"

#include <QList>
#include <vector>

struct TPreviewInfo;

// The publishing commands of zanthera-publish: previews (the running Axure previews) and publish (one
// publication of a running preview to a prototype, through the desktop program's publishing worker).
class TPublishCommands {
public:
    static std::vector<TCliCommand> Commands();

private:
    static void CheckPublishUsage(const TCliArguments& arguments);
    static void Previews(TCliRun& run);
    static void Publish(TCliRun& run);
    // Finds the running previews on the ten ports and hands them on from the event loop.
    static void FindPreviews(int firstPort, const std::function<void(const QList<TPreviewInfo>&)>& next);
    // Sets the service model's current prototype: the one named by --prototype, the one named --name,
    // or a new one of that name; then runs next.
    static void ChoosePrototype(TCliRun& run, const std::function<void()>& next);
    static void StartPublication(TCliRun& run, const TPreviewInfo& preview);
};
