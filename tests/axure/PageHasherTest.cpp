#include "axure/PageHasher.h"

#include "TestPeer.h"
#include "axure/AxureCacheManager.h"
#include "axure/PackageBuilder.h"
#include "axure/URLContent.h"
#include "tolvek/Errors.h"
#include "tolvek/SystemUtils.h"

#include <QBuffer>
#include <QStringList>
#include <chrono>
#include <cstdio>
#include <gtest/gtest.h>
#include <thread>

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

namespace {

const int PageCount = 40;

// A preview of 40 pages whose early pages answer slowest, so pages fetched side by side finish out of
// order; `missing` names a page data script that answers 404.
void ServePages(TTestPeer& peer, const std::string& missing = {}) {
    peer.Answer([missing](const httplib::Request& request, httplib::Response& response) {
        // No connection outlives the test (the peer would wait for it when it stops).
        response.set_header("Connection", "close");
        if (request.path == "/data/document.js") {
            std::string names;
            for (int i = 0; i < PageCount; ++i)
                names += "'p" + std::to_string(i) + ".html',";
            response.set_content("var pages = [" + names + "];\n", "text/javascript");
            return;
        }
        int number = 0;
        if (std::sscanf(request.path.c_str(), "/p%d.html", &number) == 1 && number < 8)
            std::this_thread::sleep_for(std::chrono::milliseconds(2 * (8 - number)));
        if (request.path == missing) {
            response.status = 404;
            return;
        }
        response.set_content("content of " + request.path, "text/plain");
    });
}

} // namespace

TEST(PageHasher, PagesAreRecordedAndReportedInDocumentOrder) {
    TTestPeer peer;
    ServePages(peer);
    QStringList progress;
    TAxureProject& project = AxureCacheManager().TempProject();
    project.Clear();
    const QString hash = TPageHasher(peer.Url(""), [&](const QString&, int percent, const QString& page) {
                             progress << page + ":" + QString::number(percent);
                         }).GetPageClientHash();

    QStringList expectedProgress, expectedPages, pages;
    for (int i = 0; i < PageCount; ++i) {
        expectedProgress << QString("p%1:%2").arg(i).arg((i + 1) * 100 / PageCount);
        expectedPages << QString("p%1 /files/p%1/data.js").arg(i);
    }
    EXPECT_EQ(progress, expectedProgress);
    QString concatenated;
    for (const TAxurePage& page : project.PageList) {
        pages << page.Name + " " + page.FileURL;
        concatenated += page.DataMD5;
    }
    EXPECT_EQ(pages, expectedPages);
    EXPECT_EQ(project.PageList[2].DataMD5,
              TextMD5("content of /p2.html") + TextMD5("content of /files/p2/data.js"));
    // The page client hash chains every page's two hashes in document order, then document.js.
    QBuffer document;
    document.open(QIODevice::ReadWrite);
    GetURLContent(peer.Url("/data/document.js"), document);
    EXPECT_EQ(hash, TextMD5(concatenated + TextMD5(QString::fromUtf8(document.data()))));
    project.Clear();
}

TEST(PageHasher, APageThatCannotBeReadEndsTheCheck) {
    TTestPeer peer;
    ServePages(peer, "/files/p30/data.js");
    AxureCacheManager().TempProject().Clear();
    EXPECT_THROW(TPageHasher(peer.Url(""), {}).GetPageClientHash(), ETolvekError);
    AxureCacheManager().TempProject().Clear();
}
