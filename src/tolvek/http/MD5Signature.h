#pragma once

#include <QString>

// The digest of a signed text: MD5 of the UTF-8 of source + "&key=" + secret, as 32 upper-case
// hexadecimal digits; empty when the source is blank or the secret empty.
class TMD5Signature {
public:
    QString Signature(const QString& source, const QString& secret) const;
};
