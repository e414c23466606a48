#pragma once

#include <string>

// The request signing key shared with the clients: ZANTHERA_SIGNING_KEY, or the built-in default.
std::string SigningKey();
