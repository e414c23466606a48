/*
 * Keeps the user's last choices in one shared TAppOptions. GetAppOptions loads it from the options
 * file on first use, and Save serializes the four member groups as JSON and replaces the file.
 * DescribeMembers names the members the serializer reads and writes.
 */
#include "AppOptions.h"

#include "tolvek/AppUtils.h"
#include "tolvek/FileSaver.h"
#include "tolvek/serial/SerialFormat.h"

#include <QFile>

namespace {
std::unique_ptr<TAppOptions> SharedOptions;
} // namespace

void TAppOptions::DescribeMembers(TClassBuilder<TAppOptions>& members) {
    members.Property("Team", &TAppOptions::Team)
        .Property("Project", &TAppOptions::Project)
        .Property("VeltData", &TAppOptions::VeltData)
        .Property("Context", &TAppOptions::Context);
}

QByteArray TAppOptions::ToJson() const {
    return SaveToFormat(*this, sfJson)->readAll();
}

void TAppOptions::Save() {
    try {
        SaveFileReplacing(GetOptionsFile(), ToJson());
    } catch (const std::exception&) {
        // The user only finds the last choices not preselected next time.
    }
}

std::unique_ptr<TAppOptions> TAppOptions::Load() {
    QFile file(GetOptionsFile());
    if (file.open(QIODevice::ReadOnly)) {
        try {
            return LoadFromFormat<TAppOptions>(file, sfJson);
        } catch (const std::exception&) {
            // Not JSON, or a value that does not convert: the defaults.
        }
    }
    return std::make_unique<TAppOptions>();
}

TAppOptions& GetAppOptions() {
    // After DestroyAppOptions the pointer is empty again, so the next call reads the file anew and
    // unsaved changes are dropped.
    if (!SharedOptions) SharedOptions = TAppOptions::Load();
    return *SharedOptions;
}

void DestroyAppOptions() {
    SharedOptions.reset();
}
