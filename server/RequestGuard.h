#pragma once

#include "FormText.h"
#include "VeltStore.h"

#include <optional>
#include <string>

// The checks in front of the API: request signatures with their one-time nonces, and bearer tokens.
class TRequestGuard {
public:
    // Nonces are refused when seen again within this many seconds.
    static constexpr int64_t NonceWindowSeconds = 600;

    TRequestGuard(TVeltStore& store, std::string signingKey);

    // Checks the "sign" and "nonceStr" pairs of a signed list. Returns empty text when the signature is
    // right and the nonce is new (the nonce is then used up), else the reason of the refusal.
    std::string CheckSignature(const TFieldList& signedFields);

    // The user of an "Authorization: Bearer <token>" header value, if the token is known.
    std::optional<TUserRow> BearerUser(const std::string& authorization);

private:
    TVeltStore& FStore;
    const std::string FSigningKey;
};
