/*
 * Writes, and later rewrites, a folder laid out like a generated clickable prototype. The folder
 * holds fixed resource files; per page, an HTML file, a data script and a style sheet; random
 * pictures under images/<page>; and data/document.js with the generator settings and page list.
 * Generate writes every page, then the fixed files, and document.js last. Mutate and ReadPageNames
 * parse that document.js back with regular expressions, so its template and those patterns must
 * change together. All randomness comes from one TRandom seeded by the caller and used in a fixed
 * order, so a seed reproduces the same content apart from timestamps.
 */
#include "PrototypeGenerator.h"

#include "PictureMaker.h"

#include <algorithm>
#include <chrono>
#include <fstream>
#include <random>
#include <regex>
#include <sstream>
#include <stdexcept>
#include <utility>

namespace fs = std::filesystem;

namespace {

// ---- files ---------------------------------------------------------------------------------------

fs::path Utf8Path(const std::string& text) {
    // Going through std::u8string makes the bytes count as UTF-8 whatever the locale, so CJK page
    // names become the same file names on every run.
    return fs::path(std::u8string(text.begin(), text.end()));
}

std::string ReadFile(const fs::path& file) {
    std::ifstream in(file, std::ios::binary);
    if (!in)
        throw std::runtime_error("cannot read " + file.string() + ": check that it exists and is readable");
    std::ostringstream text;
    text << in.rdbuf();
    return text.str();
}

// Writes through a temporary file in the same folder and renames it over the target, so a failure never
// leaves a half-written file behind.
void WriteFile(const fs::path& file, const std::string& content) {
    fs::create_directories(file.parent_path());
    fs::path part = file;
    // The temporary name extends the full file name, e.g. "home.html.part", in the same folder, so
    // the rename never crosses file systems.
    part += ".part";
    {
        std::ofstream out(part, std::ios::binary | std::ios::trunc);
        out.write(content.data(), static_cast<std::streamsize>(content.size()));
        // Closing flushes the buffer, so errors that only surface on flush are caught by the check
        // that follows.
        out.close();
        if (!out) {
            std::error_code ignored;
            fs::remove(part, ignored);
            throw std::runtime_error("cannot write " + file.string() + ": check free space and permissions");
        }
    }
    // Renaming replaces an existing target, which is how re-rendered and re-stamped pages
    // overwrite their previous files.
    fs::rename(part, file);
}

// Replaces every {KEY} of the template by its value.
std::string Fill(std::string text, const std::vector<std::pair<std::string, std::string>>& values) {
    for (const auto& [key, value] : values) {
        const std::string mark = "{" + key + "}";
        // The search resumes after the inserted value, so a value containing its own mark is not
        // expanded again. For example, Fill("{A}{A}", {{"A","x{A}"}}) gives "x{A}x{A}". Values
        // inserted for an earlier key are still scanned for later keys.
        for (std::size_t at = text.find(mark); at != std::string::npos;
             at = text.find(mark, at + value.size()))
            text.replace(at, mark.size(), value);
    }
    return text;
}

// Milliseconds since the Unix epoch, written into each page's data script as its generation date.
std::int64_t NowMilliseconds() {
    return std::chrono::duration_cast<std::chrono::milliseconds>(
               std::chrono::system_clock::now().time_since_epoch())
        .count();
}

// ---- fixed files ---------------------------------------------------------------------------------
// Their texts avoid the words src, href, location and url outside real references: a reader that
// follows such keywords to the next quote would otherwise pick up stray values.

const char* const StartHtml = R"(<!DOCTYPE html>
<html>
  <head>
    <title>{TITLE}</title>
    <meta http-equiv="X-UA-Compatible" content="IE=edge"/>
    <meta http-equiv="content-type" content="text/html; charset=utf-8"/>
    <link href="resources/css/reset.css" type="text/css" rel="stylesheet"/>
    <link href='resources/css/default.css' type='text/css' rel='stylesheet'/>
    <link href="https://fonts.example.com/inter.css" type="text/css" rel="stylesheet"/>
    <script src="resources/scripts/jquery-3.2.1.min.js"></script>
    <script src='resources/scripts/player/init.js'></script>
    <script src="data/document.js"></script>
  </head>
  <body>
    <div id="outerContainer">
      <a id="skipLink" href="#mainFrame">{SKIP}</a>
      <iframe id="mainFrame" name="mainFrame" width="100%" height="100%" src="" frameborder="0"></iframe>
      <img id="resizeHandle" alt="" src = "resources/images/resize.svg"/>
    </div>
  </body>
</html>
)";

// Redirects to start.html while keeping any #fragment of the address.
const char* const IndexHtml = R"(<!DOCTYPE html>
<html>
  <head>
    <meta http-equiv="content-type" content="text/html; charset=utf-8"/>
    <title>{TITLE}</title>
    <script type="text/javascript">
      window.location.replace('start.html' + window.location.hash);
    </script>
  </head>
  <body></body>
</html>
)";

// Lives in resources/, so its script path and ../start.html resolve from that folder.
const char* const ReloadHtml = R"(<!DOCTYPE html>
<html>
  <head>
    <meta http-equiv="content-type" content="text/html; charset=utf-8"/>
    <title>Reload</title>
    <script src="scripts/axure/legacy.js"></script>
    <script type="text/javascript">
      window.location.replace("../start.html");
    </script>
  </head>
  <body></body>
</html>
)";

// Paths here are relative to the prototype root, while the files themselves live in
// resources/scripts/player/.
const char* const InitJs =
    R"(// Starts the player; its script and style sheet are named from the root of the prototype.
(function() {
    var load = function(file) { $axure.player.queue.push(file); };
    load({ kind: 'script', src: 'resources/scripts/player/axplayer.js' });
    load({ kind: 'style', href: "resources/css/player.css" });
    load({ kind: 'page', location: "index.html" });
})();
)";

const char* const PlayerJs = R"((function() {
    $axure.player = $axure.player || { queue: [] };
    $axure.player.start = function() { return $axure.player.queue.length; };
})();
)";

// Written under the jQuery file name that start.html and every page load, so those references find
// a file.
const char* const JQueryJs = "/*! jQuery v3.2.1 stand-in | the generated prototype only needs the file */\n"
                             "window.jQuery = window.$ = function(selector) { return []; };\n";

const char* const AxQueryJs = R"($axure = function(query) { return $axure.query(query); };
$axure.query = function(query) { return []; };
$axure.utils = {};
)";

const char* const LegacyJs = R"(// Older browsers: nothing to patch in this generation.
$axure.legacy = true;
)";

const char* const ResetCss = R"(html, body, div, span, p, a, img { margin:0; padding:0; border:0; }
body { line-height:1; }
)";

// url() in a style sheet resolves from the sheet's own folder, so ../images/ reaches
// resources/images/resize.svg.
const char* const DefaultCss = R"(body { font-family:'Arial Normal', 'Arial', sans-serif; }
#resizeHandle { background-image:url('../images/resize.svg'); cursor:ew-resize; }
)";

const char* const PlayerCss = R"(#sitemapHost { background-image:url("../images/sitemap_page.svg"); }
#closeButton { width:16px; height:16px; }
)";

// The three url() forms (double-quoted, single-quoted and unquoted) all point into
// resources/images/.
const char* const PageCss = R"(body { margin:0px; font-family:'Arial Normal', 'Arial', sans-serif; }
.ax_default_hidden { background-image:url("../images/close_x.svg"); }
.image_placeholder { background-image:url('../images/transparent.gif'); }
.transparent { background-image:url(../images/transparent.gif); }
)";

// This sheet sits in data/, so its picture path climbs one level to reach
// resources/images/transparent.gif.
const char* const DataStylesCss =
    R"(.ax_default { font-family:'Arial Normal', 'Arial', sans-serif; font-weight:400; font-size:13px; color:#333333; }
.image { }
.paragraph { text-align:left; }
.ax_default_image { background-image:url("../resources/images/transparent.gif"); }
)";

const char* const ResizeSvg =
    R"(<svg xmlns="http://www.w3.org/2000/svg" width="8" height="16" viewBox="0 0 8 16">
  <path d="M2 2v12M6 2v12" stroke="#999999" stroke-width="1.5"/>
</svg>
)";

const char* const CloseSvg =
    R"(<svg xmlns="http://www.w3.org/2000/svg" width="16" height="16" viewBox="0 0 16 16">
  <path d="M3 3l10 10M13 3L3 13" stroke="#666666" stroke-width="2"/>
</svg>
)";

const char* const SitemapSvg =
    R"(<svg xmlns="http://www.w3.org/2000/svg" width="12" height="14" viewBox="0 0 12 14">
  <rect x="1" y="1" width="10" height="12" fill="none" stroke="#888888"/>
</svg>
)";

// The doc.generator line must keep exactly this spacing and order, because ReadDocument's settings
// pattern matches it literally to read the settings back.
const char* const DocumentJs = R"($axure.loadDocument(
(function() {
    var doc = {};
    doc.configuration = { showPageNotes: true, showPageNoteNames: false, loadFeedbackPlugin: false };
    doc.generator = { imagesPerPage: {IMAGES}, imageKB: {KB}, cjk: {CJK}, nextPage: {NEXT} };
    doc.sitemap = { rootNodes: [
{PAGES}    ] };
    doc.additionalJs = ["resources/scripts/axure/legacy.js"];
    doc.globalVariables = { onloadvariable: "" };
    return doc;
})());
)";

// ReadDocument reads pageName and number back from this layout. Names come from PageName and
// contain no double quote, so the [^"]* capture reads each name whole.
const char* const DocumentPage =
    R"(        { pageName: "{NAME}", number: {NUMBER}, type: "Wireframe", url: "{NAME}.html", children: [] },
)";

// ---- pages -----------------------------------------------------------------------------------------

const char* const PageHtml = R"(<!DOCTYPE html>
<html>
  <head>
    <title>{NAME}</title>
    <meta http-equiv="X-UA-Compatible" content="IE=edge"/>
    <meta http-equiv="content-type" content="text/html; charset=utf-8"/>
    <link href="resources/css/axure_rp_page.css" type="text/css" rel="stylesheet"/>
    <link href="data/styles.css" type="text/css" rel="stylesheet"/>
    <link href='files/{NAME}/styles.css' type='text/css' rel='stylesheet'/>
    <script src="resources/scripts/jquery-3.2.1.min.js"></script>
    <script src="resources/scripts/axure/axQuery.js"></script>
    <script src="resources/scripts/axure/legacy.js"></script>
    <script src="data/document.js"></script>
    <script src="http://cdn.example.com/tracker.js"></script>
    <script src='files/{NAME}/data.js'></script>
    <script type="text/javascript">
      $axure.utils.getTransparentGifPath = function() { return 'resources/images/transparent.gif'; };
      $axure.utils.getReloadPath = function() { return 'resources/reload.html'; };
    </script>
  </head>
  <body>
    <div id="base" class="">
{WIDGETS}      <a href="#base">{TOP}</a>
    </div>
  </body>
</html>
)";

// The img path is relative to the page, which sits at the prototype root, e.g.
// images/page_3/u1.jpg.
const char* const ImageWidget = R"(
      <!-- Unnamed (Image) -->
      <div id="u{ID}" class="ax_default image" style="left:{X}px;top:{Y}px;width:64px;height:64px">
        <img id="u{ID}_img" class="img " src="images/{NAME}/u{ID}.{EXT}"/>
        <div id="u{ID}_text" class="text " style="display:none; visibility: hidden">
          <p></p>
        </div>
      </div>
)";

const char* const LabelWidget = R"(
      <!-- Unnamed (Rectangle) -->
      <div id="u{ID}" class="ax_default paragraph" style="left:{X}px;top:{Y}px">
        <div id="u{ID}_text" class="text ">
          <p><span>{TEXT}</span></p>
        </div>
      </div>
)";

// "new Date(<digits>)" is what StampPattern finds and Mutate rewrites, so the stamp must stay a
// bare number here.
const char* const PageDataJs = R"($axure.loadCurrentPage(
(function() {
    var page = {};
    page.url = "{NAME}.html";
    page.generationDate = new Date({STAMP});
    page.isCanvas = false;
    page.page = { packageId: "{PACKAGE}", type: "Axure:Page", name: "{NAME}", notes: {} };
    page.objects = [
{OBJECTS}    ];
    page.placeholderImage = "resources/images/transparent.gif";
{INTERACTIONS}    return page;
})());
)";

// A page data script that does not list its pictures names its links and scripts instead, as paths
// from its own folder.
const char* const PageInteractions = R"(    page.interactions = [
        { event: "onClick", target: "u{ID}", action: { location: "../../index.html" } },
        { event: "onLoad", action: { src: '../../resources/scripts/axure/legacy.js' } }
    ];
)";

// RULES is appended after the last fixed rule, so every generated rule ends with its own newline.
const char* const PageStylesCss =
    R"(body { margin:0px; background-image:none; position:relative; left:0px; width:{WIDTH}px; margin-left:auto; margin-right:auto; text-align:left; }
#base { position:absolute; z-index:0; }
{RULES})";

// Picture i uses entry i % 4, so pictures run u0.png, u1.jpg, u2.svg, u3.gif, u4.png and so on.
const char* const PictureExtensions[] = {"png", "jpg", "svg", "gif"};

// No word contains a quote or a brace, so labels can go unescaped into HTML, into JavaScript
// strings and through Fill.
const char* const Words[] = {"lorem",  "ipsum",  "dolor",   "sit",    "amet",    "adipiscing", "elit",
                             "tempor", "labore", "magna",   "aliqua", "veniam",  "nostrud",    "ullamco",
                             "cart",   "order",  "profile", "search", "details", "settings",   "checkout"};
const char* const CjkWords[] = {"产品", "设计", "用户", "订单", "购物车", "登录", "设置",
                                "消息", "搜索", "详情", "列表", "支付",   "收藏", "评论"};

// Mirrors the doc.generator line of document.js. Generate fills it from the options, and Mutate
// reads it back.
struct TSettings {
    int ImagesPerPage = 0;
    int ImageKB = 0;
    bool Cjk = false;
    // Number given to the next page that is added. It only grows, so numbers of removed pages are
    // never reused.
    int NextPage = 0;
};

struct TPageEntry {
    std::string Name;
    // Stored in document.js. It decides the page name and, through ListsPicturesInData, how the
    // page's data script refers to its pictures.
    int Number = 0;
};

// One engine drives every random choice: positions, texts, package ids, widths and picture bytes.
// The order of calls therefore fixes the output for a given seed.
class TRandom {
public:
    explicit TRandom(std::uint64_t seed) : FEngine(seed) {}
    // count must be positive, since it is used as a modulus. The callers here pass counts of at
    // least 1.
    int Below(int count) { return static_cast<int>(FEngine() % static_cast<std::uint64_t>(count)); }
    std::mt19937_64& Engine() { return FEngine; }

    std::string Text(bool cjk) {
        std::string text;
        // Draws 2 + Below(8) words, i.e. 2 to 9, separated by single spaces.
        for (int i = 0, count = 2 + Below(8); i < count; ++i) {
            if (!text.empty()) text += ' ';
            text += cjk ? CjkWords[Below(std::size(CjkWords))] : Words[Below(std::size(Words))];
        }
        return text;
    }

    // Builds lowercase hex digits one by one. RenderPage uses 32 of them as the page's packageId.
    std::string Hex(int digits) {
        std::string hex;
        for (int i = 0; i < digits; ++i)
            hex += "0123456789abcdef"[Below(16)];
        return hex;
    }

private:
    std::mt19937_64 FEngine;
};

std::string PageName(int number, bool cjk) {
    // Page 0 is the home page. Other pages get their number, e.g. 3 gives "page_3", or "页面 3"
    // (with a space) in CJK mode.
    if (number == 0) return cjk ? "首页" : "home";
    return (cjk ? "页面 " : "page_") + std::to_string(number);
}

// Every fifth page keeps its pictures out of its page data script.
bool ListsPicturesInData(int number, const TSettings& settings) {
    // Pages 4, 9, 14 and so on return false. With zero pictures per page every page does, so every
    // page then gets the interactions block.
    return settings.ImagesPerPage > 0 && number % 5 != 4;
}

// The index sets both the name and the format, e.g. 5 gives "u5.jpg".
std::string PictureFile(int index) {
    return "u" + std::to_string(index) + "." + PictureExtensions[index % 4];
}

// The three texts of one page: its HTML, page data script and page style sheet.
struct TPageFiles {
    std::string Html;
    std::string Data;
    std::string Styles;
};

// Renders one page's three texts without writing anything. Random values are drawn in this order:
// label count, picture positions, label texts and positions, package id, then page width. Picture
// ids are 0 to ImagesPerPage - 1, and label ids continue after them.
TPageFiles RenderPage(const TPageEntry& page, const TSettings& settings, std::int64_t stamp,
                      TRandom& random) {
    // Every page gets 1 to 4 text labels.
    const int labels = 1 + random.Below(4);
    std::string widgets, objects, rules;
    for (int i = 0; i < settings.ImagesPerPage; ++i) {
        const std::string id = std::to_string(i);
        const std::string picture = PictureFile(i);
        const std::string ext = PictureExtensions[i % 4];
        widgets += Fill(ImageWidget, {{"ID", id},
                                      {"X", std::to_string(random.Below(1000))},
                                      {"Y", std::to_string(random.Below(800))},
                                      {"NAME", page.Name},
                                      {"EXT", ext}});
        // Listing pages name each picture path in the data script, alternating double and single
        // quotes. The others only name the widget's img element.
        if (ListsPicturesInData(page.Number, settings))
            objects += i % 2 == 0
                           ? "        { id: \"u" + id +
                                 "\", type: \"imageBox\", images: { \"normal~\": \"images/" + page.Name +
                                 "/" + picture + "\" } },\n"
                           : "        { id: 'u" + id + "', type: 'imageBox', images: { 'normal~': 'images/" +
                                 page.Name + "/" + picture + "' } },\n";
        else
            objects += "        { id: \"u" + id + "\", type: \"imageBox\", widget: \"u" + id + "_img\" },\n";
        // Only the first two pictures get a style rule, one single-quoted and one double-quoted.
        // The rule climbs from files/<page>/ to the prototype root.
        if (i < 2) {
            const char* quote = i == 0 ? "'" : "\"";
            rules += "#u" + id + "_img { background-image:url(" + quote + "../../images/" + page.Name + "/" +
                     picture + quote + "); }\n";
        }
    }
    for (int i = 0; i < labels; ++i) {
        const std::string id = std::to_string(settings.ImagesPerPage + i);
        const std::string text = random.Text(settings.Cjk);
        const std::string x = std::to_string(random.Below(1000)), y = std::to_string(random.Below(800));
        widgets += Fill(LabelWidget, {{"ID", id}, {"X", x}, {"Y", y}, {"TEXT", text}});
        objects += "        { id: \"u" + id + "\", type: \"paragraph\", text: \"" + text + "\" },\n";
        rules += "#u" + id + " { left:" + x + "px; top:" + y + "px; }\n";
    }
    // The click target is the first label's id, the first id after the pictures. With 3 pictures
    // that is u3.
    const std::string interactions =
        ListsPicturesInData(page.Number, settings)
            ? std::string()
            : Fill(PageInteractions, {{"ID", std::to_string(settings.ImagesPerPage)}});

    TPageFiles files;
    files.Html =
        Fill(PageHtml,
             {{"NAME", page.Name}, {"WIDGETS", widgets}, {"TOP", settings.Cjk ? "返回顶部" : "Back to top"}});
    files.Data = Fill(PageDataJs, {{"NAME", page.Name},
                                   {"STAMP", std::to_string(stamp)},
                                   {"PACKAGE", random.Hex(32)},
                                   {"OBJECTS", objects},
                                   {"INTERACTIONS", interactions}});
    // Page width is drawn from 800 to 1599 pixels.
    files.Styles =
        Fill(PageStylesCss, {{"WIDTH", std::to_string(800 + random.Below(800))}, {"RULES", rules}});
    return files;
}

fs::path PageHtmlPath(const fs::path& dir, const std::string& name) {
    return dir / Utf8Path(name + ".html");
}
fs::path PageDataPath(const fs::path& dir, const std::string& name) {
    return dir / "files" / Utf8Path(name) / "data.js";
}

// The HTML is written last, after its data script and style sheet, so a page whose HTML exists
// also has its other two files.
void WritePageTexts(const fs::path& dir, const TPageEntry& page, const TPageFiles& files) {
    WriteFile(PageDataPath(dir, page.Name), files.Data);
    WriteFile(dir / "files" / Utf8Path(page.Name) / "styles.css", files.Styles);
    WriteFile(PageHtmlPath(dir, page.Name), files.Html);
}

// Pictures are written before the texts and drawn from the same engine. ImageKB therefore changes
// every random value used afterwards, including the page's text.
void WriteNewPage(const fs::path& dir, const TPageEntry& page, const TSettings& settings, std::int64_t stamp,
                  TRandom& random) {
    for (int i = 0; i < settings.ImagesPerPage; ++i)
        WriteFile(dir / "images" / Utf8Path(page.Name) / PictureFile(i),
                  TPictureMaker::Make(PictureExtensions[i % 4], settings.ImageKB, random.Engine()));
    WritePageTexts(dir, page, RenderPage(page, settings, stamp, random));
}

// Pages are listed in the order given. Generate and Mutate pass the home page first, so index 0
// stays the home page for later mutations.
void WriteDocument(const fs::path& dir, const std::vector<TPageEntry>& pages, const TSettings& settings) {
    std::string list;
    for (const TPageEntry& page : pages)
        list += Fill(DocumentPage, {{"NAME", page.Name}, {"NUMBER", std::to_string(page.Number)}});
    WriteFile(dir / "data" / "document.js",
              Fill(DocumentJs, {{"IMAGES", std::to_string(settings.ImagesPerPage)},
                                {"KB", std::to_string(settings.ImageKB)},
                                {"CJK", settings.Cjk ? "true" : "false"},
                                {"NEXT", std::to_string(settings.NextPage)},
                                {"PAGES", list}}));
}

// Generate passes the folder name as the title, which start.html and index.html both carry.
void WriteFixedFiles(const fs::path& dir, const std::string& title, bool cjk) {
    const std::vector<std::pair<std::string, std::string>> texts = {
        {"TITLE", title}, {"SKIP", cjk ? "跳到原型" : "Skip to the prototype"}};
    WriteFile(dir / "start.html", Fill(StartHtml, texts));
    WriteFile(dir / "index.html", Fill(IndexHtml, texts));
    WriteFile(dir / "data" / "styles.css", DataStylesCss);
    const fs::path resources = dir / "resources";
    WriteFile(resources / "reload.html", ReloadHtml);
    WriteFile(resources / "css" / "reset.css", ResetCss);
    WriteFile(resources / "css" / "default.css", DefaultCss);
    WriteFile(resources / "css" / "player.css", PlayerCss);
    WriteFile(resources / "css" / "axure_rp_page.css", PageCss);
    WriteFile(resources / "scripts" / "jquery-3.2.1.min.js", JQueryJs);
    WriteFile(resources / "scripts" / "axure" / "axQuery.js", AxQueryJs);
    WriteFile(resources / "scripts" / "axure" / "legacy.js", LegacyJs);
    WriteFile(resources / "scripts" / "player" / "init.js", InitJs);
    WriteFile(resources / "scripts" / "player" / "axplayer.js", PlayerJs);
    WriteFile(resources / "images" / "resize.svg", ResizeSvg);
    WriteFile(resources / "images" / "close_x.svg", CloseSvg);
    WriteFile(resources / "images" / "sitemap_page.svg", SitemapSvg);
    WriteFile(resources / "images" / "transparent.gif", TPictureMaker::TransparentGif());
}

// \d* also matches an empty number. Mutate only trusts a match with at least one digit.
const std::regex StampPattern(R"(new Date\((\d*)\))");

// Reads the settings and the page list back from a document.js this generator wrote.
std::pair<TSettings, std::vector<TPageEntry>> ReadDocument(const fs::path& dir) {
    const fs::path file = dir / "data" / "document.js";
    if (!fs::is_regular_file(file))
        throw std::runtime_error(dir.string() +
                                 " holds no generated prototype (data/document.js is missing): "
                                 "give the folder written by axure-gen");
    const std::string text = ReadFile(file);
    // The pattern requires the exact text that the DocumentJs template writes. Any difference
    // makes the folder count as not written by this generator.
    static const std::regex settingsPattern(
        R"(doc\.generator = \{ imagesPerPage: (\d+), imageKB: (\d+), cjk: (true|false), nextPage: (\d+) \})");
    std::smatch match;
    if (!std::regex_search(text, match, settingsPattern))
        throw std::runtime_error(file.string() + " was not written by axure-gen (its generator settings are "
                                                 "missing): give the folder written by axure-gen");
    TSettings settings;
    settings.ImagesPerPage = std::stoi(match[1]);
    settings.ImageKB = std::stoi(match[2]);
    settings.Cjk = match[3] == "true";
    settings.NextPage = std::stoi(match[4]);

    // Every page entry is collected in file order, which preserves the home-page-first order that
    // WriteDocument wrote.
    static const std::regex pagePattern(R"re(\{ pageName: "([^"]*)", number: (\d+),)re");
    std::vector<TPageEntry> pages;
    for (auto it = std::sregex_iterator(text.begin(), text.end(), pagePattern); it != std::sregex_iterator();
         ++it)
        pages.push_back({(*it)[1].str(), std::stoi((*it)[2].str())});
    return {settings, pages};
}

// Picks `count` distinct positions of [first, size) in random order, returned sorted.
std::vector<std::size_t> PickPositions(std::size_t first, std::size_t size, int count, TRandom& random) {
    std::vector<std::size_t> positions;
    for (std::size_t i = first; i < size; ++i)
        positions.push_back(i);
    // Partial Fisher-Yates shuffle: each of the first count slots swaps with a random later slot.
    // For first = 1, size = 5, count = 2, slot 0 takes one of 1 to 4 and slot 1 one of the
    // remaining three. count must not exceed size - first, and 0 gives an empty list.
    for (std::size_t i = 0; i < static_cast<std::size_t>(count); ++i)
        std::swap(positions[i], positions[i + random.Below(static_cast<int>(positions.size() - i))]);
    positions.resize(count);
    std::sort(positions.begin(), positions.end());
    return positions;
}

} // namespace

void TPrototypeGenerator::Generate(const fs::path& dir, const TGeneratorOptions& options) {
    if (options.Pages < 1)
        throw std::runtime_error("a prototype needs at least one page: give --pages 1 or more");
    if (options.ImagesPerPage < 0 || options.ImageKB < 0)
        throw std::runtime_error("pictures per page and picture size cannot be negative: give 0 or more");
    if (fs::exists(dir / "data" / "document.js"))
        throw std::runtime_error(dir.string() + " already holds a prototype: choose an empty folder, or make "
                                                "its next generation with axure-gen mutate");
    // NextPage starts at the page count, so the first page added later is numbered right after the
    // last generated one.
    TSettings settings{options.ImagesPerPage, options.ImageKB, options.Cjk, options.Pages};
    TRandom random(options.Seed);
    // Every page of one generation carries this same stamp.
    const std::int64_t stamp = NowMilliseconds();
    std::vector<TPageEntry> pages;
    for (int number = 0; number < options.Pages; ++number) {
        pages.push_back({PageName(number, options.Cjk), number});
        WriteNewPage(dir, pages.back(), settings, stamp, random);
    }
    WriteFixedFiles(dir, dir.filename().string(), options.Cjk);
    WriteDocument(dir, pages, settings);
}

// Reads the settings and page list, checks the counts, and checks that every page's HTML and data
// script exist. Only then does it remove, change, re-stamp and add pages, and it rewrites
// document.js last. All of this draws on one engine seeded by seed.
TMutationReport TPrototypeGenerator::Mutate(const fs::path& dir, int change, int add, int remove,
                                            std::uint64_t seed) {
    auto [settings, pages] = ReadDocument(dir);
    if (change < 0 || add < 0 || remove < 0)
        throw std::runtime_error("the numbers of pages to change, add and remove cannot be negative");
    // With no pages at all this is -1. Removing 0 pages still passes, and the message shows 0.
    const int removable = static_cast<int>(pages.size()) - 1; // the home page stays
    if (remove > removable)
        throw std::runtime_error("cannot remove " + std::to_string(remove) + " pages: only " +
                                 std::to_string(std::max(removable, 0)) + " besides the home page exist");
    // Changes are counted among the pages left after removals. For example, 6 pages with 2 removed
    // allow at most 4 changes.
    if (change > static_cast<int>(pages.size()) - remove)
        throw std::runtime_error("cannot change " + std::to_string(change) + " pages: only " +
                                 std::to_string(pages.size() - remove) + " remain after the removals");

    // Every page is read before anything changes: a damaged prototype is reported, not half mutated.
    TRandom random(seed);
    // The new stamp is the larger of now and the highest stored stamp plus one. So it is always
    // above every existing page's stamp, even if the clock runs behind, e.g. now = 1000 with a
    // stored 1500 gives 1501.
    std::int64_t stamp = NowMilliseconds();
    for (const TPageEntry& page : pages) {
        if (!fs::is_regular_file(PageHtmlPath(dir, page.Name)))
            throw std::runtime_error(PageHtmlPath(dir, page.Name).string() +
                                     " is missing: the prototype was changed by hand; generate a new one");
        std::smatch match;
        const std::string data = ReadFile(PageDataPath(dir, page.Name));
        // Reading the data script here throws if it is missing, before anything has been deleted
        // or rewritten.
        if (std::regex_search(data, match, StampPattern) && match[1].length() > 0)
            stamp = std::max<std::int64_t>(stamp, std::stoll(match[1].str()) + 1);
    }

    TMutationReport report;
    std::vector<bool> removed(pages.size(), false);
    // Picking starts at position 1, so the home page at index 0 is never removed.
    for (std::size_t at : PickPositions(1, pages.size(), remove, random))
        removed[at] = true;
    std::vector<TPageEntry> kept;
    for (std::size_t i = 0; i < pages.size(); ++i) {
        if (!removed[i]) {
            kept.push_back(pages[i]);
            continue;
        }
        // Deletes the page's HTML, its files/<page> folder (data script and style sheet) and its
        // pictures.
        fs::remove(PageHtmlPath(dir, pages[i].Name));
        fs::remove_all(dir / "files" / Utf8Path(pages[i].Name));
        fs::remove_all(dir / "images" / Utf8Path(pages[i].Name));
        report.Removed.push_back(pages[i].Name);
    }

    std::vector<bool> changed(kept.size(), false);
    for (std::size_t at : PickPositions(0, kept.size(), change, random))
        changed[at] = true;
    for (std::size_t i = 0; i < kept.size(); ++i) {
        const TPageEntry& page = kept[i];
        const fs::path dataFile = PageDataPath(dir, page.Name);
        // Pages that are not changed still get the new stamp. Only the first Date in their data
        // script is replaced.
        if (!changed[i]) {
            const std::string data = ReadFile(dataFile);
            WriteFile(dataFile,
                      std::regex_replace(data, StampPattern, "new Date(" + std::to_string(stamp) + ")",
                                         std::regex_constants::format_first_only));
            continue;
        }
        const std::string oldHtml = ReadFile(PageHtmlPath(dir, page.Name));
        TPageFiles files;
        // Re-renders until the HTML differs from what is on disk, so each reported page really
        // changes. Picture files are left as they are, since the names and count stay the same.
        do
            files = RenderPage(page, settings, stamp, random);
        while (files.Html == oldHtml);
        WritePageTexts(dir, page, files);
        report.Changed.push_back(page.Name);
    }

    for (int i = 0; i < add; ++i) {
        // Numbers keep counting from NextPage. A prototype generated with 5 pages adds page_5 and
        // page_6 and stores NextPage 7, even after removals.
        const int number = settings.NextPage++;
        kept.push_back({PageName(number, settings.Cjk), number});
        WriteNewPage(dir, kept.back(), settings, stamp, random);
        report.Added.push_back(kept.back().Name);
    }
    // document.js lists the kept pages in their old order, followed by the added pages, and stores
    // the advanced NextPage.
    WriteDocument(dir, kept, settings);
    return report;
}

// Returns the page names in document.js order. It fails like ReadDocument when the folder holds no
// readable generated prototype.
std::vector<std::string> TPrototypeGenerator::ReadPageNames(const fs::path& dir) {
    std::vector<std::string> names;
    for (const TPageEntry& page : ReadDocument(dir).second)
        names.push_back(page.Name);
    return names;
}
