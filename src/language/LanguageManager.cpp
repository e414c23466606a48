/*
 * Coordinates which language fills the message table. The constructor takes the config, the list
 * loader and the message loader from a factory. It hands itself to the message loader twice: once
 * as the source of built-in language keys and once as the receiver of missing-text reports.
 * LoadDefaultLanguage calls ApplyLanguage with en-US, which checks the key with the list loader,
 * loads the table, publishes it with SetZanMessages and saves the choice. Missing built-in texts
 * come back as a TLanguageResError thrown from CallbackLoadErrorInfo, while those of added
 * languages wait in FLastErrorInfo for the error hook.
 */
#include "LanguageManager.h"

#include "LanguageConfig.h"
#include "LanguageErrorTexts.h"
#include "LanguageFactory.h"
#include "LanguageListLoader.h"
#include "LanguageMessageLoader.h"
#include "LanguageResError.h"

#include <QLocale>
#include <algorithm>
#include <tolvek/Logger.h>
#include <tolvek/SystemUtils.h>

namespace {

// System languages this edition does not start in: every system starts in English.
const QList<TZanLangCode> ExcludedLanguageCodes = {TZanLangCode::zh_CN, TZanLangCode::zh_TW,
                                                   TZanLangCode::ja_JP};

// The locales searched by IsDefaultLanguage and GetLanguageLocale, in this order.
const QList<TZanLanguageLocale> Locales = {TZanLanguageLocale::mslEnglish, TZanLanguageLocale::mslChinese,
                                           TZanLanguageLocale::mslJapanese};

} // namespace

// Members initialize in declaration order. FErrorTexts is declared before FMessageLoader, so the
// error texts are bound before the message loader receives them.
TLanguageManager::TLanguageManager(ILanguageFactory& factory, TLanguageErrorHook errorHook)
    : FErrorTexts(TLanguageErrorTexts::ForSystemCode(SystemLanguageCode())), FErrorHook(std::move(errorHook)),
      FConfig(factory.CreateConfig()), FListLoader(factory.CreateListLoader()),
      FMessageLoader(factory.CreateMessageLoader(*this, *this, FErrorTexts)) {}

TLanguageManager::~TLanguageManager() = default;

// factory is constructed before manager and so destroyed after it. The language guarantees each is
// initialized once, on the first call, even if several threads make that call at the same time.
TLanguageManager& TLanguageManager::GetInstance() {
    static TLanguageFactory factory;
    static TLanguageManager manager(factory);
    return manager;
}

// The language of the platform's locale, or English; then English for every excluded language.
TZanLangCode TLanguageManager::SystemLanguageCode() {
    // Trace: a Japanese locale gives "ja" and so ja_JP, which is excluded, so the result is en_US.
    // A Chinese locale gives zh_CN, also excluded. zh_TW never comes out here, since every "zh"
    // maps to zh_CN.
    const QString language = QLocale::languageToCode(QLocale().language());
    TZanLangCode code = TZanLangCode::en_US;
    if (language == QLatin1String("zh"))
        code = TZanLangCode::zh_CN;
    else if (language == QLatin1String("ja"))
        code = TZanLangCode::ja_JP;
    return ExcludedLanguageCodes.contains(code) ? TZanLangCode::en_US : code;
}

bool TLanguageManager::LoadDefaultLanguage() {
    try {
        if (FListLoader->GetApplyLanguages().isEmpty())
            throw ETolvekError(FErrorTexts.Text(TLanguageErrorTexts::LanguageTypeError));
        // The saved or the system language would be the candidate, but this edition always starts in
        // English whatever they say.
        ApplyLanguage(EnglishLanguageID());
        // English is built in, so its own gaps throw instead of landing here. Text found here can
        // only have been left by an earlier ApplyLanguage of an added language; it is shown once
        // and then cleared.
        if (!FLastErrorInfo.isEmpty()) {
            FErrorHook.ShowMissingStrings(FErrorTexts, FLastErrorInfo);
            FLastErrorInfo.clear();
        }
        return true;
    } catch (const TLanguageResError& e) {
        TLogger::GetInstance().Error(e.Message());
        FErrorHook.ShowMissingStrings(FErrorTexts, e.Message());
    } catch (const ETolvekError& e) {
        TLogger::GetInstance().Error(e.Message());
        FErrorHook.ShowMessage(e.Message());
    } catch (const std::exception& e) {
        TLogger::GetInstance().Error(QString::fromUtf8(e.what()));
        FErrorHook.ShowMessage(FErrorTexts.Text(TLanguageErrorTexts::LoadDefaultError));
    } catch (...) {
        TLogger::GetInstance().Error(FErrorTexts.Text(TLanguageErrorTexts::LoadDefaultError));
        FErrorHook.ShowMessage(FErrorTexts.Text(TLanguageErrorTexts::LoadDefaultError));
    }
    return false;
}

void TLanguageManager::ApplyLanguage(const TZanLanguageID& languageID) {
    if (!FListLoader->CheckLanguageExist(languageID.LangKey))
        throw ETolvekError(FErrorTexts.KeywordMissingText(languageID.LangKey));
    // On the first call FCurrentLanguageID.LangKey is empty, so any listed non-empty key goes on
    // to load. Re-applying the current key neither reloads the table nor saves the config.
    if (languageID.LangKey == FCurrentLanguageID.LangKey) return;
    // If loading throws, the message table, the current ID and the saved language all stay as they
    // were, because each is set only after the load returns.
    SetZanMessages(FMessageLoader->LoadLanguage(EnglishLanguageID(), languageID));
    FCurrentLanguageID = languageID;
    // Set to mslEnglish for every language, whether built in or added.
    FCurrentLocale = TZanLanguageLocale::mslEnglish;
    FConfig->SaveDefaultLanguage(languageID);
}

// The built-in language of the English locale, en-US: the start-up language and the one every added
// language's gaps are filled from.
TZanLanguageID TLanguageManager::EnglishLanguageID() {
    // DefaultLanguageKeys(mslEnglish) is {"en-US"}, so this looks up "en-US". The list loader
    // returns the built-in entry, whose LangCode is en_US.
    return FListLoader->GetLanguageID(GetDefaultLanguageListByLocale(TZanLanguageLocale::mslEnglish).first());
}

bool TLanguageManager::IsDefaultLanguage(const QString& languageKey) const {
    // True for exactly the four built-in keys (en-US, zh-CN, zh-TW and ja-JP), compared
    // case-sensitively.
    return std::any_of(Locales.begin(), Locales.end(), [&](TZanLanguageLocale locale) {
        return GetDefaultLanguageListByLocale(locale).contains(languageKey);
    });
}

TZanLanguageLocale TLanguageManager::GetLanguageLocale(const QString& languageKey) const {
    for (TZanLanguageLocale locale : Locales) {
        // For example, "zh-TW" is in the mslChinese list, so mslChinese is returned. A key that
        // came only from language.xml reaches RaiseUnknownError.
        if (GetDefaultLanguageListByLocale(locale).contains(languageKey)) return locale;
    }
    RaiseUnknownError();
}

QStringList TLanguageManager::GetDefaultLanguageListByLocale(TZanLanguageLocale locale) const {
    return DefaultLanguageKeys(locale);
}

void TLanguageManager::CallbackLoadErrorInfo(bool isDefaultLanguage, const QString& report) {
    // The throw unwinds out of TLanguageMessageLoader::LoadLanguage, so none of that language is
    // applied.
    if (isDefaultLanguage) throw TLanguageResError(report);
    // The report replaces any earlier one rather than being appended, so only the latest added
    // language's report is kept.
    FLastErrorInfo = report;
}
