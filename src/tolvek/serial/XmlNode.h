#pragma once

#include <pugixml.hpp>

// A node of the XML form: an element, or one of its attributes.
struct TXmlNode {
    pugi::xml_node Element;
    pugi::xml_attribute Attribute;
};
