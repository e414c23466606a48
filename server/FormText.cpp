/*
 * Decodes URL-encoded query and form text into ordered name/value pairs and looks names up in
 * them. Parse splits the text on "&", then each piece on its first "=", and decodes each side
 * separately; ParseQuery passes Parse only what follows the first "?".
 */
#include "FormText.h"

namespace {
int HexValue(char c) {
    if (c >= '0' && c <= '9') return c - '0';
    if (c >= 'a' && c <= 'f') return c - 'a' + 10;
    if (c >= 'A' && c <= 'F') return c - 'A' + 10;
    return -1;
}
} // namespace

std::string TFormText::Decode(std::string_view text) {
    std::string out;
    out.reserve(text.size());
    for (size_t i = 0; i < text.size(); ++i) {
        const char c = text[i];
        if (c == '+') {
            out += ' ';
        } else if (c == '%' && i + 2 < text.size() && HexValue(text[i + 1]) >= 0 &&
                   HexValue(text[i + 2]) >= 0) {
            // Two hex digits after "%" become one byte: "%2F" gives 2*16+15 = 47, which is "/",
            // and i then skips both digits. "%zz" or a "%" without two characters after it fails
            // the test above and is copied as it stands.
            out += static_cast<char>(HexValue(text[i + 1]) * 16 + HexValue(text[i + 2]));
            i += 2;
        } else {
            out += c;
        }
    }
    return out;
}

TFieldList TFormText::Parse(std::string_view text) {
    TFieldList fields;
    while (!text.empty()) {
        const size_t end = text.find('&');
        const std::string_view piece = text.substr(0, end);
        // Empty pieces, as from "a=1&&b=2" or a trailing "&", add no pair.
        if (!piece.empty()) {
            const size_t eq = piece.find('=');
            // Only the first "=" splits, so "a=b=c" gives name "a" and value "b=c". Splitting
            // comes before decoding, so an encoded "%3D" stays inside its name or value.
            if (eq == std::string_view::npos)
                fields.emplace_back(Decode(piece), std::string());
            else
                fields.emplace_back(Decode(piece.substr(0, eq)), Decode(piece.substr(eq + 1)));
        }
        if (end == std::string_view::npos) break;
        text.remove_prefix(end + 1);
    }
    return fields;
}

TFieldList TFormText::ParseQuery(std::string_view target) {
    const size_t q = target.find('?');
    return q == std::string_view::npos ? TFieldList() : Parse(target.substr(q + 1));
}

// The first match wins and later duplicates are ignored. A missing name and a name with an empty
// value both give empty text; Has tells them apart.
std::string TFormText::Value(const TFieldList& fields, std::string_view name) {
    for (const auto& [key, value] : fields)
        if (key == name) return value;
    return {};
}

bool TFormText::Has(const TFieldList& fields, std::string_view name) {
    for (const auto& field : fields)
        if (field.first == name) return true;
    return false;
}
