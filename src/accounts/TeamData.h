#pragma once

#include <QString>

template <class T> class TClassBuilder;

// The team chosen last.
class TTeamData {
public:
    QString TeamID;

    static void DescribeMembers(TClassBuilder<TTeamData>& members);
};
