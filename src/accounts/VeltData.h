#pragma once

#include "MapEntity.h"

#include <QString>

template <class T> class TClassBuilder;

// Service settings: the last project per team, and the private deployment's address.
class TVeltData {
public:
    TMapEntity LastSelectProjectID; // team ID -> project ID
    QString PrivateAddress;

    void SetLastSelectProjectID(const QString& teamId, const QString& projectId);
    QString GetLastSelectProjectID(const QString& teamId) const;

    static void DescribeMembers(TClassBuilder<TVeltData>& members);
};
