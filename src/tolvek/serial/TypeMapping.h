#pragma once

#include "TypeInfo.h"

#include <QString>
#include <vector>

enum class TMemberNodeType { ntNone, ntElement, ntAttribute };

// How one member (or the root, which has no Member) is written.
struct TMemberMap {
    const TMemberInfo* Member = nullptr;
    const TTypeInfo* Type = nullptr; // the member's type (for lists the list type)
    QString NodeName;
    QString ItemNodeName; // XML element name of list items; empty means "item"
    TMemberNodeType NodeType = TMemberNodeType::ntElement;
    bool isList = false;
    // The mappings of the member's own members (object member), or of the list's element type.
    std::vector<TMemberMap> List;
};

// The mapping of a type and everything it holds, built once per serializer.
class TTypeMapping {
public:
    // Builds the mapping; throws EXmlSerializationError for members whose markers cannot be applied.
    void Populate(const TTypeInfo& type);
    const TMemberMap& Map() const { return FMap; }
    // The name of the document's root element.
    const QString& RootName() const { return FMap.NodeName; }

    // The name with every "<" and ">" replaced by ".".
    static QString XmlSafeName(const QString& name);

private:
    static std::vector<TMemberMap> MembersOf(const TTypeInfo& type);

    TMemberMap FMap;
};
