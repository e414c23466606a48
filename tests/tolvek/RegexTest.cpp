/*
 * Tests the regex wrapper. It checks lookbehind and lookahead, the case-insensitive and
 * dot-matches-all options, ordered lists of all matches, and that a bad pattern throws
 * ETolvekError naming it. FirstMatch yields a null string when nothing matches.
 */
#include "tolvek/Errors.h"
#include "tolvek/Regex.h"

#include <gtest/gtest.h>

TEST(Regex, LookAroundCaseAndLineBreaks) {
    const TRegex fileName("(?<={ fileName : ').*?(?='})", TRegex::CaseInsensitive | TRegex::DotMatchesAll);
    EXPECT_EQ(fileName.FirstMatch("var x = { FILENAME : 'Shop\nv2'};"), "Shop\nv2");
    EXPECT_TRUE(fileName.FirstMatch("no name here").isNull());

    const TRegex strict("(?<={ fileName : ').*?(?='})");
    EXPECT_TRUE(strict.FirstMatch("{ FILENAME : 'Shop'}").isNull());
    EXPECT_TRUE(strict.FirstMatch("{ fileName : 'a\nb'}").isNull());
}

TEST(Regex, AllMatchesInOrderWithNonAsciiTexts) {
    const TRegex quoted("(?<=\")[^\"]+\\.html(?=\")");
    EXPECT_EQ(quoted.AllMatches(QString::fromUtf8(R"(["首页 1.html","b.html", "c.htm"])")),
              QStringList({QString::fromUtf8("首页 1.html"), "b.html"}));
    // Empty matches are listed: "x*" over "axxb" gives an empty match before "a", then "xx", then
    // empty matches before "b" and at the end.
    EXPECT_EQ(TRegex("x*").AllMatches("axxb"), QStringList({"", "xx", "", ""}));
}

TEST(Regex, BadPatternIsAClearError) {
    try {
        TRegex("(unclosed");
        FAIL() << "expected an error";
    } catch (const ETolvekError& e) {
        EXPECT_TRUE(QString::fromUtf8(e.what()).contains("(unclosed"));
    }
}
