#pragma once

#include <QString>

// The user data of a password or token sign-in.
struct TVeltUserInfo {
    int ID = 0;
    QString Token;
    QString DefaultVeltTeamID;
};
