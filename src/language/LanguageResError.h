#pragma once

#include <tolvek/Errors.h>

// Texts missing from a built-in language; the message has one line per missing key. Fatal at start-up.
class TLanguageResError : public ETolvekError {
public:
    using ETolvekError::ETolvekError;
};
