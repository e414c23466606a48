/*
 * Takes the environment's key, or the default when unset or empty.
 */
#include "SigningKey.h"

#include <cstdlib>

std::string SigningKey() {
    const char* value = std::getenv("ZANTHERA_SIGNING_KEY");
    return value && *value ? value : "0123456789abcdef0123456789abcdef01234567";
}
