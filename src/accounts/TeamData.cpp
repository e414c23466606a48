/*
 * Registers the team identifier with the serializer under this key name.
 */
#include "TeamData.h"

#include "tolvek/serial/RttiUtils.h"

void TTeamData::DescribeMembers(TClassBuilder<TTeamData>& members) {
    members.Field("TeamID", &TTeamData::TeamID);
}
