/*
 * Lists the window fields by name for the serializer, which reads and writes them under these
 * keys.
 */
#include "ContextData.h"

#include "tolvek/serial/RttiUtils.h"

void TContextData::DescribeMembers(TClassBuilder<TContextData>& members) {
    members.Field("HasUsed", &TContextData::HasUsed)
        .Field("WindowX", &TContextData::WindowX)
        .Field("WindowY", &TContextData::WindowY);
}
