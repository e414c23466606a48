/*
 * Tests TAxureResolver's extraction of resource addresses from the text of one file. A
 * parameterized table feeds a file address and its text to GetResourceList and compares the
 * results with the root prefix stripped. Resolve is checked for appending free tasks that share
 * one resolved parent. A crawl over generated prototypes with Latin and Chinese page names follows
 * references from fixed seeds and requires every file on disk to be reached, and nothing more.
 */
#include "axure/AxureResolver.h"

#include "PrototypeGenerator.h"
#include "TestEnv.h"

#include <QDir>
#include <QDirIterator>
#include <QFile>
#include <QSet>
#include <gtest/gtest.h>

inline void PrintTo(const QString& text, std::ostream* os) {
    *os << '"' << text.toStdString() << '"';
}

namespace {

// No server is contacted; the root only prefixes addresses.
const QString Root = QStringLiteral("http://127.0.0.1:32767");

struct TResolveCase {
    const char* Label;
    const char* File; // address below the root
    const char* Text;
    QStringList Expected; // addresses below the root, in order
};

// Prints only the label, so failing cases are named rather than dumped.
void PrintTo(const TResolveCase& c, std::ostream* os) {
    *os << c.Label;
}

QStringList BelowRoot(const QStringList& urls) {
    QStringList result;
    for (const QString& url : urls)
        result.append(url.startsWith(Root) ? url.mid(Root.size()) : url);
    return result;
}

class ResolverCases : public testing::TestWithParam<TResolveCase> {};

TEST_P(ResolverCases, FindsTheReferencesOfOneFile) {
    const TResolveCase& c = GetParam();
    TAxureResolver resolver;
    resolver.RootAddress = Root;
    const QStringList found =
        resolver.GetResourceList(Root + QLatin1String(c.File), QString::fromUtf8(c.Text));
    EXPECT_EQ(BelowRoot(found), c.Expected) << c.Label;
}

// Each label states the rule its case pins down. The expected lists record the resolver's output
// as it stands, including the document.js case whose match keeps text before the address.
INSTANTIATE_TEST_SUITE_P(
    Resolver, ResolverCases,
    testing::Values(
        TResolveCase{"page src in double quotes, relative to the root folder",
                     "/home.html",
                     R"(<img src="images/home/p0.jpg"/>)",
                     {"/images/home/p0.jpg"}},
        TResolveCase{"keywords in any case", "/home.html", R"(<IMG SRC='Pic.PNG'/>)", {"/Pic.PNG"}},
        TResolveCase{"style sheet url in single quotes climbs two folders",
                     "/files/home/styles.css",
                     R"(.a { background:url('../../images/a.png'); })",
                     {"/images/a.png"}},
        TResolveCase{"bare url is skipped; the next quote further on opens the value",
                     "/files/home/styles.css",
                     R"(.a { background:url(../../images/a.png); } .b { font-family:"b.gif"; })",
                     {"/files/home/b.gif"}},
        TResolveCase{
            "external addresses are ignored",
            "/home.html",
            R"(<script src="http://cdn.example.com/a.js"></script><img src='https://x.example/y.png'/>)",
            {}},
        TResolveCase{"a value without a known extension is dropped",
                     "/home.html",
                     R"(<a href="#top">top</a><a href="page.htm">x</a>)",
                     {}},
        TResolveCase{"init.js reads from the root, not from its own folder",
                     "/resources/scripts/player/init.js",
                     R"(load({ src: 'resources/x.js' });)",
                     {"/resources/x.js"}},
        TResolveCase{"a page data script without images/ is read like a page",
                     "/files/home/data.js",
                     R"(page.action = { location: "../../index.html", src: 'p.js' };)",
                     {"/index.html", "/files/home/p.js"}},
        TResolveCase{
            "a page data script with pictures: quoted texts under images/, from the root",
            "/files/home/data.js",
            R"(var p = ["images/home/a.png", 'images/home/b.svg', "other.png", "images/home/c.txt"];)",
            {"/images/home/a.png", "/images/home/b.svg"}},
        TResolveCase{"quoted texts: the character after a closing quote is not examined",
                     "/files/home/data.js",
                     R"(x = ["images/a.png""images/b.png"];)",
                     {"/images/a.png"}},
        TResolveCase{"document.js: every .html, then every .js, duplicates kept",
                     "/data/document.js",
                     R"(x = ["resources/a.js", "page_1.html", "page_1.html", "Two.HTML"];)",
                     {"/page_1.html", "/page_1.html", "/Two.HTML", "/resources/a.js"}},
        TResolveCase{"document.js: single quotes and other text stay in the match",
                     "/data/document.js",
                     "var p = 'home.html';",
                     {"/var p = 'home.html"}},
        TResolveCase{"an empty value after src is dropped and scanning goes on",
                     "/home.html",
                     R"(<img src="" /><img src="b.png"/>)",
                     {"/b.png"}},
        TResolveCase{"a value closed by one of the last two characters is never handled",
                     "/home.html",
                     R"(<img src="a.png")",
                     {}},
        TResolveCase{"location with ../ from a subfolder",
                     "/resources/reload.html",
                     R"(window.location.replace("../start.html");)",
                     {"/start.html"}},
        TResolveCase{"'..' ending at the value's last two positions is not counted",
                     "/files/home/page.html",
                     R"(<script src="x.js.."></script>)",
                     {"/files/home/x.js.."}},
        TResolveCase{"'..' without a slash climbs but stays in the value",
                     "/files/home/page.html",
                     R"(<script src="..x.js"></script>)",
                     {"/files/..x.js"}},
        TResolveCase{"climbing above the root leaves an empty base",
                     "/home.html",
                     R"(<img src="../../../../a.png"/>)",
                     {"/a.png"}},
        TResolveCase{
            "trailing blanks of an address are trimmed", "/home.html", R"(<img src="a.png  "/>)", {"/a.png"}},
        TResolveCase{"file kinds are told by exact, case-sensitive names",
                     "/files/home/STYLES.CSS",
                     R"(.a { background:url('a.png'); })",
                     {}},
        TResolveCase{"any other file yields nothing", "/resources/notes.txt", R"(<img src="a.png"/>)", {}}));

TEST(Resolver, ResolveAppendsNewTasksWhoseParentIsTheFileRead) {
    TAxureResolver resolver;
    resolver.RootAddress = Root;
    // With no task list nothing is appended and nothing is raised.
    resolver.Resolve(Root + "/home.html", R"(<img src="a.png"/>)", nullptr); // no list: nothing happens

    TTaskList tasks;
    // The task already in the list stays at index 0, and the two new ones follow in order of
    // appearance.
    tasks.append(std::make_shared<TTask>());
    resolver.Resolve(Root + "/home.html", R"(<img src="a.png"/><img src="b.png"/>)", &tasks);
    ASSERT_EQ(tasks.size(), 3);
    for (int i = 1; i < 3; ++i) {
        EXPECT_TRUE(tasks[i]->IsFreeStatus());
        ASSERT_TRUE(tasks[i]->ParentSource);
        EXPECT_EQ(tasks[i]->ParentSource->URL, Root + "/home.html");
        EXPECT_EQ(tasks[i]->ParentSource->Status, TStatus::tsResolved);
    }
    // Both new tasks point to one shared parent object, not two copies.
    EXPECT_EQ(tasks[1]->ParentSource, tasks[2]->ParentSource);
    EXPECT_EQ(tasks[2]->URL, Root + "/b.png");
}

bool IsImage(const QString& address) {
    static const QStringList Extensions = {".jpg", ".jpeg", ".png", ".gif", ".svg", ".bmp", ".ico"};
    // Matching is case-insensitive, so "A.PNG" counts as an image.
    const QString lower = address.toLower();
    for (const QString& extension : Extensions)
        if (lower.endsWith(extension)) return true;
    return false;
}

// Crawls a generated prototype on disk as the package builder crawls the preview server: from the five
// seed addresses, reading every non-image file found for further references.
class ResolverCrawl : public testing::TestWithParam<bool> {};

TEST_P(ResolverCrawl, FindsEveryFileOfAGeneratedPrototype) {
    // Each parameter uses its own folder, so the two runs do not share generated files.
    const QString dir = TestHome() + (GetParam() ? "/crawl-cjk" : "/crawl");
    TGeneratorOptions options;
    options.Pages = 6;
    options.Cjk = GetParam();
    TPrototypeGenerator::Generate(dir.toStdString(), options);

    TAxureResolver resolver;
    resolver.RootAddress = Root;
    QStringList queue;
    // These five addresses are where the crawl starts; everything else must be reached from them.
    for (const char* seed : {"/start.html", "/index.html", "/resources/images/resize.svg",
                             "/resources/images/close_x.svg", "/resources/reload.html"})
        queue.append(Root + seed);
    QStringList done;
    QStringList missing;
    while (!queue.isEmpty()) {
        // Taking from the front makes the crawl breadth-first.
        const QString address = queue.takeFirst();
        done.append(address);
        QFile file(dir + address.mid(Root.size()));
        // A reference to a file that is not on disk is collected instead of stopping the crawl.
        if (!file.open(QIODevice::ReadOnly)) {
            missing.append(address);
            continue;
        }
        // Images are checked for existence but never read for references.
        if (IsImage(address)) continue;
        for (const QString& reference : resolver.GetResourceList(address, QString::fromUtf8(file.readAll())))
            if (!done.contains(reference) && !queue.contains(reference)) queue.append(reference);
    }

    QSet<QString> onDisk;
    for (QDirIterator it(dir, QDir::Files, QDirIterator::Subdirectories); it.hasNext();)
        onDisk.insert(Root + it.next().mid(dir.size()));
    const QSet<QString> found(done.cbegin(), done.cend());
    EXPECT_EQ(missing, QStringList());
    EXPECT_EQ(onDisk - found, QSet<QString>()) << "files never reached";
    // Since no file on disk is unreached, equal sizes mean the crawl found nothing beyond the
    // files on disk.
    EXPECT_EQ(found.size(), onDisk.size());
}

INSTANTIATE_TEST_SUITE_P(Resolver, ResolverCrawl, testing::Bool(),
                         [](const testing::TestParamInfo<bool>& info) {
                             // Names the two runs by parameter in the test output.
                             return std::string(info.param ? "ChinesePageNames" : "LatinPageNames");
                         });

} // namespace
