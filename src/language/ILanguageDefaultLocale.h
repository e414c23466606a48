#pragma once

#include "LanguageTypes.h"

// Which languages are built in, and to which locale each belongs.
class ILanguageDefaultLocale {
public:
    virtual ~ILanguageDefaultLocale() = default;

    // True when the key belongs to a built-in language of any locale.
    virtual bool IsDefaultLanguage(const QString& languageKey) const = 0;
    // The locale whose built-in languages hold the key; throws for any other key.
    virtual TZanLanguageLocale GetLanguageLocale(const QString& languageKey) const = 0;
    virtual QStringList GetDefaultLanguageListByLocale(TZanLanguageLocale locale) const = 0;
};
