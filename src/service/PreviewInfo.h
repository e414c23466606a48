#pragma once

#include <QString>

// One running Axure preview found on a loopback port. FilaName is the prototype's display name.
struct TPreviewInfo {
    QString FilaName;
    QString URL;
    int Port = 0;
    QString PID;
    bool IsDefaultName = false;

    void Reset() { *this = TPreviewInfo(); }
};
