#pragma once

// The request signing key shared by the client and the Velt service (velt-server includes this
// header too). The setting ZANTHERA_SIGNING_KEY replaces the built-in default; both sides must use
// the same value or the service refuses every signed request. Plain C++ so the server needs no Qt.

#include <cstdlib>
#include <string>

namespace zanthera {

// 40 lower-case characters.
inline constexpr const char* DefaultSigningKey = "j0q59ofw2k6jhczcg4qym01y5fn7iok9cno4no74";
inline constexpr const char* SigningKeyVariable = "ZANTHERA_SIGNING_KEY";

// The key in force: the setting when it is set and not empty, else the built-in default. Read
// anew at every call so that no copy of it lingers.
inline std::string SigningKey() {
    const char* value = std::getenv(SigningKeyVariable);
    return value != nullptr && *value != '\0' ? std::string(value) : std::string(DefaultSigningKey);
}

} // namespace zanthera
