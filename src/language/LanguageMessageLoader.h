#pragma once

#include "LanguageTypes.h"

class ILanguageDefaultLocale;
class IMessageLoaderErrorCallback;
class TLanguageErrorTexts;
class TProperties;

// Reads a language's message table. A built-in language comes from the program's resources, another
// from key + ".property" in the language folder, its gaps filled from the default language.
class TLanguageMessageLoader {
public:
    TLanguageMessageLoader(const ILanguageDefaultLocale& defaultLocale,
                           IMessageLoaderErrorCallback& errorCallback, const TLanguageErrorTexts& errorTexts);
    virtual ~TLanguageMessageLoader();

    // The table of the language. Missing texts are reported to the error callback, one line per key.
    TZanMessageStrs LoadLanguage(const TZanLanguageID& defaultLanguageID, const TZanLanguageID& languageID);

protected:
    // Reads the language's key=value text into messages.
    virtual void ReadMessages(const TZanLanguageID& languageID, bool isDefault, TProperties& messages);

private:
    const ILanguageDefaultLocale& FDefaultLocale;
    IMessageLoaderErrorCallback& FErrorCallback;
    const TLanguageErrorTexts& FErrorTexts;
};
