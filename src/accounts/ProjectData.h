#pragma once

#include <QString>

template <class T> class TClassBuilder;

// The project and the prototype chosen or created last.
class TProjectData {
public:
    QString ProjectID;
    QString PrototypeID;

    static void DescribeMembers(TClassBuilder<TProjectData>& members);
};
