/*
 * Names the key and value fields for the serializer.
 */
#include "MapBean.h"

#include "tolvek/serial/RttiUtils.h"

void TMapBean::DescribeMembers(TClassBuilder<TMapBean>& members) {
    members.Field("Key", &TMapBean::Key).Field("Value", &TMapBean::Value);
}
