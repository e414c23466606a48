/*
 * A team as the service lists it: display name and ID.
 */
#pragma once

#include <QString>

struct TTeam {
    QString Name;
    QString ID;
};
