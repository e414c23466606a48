/*
 * Holds the process-wide message table and the fixed data about built-in languages, and maps
 * between message identifiers, their keys and their texts.
 */
#include "LanguageTypes.h"

namespace {

// Each key is turned into a string in the same macro order as the enum, so MessageKeys[i] is the
// key of the identifier with value i; for example, msgOK is 0 and its key is "OK".
constexpr std::array<const char*, ZanMessageCount> MessageKeys = {
#define ZAN_MESSAGE_KEY_TEXT(key) #key,
    ZAN_MESSAGE_KEYS(ZAN_MESSAGE_KEY_TEXT)
#undef ZAN_MESSAGE_KEY_TEXT
};

// Every entry is an empty string until the first SetZanMessages.
TZanMessageStrs Messages;

} // namespace

QString MessageKey(TZanMessageID id) {
    // at() throws std::out_of_range for a value outside the table.
    return QString::fromLatin1(MessageKeys.at(static_cast<std::size_t>(id)));
}

const QList<TZanLanguageID>& BuiltInLanguages() {
    // Built once, on the first call. ReadLanguages places these entries before any from
    // language.xml.
    static const QList<TZanLanguageID> languages = {
        {TZanLangCode::zh_CN, QStringLiteral("zh-CN"), QStringLiteral("简体中文")},
        {TZanLangCode::zh_TW, QStringLiteral("zh-TW"), QStringLiteral("繁體中文")},
        {TZanLangCode::en_US, QStringLiteral("en-US"), QStringLiteral("English")},
        {TZanLangCode::ja_JP, QStringLiteral("ja-JP"), QStringLiteral("日本語")},
    };
    return languages;
}

QStringList DefaultLanguageKeys(TZanLanguageLocale locale) {
    switch (locale) {
    case TZanLanguageLocale::mslEnglish:
        return {QStringLiteral("en-US")};
    case TZanLanguageLocale::mslChinese:
        return {QStringLiteral("zh-CN"), QStringLiteral("zh-TW")};
    case TZanLanguageLocale::mslJapanese:
        return {QStringLiteral("ja-JP")};
    }
    // Reached only for a value outside the enumerators. The empty list matches no key.
    return {};
}

const QString& ZanMessage(TZanMessageID id) {
    return Messages.at(static_cast<std::size_t>(id));
}

void SetZanMessages(const TZanMessageStrs& messages) {
    Messages = messages;
}
