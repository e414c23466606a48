#pragma once

#include "RttiUtils.h"

#include <memory>

class QIODevice;

// The serialized forms by number.
enum TSerialFormat { sfXml = 0, sfJson = 1 };

// The document of an object in the form of that number (0 XML, 1 JSON), as a new stream at position 0.
std::unique_ptr<QIODevice> SaveToFormat(const TTypeInfo& type, const void* object, int format);
// A new object of the type read from the stream's document; the caller releases it with type.Destroy.
void* LoadFromFormat(const TTypeInfo& type, QIODevice& stream, int format);

template <class T> std::unique_ptr<QIODevice> SaveToFormat(const T& object, int format) {
    return SaveToFormat(TypeOf<T>(), &object, format);
}

template <class T> std::unique_ptr<T> LoadFromFormat(QIODevice& stream, int format) {
    return std::unique_ptr<T>(static_cast<T*>(LoadFromFormat(TypeOf<T>(), stream, format)));
}
