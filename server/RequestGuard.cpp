/*
 * Verifies signed field lists by recomputing the client's sorted MD5 signature over every field
 * except the signature itself, then spends the nonce through the store; bearer headers are
 * resolved to users by token.
 */
#include "RequestGuard.h"

#include "tolvek/http/MD5Signature.h"
#include "tolvek/http/ParamHeaders.h"
#include "tolvek/http/SortSignatureSource.h"

#include <QString>
#include <openssl/crypto.h>

namespace {
const std::string SignName = "sign";
const std::string NonceName = "nonceStr";

// The signature the client computes for the same list: the HTTP library's sorted source and digest.
std::string SignFields(const TFieldList& fields, const std::string& key) {
    TParamHeaders list;
    for (const auto& [name, value] : fields)
        list.Add(QString::fromStdString(name), QString::fromStdString(value));
    const QString source = TSortSignatureSource().SortUriSource(list);
    return TMD5Signature().Signature(source, QString::fromStdString(key)).toStdString();
}
} // namespace

TRequestGuard::TRequestGuard(TVeltStore& store, std::string signingKey)
    : FStore(store), FSigningKey(std::move(signingKey)) {}

std::string TRequestGuard::CheckSignature(const TFieldList& signedFields) {
    const std::string sign = TFormText::Value(signedFields, SignName);
    const std::string nonce = TFormText::Value(signedFields, NonceName);
    if (sign.empty() || nonce.empty())
        return "The request is not signed: it needs the parameters \"nonceStr\" and \"sign\". Update the "
               "client.";
    // The sign pair is left out because it cannot cover itself; the nonce stays in, so it is
    // signed too.
    TFieldList source;
    for (const auto& field : signedFields)
        if (field.first != SignName) source.push_back(field);
    const std::string expected = SignFields(source, FSigningKey);
    // Lengths are compared first, then the bytes in constant time with CRYPTO_memcmp.
    if (expected.size() != sign.size() || CRYPTO_memcmp(expected.data(), sign.data(), sign.size()) != 0)
        return "The request signature is wrong: check that the client and the service use the same signing "
               "key.";
    // The nonce is spent only after the signature matches, so a wrongly signed request leaves it
    // unused.
    if (!FStore.UseNonce(nonce, NonceWindowSeconds))
        return "The request was already received once (its nonce was used): send a new request.";
    return {};
}

std::optional<TUserRow> TRequestGuard::BearerUser(const std::string& authorization) {
    const std::string prefix = "Bearer ";
    // A value shorter than the prefix or with another scheme, including a lower-case bearer, gives
    // nothing.
    if (authorization.compare(0, prefix.size(), prefix) != 0) return std::nullopt;
    return FStore.UserByToken(authorization.substr(prefix.size()));
}
