#pragma once

#include <string>
#include <string_view>
#include <utility>
#include <vector>

// An ordered list of name/value pairs as a request carries them (query parameters or form fields).
using TFieldList = std::vector<std::pair<std::string, std::string>>;

// Reading the URL-encoded texts of requests: queries and form bodies.
class TFormText {
public:
    // "a=1&b=x%20y" into its pairs, decoded, in order; a piece without "=" has an empty value.
    static TFieldList Parse(std::string_view text);
    // The query part of a request target (after the first "?"), parsed.
    static TFieldList ParseQuery(std::string_view target);
    // Percent-decoding; "+" stands for a blank. A malformed escape is kept as written.
    static std::string Decode(std::string_view text);
    // The value of the first pair with that name, or empty text.
    static std::string Value(const TFieldList& fields, std::string_view name);
    static bool Has(const TFieldList& fields, std::string_view name);
};
