/*
 * Tests the Axure cache layer. One part covers writing and reading TAxureProject's info.xml. The
 * other covers TAxureCacheManager's prototype.xml of base hashes and how it compares a stored
 * upload package with a freshly fetched page list. Helpers build info.xml bytes in memory and
 * write zip packages with libzip, so each test can place exactly the package state it needs at
 * GetUploadZipFile. The fixture deletes prototype.xml and that package before each test, so every
 * manager starts from nothing stored.
 */
#include "axure/AxureCacheManager.h"

#include "TestEnv.h"
#include "tolvek/AppUtils.h"
#include "tolvek/Errors.h"

#include <QBuffer>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <functional>
#include <gtest/gtest.h>
#include <map>
#include <zip.h>

// Readable failure messages.
inline void PrintTo(const QString& text, std::ostream* os) {
    *os << '"' << text.toStdString() << '"';
}
// Lets gtest print pages by their three fields in failure messages.
void PrintTo(const TAxurePage& page, std::ostream* os) {
    *os << "{" << page.Name.toStdString() << ", " << page.FileURL.toStdString() << ", "
        << page.DataMD5.toStdString() << "}";
}

namespace {

// A hash as the page fetcher makes it: 64 upper-case hexadecimal digits.
QString Hash(char digit) {
    // A string of one repeated digit; different digits give different hashes of the same shape.
    return QString(64, QLatin1Char(digit));
}

TAxurePage Page(const QString& name, char digit) {
    // The FileURL is built from the name, so two pages with one name share an address.
    return {name, "/files/" + name + "/data.js", Hash(digit)};
}

QByteArray InfoXml(const TAxureProject& project) {
    QBuffer buffer;
    buffer.open(QIODevice::WriteOnly);
    // SaveToStream writes into the buffer, so the test sees the exact bytes that would go into the
    // package.
    project.SaveToStream(buffer);
    return buffer.data();
}

void WriteFile(const QString& path, const QByteArray& content) {
    QFile file(path);
    ASSERT_TRUE(file.open(QIODevice::WriteOnly)) << path.toStdString();
    file.write(content);
}

void WriteZip(const QString& path, const std::map<std::string, QByteArray>& entries) {
    QFile::remove(path);
    int error = 0;
    // ZIP_TRUNCATE together with the remove above ensures that no entry from an earlier package
    // survives.
    zip_t* zip = zip_open(QFile::encodeName(path).constData(), ZIP_CREATE | ZIP_TRUNCATE, &error);
    ASSERT_NE(zip, nullptr) << error;
    for (const auto& [name, content] : entries) {
        // A freep of 0 leaves the buffer with the caller. libzip reads it at zip_close, while
        // entries is still alive.
        zip_source_t* source = zip_source_buffer(zip, content.constData(), content.size(), 0);
        ASSERT_GE(zip_file_add(zip, name.c_str(), source, ZIP_FL_ENC_UTF_8), 0);
    }
    ASSERT_EQ(zip_close(zip), 0);
}

const QString PrototypeID = QStringLiteral("proto-1");

TEST(AxureProject, InfoXmlIsWrittenInItsFormatAndReadBackUnchanged) {
    TAxureProject project;
    project.ProjectID = PrototypeID;
    project.PageList = {Page(QStringLiteral("首页 one"), 'A'),
                        Page(QStringLiteral("a+b%c&<\"@!$'()*-._~"), 'B')};

    // The expected text shows the encoding. A space becomes "+", and characters such as + % & < "
    // and ~ are escaped. The characters @!$'()*-._ stay literal, and the URL's slashes become %2F.
    const QByteArray xml = InfoXml(project);
    EXPECT_EQ(xml.toStdString(), "<Axure>\n"
                                 "  <project projectID=\"proto-1\">\n"
                                 "    <page name=\"%E9%A6%96%E9%A1%B5+one\" "
                                 "url=\"%2Ffiles%2F%E9%A6%96%E9%A1%B5+one%2Fdata.js\" md5=\"" +
                                     Hash('A').toStdString() +
                                     "\" />\n"
                                     "    <page name=\"a%2Bb%25c%26%3C%22@!$'()*-._%7E\" "
                                     "url=\"%2Ffiles%2Fa%2Bb%25c%26%3C%22@!$'()*-._%7E%2Fdata.js\" md5=\"" +
                                     Hash('B').toStdString() +
                                     "\" />\n"
                                     "  </project>\n"
                                     "</Axure>\n");

    TAxureProject read;
    read.ReadXMLInfo(xml);
    EXPECT_EQ(read.ProjectID, PrototypeID);
    EXPECT_EQ(read.PageList, project.PageList);
}

TEST(AxureProject, ReadsAnyRootWithOrWithoutByteOrderMarkAndKeepsUndecodableValues) {
    TAxureProject read;
    // A byte order mark and a root named other than Axure are both accepted. "%ZZ" and a lone
    // "%E9" cannot be decoded and are kept as written. A page with no attributes reads as a
    // default page.
    read.ReadXMLInfo("\xEF\xBB\xBF<info>\n<project projectID=\"p\">"
                     "<page name=\"%ZZ\" url=\"%E9\" md5=\"m\"/><page/></project></info>");
    EXPECT_EQ(read.ProjectID, "p");
    ASSERT_EQ(read.PageList.size(), 2);
    EXPECT_EQ(read.PageList[0], (TAxurePage{"%ZZ", "%E9", "m"}));
    EXPECT_EQ(read.PageList[1], TAxurePage());

    TAxureProject empty;
    empty.ReadXMLInfo("<Axure><other/></Axure>");
    EXPECT_TRUE(empty.ProjectID.isEmpty());
    EXPECT_TRUE(empty.PageList.isEmpty());

    // Truncated XML raises instead of giving a partial project.
    EXPECT_THROW(empty.ReadXMLInfo("<Axure><project"), ETolvekError);
}

class AxureCache : public testing::Test {
protected:
    void SetUp() override {
        QFile::remove(FXmlFile);
        // Only this prototype's package is removed; the manager's tests all use PrototypeID.
        QFile::remove(GetUploadZipFile(PrototypeID));
    }

    // Stores a full package of the prototype whose info.xml lists these pages.
    void StorePackage(const QString& id, const QList<TAxurePage>& pages) {
        TAxureProject stored;
        stored.ProjectID = id;
        stored.PageList = pages;
        // The package always sits at PrototypeID's path even when id differs. That lets a test
        // place another prototype's package where this one is looked up.
        WriteZip(GetUploadZipFile(PrototypeID), {{"start.html", "<html/>"}, {"info.xml", InfoXml(stored)}});
    }

    const QString FXmlFile = TestHome() + "/cache/prototype.xml";
    QList<TAxurePage> FAdd;
    QList<TAxurePage> FRemove;
};

TEST_F(AxureCache, AddPrototypeHashTwiceKeepsOneEntryWithTheSecondHash) {
    TAxureCacheManager manager(FXmlFile);
    EXPECT_EQ(manager.GetPrototypeByID(PrototypeID), nullptr);
    // The second add for the same id replaces the hash in place. Entry order stays as first added,
    // and "other" is untouched.
    manager.AddPrototypeHash("other", "H0");
    manager.AddPrototypeHash(PrototypeID, "H1");
    manager.AddPrototypeHash(PrototypeID, "H2");

    QFile file(FXmlFile);
    ASSERT_TRUE(file.open(QIODevice::ReadOnly));
    EXPECT_EQ(file.readAll().toStdString(), "<axure>\n"
                                            "  <prototypes>\n"
                                            "    <prototype id=\"other\" baseHash=\"H0\" />\n"
                                            "    <prototype id=\"proto-1\" baseHash=\"H2\" />\n"
                                            "  </prototypes>\n"
                                            "</axure>\n");

    // A fresh manager reading the same file shows that every add was saved to disk.
    TAxureCacheManager reloaded(FXmlFile);
    ASSERT_EQ(reloaded.Config().Prototypes().size(), 2u);
    ASSERT_NE(reloaded.GetPrototypeByID(PrototypeID), nullptr);
    EXPECT_EQ(reloaded.GetPrototypeByID(PrototypeID)->BaseHash, "H2");
}

TEST_F(AxureCache, PrototypeXmlDuplicatesAreKeptAndFoundFirstAndBadXmlRaises) {
    QDir().mkpath(QFileInfo(FXmlFile).path());
    // The root element's name is not checked. Duplicate ids are both kept, the first is found
    // first, and an entry without id is found by "".
    WriteFile(FXmlFile, "<root><prototypes><prototype id=\"a\" baseHash=\"1\"/><prototype id=\"a\" "
                        "baseHash=\"2\"/><prototype baseHash=\"3\"/></prototypes></root>");
    TAxureCacheConfig config(FXmlFile);
    ASSERT_EQ(config.Prototypes().size(), 3u);
    EXPECT_EQ(config.GetPrototypeByID("a")->BaseHash, "1");
    EXPECT_EQ(config.GetPrototypeByID("")->BaseHash, "3");

    WriteFile(FXmlFile, "<axure><prototypes>");
    // Braces make a temporary manager inside the macro; its constructor reads the half-written
    // file and raises.
    EXPECT_THROW(TAxureCacheManager{FXmlFile}, ETolvekError);
}

TEST_F(AxureCache, ChangedAndNewPagesAreAddedVanishedPagesRemovedUnchangedOnesLeftOut) {
    // The stored list uses hash 1 for every page, including the Chinese name, whose encoded
    // address must match on both sides.
    StorePackage(PrototypeID,
                 {Page("same", '1'), Page("changed", '1'), Page("gone", '1'), Page("中文 页", '1')});
    TAxureCacheManager manager(FXmlFile);
    manager.TempProject().ProjectID = PrototypeID;
    // Traced by address: "same" and the Chinese page are unchanged and left out. "changed" with
    // hash 2 differs and is added, and the second "changed" with hash 1 equals the stored one.
    // "new" has no stored page and is added, and the stored "gone" is absent and is removed.
    manager.TempProject().PageList = {Page("same", '1'), Page("changed", '2'), Page("new", '1'),
                                      Page("中文 页", '1'), Page("changed", '1')};

    ASSERT_TRUE(manager.CheckPageList(PrototypeID, FAdd, FRemove));
    // Both pages with the FileURL of "changed" compare against the one stored page of that address.
    EXPECT_EQ(FAdd, (QList<TAxurePage>{Page("changed", '2'), Page("new", '1')}));
    EXPECT_EQ(FRemove, QList<TAxurePage>{Page("gone", '1')});
}

TEST_F(AxureCache, NoUsablePackageGivesFalse) {
    TAxureCacheManager manager(FXmlFile);
    manager.TempProject().ProjectID = PrototypeID;
    manager.TempProject().PageList = {Page("home", '1')};
    EXPECT_FALSE(manager.CheckPageList(PrototypeID, FAdd, FRemove)) << "no package stored";

    // A readable package whose info.xml names another prototype gives false but is not deleted.
    StorePackage("another-prototype", {Page("home", '1')});
    EXPECT_FALSE(manager.CheckPageList(PrototypeID, FAdd, FRemove)) << "package of another prototype";
    EXPECT_TRUE(QFileInfo::exists(GetUploadZipFile(PrototypeID))) << "a sound package is kept";

    // An empty info.xml also gives false, keeps the file, and adds nothing to either list.
    WriteZip(GetUploadZipFile(PrototypeID), {{"info.xml", ""}});
    EXPECT_FALSE(manager.CheckPageList(PrototypeID, FAdd, FRemove)) << "empty info.xml";
    EXPECT_TRUE(QFileInfo::exists(GetUploadZipFile(PrototypeID)));
    EXPECT_TRUE(FAdd.isEmpty());
    EXPECT_TRUE(FRemove.isEmpty());
}

TEST_F(AxureCache, DamagedPackageIsDeletedAndTreatedAsAbsent) {
    TAxureCacheManager manager(FXmlFile);
    manager.TempProject().ProjectID = PrototypeID;
    const QString path = GetUploadZipFile(PrototypeID);
    // Each entry damages the package in its own way. The map runs them in key order, and each
    // rewrites the file the previous one saw deleted.
    const std::map<std::string, std::function<void()>> damages = {
        {"not a zip", [&] { WriteFile(path, "PK\x03\x04 broken"); }},
        {"empty file", [&] { WriteFile(path, ""); }},
        {"no info.xml",
         [&] {
             WriteZip(path, {{"start.html", "<html/>"}});
         }},
        {"info.xml not XML",
         [&] {
             WriteZip(path, {{"info.xml", "<Axure><project"}});
         }},
    };
    for (const auto& [label, damage] : damages) {
        damage();
        EXPECT_FALSE(manager.CheckPageList(PrototypeID, FAdd, FRemove)) << label;
        EXPECT_FALSE(QFileInfo::exists(path)) << label;
    }
    EXPECT_TRUE(FAdd.isEmpty());
}

TEST_F(AxureCache, PrototypeIdsThatCannotNameAFileAreRefused) {
    TAxureCacheManager manager(FXmlFile);
    // Refused ids: empty, one that climbs folders, one with a space, and one of 65 characters.
    // "A_z-9" is accepted and maps to the same path the test environment expects.
    for (const QString& id : {QString(), QStringLiteral("../x"), QStringLiteral("a b"), QString(65, u'a')})
        EXPECT_THROW(manager.CheckPageList(id, FAdd, FRemove), ETolvekError) << id.toStdString();
    EXPECT_EQ(TAxureCacheManager::UploadZipFile("A_z-9"), GetUploadZipFile("A_z-9"));
}

TEST_F(AxureCache, ClearPackagesDeletesBothPackagesAndKeepsTheBaseHash) {
    TAxureCacheManager manager(FXmlFile);
    manager.AddPrototypeHash(PrototypeID, "H1");
    // An empty page list, just so that an upload package exists to be deleted.
    StorePackage(PrototypeID, {});
    WriteFile(GetPatchZipFile(PrototypeID), "patch");
    manager.ClearPackages(PrototypeID);
    EXPECT_FALSE(QFileInfo::exists(GetUploadZipFile(PrototypeID)));
    EXPECT_FALSE(QFileInfo::exists(GetPatchZipFile(PrototypeID)));
    EXPECT_EQ(manager.GetPrototypeByID(PrototypeID)->BaseHash, "H1");
}

} // namespace
