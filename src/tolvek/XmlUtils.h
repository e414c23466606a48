#pragma once

#include <QString>
#include <pugixml.hpp>

// Conveniences on XML elements.

// The first child element of that name, or an empty node.
pugi::xml_node FindChild(const pugi::xml_node& element, const QString& name);
// The attribute's value if the element has it, else the default.
QString GetAttributeDef(const pugi::xml_node& element, const QString& name, const QString& defaultValue);
// Sets the attribute, adding it when missing.
void SetAttributeValue(pugi::xml_node element, const QString& name, const QString& value);
