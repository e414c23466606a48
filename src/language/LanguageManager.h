#pragma once

#include "ILanguageDefaultLocale.h"
#include "IMessageLoaderErrorCallback.h"
#include "LanguageErrorHook.h"
#include "LanguageTypes.h"

#include <memory>

class ILanguageFactory;
class TLanguageConfig;
class TLanguageErrorTexts;
class TLanguageListLoader;
class TLanguageMessageLoader;

// Fills the process-wide message table with a language, keeps the list of languages and remembers the
// language applied last. Runs on the interface thread before the main window exists.
class TLanguageManager : public ILanguageDefaultLocale, public IMessageLoaderErrorCallback {
public:
    explicit TLanguageManager(ILanguageFactory& factory,
                              TLanguageErrorHook errorHook = TLanguageErrorHook::StandardError());
    ~TLanguageManager() override;
    TLanguageManager(const TLanguageManager&) = delete;
    TLanguageManager& operator=(const TLanguageManager&) = delete;

    // The program's manager, made with the program's own parts on first use.
    static TLanguageManager& GetInstance();

    // Applies the start-up language, which is always English. On failure shows what failed and
    // returns false; the program then has to end.
    bool LoadDefaultLanguage();
    // Applies a listed language unless it is applied already, and saves it as the language applied
    // last. Texts missing from an added language are filled from English and kept in LastErrorInfo.
    void ApplyLanguage(const TZanLanguageID& languageID);

    const TZanLanguageID& CurrentLanguageID() const { return FCurrentLanguageID; }
    TZanLanguageLocale CurrentLocale() const { return FCurrentLocale; }
    TZanLangCode CurrentLanguageCode() const { return FCurrentLanguageID.LangCode; }
    // The report of texts missing from the added language applied last, until it is shown.
    const QString& LastErrorInfo() const { return FLastErrorInfo; }
    // The error texts of the system language.
    const TLanguageErrorTexts& ErrorTexts() const { return FErrorTexts; }
    void SetErrorHook(TLanguageErrorHook errorHook) { FErrorHook = std::move(errorHook); }

    bool IsDefaultLanguage(const QString& languageKey) const override;
    TZanLanguageLocale GetLanguageLocale(const QString& languageKey) const override;
    QStringList GetDefaultLanguageListByLocale(TZanLanguageLocale locale) const override;

    // Texts missing from a built-in language are fatal (TLanguageResError); those of an added language
    // are kept to be shown once it is applied.
    void CallbackLoadErrorInfo(bool isDefaultLanguage, const QString& report) override;

private:
    static TZanLangCode SystemLanguageCode();
    TZanLanguageID EnglishLanguageID();

    const TLanguageErrorTexts& FErrorTexts;
    TLanguageErrorHook FErrorHook;
    std::unique_ptr<TLanguageConfig> FConfig;
    std::unique_ptr<TLanguageListLoader> FListLoader;
    std::unique_ptr<TLanguageMessageLoader> FMessageLoader;
    TZanLanguageID FCurrentLanguageID;
    TZanLanguageLocale FCurrentLocale = TZanLanguageLocale::mslEnglish;
    QString FLastErrorInfo;
};
