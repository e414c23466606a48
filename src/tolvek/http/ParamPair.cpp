/*
 * Percent-encodes a value byte by byte over its UTF-8 form, and renders a pair as its name, a
 * delimiter and the encoded value.
 */
#include "ParamPair.h"

namespace {
bool IsUnreserved(unsigned char c) {
    return (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || (c >= '0' && c <= '9') || c == '-' ||
           c == '.' || c == '_' || c == '~';
}
} // namespace

QString EncodeParamValue(const QString& value, TEncodeForm form) {
    static const char Hex[] = "0123456789ABCDEF";
    const QByteArray utf8 = value.toUtf8();
    QByteArray result;
    // Each byte yields at most three characters, so this is the worst case.
    result.reserve(utf8.size() * 3);
    for (const char ch : utf8) {
        const auto c = static_cast<unsigned char>(ch);
        if (IsUnreserved(c)) {
            result.append(ch);
        } else if (c == ' ' && form == TEncodeForm::FormBody) {
            result.append('+');
        } else {
            result.append('%');
            // High nibble first, then low: the two UTF-8 bytes of "é", C3 and A9, give "%C3%A9".
            result.append(Hex[c >> 4]);
            result.append(Hex[c & 0x0F]);
        }
    }
    // The result holds only ASCII, so the Latin-1 conversion loses nothing.
    return QString::fromLatin1(result);
}

QString TParamPair::ToValue(const QString& delimiter) const {
    return Header + delimiter + EncodeParamValue(Value, TEncodeForm::Url);
}
