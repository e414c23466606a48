/*
 * Signs a text by hashing it with the secret appended after "&key=".
 */
#include "MD5Signature.h"

#include "tolvek/SystemUtils.h"

QString TMD5Signature::Signature(const QString& source, const QString& secret) const {
    if (source.trimmed().isEmpty() || secret.isEmpty()) return {};
    return TextMD5(source + QStringLiteral("&key=") + secret);
}
