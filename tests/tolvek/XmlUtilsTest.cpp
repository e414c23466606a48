/*
 * Checks FindChild, GetAttributeDef and SetAttributeValue on a pugixml tree, including a non-ASCII
 * element name and non-ASCII values passed as QString.
 */
#include "tolvek/XmlUtils.h"

#include <gtest/gtest.h>

TEST(XmlUtils, FindsChildrenAndReadsAndWritesAttributes) {
    pugi::xml_document document;
    ASSERT_TRUE(document.load_string("<root><page name='a'/><page name='b'/><ünï v='ä'/>text</root>"));
    const pugi::xml_node root = FindChild(document, "root");
    ASSERT_TRUE(root);
    EXPECT_FALSE(FindChild(root, "missing"));

    const pugi::xml_node page = FindChild(root, "page");
    EXPECT_EQ(GetAttributeDef(page, "name", "-"), "a");
    EXPECT_EQ(GetAttributeDef(page, "other", "-"), "-");
    EXPECT_EQ(GetAttributeDef(FindChild(root, QString::fromUtf8("ünï")), "v", ""), QString::fromUtf8("ä"));

    SetAttributeValue(page, "name", "changed");
    SetAttributeValue(page, "hash", QString::fromUtf8("値"));
    EXPECT_EQ(GetAttributeDef(page, "name", ""), "changed");
    EXPECT_EQ(GetAttributeDef(page, "hash", ""), QString::fromUtf8("値"));
    // After both writes exactly two attributes remain, so writing an existing name replaces its
    // value and writing a new name appends one without duplicating.
    EXPECT_EQ(std::distance(page.attributes_begin(), page.attributes_end()), 2);
}
