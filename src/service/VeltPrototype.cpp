/*
 * Copies the service's members of one prototype reply into the fields, using JsonReader's typed
 * readers.
 */
#include "VeltPrototype.h"

#include "JsonReader.h"

#include <nlohmann/json.hpp>

void TVeltPrototype::ParseFromJson(const nlohmann::json& json) {
    Name = JsonReader::String(json, "name");
    ID = JsonReader::String(json, "_id");
    State = JsonReader::Int(json, "state");
    PrototypeType = JsonReader::String(json, "type");
}
