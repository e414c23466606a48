#include "axure/PageHasher.h"

#include "axure/PackageBuilder.h"

#include <QStringList>
#include <gtest/gtest.h>

TEST(PageHasher, PageNamesAreTheQuotedTextsHoldingHtml) {
    const struct {
        QString Text;
        QStringList Names;
    } cases[] = {
        {R"(x=["page_1.html","page_1.html",'images/x.png'];  )", {"page_1.html", "page_1.html"}},
        {R"(a("home.html','b.html"))", {"home.html"}}, // the quote kinds need not match
        // A value is taken at the character after its closing quote; the last two are never examined.
        {R"(["a.html"])", {}},
        {R"("a.html"xy)", {}},
        {R"("a.html"xyz)", {"a.html"}},
        {QString::fromUtf8(R"(["首页 1.html", "x.js"] )"), {QString::fromUtf8("首页 1.html")}},
        {"", {}},
    };
    for (const auto& c : cases)
        EXPECT_EQ(TPageHasher::ExtractPageNames(c.Text), c.Names) << c.Text.toStdString();
}

TEST(PageHasher, TimeStampRemoval) {
    const struct {
        QString Script, Without;
    } cases[] = {
        {"var d = new Date(1700000000000);\nx();", "var d = ;\nx();"},
        {"new Date(1)+tail;", "+tail;"},
        {"no stamp here", "no stamp here"},
        {"a)new Date(5);", "a)new Date(5);"}, // a ")" just before: nothing removed
        {"x = new Date(123", "x = 3"},        // no ")": up to but excluding the last character
        {"a=new Date(1);b=new Date(2);", "a=;b=new Date(2);"}, // only the first one
    };
    for (const auto& c : cases)
        EXPECT_EQ(TPageHasher::RemoveTimeStamp(c.Script), c.Without) << c.Script.toStdString();
}

TEST(PackageBuilder, ImageFilesByExtension) {
    const struct {
        QString Address;
        bool Image;
    } cases[] = {
        {"http://127.0.0.1:32767/images/home/a.PNG", true},   {"http://127.0.0.1:32767/images/b.jpeg", true},
        {"http://127.0.0.1:32767/resources/x.svg", true},     {"http://127.0.0.1:32767/favicon.ico", true},
        {"http://127.0.0.1:32767/files/home/data.js", false}, {"http://127.0.0.1:32767/home.html", false},
        {"http://127.0.0.1:32767/png/readme", false},
    };
    for (const auto& c : cases)
        EXPECT_EQ(TPackageBuilder::IsImageFile(c.Address), c.Image) << c.Address.toStdString();
}
