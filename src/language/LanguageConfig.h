#pragma once

#include "LanguageTypes.h"

// The language applied last, kept in language.property ("langKey", "langDisplay") in the configuration
// folder. Creating the configuration carries over the older language.ini once.
class TLanguageConfig {
public:
    TLanguageConfig();

    // Empty fields when language.property is missing or cannot be read.
    TZanLanguageID GetDefaultLanguageID() const;
    // A failure to write is logged and otherwise ignored.
    void SaveDefaultLanguage(const TZanLanguageID& languageID);

private:
    static void MigrateLanguageIni();
};
