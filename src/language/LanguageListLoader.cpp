/*
 * Builds the list of languages the program can apply, from the built-in list plus the optional
 * language.xml in the language folder, and answers lookups by key against that list.
 * GetApplyLanguages is the only method that fills the cache FLanguages, and CheckLanguageExist and
 * GetLanguageID both go through it, so the first lookup of any kind triggers the read.
 * ReadLanguages throws ETolvekError when the file cannot be opened or parsed. GetApplyLanguages
 * turns any exception into a logged error and returns the built-in list without caching it.
 */
#include "LanguageListLoader.h"

#include <QFile>
#include <algorithm>
#include <tolvek/AppUtils.h>
#include <tolvek/Errors.h>
#include <tolvek/Logger.h>
#include <tolvek/SystemUtils.h>
#include <tolvek/TextUtils.h>
#include <tolvek/XmlUtils.h>

namespace {

// The file sits directly in the language folder, the same folder that holds the .property files of
// added languages.
QString LanguageXmlFile() {
    return JoinPath(GetLanguageFolder(), QStringLiteral("language.xml"));
}

} // namespace

QList<TZanLanguageID> TLanguageListLoader::GetApplyLanguages() {
    if (!FLanguages) {
        try {
            // FLanguages is assigned only when ReadLanguages returns, so a throw leaves it empty
            // and the file is tried again on the next call.
            FLanguages = ReadLanguages();
        } catch (const std::exception& e) {
            TLogger::GetInstance().Error(QStringLiteral("TLanguageIDLoader.GetLanguages ") +
                                         QString::fromUtf8(e.what()));
            return BuiltInLanguages();
        } catch (...) {
            TLogger::GetInstance().Error(QStringLiteral("TLanguageIDLoader.GetLanguages error."));
            return BuiltInLanguages();
        }
    }
    return *FLanguages;
}

bool TLanguageListLoader::CheckLanguageExist(const QString& languageKey) {
    // Works on a copy of the list. Keys compare case-sensitively, so "en-us" does not match
    // "en-US".
    const QList<TZanLanguageID> languages = GetApplyLanguages();
    return std::any_of(languages.begin(), languages.end(),
                       [&](const TZanLanguageID& language) { return language.LangKey == languageKey; });
}

TZanLanguageID TLanguageListLoader::GetLanguageID(const QString& languageKey) {
    // Built-in entries come first and later duplicates are never appended, so a built-in key
    // always finds its built-in entry.
    for (const TZanLanguageID& language : GetApplyLanguages()) {
        if (language.LangKey == languageKey) return language;
    }
    RaiseUnknownError();
}

// The built-in languages followed by every element directly under language.xml's document element
// whose key is not listed yet. Without language.xml the built-in languages alone.
QList<TZanLanguageID> TLanguageListLoader::ReadLanguages() {
    QList<TZanLanguageID> languages = BuiltInLanguages();
    const QString fileName = LanguageXmlFile();
    // A missing file is not an error. An existing file that cannot be opened or parsed is.
    if (!QFile::exists(fileName)) return languages;

    QFile file(fileName);
    if (!file.open(QIODevice::ReadOnly))
        throw ETolvekError(QStringLiteral("Cannot read %1: %2. Check the file's permissions.")
                               .arg(fileName, file.errorString()));
    const QByteArray content = file.readAll();
    pugi::xml_document document;
    const pugi::xml_parse_result result = document.load_buffer(content.constData(), content.size());
    // The parse result converts to false on failure, and offset is the byte position in content
    // where parsing stopped.
    if (!result)
        throw ETolvekError(QStringLiteral("%1 is not well-formed XML (%2 at byte %3). Correct or remove it.")
                               .arg(fileName, QString::fromUtf8(result.description()))
                               .arg(result.offset));

    // Only direct children of the root element are read, and a child's tag name is not checked.
    // Text and comment nodes among them are skipped.
    for (const pugi::xml_node& element : document.document_element().children()) {
        if (element.type() != pugi::node_element) continue;
        TZanLanguageID language;
        // A missing attribute gives an empty key: the first keyless element is appended with an
        // empty key, and each later one is skipped as a duplicate. LangCode keeps its default
        // en_US.
        language.LangKey = TrimControls(GetAttributeDef(element, QStringLiteral("langKey"), QString()));
        language.LangDisplay =
            TrimControls(GetAttributeDef(element, QStringLiteral("langDisplay"), QString()));
        // The check runs against the growing list, so a key repeated in the file or matching a
        // built-in keeps only its first entry. For example, an en-US element in the file is
        // dropped.
        const bool listed = std::any_of(languages.begin(), languages.end(), [&](const TZanLanguageID& known) {
            return known.LangKey == language.LangKey;
        });
        if (!listed) languages.append(language);
    }
    return languages;
}
