/*
 * Wraps pugixml lookups and writes so callers can pass QString names and values, which are
 * converted to UTF-8 for the library and back.
 */
#include "XmlUtils.h"

pugi::xml_node FindChild(const pugi::xml_node& element, const QString& name) {
    return element.child(name.toUtf8().constData());
}

QString GetAttributeDef(const pugi::xml_node& element, const QString& name, const QString& defaultValue) {
    const pugi::xml_attribute attribute = element.attribute(name.toUtf8().constData());
    return attribute ? QString::fromUtf8(attribute.value()) : defaultValue;
}

void SetAttributeValue(pugi::xml_node element, const QString& name, const QString& value) {
    // Kept in a local so the UTF-8 buffer lives across both the lookup and the append.
    const QByteArray key = name.toUtf8();
    pugi::xml_attribute attribute = element.attribute(key.constData());
    if (!attribute) attribute = element.append_attribute(key.constData());
    attribute.set_value(value.toUtf8().constData());
}
