/*
 * Keeps an ordered list of owned name/value pairs whose names stay unique: every addition goes
 * through Append, which first removes a pair of the same name. Lookups compare names exactly, and
 * ToURL renders the list as a query string.
 */
#include "ParamHeaders.h"

#include "tolvek/TextUtils.h"

#include <QStringList>
#include <algorithm>
#include <stdexcept>

const TParamPair& TParamHeaders::Pairs(int index) const {
    if (index < 0 || index >= Count())
        throw std::out_of_range("Pair index " + std::to_string(index) + " is out of range 0.." +
                                std::to_string(Count() - 1) + ".");
    return *FPairs[static_cast<size_t>(index)];
}

QString TParamHeaders::Values(const QString& name) const {
    for (const auto& pair : FPairs)
        if (pair->Header == name) return pair->Value;
    return {};
}

void TParamHeaders::Add(const QString& header, const QString& value) {
    Append(std::make_unique<TParamPair>(TrimControls(header), value));
}

void TParamHeaders::AddFormHeader(const QString& header, const QString& value, TFormHeaderType headerType) {
    Append(std::make_unique<TFormHeaderPair>(TrimControls(header), value, headerType));
}

void TParamHeaders::RemoveByName(const QString& name) {
    const auto found =
        std::find_if(FPairs.begin(), FPairs.end(), [&](const auto& pair) { return pair->Header == name; });
    if (found != FPairs.end()) FPairs.erase(found);
}

void TParamHeaders::Assign(const TParamHeaders& other) {
    // Without this check, Clear would destroy the source pairs before they are copied.
    if (&other == this) return;
    Clear();
    for (const auto& pair : other.FPairs)
        Add(pair->Header, pair->Value);
}

QString TParamHeaders::ToURL() const {
    QStringList parts;
    for (const auto& pair : FPairs)
        parts.append(pair->ToValue(QStringLiteral("=")));
    // Example: a="x y" and b="1" give "a=x%20y&b=1"; names are not encoded, and an empty list
    // gives an empty text.
    return parts.join(QLatin1Char('&'));
}

void TParamHeaders::Append(std::unique_ptr<TParamPair> pair) {
    // A repeated name moves to the end: adding a, b, then a again leaves b, a.
    RemoveByName(pair->Header);
    FPairs.push_back(std::move(pair));
}
