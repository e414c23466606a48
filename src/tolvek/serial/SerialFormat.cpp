/*
 * Picks the serializer for a format number and hands it the type and the object or stream. A new
 * serializer is made for each call.
 */
#include "SerialFormat.h"

#include "JsonSerializer.h"
#include "SerialError.h"
#include "XmlSerializer.h"

#include <QIODevice>

namespace {
[[noreturn]] void RaiseUnknownFormat(int format) {
    throw EXmlSerializationError(
        QStringLiteral("Unknown serialization format %1: use 0 for XML or 1 for JSON.").arg(format));
}
} // namespace

std::unique_ptr<QIODevice> SaveToFormat(const TTypeInfo& type, const void* object, int format) {
    if (format == sfXml) return TXmlSerializer(type).Serialize(object);
    if (format == sfJson) return TJsonSerializer(type).Serialize(object);
    // RaiseUnknownFormat never returns, so no value is needed after it. A format of 2, for
    // example, throws.
    RaiseUnknownFormat(format);
}

void* LoadFromFormat(const TTypeInfo& type, QIODevice& stream, int format) {
    if (format == sfXml) return TXmlSerializer(type).Deserialize(stream);
    if (format == sfJson) return TJsonSerializer(type).Deserialize(stream);
    RaiseUnknownFormat(format);
}
