/*
 * Registers the project and prototype identifiers with the serializer under these key names.
 */
#include "ProjectData.h"

#include "tolvek/serial/RttiUtils.h"

void TProjectData::DescribeMembers(TClassBuilder<TProjectData>& members) {
    members.Field("ProjectID", &TProjectData::ProjectID).Field("PrototypeID", &TProjectData::PrototypeID);
}
