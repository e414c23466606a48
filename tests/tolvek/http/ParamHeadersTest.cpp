/*
 * Tests how parameter values are encoded for URLs and form bodies, and tests the TParamHeaders
 * name/value list. The encoding cases run as one parameterized test, where each row gives the raw
 * UTF-8 value and its expected URL and form-body encodings. The list tests cover trimming,
 * replacing a repeated name, exact name comparison, bounds checks on Pairs, and how Assign and
 * ToURL treat form headers.
 */
#include "tolvek/http/ParamHeaders.h"

#include <QStringList>
#include <gtest/gtest.h>

namespace {

struct TEncodeCase {
    const char* Value;
    const char* Url;
    const char* FormBody;
};

// Lets gtest print a failing case as its quoted raw value instead of a byte dump.
void PrintTo(const TEncodeCase& c, std::ostream* os) {
    *os << '"' << c.Value << '"';
}

class EncodeParamValueTest : public testing::TestWithParam<TEncodeCase> {};

TEST_P(EncodeParamValueTest, EncodesBothForms) {
    const TEncodeCase& c = GetParam();
    const QString value = QString::fromUtf8(c.Value);
    EXPECT_EQ(EncodeParamValue(value, TEncodeForm::Url), QString::fromUtf8(c.Url));
    EXPECT_EQ(EncodeParamValue(value, TEncodeForm::FormBody), QString::fromUtf8(c.FormBody));
}

// The two forms differ only for a blank, which is %20 in a URL and + in a form body. Anything
// outside the unreserved set is percent-encoded from its UTF-8 bytes, including a two-byte
// character, % itself and an already encoded %41.
INSTANTIATE_TEST_SUITE_P(Values, EncodeParamValueTest,
                         testing::Values(TEncodeCase{"a b", "a%20b", "a+b"},
                                         TEncodeCase{"\xC3\xA9", "%C3%A9", "%C3%A9"},
                                         TEncodeCase{"~-._AZaz09", "~-._AZaz09", "~-._AZaz09"},
                                         TEncodeCase{"100%", "100%25", "100%25"},
                                         TEncodeCase{"1+1=2&x", "1%2B1%3D2%26x", "1%2B1%3D2%26x"},
                                         TEncodeCase{"%41", "%2541", "%2541"}, TEncodeCase{"", "", ""}));

QStringList Names(const TParamHeaders& list) {
    QStringList names;
    for (int i = 0; i < list.Count(); ++i)
        names.append(list.Pairs(i).Header);
    return names;
}

// Adding a name that exists after trimming removes the old pair and appends the new one at the
// end. That is why the order becomes a, then token, while the differently cased Token becomes a
// third name.
TEST(ParamHeadersTest, TrimsNamesAndKeepsTheLastValueAtTheEnd) {
    TParamHeaders list;
    list.Add(QStringLiteral("  token \t"), QStringLiteral("x"));
    list.Add(QStringLiteral("a"), QStringLiteral("1"));
    list.Add(QStringLiteral("token"), QStringLiteral("y"));
    EXPECT_EQ(Names(list), QStringList({"a", "token"}));
    EXPECT_EQ(list.Values(QStringLiteral("token")), QStringLiteral("y"));
    // Names are compared exactly.
    EXPECT_EQ(list.Values(QStringLiteral("Token")), QString());
    list.Add(QStringLiteral("Token"), QStringLiteral("z"));
    EXPECT_EQ(list.Count(), 3);
    // Pairs accepts only indexes 0 to Count()-1 and throws std::out_of_range for anything else,
    // negatives included.
    EXPECT_THROW(list.Pairs(3), std::out_of_range);
    EXPECT_THROW(list.Pairs(-1), std::out_of_range);
}

TEST(ParamHeadersTest, AssignCopiesPlainPairsInOrder) {
    TParamHeaders form;
    form.AddFormHeader(QStringLiteral("file"), QStringLiteral("/tmp/a.zip"), TFormHeaderType::FhFile);
    form.AddFormHeader(QStringLiteral("name"), QStringLiteral("a b"), TFormHeaderType::FhText);
    TParamHeaders copy;
    copy.Add(QStringLiteral("old"), QStringLiteral("gone"));
    copy.Assign(form);
    EXPECT_EQ(Names(copy), QStringList({"file", "name"}));
    // Assign drops the old contents and copies each pair as a plain pair without its form header
    // type. The file path is therefore URL-encoded like any other text, slashes included.
    EXPECT_EQ(dynamic_cast<const TFormHeaderPair*>(&copy.Pairs(0)), nullptr);
    EXPECT_EQ(copy.ToURL(), QStringLiteral("file=%2Ftmp%2Fa.zip&name=a%20b"));
    // An empty list gives an empty string, not a lone separator.
    EXPECT_EQ(TParamHeaders().ToURL(), QString());
}

} // namespace
