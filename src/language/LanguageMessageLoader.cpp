/*
 * Builds a complete message table for one language, with one entry per message key. LoadLanguage
 * asks the default-locale interface whether the language is built in, reads its key=value text
 * through ReadMessages and walks every key in table order. For an added language it first loads
 * the built-in fallback table by calling itself, then copies each missing entry from it. The
 * missing-key lines are collected during the walk and passed to the error callback once, at the
 * end.
 */
#include "LanguageMessageLoader.h"

#include "ILanguageDefaultLocale.h"
#include "IMessageLoaderErrorCallback.h"
#include "LanguageErrorTexts.h"

#include <QFile>
#include <QIODevice>
#include <tolvek/AppUtils.h>
#include <tolvek/Errors.h>
#include <tolvek/Properties.h>
#include <tolvek/SystemUtils.h>
#include <tolvek/TextUtils.h>

namespace {

// Stands for an intentionally empty text; an empty value counts as missing.
const QString IgnoreDataValue = QStringLiteral("__IgnoreDataValue__");
// A line break written in a message file as the four characters \r\n.
const QString LineBreakEscape = QStringLiteral("\\r\\n");

// "LANGUAGE_EN_US" for "en-US".
QString ResourceName(const QString& languageKey) {
    // The key is copied because QString::replace works in place and languageKey is const. For
    // example, "zh-TW" becomes "LANGUAGE_ZH_TW".
    return QStringLiteral("LANGUAGE_") +
           QString(languageKey).replace(QLatin1Char('-'), QLatin1Char('_')).toUpper();
}

} // namespace

TLanguageMessageLoader::TLanguageMessageLoader(const ILanguageDefaultLocale& defaultLocale,
                                               IMessageLoaderErrorCallback& errorCallback,
                                               const TLanguageErrorTexts& errorTexts)
    : FDefaultLocale(defaultLocale), FErrorCallback(errorCallback), FErrorTexts(errorTexts) {}

TLanguageMessageLoader::~TLanguageMessageLoader() = default;

TZanMessageStrs TLanguageMessageLoader::LoadLanguage(const TZanLanguageID& defaultLanguageID,
                                                     const TZanLanguageID& languageID) {
    const bool isDefault = FDefaultLocale.IsDefaultLanguage(languageID.LangKey);
    TZanMessageStrs defaultMessages;
    if (!isDefault) {
        TolvekAssert(
            FDefaultLocale.IsDefaultLanguage(defaultLanguageID.LangKey),
            "TLanguageMessageLoader.LoadLanguage: the gaps must be filled from a built-in language.");
        // Both arguments are the built-in language, so the nested call takes the isDefault branch
        // and does not recurse again. A gap in the fallback reaches the callback with isDefault
        // true.
        defaultMessages = LoadLanguage(defaultLanguageID, defaultLanguageID);
    }

    TProperties properties;
    ReadMessages(languageID, isDefault, properties);

    TZanMessageStrs messages;
    QString report;
    for (std::size_t i = 0; i < ZanMessageCount; ++i) {
        // Relies on the enumerator values running from 0 to ZanMessageCount - 1 in key order,
        // which the shared key macro guarantees.
        const QString key = MessageKey(static_cast<TZanMessageID>(i));
        QString value = properties.GetProperty(key);
        // Empty or control-only values count as missing. In a built-in language the value stays as
        // read; in an added one it is replaced by the fallback's already processed text.
        if (TrimControls(value).isEmpty()) {
            report += FErrorTexts.KeywordMissingText(key) + QLatin1Char('\n');
            if (!isDefault) value = defaultMessages[i];
        }
        // This runs after the fallback, so a file can blank a text on purpose without it being
        // reported as missing.
        if (TrimControls(value) == IgnoreDataValue) value.clear();
        // The escape is matched as literal characters, so A\r\nB written in the file becomes A, a
        // line break, B.
        messages[i] = value.replace(LineBreakEscape, QStringLiteral("\n"));
    }
    // For a built-in language the callback may throw, in which case messages is never returned.
    if (!report.isEmpty()) FErrorCallback.CallbackLoadErrorInfo(isDefault, report);
    return messages;
}

void TLanguageMessageLoader::ReadMessages(const TZanLanguageID& languageID, bool isDefault,
                                          TProperties& messages) {
    if (isDefault) {
        messages.LoadFromStream(*LoadResourceStream(ResourceName(languageID.LangKey)));
        return;
    }
    const QString fileName = JoinPath(GetLanguageFolder(), languageID.LangKey + QStringLiteral(".property"));
    // Raised with the FileNotFound text in the system language. ApplyLanguage then leaves the
    // current language in place.
    if (!QFile::exists(fileName)) throw ETolvekError(FErrorTexts.Text(TLanguageErrorTexts::FileNotFound));
    messages.LoadFromFile(fileName);
}
