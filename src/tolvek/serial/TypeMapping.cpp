/*
 * Builds the tree of TMemberMap that tells a serializer which node name and node kind each member
 * uses. Populate names the root after the type, or after a tvRoot marker. MembersOf recurses
 * through object and list members, applies each member's markers, and drops ignored members and
 * members that cannot be read back. The maps point into the TTypeInfo descriptions, so those
 * descriptions must outlive the mapping.
 */
#include "TypeMapping.h"

#include "SerialError.h"

#include <algorithm>

QString TTypeMapping::XmlSafeName(const QString& name) {
    QString safe = name;
    // "TList<TItem>" becomes "TList.TItem.", which lets a template name serve as an XML element
    // name.
    safe.replace(u'<', u'.').replace(u'>', u'.');
    return safe;
}

namespace {
// The type's name without its namespaces ("ns::TItem<a::B>" gives "TItem<a::B>").
QString ShortTypeName(const QString& qualified) {
    const qsizetype templateStart = qualified.indexOf(u'<');
    // Searching backwards only from the first "<" keeps the namespaces inside template arguments;
    // "a::b::TTeam" gives "TTeam".
    const qsizetype separator =
        qualified.lastIndexOf(QStringLiteral("::"), templateStart < 0 ? -1 : templateStart);
    return separator < 0 ? qualified : qualified.mid(separator + 2);
}
} // namespace

void TTypeMapping::Populate(const TTypeInfo& type) {
    // The reset means a second Populate keeps nothing from the first.
    FMap = TMemberMap();
    FMap.Type = &type;
    FMap.NodeName = XmlSafeName(ShortTypeName(type.Name));
    for (const TCustomTolvekAttribute& marker : type.Markers) {
        // The last tvRoot marker wins; other class markers are not used here.
        if (marker.Kind == TMarkerKind::Root) FMap.NodeName = marker.Name;
    }
    FMap.isList = type.IsList();
    FMap.List = MembersOf(type);
}

std::vector<TMemberMap> TTypeMapping::MembersOf(const TTypeInfo& type) {
    // A list's map carries its element type's members, which give the layout of each item.
    if (type.IsList()) return MembersOf(type.Element());
    // Data members first, then properties, each in registration order.
    std::vector<const TMemberInfo*> members;
    for (const TMemberInfo& member : type.Members)
        members.push_back(&member);
    // stable_partition moves fields before properties while keeping registration order within each
    // group.
    std::stable_partition(members.begin(), members.end(),
                          [](const TMemberInfo* m) { return !m->IsProperty; });

    std::vector<TMemberMap> maps;
    for (const TMemberInfo* member : members) {
        TMemberMap map;
        map.Member = member;
        map.Type = &member->Type();
        map.NodeName = member->Name;
        for (const TCustomTolvekAttribute& marker : member->Markers) {
            // Markers apply in order, so a later marker overrides an earlier NodeType. ItemElement
            // changes only the item name, never NodeName.
            switch (marker.Kind) {
            case TMarkerKind::Ignore:
                map.NodeType = TMemberNodeType::ntNone;
                break;
            case TMarkerKind::Element:
                map.NodeType = TMemberNodeType::ntElement;
                map.NodeName = marker.Name;
                break;
            case TMarkerKind::Attribute:
                map.NodeType = TMemberNodeType::ntAttribute;
                map.NodeName = marker.Name;
                break;
            case TMarkerKind::ItemElement:
                map.NodeType = TMemberNodeType::ntElement;
                map.ItemNodeName = marker.Name;
                break;
            case TMarkerKind::Custom:
            case TMarkerKind::Root:
                throw EXmlSerializationError(
                    QStringLiteral("A member can have only one TCustomXmlAttribute: %1.%2")
                        .arg(type.Name, member->Name));
            }
        }
        if (map.NodeType == TMemberNodeType::ntNone) continue;
        const TTypeInfo& memberType = *map.Type;
        if (memberType.IsList()) {
            if (map.NodeType == TMemberNodeType::ntAttribute)
                throw EXmlSerializationError(
                    QStringLiteral("TXmlAttributeAttribute not supported for this member: %1.%2")
                        .arg(type.Name, member->Name));
            map.isList = true;
        }
        const bool holdsObject = memberType.IsList() || memberType.Structured;
        // A property stays only if it is readable and either holds an object (read into in place)
        // or is writable. A read-only simple value could not be read back, so it is dropped.
        if (member->IsProperty && !(member->CanRead && (holdsObject || member->CanWrite))) continue;
        if (holdsObject) map.List = MembersOf(memberType);
        maps.push_back(std::move(map));
    }
    return maps;
}
