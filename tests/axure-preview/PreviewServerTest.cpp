/*
 * Tests TPreviewServer serving a generated prototype over HTTP on 127.0.0.1. ServedPrototype
 * writes a 20-page prototype into a temporary folder and starts a server on a free port. The tests
 * fetch through FetchPath: every file must come back byte for byte and the start page must carry
 * only the injected name script. Responses must have the right content types, paths outside the
 * prototype or missing must get 404, and a stopped server must not answer. Start must throw on a
 * taken port or a missing folder.
 */
#include "PreviewServer.h"

#include "PreviewTestSupport.h"
#include "PrototypeGenerator.h"

#include <QRegularExpression>
#include <QTemporaryDir>
#include <gtest/gtest.h>

namespace {

// A prototype of 20 pages written into a fresh folder, served on a free port.
class ServedPrototype {
public:
    // FDir is declared before FPath, so its folder exists when FPath is built from it; in reverse
    // order of destruction the server goes before the folder is deleted.
    ServedPrototype(bool cjk, std::optional<std::string> fileName) : FPath(FDir.path() + "/proto") {
        TGeneratorOptions options;
        options.Pages = 20;
        options.ImagesPerPage = 4;
        options.ImageKB = 3;
        options.Cjk = cjk;
        TPrototypeGenerator::Generate(FPath.toStdString(), options);
        // An empty fileName means the start page is served with no name script.
        FServer = std::make_unique<TPreviewServer>(FPath.toStdString(), std::move(fileName));
        // Port 0 lets the system choose; Start returns the port actually bound.
        FPort = FServer->Start("127.0.0.1", 0);
    }
    QString Path() const { return FPath; }
    int Port() const { return FPort; }
    TPreviewServer& Server() { return *FServer; }

private:
    QTemporaryDir FDir;
    QString FPath;
    std::unique_ptr<TPreviewServer> FServer;
    int FPort = 0;
};

class PreviewServerFiles : public ::testing::TestWithParam<bool> {};

TEST_P(PreviewServerFiles, ServesEveryFileAsItIsOnDisk) {
    ServedPrototype prototype(GetParam(), std::nullopt);
    const QStringList files = ListFiles(prototype.Path());
    // 20 pages must give more than 140 files, so each listing really covers pages, scripts and
    // pictures.
    ASSERT_GT(files.size(), 20 * 7);
    for (const QString& file : files) {
        const TFetched fetched = FetchPath(prototype.Port(), "/" + file);
        ASSERT_EQ(fetched.Status, 200) << file.toStdString();
        EXPECT_EQ(fetched.Body, ReadDiskFile(prototype.Path() + "/" + file)) << file.toStdString();
    }
}

INSTANTIATE_TEST_SUITE_P(PageNames, PreviewServerFiles, ::testing::Values(false, true),
                         [](const auto& info) { return info.param ? "Chinese" : "Ascii"; });

TEST(PreviewServer, StartPageNamesThePrototype) {
    // An ASCII name and a name with Chinese characters and a blank.
    for (const std::string name : {"Shop", "购物 商城"}) {
        ServedPrototype prototype(false, name);
        const TFetched fetched = FetchPath(prototype.Port(), "/start.html");
        ASSERT_EQ(fetched.Status, 200);
        const QString page = QString::fromUtf8(fetched.Body);
        // The client finds the name with this expression.
        const QRegularExpression fragment("(?<={ fileName : ').*?(?='})",
                                          QRegularExpression::CaseInsensitiveOption |
                                              QRegularExpression::DotMatchesEverythingOption);
        EXPECT_EQ(fragment.match(page).captured(), QString::fromStdString(name));
        // Nothing else of the start page changes.
        QString withoutName = page;
        // Removing exactly the script FileNameScript builds must give the file on disk, so the
        // server inserts that script and changes nothing else.
        withoutName.remove(QString::fromStdString(TPreviewServer::FileNameScript(name)));
        EXPECT_EQ(withoutName.toUtf8(), ReadDiskFile(prototype.Path() + "/start.html"));
    }
}

TEST(PreviewServer, AnswersWithContentTypes) {
    ServedPrototype prototype(false, "Shop");
    const struct {
        const char* Path;
        const char* Type;
    } cases[] = {
        {"/start.html", "text/html; charset=utf-8"},
        {"/page_3.html", "text/html; charset=utf-8"},
        {"/data/document.js", "text/javascript; charset=utf-8"},
        {"/data/styles.css", "text/css; charset=utf-8"},
        {"/images/home/u0.png", "image/png"},
        {"/images/home/u1.jpg", "image/jpeg"},
        {"/images/home/u2.svg", "image/svg+xml"},
        {"/images/home/u3.gif", "image/gif"},
    };
    for (const auto& c : cases) {
        const TFetched fetched = FetchPath(prototype.Port(), c.Path);
        EXPECT_EQ(fetched.Status, 200) << c.Path;
        EXPECT_EQ(fetched.ContentType.toStdString(), c.Type) << c.Path;
    }
}

TEST(PreviewServer, AnswersNotFoundOutsideThePrototype) {
    ServedPrototype prototype(false, "Shop");
    // A missing page, a missing file in an existing page folder, an unknown page folder, a folder
    // itself, and two paths whose .. would climb out of the root.
    for (const char* path : {"/missing.html", "/files/home/missing.js", "/files/page_99/data.js", "/data/",
                             "/../start.html", "/data/../../proto/start.html"}) {
        const TFetched fetched = FetchPath(prototype.Port(), path);
        EXPECT_EQ(fetched.Status, 404) << path;
    }
}

TEST(PreviewServer, StopsAnswering) {
    ServedPrototype prototype(false, "Shop");
    ASSERT_EQ(FetchPath(prototype.Port(), "/data/document.js").Status, 200);
    prototype.Server().Stop();
    // Status 0 means the fetch got no answer at all.
    EXPECT_EQ(FetchPath(prototype.Port(), "/data/document.js").Status, 0);
    prototype.Server().Stop(); // a second stop does nothing
}

TEST(PreviewServer, RefusesATakenPortAndAMissingFolder) {
    ServedPrototype prototype(false, "Shop");
    TPreviewServer second(prototype.Path().toStdString(), std::nullopt);
    // The second server uses the first one's port, so Start throws instead of sharing it.
    EXPECT_THROW(second.Start("127.0.0.1", prototype.Port()), std::runtime_error);
    TPreviewServer missing((prototype.Path() + "/nowhere").toStdString(), std::nullopt);
    // A folder that does not exist is refused when Start is called, not when the server is built.
    EXPECT_THROW(missing.Start("127.0.0.1", 0), std::runtime_error);
}

} // namespace
