#pragma once

#include "ContextData.h"
#include "ProjectData.h"
#include "TeamData.h"
#include "VeltData.h"

#include <QByteArray>
#include <memory>

// The user's last choices between runs, kept in "options.zto" in the data folder as one line of JSON.
class TAppOptions {
public:
    TTeamData& Team() { return FTeamData; }
    TProjectData& Project() { return FProjectData; }
    TVeltData& VeltData() { return FVeltData; }
    TContextData& Context() { return FContextData; }

    // Writes the options to "options.zto", replacing it; failures are ignored.
    void Save();
    // The options read from "options.zto"; when it is missing or anything in it cannot be read, the
    // defaults. Members the file lacks keep their defaults; members the classes lack are dropped.
    static std::unique_ptr<TAppOptions> Load();
    // The options as the file holds them.
    QByteArray ToJson() const;

    static void DescribeMembers(TClassBuilder<TAppOptions>& members);

private:
    TTeamData FTeamData;
    TProjectData FProjectData;
    TVeltData FVeltData;
    TContextData FContextData;
};

// The shared options, loaded from the data folder's "options.zto" on first use (interface thread only).
TAppOptions& GetAppOptions();
// Releases the shared options (the main window does so when it is destroyed); the next
// GetAppOptions loads them again.
void DestroyAppOptions();
