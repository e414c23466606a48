/*
 * Turns a parameter list or a JSON text into the canonical text that is signed. Objects become
 * sorted name=value texts joined with "&", recursing into nested objects, while arrays become
 * their elements joined with ","; SortAndJoin supplies the shared ordering.
 */
#include "SortSignatureSource.h"

#include "ParamHeaders.h"
#include "tolvek/SystemUtils.h"

#include <algorithm>
#include <nlohmann/json.hpp>

using TJson = nlohmann::ordered_json;

namespace {

QString SortJsonObject(const TJson& object);
QString JoinJsonArray(const TJson& array);

// Strings without quotes, numbers and literals as the JSON writer spells them.
QString PlainText(const TJson& value) {
    if (value.is_string()) return QString::fromStdString(value.get<std::string>());
    if (value.is_object()) return {};
    // Numbers, Booleans and null take their JSON spelling, such as 1.5, true and null.
    return QString::fromStdString(value.dump());
}

QString JsonPairToText(const std::string& name, const TJson& value) {
    QString text = QString::fromStdString(name) + QLatin1Char('=');
    if (value.is_array()) return text + JoinJsonArray(value);
    // Nested objects are flattened into the same form: {"z":1,"a":{"c":1,"b":2}} gives
    // "a=b=2&c=1&z=1".
    if (value.is_object()) return text + SortJsonObject(value);
    return text + PlainText(value);
}

QString SortJsonObject(const TJson& object) {
    QStringList texts;
    for (const auto& [name, value] : object.items())
        texts.append(JsonPairToText(name, value));
    return TSortSignatureSource::SortAndJoin(std::move(texts));
}

QString JoinJsonArray(const TJson& array) {
    QStringList texts;
    // Nested arrays are flattened and objects inside arrays give empty text: [1,[2,3],{"x":1}]
    // gives "1,2,3,".
    for (const auto& element : array)
        texts.append(element.is_array() ? JoinJsonArray(element) : PlainText(element));
    return texts.join(QLatin1Char(','));
}

} // namespace

QString TSortSignatureSource::SortAndJoin(QStringList texts) {
    std::sort(texts.begin(), texts.end(), [](const QString& a, const QString& b) {
        // Ordinal comparison of whole texts: "B=1" sorts before "a=1" (66 < 97), and "a=2" before
        // "ab=1" because '=' precedes 'b'.
        return std::lexicographical_compare(a.utf16(), a.utf16() + a.size(), b.utf16(), b.utf16() + b.size());
    });
    return texts.join(QLatin1Char('&'));
}

QString TSortSignatureSource::SortUriSource(const TParamHeaders& headers) const {
    QStringList texts;
    for (int i = 0; i < headers.Count(); ++i)
        texts.append(headers.Pairs(i).Header + QLatin1Char('=') + headers.Pairs(i).Value);
    return SortAndJoin(std::move(texts));
}

QString TSortSignatureSource::SortJsonSource(const QString& source, QString& signCode) const {
    // Parsing without exceptions yields a discarded value on bad text, which is neither array nor
    // object and so reaches RaiseUnknownError.
    TJson json = TJson::parse(source.toStdString(), nullptr, false);
    if (json.is_array()) return JoinJsonArray(json);
    if (!json.is_object()) RaiseUnknownError();
    if (const auto found = json.find("sign"); found != json.end()) {
        signCode = PlainText(*found);
        // Removed before sorting so the sign member is not part of its own digest.
        json.erase(found);
    }
    return SortJsonObject(json);
}
