#pragma once

#include "tolvek/Errors.h"

// A class that cannot be mapped, or a document that cannot be written or read back (JSON and XML).
class EXmlSerializationError : public ETolvekError {
public:
    using ETolvekError::ETolvekError;
};
