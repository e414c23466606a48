#pragma once

#include "MD5Signature.h"
#include "SortSignatureSource.h"

#include <QString>

class TParamHeaders;

// Whether a text request adds a nonce and signature, and whether it checks the reply's signature.
enum class TSignatureMode { smNone, smSignParameter, smSignParameterAndContent };

// Signs parameter lists and checks signed JSON replies with the shared signing key (SigningKey.h),
// which is read anew for every digest. Holds no other state: make one wherever it is needed, on
// any thread, without a running request (velt-server checks requests with it).
class TSignature {
public:
    // The digest of the list's sorted "name=value" texts. The caller leaves the signature
    // parameter itself out of the list.
    QString SignatureURI(const TParamHeaders& headers) const;
    // The digest of a JSON text's sorted source (its "sign" member left out).
    QString SignatureSource(const QString& json) const;
    // True when the JSON object carries a "sign" member equal to the digest of the rest.
    // Throws "UnKnown Error." when the text is not a JSON object or array.
    bool IsValidSignature(const QString& json) const;
    // A new random nonce of 10 letters and digits.
    static QString BuildRandcode();

private:
    QString SignWithKey(const QString& text) const;

    TMD5Signature FSignature;
    TSortSignatureSource FSortSource;
};
