#pragma once

#include "Markers.h"

#include <QString>
#include <QtGlobal>
#include <functional>
#include <variant>
#include <vector>

// The run-time description of a serializable type and of its members, made by TypeOf<T>() (see
// RttiUtils.h) from a class's registration table.

enum class TTypeKind { tkInteger, tkInt64, tkFloat, tkEnumeration, tkUString, tkRecord, tkClass, tkMethod };

// The kind's name, as error messages show it.
QString TypeKindName(TTypeKind kind);

// A simple value as a document holds it: integer, float or text.
using TNodeValue = std::variant<qint64, double, QString>;

struct TTypeInfo;

struct TMemberInfo {
    QString Name;
    const TTypeInfo& (*Type)() = nullptr;
    std::vector<TCustomTolvekAttribute> Markers;
    bool IsProperty = false;
    bool CanRead = true;
    bool CanWrite = true;

    // Simple members. HasValue (when set) tells whether there is a value to write at all.
    std::function<bool(const void* object)> HasValue;
    std::function<TNodeValue(const void* object)> GetValue;
    std::function<void(void* object, const TNodeValue& value)> SetValue; // empty when not writable

    // Object and list members: the held object or nullptr; NewObject (when set) makes one for a member
    // that holds none, DropObject takes it away again.
    std::function<void*(void* object)> GetObject;
    std::function<void*(void* object)> NewObject;
    std::function<void(void* object)> DropObject;
};

struct TTypeInfo {
    QString Name; // type name with its namespaces
    TTypeKind Kind = TTypeKind::tkClass;
    std::vector<TCustomTolvekAttribute> Markers;

    // Simple values to and from their document form; both throw EXmlSerializationError for kinds that
    // have no document form.
    std::function<TNodeValue(const void* value)> ToNode;
    std::function<void(void* value, const TNodeValue& node)> FromNode;

    // Classes and records made of members, in registration order.
    bool Structured = false;
    std::vector<TMemberInfo> Members;

    // Structured types and lists: a new default object, and its release.
    std::function<void*()> Create;
    std::function<void(void*)> Destroy;

    // Lists: the element type and the operations on the list.
    const TTypeInfo& (*Element)() = nullptr;
    std::function<size_t(const void* list)> Count;
    std::function<const void*(const void* list, size_t index)> ItemAt;
    std::function<void(void* list)> Clear;
    std::function<void*(void* list)> AddNew; // appends a default element, returns it

    bool IsList() const { return Element != nullptr; }
};
