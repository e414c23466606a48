/*
 * Holds two fixed sets of the language manager's failure texts, English and Chinese. Each set is
 * built once, on first use, and kept for the rest of the program. The order of the texts follows
 * the TTextNo enum.
 */
#include "LanguageErrorTexts.h"

const TLanguageErrorTexts& TLanguageErrorTexts::English() {
    static const TLanguageErrorTexts texts({
        QStringLiteral("Error loading default language."),
        QStringLiteral("Error switching language."),
        QStringLiteral("Error loading language type."),
        QStringLiteral("Language file not found."),
        QStringLiteral("String resource is missing"),
        QStringLiteral("Failed to load Zanthera string resource as the following resource is missing:"),
        QStringLiteral("Keyword: %s is missing"),
    });
    return texts;
}

const TLanguageErrorTexts& TLanguageErrorTexts::Chinese() {
    static const TLanguageErrorTexts texts({
        QStringLiteral("加载默认语言出错"),
        QStringLiteral("Zanthera切换语言环境出错"),
        QStringLiteral("获取语言类型出错"),
        QStringLiteral("语言文件未找到"),
        QStringLiteral("字符串资源缺失"),
        QStringLiteral("获取Zanthera所需要的字符串资源失败，以下字符串资源缺失："),
        QStringLiteral("关键字:  %s 缺失"),
    });
    return texts;
}

const TLanguageErrorTexts& TLanguageErrorTexts::ForSystemCode(TZanLangCode code) {
    // Both simplified and traditional Chinese system languages get the Chinese set.
    const bool chinese = code == TZanLangCode::zh_CN || code == TZanLangCode::zh_TW;
    return chinese ? Chinese() : English();
}

QString TLanguageErrorTexts::KeywordMissingText(const QString& key) const {
    // Works on a copy, because Text returns a const reference. Every "%s" is replaced, so
    // "Keyword: %s is missing" with key "msgOk" gives "Keyword: msgOk is missing".
    return QString(Text(KeywordMissing)).replace(QStringLiteral("%s"), key);
}
