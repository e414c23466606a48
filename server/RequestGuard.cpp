#include "RequestGuard.h"

#include <QCryptographicHash>
#include <QString>
#include <QStringList>
#include <openssl/crypto.h>

namespace {
const std::string SignName = "sign";
const std::string NonceName = "nonceStr";

// The signature of a list: its "name=value" texts sorted by UTF-16 code units, joined with "&",
// then "&key=" and the key, hashed with MD5 into upper-case hexadecimal.
std::string SignFields(const TFieldList& fields, const std::string& key) {
    QStringList texts;
    for (const auto& [name, value] : fields)
        texts << QString::fromStdString(name + "=" + value);
    texts.sort(Qt::CaseSensitive);
    const QString source = texts.join('&');
    if (source.trimmed().isEmpty() || key.empty()) return {};
    const QByteArray digest = QCryptographicHash::hash(
        (source + "&key=" + QString::fromStdString(key)).toUtf8(), QCryptographicHash::Md5);
    return digest.toHex().toUpper().toStdString();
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
    TFieldList source;
    for (const auto& field : signedFields)
        if (field.first != SignName) source.push_back(field);
    const std::string expected = SignFields(source, FSigningKey);
    if (expected.size() != sign.size() || CRYPTO_memcmp(expected.data(), sign.data(), sign.size()) != 0)
        return "The request signature is wrong: check that the client and the service use the same signing "
               "key.";
    if (!FStore.UseNonce(nonce, NonceWindowSeconds))
        return "The request was already received once (its nonce was used): send a new request.";
    return {};
}

std::optional<TUserRow> TRequestGuard::BearerUser(const std::string& authorization) {
    const std::string prefix = "Bearer ";
    if (authorization.compare(0, prefix.size(), prefix) != 0) return std::nullopt;
    return FStore.UserByToken(authorization.substr(prefix.size()));
}
