#pragma once

#include <QString>
#include <memory>
#include <nlohmann/json_fwd.hpp>

// A prototype of a project. BaseHash, TaskKey and IsPartialUpdate belong to the publishing flow and
// never come from a reply.
class TVeltPrototype {
public:
    QString Name;
    QString ID;
    int State = 0;
    QString PrototypeType;
    QString BaseHash;
    QString TaskKey;
    bool IsPartialUpdate = false;

    // Reads "name", "_id", "state" and "type"; the other fields stay as they are.
    void ParseFromJson(const nlohmann::json& json);
};

using TVeltPrototypePtr = std::shared_ptr<TVeltPrototype>;
