#pragma once

#include <QString>

// Markers that rename or hide a class's members in the serialized document, or name its root. A
// registration lists them next to the member (or class) they apply to.
enum class TMarkerKind {
    Custom,      // the family's base, carries no meaning of its own
    Ignore,      // the member is not written
    Element,     // the member is a child element (a JSON member) of that name
    ItemElement, // list items are elements of that name
    Attribute,   // the member is an XML attribute of that name
    Root,        // (class) the name of the document's root element
};

struct TCustomTolvekAttribute {
    TMarkerKind Kind = TMarkerKind::Custom;
    QString Name;
};

inline TCustomTolvekAttribute tvIgnore() {
    return {TMarkerKind::Ignore, {}};
}
inline TCustomTolvekAttribute tvElement(const QString& name) {
    return {TMarkerKind::Element, name};
}
inline TCustomTolvekAttribute tvItemElement(const QString& name) {
    return {TMarkerKind::ItemElement, name};
}
inline TCustomTolvekAttribute tvAttribute(const QString& name) {
    return {TMarkerKind::Attribute, name};
}
inline TCustomTolvekAttribute tvRoot(const QString& name) {
    return {TMarkerKind::Root, name};
}
