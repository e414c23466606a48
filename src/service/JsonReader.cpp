/*
 * Wraps nlohmann's JSON library so replies are read without exceptions. Parse turns bad text into
 * an empty optional. Member walks a dotted path and falls back to a shared static null, and the
 * typed readers build on Member, turning every mismatch into a plain default.
 */
#include "JsonReader.h"

#include <nlohmann/json.hpp>
#include <string_view>

namespace JsonReader {

std::optional<nlohmann::json> Parse(const QString& text) {
    nlohmann::json value = nlohmann::json::parse(text.toStdString(), nullptr, false);
    if (value.is_discarded()) return std::nullopt;
    return value;
}

// Example: "payload.user.id" looks up "payload", then "user", then "id". A step onto a non-object
// or a missing key yields the static null, and an empty path returns the object itself.
const nlohmann::json& Member(const nlohmann::json& object, const char* path) {
    static const nlohmann::json null;
    const nlohmann::json* current = &object;
    std::string_view rest(path);
    while (!rest.empty()) {
        const size_t dot = rest.find('.');
        const std::string name(rest.substr(0, dot));
        rest = dot == std::string_view::npos ? std::string_view() : rest.substr(dot + 1);
        if (!current->is_object()) return null;
        const auto found = current->find(name);
        if (found == current->end()) return null;
        current = &*found;
    }
    return *current;
}

int Int(const nlohmann::json& object, const char* path) {
    const nlohmann::json& value = Member(object, path);
    if (value.is_number_integer()) return value.get<int>();
    // Non-integer numbers are truncated toward zero, so 2.9 reads as 2.
    if (value.is_number()) return static_cast<int>(value.get<double>());
    return 0;
}

QString String(const nlohmann::json& object, const char* path) {
    const nlohmann::json& value = Member(object, path);
    return value.is_string() ? QString::fromStdString(value.get<std::string>()) : QString();
}

bool Bool(const nlohmann::json& object, const char* path) {
    const nlohmann::json& value = Member(object, path);
    return value.is_boolean() && value.get<bool>();
}

} // namespace JsonReader
