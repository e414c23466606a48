#pragma once

#include <QString>
#include <nlohmann/json_fwd.hpp>
#include <optional>

// Reading the service's JSON replies: a missing member, or one of another type, reads as 0, empty
// text, false or an empty value, never as an error.
namespace JsonReader {

// The text parsed as JSON, or nothing when it is not JSON.
std::optional<nlohmann::json> Parse(const QString& text);

// The member at the dotted path ("payload.user.id"), or a null value.
const nlohmann::json& Member(const nlohmann::json& object, const char* path);
int Int(const nlohmann::json& object, const char* path);
QString String(const nlohmann::json& object, const char* path);
bool Bool(const nlohmann::json& object, const char* path);

} // namespace JsonReader
