// Applying languages: start-up, added languages with gaps, missing texts and the saved language.
#include "LanguageTestSupport.h"

#include <QLocale>
#include <language/LanguageConfig.h>
#include <language/LanguageErrorTexts.h>
#include <language/LanguageFactory.h>
#include <language/LanguageListLoader.h>
#include <language/LanguageManager.h>
#include <language/LanguageMessageLoader.h>
#include <tolvek/Errors.h>

namespace {

// Built-in texts that lack the key Back and hold only blanks for Login.
class TBrokenBuiltInLoader : public TLanguageMessageLoader {
public:
    using TLanguageMessageLoader::TLanguageMessageLoader;

protected:
    // Reads the messages as usual, then, for the default language only, drops Back and sets Login
    // to blanks. The loader's check then reports both: Back because it is absent, Login because it
    // holds only whitespace, in the report order Back, Login.
    void ReadMessages(const TZanLanguageID& languageID, bool isDefault, TProperties& messages) override {
        TLanguageMessageLoader::ReadMessages(languageID, isDefault, messages);
        if (isDefault) {
            messages.RemoveProperty("Back");
            messages.SetProperty("Login", "   ");
        }
    }
};

class TBrokenBuiltInFactory : public TLanguageFactory {
public:
    // Overrides only the message loader, forwarding the same arguments, so everything else comes
    // from the real factory.
    std::unique_ptr<TLanguageMessageLoader>
    CreateMessageLoader(const ILanguageDefaultLocale& defaultLocale,
                        IMessageLoaderErrorCallback& errorCallback,
                        const TLanguageErrorTexts& errorTexts) override {
        return std::make_unique<TBrokenBuiltInLoader>(defaultLocale, errorCallback, errorTexts);
    }
};

// FSystemLocale is a default-constructed QLocale, taken when the fixture is built and before any
// test changes the default. TearDown puts it back, so a locale set by one test does not leak into
// the next.
class LanguageManagerTest : public LanguageFilesTest {
protected:
    void TearDown() override {
        QLocale::setDefault(FSystemLocale);
        LanguageFilesTest::TearDown();
    }

    // Adds the language xx-XX through language.xml, with that message file.
    static void AddLanguage(const QByteArray& messages) {
        WriteFile(JoinPath(GetLanguageFolder(), "language.xml"),
                  R"(<languages><language langKey="xx-XX" langDisplay="Test"/></languages>)");
        // A null QByteArray skips the message file, leaving xx-XX listed but without a file. An
        // empty but non-null array would still write one.
        if (!messages.isNull())
            WriteFile(JoinPath(GetLanguageFolder(), "xx-XX.property"), "\xEF\xBB\xBF" + messages);
    }

    // Writes the older language.ini format: a Default section holding langKey and langDisplay.
    static void WriteLanguageIni(const QByteArray& langKey) {
        WriteFile(JoinPath(GetConfigFolder(), "language.ini"),
                  "[Default]\r\nlangKey=" + langKey + "\r\nlangDisplay=Old name\r\n");
    }

    const QLocale FSystemLocale;
    TLanguageFactory FFactory;
    // Records the hook calls: full reports in Reports, single texts in Messages.
    TRecordedErrors FErrors;
};

} // namespace

TEST_F(LanguageManagerTest, StartUpAppliesEnglishWhateverTheSystemOrSavedLanguage) {
    for (const QLocale& system :
         {QLocale(QLocale::Chinese, QLocale::China), QLocale(QLocale::Chinese, QLocale::Taiwan),
          QLocale(QLocale::Japanese), QLocale(QLocale::German), QLocale(QLocale::English)}) {
        SCOPED_TRACE(qPrintable(system.name()));
        QLocale::setDefault(system);
        // Rewrites the saved language to zh-TW on each pass, so every locale starts from the same
        // saved choice.
        WriteFile(LanguagePropertyFile(), "langKey=zh-TW\r\nlangDisplay=繁體中文\r\n");
        // Clears the message table so each pass checks only what this load filled in.
        SetZanMessages({});

        TLanguageManager manager(FFactory, FErrors.Hook());
        ASSERT_TRUE(manager.LoadDefaultLanguage());
        EXPECT_EQ(manager.CurrentLanguageID().LangKey, "en-US");
        EXPECT_EQ(manager.CurrentLanguageCode(), TZanLangCode::en_US);
        EXPECT_EQ(manager.CurrentLocale(), TZanLanguageLocale::mslEnglish);
        // Compares addresses: the manager must hand out the shared English error-texts object, not
        // a copy.
        EXPECT_EQ(&manager.ErrorTexts(), &TLanguageErrorTexts::English());
        EXPECT_EQ(SavedLanguage(), QStringList({"en-US", "English"}));
        EXPECT_EQ(ZanMessage(TZanMessageID::msgAppCaption), "ZantheraCloud");
        EXPECT_EQ(ZanMessage(TZanMessageID::msgNoNeedUpload), "Project not modified. \nNo need to upload");
        // This text must keep exactly two line breaks.
        EXPECT_EQ(ZanMessage(TZanMessageID::msgFeedbackFailedHint).count('\n'), 2);
        EXPECT_TRUE(FErrors.Reports.isEmpty());
        EXPECT_TRUE(FErrors.Messages.isEmpty());
    }
}

// When the built-in texts are incomplete, the report goes to the hook once, with one "Keyword: X
// is missing\n" line per key. Start-up then returns false and applies nothing: there is no current
// key, msgOK stays empty and language.property is not written.
TEST_F(LanguageManagerTest, BuiltInLanguageMissingTextsFailsStartUpAfterTheReport) {
    SetZanMessages({});
    TBrokenBuiltInFactory factory;
    TLanguageManager manager(factory, FErrors.Hook());

    EXPECT_FALSE(manager.LoadDefaultLanguage());
    EXPECT_EQ(FErrors.Reports, QStringList("Keyword: Back is missing\nKeyword: Login is missing\n"));
    EXPECT_TRUE(FErrors.Messages.isEmpty());
    EXPECT_TRUE(manager.CurrentLanguageID().LangKey.isEmpty());
    EXPECT_TRUE(ZanMessage(TZanMessageID::msgOK).isEmpty());
    EXPECT_FALSE(QFile::exists(LanguagePropertyFile()));
}

TEST_F(LanguageManagerTest, AddedLanguageIsAppliedWithGapsFilledFromEnglish) {
    // Traced through the apply: OK is taken as given. Cancel holds only blanks, so it falls back
    // to English "Cancel" and is reported. Yes holds the ignore marker (trimmed) and becomes an
    // empty string without being reported. The escaped \r\n sequences become plain "\n" line
    // breaks. Unknown is not a message key and is ignored.
    AddLanguage("OK=Okay\r\n"
                "Cancel=   \r\n"
                "Yes= __IgnoreDataValue__ \r\n"
                "NoNeedUpload=one\\r\\ntwo\\r\\nthree\r\n"
                "Unknown=ignored\r\n");
    TLanguageManager manager(FFactory, FErrors.Hook());
    ASSERT_TRUE(manager.LoadDefaultLanguage());

    TLanguageListLoader list;
    // ApplyLanguage does not call the hook; it keeps the report in LastErrorInfo instead.
    manager.ApplyLanguage(list.GetLanguageID("xx-XX"));
    EXPECT_EQ(manager.CurrentLanguageID().LangDisplay, "Test");
    EXPECT_EQ(SavedLanguage(), QStringList({"xx-XX", "Test"}));
    EXPECT_EQ(ZanMessage(TZanMessageID::msgOK), "Okay");
    EXPECT_EQ(ZanMessage(TZanMessageID::msgCancel), "Cancel");
    EXPECT_EQ(ZanMessage(TZanMessageID::msgBack), "Back");
    EXPECT_EQ(ZanMessage(TZanMessageID::msgYes), "");
    EXPECT_EQ(ZanMessage(TZanMessageID::msgNoNeedUpload), "one\ntwo\nthree");

    const QString report = manager.LastErrorInfo();
    EXPECT_TRUE(report.startsWith("Keyword: Cancel is missing\nKeyword: No is missing\n"))
        << qPrintable(report);
    EXPECT_TRUE(report.endsWith("Keyword: PreviewURLRight is missing\n"));
    for (const char* present : {"Keyword: OK ", "Keyword: Yes ", "Keyword: NoNeedUpload ", "Unknown"})
        EXPECT_FALSE(report.contains(present)) << present;
    EXPECT_TRUE(FErrors.Reports.isEmpty());

    // The kept report is shown, and then forgotten, once start-up applies a language.
    ASSERT_TRUE(manager.LoadDefaultLanguage());
    // The next start-up passes the kept report to the hook exactly once, clears it and puts
    // English back.
    EXPECT_EQ(FErrors.Reports, QStringList(report));
    EXPECT_TRUE(manager.LastErrorInfo().isEmpty());
    EXPECT_EQ(ZanMessage(TZanMessageID::msgOK), "OK");
}

TEST_F(LanguageManagerTest, ApplyingAnUnlistedOrFilelessLanguageRaises) {
    // xx-XX is listed through language.xml but has no message file, which gives the second case
    // its own error.
    AddLanguage(QByteArray());
    TLanguageManager manager(FFactory, FErrors.Hook());
    const struct {
        TZanLanguageID Language;
        const char* Error;
    } cases[] = {
        {{TZanLangCode::en_US, "fr-FR", "Français"}, "Keyword: fr-FR is missing"},
        {{TZanLangCode::en_US, "xx-XX", "Test"}, "Language file not found."},
    };
    // Either failure throws an ETolvekError before anything is applied, so the current language
    // stays empty and nothing is saved.
    for (const auto& c : cases) {
        try {
            manager.ApplyLanguage(c.Language);
            ADD_FAILURE() << "no error for " << qPrintable(c.Language.LangKey);
        } catch (const ETolvekError& e) {
            EXPECT_EQ(e.Message(), c.Error);
        }
    }
    EXPECT_TRUE(manager.CurrentLanguageID().LangKey.isEmpty());
    EXPECT_FALSE(QFile::exists(LanguagePropertyFile()));
}

// Building TLanguageConfig converts language.ini into language.property. Chinese maps to zh-CN,
// ChineseTraditional to zh-TW and English to en-US; an unknown value such as Klingon is kept as it
// is, and langDisplay is carried over unchanged.
TEST_F(LanguageManagerTest, LanguageIniIsCarriedOverOnceBeforeStartUpAppliesEnglish) {
    const struct {
        QByteArray IniKey;
        QString Key;
    } cases[] = {
        {"Chinese", "zh-CN"}, {"ChineseTraditional", "zh-TW"}, {"English", "en-US"}, {"Klingon", "Klingon"}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.IniKey.constData());
        QFile::remove(LanguagePropertyFile());
        WriteLanguageIni(c.IniKey);
        TLanguageConfig config;
        EXPECT_EQ(SavedLanguage(), QStringList({c.Key, "Old name"}));
        EXPECT_EQ(config.GetDefaultLanguageID().LangKey, c.Key);
    }

    // An existing language.property wins over language.ini.
    WriteLanguageIni("Chinese");
    // A temporary is built only for the conversion it runs; language.property already exists, so
    // language.ini is ignored.
    TLanguageConfig{};
    EXPECT_EQ(SavedLanguage(), QStringList({"Klingon", "Old name"}));

    QFile::remove(LanguagePropertyFile());
    WriteLanguageIni("ChineseTraditional");
    // Building the manager runs the same conversion, which the check before LoadDefaultLanguage
    // shows; start-up then overwrites the result with en-US.
    TLanguageManager manager(FFactory, FErrors.Hook());
    EXPECT_EQ(SavedLanguage(), QStringList({"zh-TW", "Old name"}));
    ASSERT_TRUE(manager.LoadDefaultLanguage());
    EXPECT_EQ(SavedLanguage(), QStringList({"en-US", "English"}));
}

// With a folder in place of the file, reading gives an empty key. Saving logs an error instead of
// throwing, and start-up still applies en-US and returns true.
TEST_F(LanguageManagerTest, UnreadableConfigurationGivesAnEmptyLanguageAndSavingFailsQuietly) {
    // A folder where the file should be: it can be neither read nor replaced.
    ASSERT_TRUE(QDir().mkpath(LanguagePropertyFile()));
    TLanguageConfig config;
    EXPECT_TRUE(config.GetDefaultLanguageID().LangKey.isEmpty());
    const qsizetype logged = RootLog().size();
    config.SaveDefaultLanguage({TZanLangCode::en_US, "en-US", "English"});
    EXPECT_TRUE(RootLog().mid(logged).contains("Error: TLanguageConfig.SaveDefaultLanguage "));

    TLanguageManager manager(FFactory, FErrors.Hook());
    EXPECT_TRUE(manager.LoadDefaultLanguage());
    EXPECT_EQ(manager.CurrentLanguageID().LangKey, "en-US");
}

// The four built-in keys map to three locales, with zh-CN and zh-TW both mapping to Chinese. A key
// added only through language.xml is not built in, and asking for its locale throws.
TEST_F(LanguageManagerTest, BuiltInLanguagesBelongToTheirLocales) {
    TLanguageManager manager(FFactory, FErrors.Hook());
    const struct {
        const char* Key;
        TZanLanguageLocale Locale;
    } cases[] = {{"en-US", TZanLanguageLocale::mslEnglish},
                 {"zh-CN", TZanLanguageLocale::mslChinese},
                 {"zh-TW", TZanLanguageLocale::mslChinese},
                 {"ja-JP", TZanLanguageLocale::mslJapanese}};
    for (const auto& c : cases) {
        EXPECT_TRUE(manager.IsDefaultLanguage(c.Key)) << c.Key;
        EXPECT_EQ(manager.GetLanguageLocale(c.Key), c.Locale) << c.Key;
    }
    EXPECT_FALSE(manager.IsDefaultLanguage("xx-XX"));
    EXPECT_THROW(manager.GetLanguageLocale("xx-XX"), std::runtime_error);
}
