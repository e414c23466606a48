#pragma once

#include "LanguageTypes.h"

#include <optional>

// The languages the program can apply: the built-in ones plus those added by language.xml in the
// language folder. The list is read once and then kept.
class TLanguageListLoader {
public:
    // A language.xml that cannot be read is logged and the built-in list returned; it is then read
    // again on the next call.
    QList<TZanLanguageID> GetApplyLanguages();
    bool CheckLanguageExist(const QString& languageKey);
    // The first listed language with that key; throws "UnKnown Error." for a key that is not listed.
    TZanLanguageID GetLanguageID(const QString& languageKey);

private:
    static QList<TZanLanguageID> ReadLanguages();

    std::optional<QList<TZanLanguageID>> FLanguages;
};
