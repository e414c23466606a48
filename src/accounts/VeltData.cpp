/*
 * Forwards each team's last-project choice to the LastSelectProjectID map and registers both
 * fields with TClassBuilder under the names given here.
 */
#include "VeltData.h"

#include "tolvek/serial/RttiUtils.h"

void TVeltData::SetLastSelectProjectID(const QString& teamId, const QString& projectId) {
    LastSelectProjectID.Push(teamId, projectId);
}

QString TVeltData::GetLastSelectProjectID(const QString& teamId) const {
    return LastSelectProjectID.Get(teamId);
}

void TVeltData::DescribeMembers(TClassBuilder<TVeltData>& members) {
    members.Field("LastSelectProjectID", &TVeltData::LastSelectProjectID)
        .Field("PrivateAddress", &TVeltData::PrivateAddress);
}
