#pragma once

#include "LanguageTypes.h"

#include <QString>
#include <array>

// The texts the language manager shows when a language cannot be loaded. They cannot come from the
// message table, which is what failed, so they exist in two fixed sets chosen by the system language.
class TLanguageErrorTexts {
public:
    enum TTextNo {
        LoadDefaultError,    // loading the start-up language failed
        SwitchLanguageError, // switching languages failed
        LanguageTypeError,   // no language is listed
        FileNotFound,        // an added language's message file is missing
        StringMissing,       // caption of the missing-string report
        StringMissingTitle,  // heading of the missing-string report
        KeywordMissing,      // one line of the report; takes the key
        TextCount
    };

    static const TLanguageErrorTexts& English();
    static const TLanguageErrorTexts& Chinese();
    // The Chinese set for a Chinese system language, the English set otherwise.
    static const TLanguageErrorTexts& ForSystemCode(TZanLangCode code);

    const QString& Text(TTextNo no) const { return FTexts.at(no); }
    // The report line for a missing key.
    QString KeywordMissingText(const QString& key) const;

private:
    explicit TLanguageErrorTexts(const std::array<QString, TextCount>& texts) : FTexts(texts) {}

    std::array<QString, TextCount> FTexts;
};
