/*
 * Wraps a PCRE2 pattern compiled for 16-bit code units, so QString's UTF-16 buffer goes to PCRE2
 * without conversion. The compiled code lives in TCompiled and is freed with it. Every search goes
 * through MatchAt, which allocates and frees its own match data; the three query methods differ
 * only in how they use the returned range.
 */
#include "Regex.h"

#include "Errors.h"

#define PCRE2_CODE_UNIT_WIDTH 16
#include <pcre2.h>

struct TRegex::TCompiled {
    pcre2_code* Code = nullptr;
    ~TCompiled() { pcre2_code_free(Code); }
};

namespace {

PCRE2_SPTR Units(const QString& text) {
    return reinterpret_cast<PCRE2_SPTR>(text.utf16());
}

// Runs one match at offset; returns the matched range or {-1, -1}.
std::pair<qsizetype, qsizetype> MatchAt(pcre2_code* code, const QString& text, qsizetype offset) {
    pcre2_match_data* data = pcre2_match_data_create_from_pattern(code, nullptr);
    // Any negative result, whether no match or a matching error, leaves the range at {-1, -1}.
    // ovector[0] and ovector[1] are the whole match's bounds in UTF-16 units.
    const int rc = pcre2_match(code, Units(text), text.size(), offset, 0, data, nullptr);
    std::pair<qsizetype, qsizetype> range{-1, -1};
    if (rc >= 0) {
        const PCRE2_SIZE* ovector = pcre2_get_ovector_pointer(data);
        range = {static_cast<qsizetype>(ovector[0]), static_cast<qsizetype>(ovector[1])};
    }
    pcre2_match_data_free(data);
    return range;
}

} // namespace

TRegex::TRegex(const QString& pattern, int options) : FCompiled(std::make_unique<TCompiled>()) {
    // PCRE2_UTF makes PCRE2 read the units as UTF-16, and PCRE2_UCP lets classes such as \d and \w
    // use Unicode properties.
    uint32_t flags = PCRE2_UTF | PCRE2_UCP;
    if (options & CaseInsensitive) flags |= PCRE2_CASELESS;
    if (options & DotMatchesAll) flags |= PCRE2_DOTALL;
    int error = 0;
    PCRE2_SIZE errorOffset = 0;
    FCompiled->Code = pcre2_compile(Units(pattern), pattern.size(), flags, &error, &errorOffset, nullptr);
    if (!FCompiled->Code) {
        PCRE2_UCHAR message[256];
        pcre2_get_error_message(error, message, 256);
        throw ETolvekError(QStringLiteral("The regular expression %1 does not compile at %2: %3")
                               .arg(pattern)
                               .arg(errorOffset)
                               .arg(QString::fromUtf16(reinterpret_cast<const char16_t*>(message))));
    }
}

TRegex::~TRegex() = default;

bool TRegex::Matches(const QString& text) const {
    return MatchAt(FCompiled->Code, text, 0).first >= 0;
}

QString TRegex::FirstMatch(const QString& text) const {
    const auto [start, end] = MatchAt(FCompiled->Code, text, 0);
    return start < 0 ? QString() : text.mid(start, end - start);
}

QStringList TRegex::AllMatches(const QString& text) const {
    QStringList matches;
    qsizetype offset = 0;
    while (offset <= text.size()) {
        const auto [start, end] = MatchAt(FCompiled->Code, text, offset);
        if (start < 0) break;
        matches << text.mid(start, end - start);
        // After an empty match the offset steps one past it. So "a*" over "aaa" gives "aaa" at
        // 0..3, then "" at 3..3, and then offset 4 exceeds the size 3 and the loop ends.
        offset = end > start ? end : end + 1;
    }
    return matches;
}
