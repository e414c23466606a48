/*
 * Tests the prototype generator and the preview server together. TPrototypeGenerator::Generate
 * writes a prototype in process, and the generator program at AXURE_GEN_PATH does the same from
 * the command line. Its mutate command changes, adds and removes pages and prints one line per
 * page it touched. The layout test parses every HTML, script and style file for the paths it names
 * and requires every such file to exist and every file to be reached. The mutate test fetches each
 * page's HTML and data script through a TPreviewServer before and after, and compares them with
 * the time stamp cut out.
 */
#include "PreviewServer.h"
#include "PreviewTestSupport.h"
#include "PrototypeGenerator.h"

#include <QCryptographicHash>
#include <QDir>
#include <QFileInfo>
#include <QRegularExpression>
#include <QTemporaryDir>
#include <gtest/gtest.h>
#include <map>
#include <set>

namespace {

const QString GenProgram = QStringLiteral(AXURE_GEN_PATH);
// Captures the digits of a time stamp such as new Date(1700000000000) found in each page's data
// script.
const QRegularExpression StampPattern(R"(new Date\((\d+)\))");

QStringList PageNames(const QString& dir) {
    QStringList names;
    for (const std::string& name : TPrototypeGenerator::ReadPageNames(dir.toUtf8().toStdString()))
        names << QString::fromStdString(name);
    return names;
}

// The quoted texts of document.js that name a page file.
QStringList QuotedPageFiles(const QByteArray& documentJs) {
    QStringList files;
    // Collects every double-quoted text ending in .html, in the order it appears.
    static const QRegularExpression quoted(R"re("([^"]*\.html)")re");
    for (const auto& match : quoted.globalMatch(QString::fromUtf8(documentJs)))
        files << match.captured(1);
    return files;
}

// The files a text names, as paths from the prototype's root: page and reload links, scripts and style
// sheets by src, href, location and url(...) values, and pictures listed in page data scripts. External
// addresses, anchors and empty values name none.
QStringList References(const QString& file, const QString& text) {
    // A src, href or location word followed, within 24 characters that are not quotes, by a quoted
    // value; \1 makes the closing quote match the opening one, so href="a.html" gives a.html.
    static const QRegularExpression keywordValue(R"re((?:src|href|location)[^"']{0,24}?(["'])(.*?)\1)re");
    // A url(...) value with an optional matching quote, as in url('images/x.png').
    static const QRegularExpression urlValue(R"re(url\((["']?)([^"')]*)\1\))re");
    // Any quoted text containing images/, taken as a path from the root.
    static const QRegularExpression pictureValue(R"re((["'])([^"']*images/[^"']*)\1)re");
    // Values in init.js are paths from the root; all others are relative to their file's folder,
    // so "../start.html" inside resources/reload.html cleans to start.html.
    const bool fromRoot = file.endsWith("init.js");
    const QString folder = fromRoot ? QString() : QFileInfo(file).path();
    QStringList values;
    // Style sheets are read only for url(...) values, all other files only for src, href and
    // location values.
    for (const auto& match : (file.endsWith(".css") ? urlValue : keywordValue).globalMatch(text))
        values << match.captured(2);
    QStringList found;
    for (const auto& match : pictureValue.globalMatch(text))
        if (file.endsWith("data.js")) found << match.captured(2);
    for (const QString& value : values)
        if (!value.isEmpty() && !value.startsWith('#') && !value.contains("://"))
            found << QDir::cleanPath(folder.isEmpty() || folder == "." ? value : folder + "/" + value);
    return found;
}

// The parameter selects Chinese page names (true) or ASCII ones (false).
class GeneratorLayout : public ::testing::TestWithParam<bool> {};

TEST_P(GeneratorLayout, WritesAxureFilesThatReferenceOnlyExistingFiles) {
    QTemporaryDir dir;
    const QString path = dir.path() + "/proto";
    TGeneratorOptions options;
    options.Pages = 11;
    options.ImagesPerPage = 4;
    options.ImageKB = 5;
    options.Cjk = GetParam();
    TPrototypeGenerator::Generate(path.toUtf8().toStdString(), options);

    const QStringList pages = PageNames(path);
    ASSERT_EQ(pages.size(), 11);
    // Chinese page names contain blanks and ASCII names none, which checks that the parameter
    // reached the generator.
    EXPECT_EQ(pages.filter(" ").isEmpty(), !GetParam()) << "Chinese page names hold blanks";
    QStringList pageFiles;
    for (const QString& page : pages)
        pageFiles << page + ".html";
    // document.js must name the page files in the same order as ReadPageNames returns them.
    EXPECT_EQ(QuotedPageFiles(ReadDiskFile(path + "/data/document.js")), pageFiles);

    const QStringList files = ListFiles(path);
    // Where a reader of the whole prototype starts; every other file is named by one of the texts.
    const QStringList seeds{"start.html", "index.html", "resources/images/resize.svg",
                            "resources/images/close_x.svg", "resources/reload.html"};
    for (const QString& fixed : seeds + QStringList{"data/document.js", "data/styles.css"})
        EXPECT_TRUE(files.contains(fixed)) << fixed.toStdString();
    for (const QString& page : pages) {
        const QString data = QString::fromUtf8(ReadDiskFile(path + "/files/" + page + "/data.js"));
        EXPECT_EQ(data.count("new Date("), 1) << page.toStdString();
        EXPECT_TRUE(StampPattern.match(data).hasMatch()) << page.toStdString();
        for (const char* picture : {"u0.png", "u1.jpg", "u2.svg", "u3.gif"}) {
            const QString file = "images/" + page + "/" + picture;
            // Each picture must exceed 90% of ImageKB: 5 * 1024 * 9 / 10 = 4608 bytes.
            EXPECT_GT(QFileInfo(path + "/" + file).size(), 5 * 1024 * 9 / 10) << file.toStdString();
            EXPECT_TRUE(ReadDiskFile(path + "/" + page + ".html").contains(file.toUtf8()))
                << file.toStdString();
        }
    }

    // Pages start as referenced because document.js names them only as bare quoted texts, which
    // References does not pick up.
    std::set<QString> referenced;
    for (const QString& page : pageFiles)
        referenced.insert(page);
    for (const QString& file : files) {
        // Only HTML, script and style files can name other files.
        if (!file.endsWith(".html") && !file.endsWith(".js") && !file.endsWith(".css")) continue;
        for (const QString& reference :
             References(file, QString::fromUtf8(ReadDiskFile(path + "/" + file)))) {
            EXPECT_TRUE(files.contains(reference))
                << file.toStdString() << " names " << reference.toStdString();
            referenced.insert(reference);
        }
    }
    // Every file must be named somewhere or be one of the seeds where a reader starts.
    for (const QString& file : files)
        EXPECT_TRUE(referenced.count(file) || seeds.contains(file)) << "nothing names " << file.toStdString();
}

// Gives the two instances the names Ascii and Chinese instead of numbers.
INSTANTIATE_TEST_SUITE_P(PageNames, GeneratorLayout, ::testing::Values(false, true),
                         [](const auto& info) { return info.param ? "Chinese" : "Ascii"; });

TEST(Generator, SameSeedGivesTheSamePrototype) {
    QTemporaryDir dir;
    std::map<QString, QStringList> listings;
    std::map<QString, QByteArray> homes;
    // The map runs a, b, c in key order; a and b share seed 7, c uses 8.
    for (const auto& [name, seed] : std::map<QString, std::uint64_t>{{"a", 7}, {"b", 7}, {"c", 8}}) {
        TGeneratorOptions options;
        options.Seed = seed;
        TPrototypeGenerator::Generate((dir.path() + "/" + name).toStdString(), options);
        listings[name] = ListFiles(dir.path() + "/" + name);
        homes[name] = ReadDiskFile(dir.path() + "/" + name + "/home.html");
    }
    EXPECT_EQ(listings["a"], listings["b"]);
    EXPECT_EQ(homes["a"], homes["b"]);
    EXPECT_NE(homes["a"], homes["c"]);
}

// The page's HTML and its data script with the time stamp cut out, as fetched from the preview.
struct TPageState {
    QByteArray Html;
    QByteArray Data;
    // Removes the first new Date(...) match, then joins the MD5 of the HTML with the MD5 of the
    // rest of the data script, so a renewed stamp alone leaves the hash unchanged.
    QString Hash() const {
        QString withoutStamp = QString::fromUtf8(Data);
        const auto match = StampPattern.match(withoutStamp);
        withoutStamp.remove(match.capturedStart(), match.capturedLength());
        return QCryptographicHash::hash(Html, QCryptographicHash::Md5).toHex() +
               QCryptographicHash::hash(withoutStamp.toUtf8(), QCryptographicHash::Md5).toHex();
    }
};

std::map<QString, TPageState> FetchPages(const QString& path) {
    // A new server per call, started on port 0 so the system picks a free port and Start returns
    // it; the server goes away when the function returns.
    TPreviewServer server(path.toUtf8().toStdString(), "proto");
    const int port = server.Start("127.0.0.1", 0);
    std::map<QString, TPageState> pages;
    for (const QString& file : QuotedPageFiles(FetchPath(port, "/data/document.js").Body)) {
        // chopped(5) removes ".html", leaving the page name used for the data script path.
        const QString page = file.chopped(5);
        pages[page] = {FetchPath(port, "/" + file).Body, FetchPath(port, "/files/" + page + "/data.js").Body};
    }
    return pages;
}

// Keeps the text after "kind: " on each output line of that kind, e.g. "added: page_13" gives
// page_13.
QStringList ReportLines(const QString& out, const QString& kind) {
    QStringList names;
    for (const QString& line : out.split('\n', Qt::SkipEmptyParts))
        if (line.startsWith(kind + ": ")) names << line.mid(kind.size() + 2);
    return names;
}

TEST(Generator, MutateChangesExactlyThePagesItReports) {
    // Counts of changed, added and removed pages; 12 changes every page of the 12, and 0/3/11
    // removes all but one page while adding three.
    const struct {
        int Change, Add, Remove;
        bool Cjk;
    } cases[] = {{3, 2, 2, false}, {0, 0, 0, false}, {12, 0, 0, false}, {2, 1, 1, true}, {0, 3, 11, false}};
    for (const auto& c : cases) {
        SCOPED_TRACE(testing::Message()
                     << c.Change << "/" << c.Add << "/" << c.Remove << (c.Cjk ? " cjk" : ""));
        QTemporaryDir dir;
        const QString path = dir.path() + "/proto";
        QStringList generate{"--out", path, "--pages", "12", "--images-per-page", "2", "--image-kb", "1"};
        if (c.Cjk) generate << "--cjk";
        // Generates 12 pages of two 1 KB pictures each through the program, not in process.
        ASSERT_EQ(RunTool(GenProgram, generate).ExitCode, 0);
        const auto before = FetchPages(path);

        const TToolRun run = RunTool(GenProgram, {"mutate", "--dir", path, "--change",
                                                  QString::number(c.Change), "--add", QString::number(c.Add),
                                                  "--remove", QString::number(c.Remove), "--seed", "5"});
        ASSERT_EQ(run.ExitCode, 0) << run.Err.toStdString();
        const QStringList changed = ReportLines(run.Out, "changed"), added = ReportLines(run.Out, "added"),
                          removed = ReportLines(run.Out, "removed");
        EXPECT_EQ(changed.size(), c.Change);
        EXPECT_EQ(added.size(), c.Add);
        EXPECT_EQ(removed.size(), c.Remove);
        // The home page, 首页 in Chinese, is never among the removed pages.
        EXPECT_FALSE(removed.contains(c.Cjk ? "首页" : "home"));

        const auto after = FetchPages(path);
        // For example 12 + 2 - 2 = 12 pages after the first case, and 12 + 3 - 11 = 4 after the
        // last.
        EXPECT_EQ(after.size(), before.size() + c.Add - c.Remove);
        for (const QString& page : removed) {
            EXPECT_TRUE(before.count(page) && !after.count(page)) << page.toStdString();
            EXPECT_FALSE(QFileInfo::exists(path + "/" + page + ".html"));
            EXPECT_FALSE(QFileInfo::exists(path + "/files/" + page));
            EXPECT_FALSE(QFileInfo::exists(path + "/images/" + page));
        }
        for (const QString& page : added) {
            ASSERT_TRUE(!before.count(page) && after.count(page)) << page.toStdString();
            // With two pictures per page an added page must still get its second picture, u1.jpg.
            EXPECT_TRUE(QFileInfo::exists(path + "/images/" + page + "/u1.jpg"));
        }
        for (const auto& [page, state] : after) {
            if (!before.count(page)) continue;
            const TPageState& old = before.at(page);
            // A page's hash must differ exactly when mutate reported it as changed.
            EXPECT_EQ(old.Hash() != state.Hash(), changed.contains(page)) << page.toStdString();
            // Every time stamp is renewed; an unchanged page differs only inside new Date(...).
            const auto oldStamp = StampPattern.match(QString::fromUtf8(old.Data));
            const auto newStamp = StampPattern.match(QString::fromUtf8(state.Data));
            // Every surviving page gets a strictly larger stamp, changed or not.
            EXPECT_LT(oldStamp.captured(1).toLongLong(), newStamp.captured(1).toLongLong())
                << page.toStdString();
            if (!changed.contains(page)) {
                EXPECT_EQ(old.Html, state.Html);
                // For an unchanged page the data script before the stamp digits and after them
                // must be identical.
                EXPECT_EQ(QString::fromUtf8(old.Data).left(oldStamp.capturedStart(1)),
                          QString::fromUtf8(state.Data).left(newStamp.capturedStart(1)));
                EXPECT_EQ(QString::fromUtf8(old.Data).mid(oldStamp.capturedEnd(1)),
                          QString::fromUtf8(state.Data).mid(newStamp.capturedEnd(1)));
            }
        }
    }
}

} // namespace
