#pragma once

#include "ParamPair.h"

// What a form field's value means: the field text, the path of a local file to send as a file part,
// or nothing (the transport skips such a field).
enum class TFormHeaderType { FhText, FhFile, FhStream };

// A form field: a pair with its kind.
class TFormHeaderPair : public TParamPair {
public:
    TFormHeaderPair(const QString& header, const QString& value, TFormHeaderType headerType)
        : TParamPair(header, value), HeaderType(headerType) {}

    TFormHeaderType HeaderType;
};
