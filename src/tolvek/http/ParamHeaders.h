#pragma once

#include "FormHeaderPair.h"

#include <memory>
#include <vector>

// An ordered list of name/value pairs (query parameters, request headers or form fields) with
// unique names: adding a name that is already listed drops the old pair and appends the new one.
class TParamHeaders {
public:
    TParamHeaders() = default;
    TParamHeaders(const TParamHeaders&) = delete;
    TParamHeaders& operator=(const TParamHeaders&) = delete;
    TParamHeaders(TParamHeaders&&) = default;
    TParamHeaders& operator=(TParamHeaders&&) = default;

    int Count() const { return static_cast<int>(FPairs.size()); }
    // Throws std::out_of_range outside 0..Count-1.
    const TParamPair& Pairs(int index) const;
    // The value of the pair with exactly that name; empty when there is none.
    QString Values(const QString& name) const;

    // The name is trimmed of characters with codes up to 32 first.
    void Add(const QString& header, const QString& value);
    void AddFormHeader(const QString& header, const QString& value, TFormHeaderType headerType);
    void RemoveByName(const QString& name);
    void Clear() { FPairs.clear(); }
    // Replaces the content with plain copies of the other list's pairs (form kinds are not copied).
    void Assign(const TParamHeaders& other);
    // name=value pairs in order, values in address form, joined with "&".
    QString ToURL() const;

private:
    void Append(std::unique_ptr<TParamPair> pair);

    std::vector<std::unique_ptr<TParamPair>> FPairs;
};
