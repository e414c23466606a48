/*
 * Builds the sorted source text with TSortSignatureSource and hands it, with the shared key, to
 * FSignature for the digest.
 */
#include "Signature.h"

#include "SigningKey.h"
#include "tolvek/SystemUtils.h"

QString TSignature::SignatureURI(const TParamHeaders& headers) const {
    return SignWithKey(FSortSource.SortUriSource(headers));
}

QString TSignature::SignatureSource(const QString& json) const {
    QString signCode;
    return SignWithKey(FSortSource.SortJsonSource(json, signCode));
}

bool TSignature::IsValidSignature(const QString& json) const {
    QString signCode;
    const QString sorted = FSortSource.SortJsonSource(json, signCode);
    // A reply without a sign member, or a top-level array, leaves signCode empty and so fails the
    // check.
    return !signCode.isEmpty() && signCode == SignWithKey(sorted);
}

QString TSignature::BuildRandcode() {
    return RandomText(10);
}

QString TSignature::SignWithKey(const QString& text) const {
    return FSignature.Signature(text, QString::fromStdString(zanthera::SigningKey()));
}
