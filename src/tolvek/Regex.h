#pragma once

#include <QString>
#include <QStringList>
#include <memory>

// A compiled Perl-compatible regular expression (PCRE2, with look-behind and look-ahead) that
// matches QString texts directly in UTF-16.
class TRegex {
public:
    enum TOption { None = 0, CaseInsensitive = 1, DotMatchesAll = 2 };

    // Throws ETolvekError naming the pattern and the position when it does not compile.
    explicit TRegex(const QString& pattern, int options = None);
    ~TRegex();
    TRegex(const TRegex&) = delete;
    TRegex& operator=(const TRegex&) = delete;

    // True when the pattern matches somewhere in the text (anchors in the pattern decide).
    bool Matches(const QString& text) const;
    // The first match, or a null QString when there is none.
    QString FirstMatch(const QString& text) const;
    // Every non-overlapping match, in order; an empty match advances by one character.
    QStringList AllMatches(const QString& text) const;

private:
    struct TCompiled;
    std::unique_ptr<TCompiled> FCompiled;
};
