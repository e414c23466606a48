/*
 * Tests request signing: sorting parameters into a signing source, the 32-character hex digest
 * keyed by a setting read from an environment variable, the random nonce, and checking the sign
 * member of JSON replies. SigningKeyScope sets that variable for one scope and unsets it on
 * destruction, so TSignature objects made later fall back to the built-in key.
 */
#include "tolvek/http/Signature.h"

#include "tolvek/http/ParamHeaders.h"
#include "tolvek/http/SigningKey.h"

#include <gtest/gtest.h>

namespace {

// Sets the signing key setting for one test and restores the built-in default afterwards.
class SigningKeyScope {
public:
    explicit SigningKeyScope(const char* key) { qputenv(zanthera::SigningKeyVariable, key); }
    ~SigningKeyScope() { qunsetenv(zanthera::SigningKeyVariable); }
};

TParamHeaders List(std::initializer_list<std::pair<QString, QString>> pairs) {
    TParamHeaders list;
    for (const auto& [name, value] : pairs)
        list.Add(name, value);
    return list;
}

// Whole name=value texts are compared, so B sorts first because upper case comes before lower
// case. a=2 comes before a_b=1 because '=' (0x3D) is below '_' (0x5F), and a_b=1 comes before ab=4
// because '_' is below 'b' (0x62).
TEST(SignatureTest, SortsWholeTextsByUtf16CodeUnits) {
    const TSortSignatureSource sorter;
    EXPECT_EQ(sorter.SortUriSource(List({{"a_b", "1"}, {"a", "2"}, {"B", "3"}, {"ab", "4"}})),
              QStringLiteral("B=3&a=2&a_b=1&ab=4"));
    // Values stay unencoded.
    EXPECT_EQ(sorter.SortUriSource(List({{"x", "a b"}})), QStringLiteral("x=a b"));
    // A surrogate pair (U+1F600 -> D83D DE00) sorts before U+FF21, unlike in code-point order.
    EXPECT_EQ(sorter.SortUriSource(List(
                  {{"k", QString::fromUtf8("\xEF\xBC\xA1")}, {"k2", QString::fromUtf8("\xF0\x9F\x98\x80")}})),
              QString::fromUtf8("k2=\xF0\x9F\x98\x80&k=\xEF\xBC\xA1"));
    // An empty list gives an empty source.
    EXPECT_EQ(sorter.SortUriSource(TParamHeaders()), QString());
}

TEST(SignatureTest, DigestUsesTheKeySetting) {
    const TParamHeaders list = List({{"a_b", "1"}, {"a", "2"}, {"B", "3"}, {"ab", "4"}});
    // This first digest uses the built-in key; the scope on the next line changes the key for the
    // second digest.
    EXPECT_EQ(TSignature().SignatureURI(list), QStringLiteral("606841B2705C7A2C31191466D4CFB5DA"));
    SigningKeyScope key("other-key");
    EXPECT_EQ(TSignature().SignatureURI(List({{"x", "a b"}})),
              QStringLiteral("AE73F7C358141D9F32ADECF374DC8240"));
}

// A source made only of blanks, or an empty key, gives an empty string instead of a digest;
// otherwise the digest has 32 characters.
TEST(SignatureTest, BlankSourceOrKeyGivesEmptyDigest) {
    const TMD5Signature md5;
    EXPECT_EQ(md5.Signature(QStringLiteral("  "), QStringLiteral("k")), QString());
    EXPECT_EQ(md5.Signature(QStringLiteral("a=1"), QString()), QString());
    EXPECT_EQ(md5.Signature(QStringLiteral("a=1"), QStringLiteral("k")).size(), 32);
}

TEST(SignatureTest, NonceIsTenLettersOrDigits) {
    const QString nonce = TSignature::BuildRandcode();
    EXPECT_EQ(nonce.size(), 10);
    for (const QChar c : nonce)
        EXPECT_TRUE(c.isLetterOrNumber() && c.unicode() < 128) << nonce.toStdString();
    // Two calls in a row are expected to give different codes.
    EXPECT_NE(nonce, TSignature::BuildRandcode());
}

// The sign member is left out of the source and handed back through the code argument. Keys are
// sorted, and array elements are flattened into one comma list with nested arrays spliced in. An
// object inside an array gives an empty element, and a nested object under a key is written as its
// own key=value text.
const char* const Reply = R"({"z":1.5,"obj":{"m":"é"},"a":1,"list":[1,"x",{},true,null,[2,3]],"sign":"%1"})";
const char* const ReplySource = "a=1&list=1,x,,true,null,2,3&obj=m=é&z=1.5";
const char* const ReplyDigest = "5D7B4C22A173653C0C9EFF4D3D191332";

TEST(SignatureTest, SortsJsonReplies) {
    const TSortSignatureSource sorter;
    QString code = QStringLiteral("kept");
    // The %1 in Reply is filled with the sign value, here S.
    EXPECT_EQ(sorter.SortJsonSource(QString::fromUtf8(Reply).arg("S"), code), QString::fromUtf8(ReplySource));
    EXPECT_EQ(code, QStringLiteral("S"));
    code = QStringLiteral("kept");
    // A top-level array is flattened the same way, with the trailing object contributing an empty
    // element. Without a sign member, the code argument is left untouched.
    EXPECT_EQ(sorter.SortJsonSource(QStringLiteral(R"(["b",["c",1],{"x":1}])"), code),
              QStringLiteral("b,c,1,"));
    EXPECT_EQ(code, QStringLiteral("kept"));
    // Empty text, broken JSON, and top-level values that are neither objects nor arrays all throw
    // std::runtime_error.
    for (const char* bad : {"", "42", "\"text\"", "{\"a\":", "null"})
        EXPECT_THROW(sorter.SortJsonSource(QString::fromUtf8(bad), code), std::runtime_error) << bad;
    EXPECT_EQ(TSignature().SignatureSource(QString::fromUtf8(Reply).arg("S")),
              QString::fromLatin1(ReplyDigest));
}

TEST(SignatureTest, ChecksReplySignatureExactly) {
    const TSignature signature;
    // The sign value must equal the digest of the rest character for character, so the lower-case
    // form of the same digest is rejected. A reply without sign, or a reply that is an array, is
    // simply invalid, while text that is not JSON throws.
    EXPECT_TRUE(signature.IsValidSignature(QString::fromUtf8(Reply).arg(ReplyDigest)));
    EXPECT_FALSE(
        signature.IsValidSignature(QString::fromUtf8(Reply).arg(QString::fromLatin1(ReplyDigest).toLower())));
    EXPECT_FALSE(signature.IsValidSignature(QStringLiteral(R"({"a":1})")));
    EXPECT_FALSE(signature.IsValidSignature(QStringLiteral(R"(["a"])")));
    EXPECT_THROW(signature.IsValidSignature(QStringLiteral("not json")), std::runtime_error);
}

} // namespace
