/*
 * Keeps the chosen language as a properties file in the configuration folder, and carries an older
 * language.ini over to it once, when the configuration is constructed. Reading fills LangCode from
 * the built-in language with the same key and returns an empty ID when reading fails. Writing
 * creates the configuration folder first, and saving logs any failure instead of passing it on.
 */
#include "LanguageConfig.h"

#include <QFile>
#include <tolvek/AppUtils.h>
#include <tolvek/Logger.h>
#include <tolvek/MemoryIniFile.h>
#include <tolvek/Properties.h>
#include <tolvek/SystemUtils.h>
#include <tolvek/TextUtils.h>

namespace {

const QString LangKeyName = QStringLiteral("langKey");
const QString LangDisplayName = QStringLiteral("langDisplay");

QString LanguagePropertyFile() {
    return JoinPath(GetConfigFolder(), QStringLiteral("language.property"));
}

void WriteLanguageProperty(const TZanLanguageID& languageID) {
    TProperties properties;
    properties.SetProperty(LangKeyName, languageID.LangKey);
    properties.SetProperty(LangDisplayName, languageID.LangDisplay);
    // The folder may not exist yet, for example on a first run.
    ForceFolder(GetConfigFolder());
    properties.SaveToFile(LanguagePropertyFile());
}

// language.ini named the languages by their English names.
QString MigratedLanguageKey(const QString& iniKey) {
    // Only the trimmed key is compared. Unknown names pass through unchanged and untrimmed, while
    // "English" becomes "en-US".
    const QString key = TrimControls(iniKey);
    if (key == QLatin1String("Chinese")) return QStringLiteral("zh-CN");
    if (key == QLatin1String("ChineseTraditional")) return QStringLiteral("zh-TW");
    if (key == QLatin1String("English")) return QStringLiteral("en-US");
    return iniKey;
}

} // namespace

TLanguageConfig::TLanguageConfig() {
    MigrateLanguageIni();
}

TZanLanguageID TLanguageConfig::GetDefaultLanguageID() const {
    TZanLanguageID languageID;
    try {
        TProperties properties;
        properties.LoadFromFile(LanguagePropertyFile());
        languageID.LangKey = properties.GetProperty(LangKeyName);
        languageID.LangDisplay = properties.GetProperty(LangDisplayName);
    } catch (const std::exception&) {
        // Any read failure gives an ID with all fields empty.
        return {};
    }
    for (const TZanLanguageID& builtIn : BuiltInLanguages()) {
        // A key that no built-in language has keeps the default LangCode. If several built-in
        // languages share a key, the last one wins.
        if (builtIn.LangKey == languageID.LangKey) languageID.LangCode = builtIn.LangCode;
    }
    return languageID;
}

void TLanguageConfig::SaveDefaultLanguage(const TZanLanguageID& languageID) {
    try {
        WriteLanguageProperty(languageID);
    } catch (const std::exception& e) {
        TLogger::GetInstance().Error(QStringLiteral("TLanguageConfig.SaveDefaultLanguage ") +
                                     QString::fromUtf8(e.what()));
    }
}

// Writes the language of an older language.ini to language.property, unless that exists already.
// Nothing here may stop the start: any failure leaves things as they are.
void TLanguageConfig::MigrateLanguageIni() {
    const QString iniFile = JoinPath(GetConfigFolder(), QStringLiteral("language.ini"));
    // The migration is skipped once language.property exists and when there is no ini file, so a
    // successful write ends it for good.
    if (QFile::exists(LanguagePropertyFile()) || !QFile::exists(iniFile)) return;
    try {
        TMemoryIniFile ini;
        ini.LoadFromFile(iniFile);
        const QString section = QStringLiteral("Default");
        TZanLanguageID languageID;
        languageID.LangKey = MigratedLanguageKey(ini.ReadString(section, LangKeyName, QString()));
        languageID.LangDisplay = ini.ReadString(section, LangDisplayName, QString());
        WriteLanguageProperty(languageID);
    } catch (const std::exception&) {
    }
}
