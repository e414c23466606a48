#pragma once

#include <QString>

// How a value is percent-encoded: in an address a blank becomes %20, in a form body a plus sign.
enum class TEncodeForm { Url, FormBody };

// UTF-8 bytes of the value; A-Z, a-z, 0-9 and "-._~" pass, every other byte becomes %XX (upper-case
// hexadecimal), except a blank in the form-body form, which becomes "+". Already encoded text is
// encoded again.
QString EncodeParamValue(const QString& value, TEncodeForm form);

// One name/value pair of a query, a header list or a form. The value is kept unencoded.
class TParamPair {
public:
    TParamPair(const QString& header, const QString& value) : Header(header), Value(value) {}
    virtual ~TParamPair() = default;

    // Header + delimiter + the address form of the encoded value.
    QString ToValue(const QString& delimiter) const;

    QString Header;
    QString Value;
};
