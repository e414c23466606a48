// The list of languages: the built-in ones and those added by language.xml.
#include "LanguageTestSupport.h"

#include <language/LanguageListLoader.h>

namespace {

// Helpers that write language.xml into the language folder and reduce a language list to its keys,
// in list order.
class LanguageListLoaderTest : public LanguageFilesTest {
protected:
    static void WriteLanguageXml(const QByteArray& content) {
        WriteFile(JoinPath(GetLanguageFolder(), "language.xml"), content);
    }

    static QStringList Keys(const QList<TZanLanguageID>& languages) {
        QStringList keys;
        for (const TZanLanguageID& language : languages)
            keys << language.LangKey;
        return keys;
    }
};

// The built-in keys, in the order GetApplyLanguages returns them; keys from language.xml follow
// after these.
const QStringList BuiltInKeys = {"zh-CN", "zh-TW", "en-US", "ja-JP"};

} // namespace

TEST_F(LanguageListLoaderTest, WithoutLanguageXmlListsTheBuiltInLanguages) {
    TLanguageListLoader loader;
    EXPECT_EQ(Keys(loader.GetApplyLanguages()), BuiltInKeys);
    EXPECT_EQ(loader.GetLanguageID("ja-JP").LangDisplay, "日本語");
    EXPECT_EQ(loader.GetLanguageID("zh-TW").LangCode, TZanLangCode::zh_TW);
}

TEST_F(LanguageListLoaderTest, LanguageXmlAppendsNewKeysOnlyAndIsReadOnce) {
    // Attribute values are trimmed, so " fr-FR " becomes fr-FR and " Français " becomes Français.
    // The root element's name does not matter, but only elements named language are read, so the
    // lang element is skipped. A key already listed keeps its first entry: en-US stays English and
    // the second fr-FR is dropped. The nested it-IT element is not read.
    WriteLanguageXml(R"(<?xml version="1.0" encoding="UTF-8"?>
<anything>
  <language langKey=" fr-FR " langDisplay=" Français "/>
  <!-- a comment is no language -->
  <lang langKey="en-US" langDisplay="American"/>
  <language langKey="fr-FR" langDisplay="Second"/>
  <language langKey="de-DE" langDisplay="Deutsch"><nested langKey="it-IT"/></language>
</anything>)");
    TLanguageListLoader loader;
    EXPECT_EQ(Keys(loader.GetApplyLanguages()), BuiltInKeys + QStringList({"fr-FR", "de-DE"}));
    EXPECT_EQ(loader.GetLanguageID("fr-FR").LangDisplay, "Français");
    EXPECT_EQ(loader.GetLanguageID("en-US").LangDisplay, "English");
    EXPECT_TRUE(loader.CheckLanguageExist("de-DE"));
    EXPECT_FALSE(loader.CheckLanguageExist("it-IT"));

    // The list is kept after the first read, so de-DE is still known once the file is gone.
    QFile::remove(JoinPath(GetLanguageFolder(), "language.xml"));
    EXPECT_TRUE(loader.CheckLanguageExist("de-DE"));
}

TEST_F(LanguageListLoaderTest, MalformedLanguageXmlGivesTheBuiltInListUntilItIsMended) {
    WriteLanguageXml("<languages><language langKey=\"fr-FR\"></languages>");
    // Records the log length first, so only entries written by this loader are searched.
    const qsizetype logged = RootLog().size();
    TLanguageListLoader loader;
    EXPECT_EQ(Keys(loader.GetApplyLanguages()), BuiltInKeys);
    const QString log = RootLog().mid(logged);
    EXPECT_TRUE(log.contains("Error: TLanguageIDLoader.GetLanguages ") && log.contains("language.xml"))
        << qPrintable(log);

    // A failed read is not kept: once the file parses, the next lookup reads it again and finds
    // fr-FR.
    WriteLanguageXml("<languages><language langKey=\"fr-FR\"/></languages>");
    EXPECT_TRUE(loader.CheckLanguageExist("fr-FR"));
}

TEST_F(LanguageListLoaderTest, UnlistedKeyRaisesUnknownError) {
    TLanguageListLoader loader;
    // Key lookup is case-sensitive, so en-us does not match en-US, and GetLanguageID throws a
    // std::runtime_error with a fixed text.
    EXPECT_FALSE(loader.CheckLanguageExist("en-us"));
    try {
        loader.GetLanguageID("en-us");
        FAIL() << "no error for an unlisted key";
    } catch (const std::runtime_error& e) {
        EXPECT_STREQ(e.what(), "UnKnown Error.");
    }
}
