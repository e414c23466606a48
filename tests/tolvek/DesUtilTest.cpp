/*
 * Tests for two ciphers. DesEncryptText and DesDecryptText turn text into upper-case hexadecimal
 * DES blocks under a key of eight characters. The TDesUtil stream functions write a salted header
 * and cipher text that the openssl enc tool can open. The text tests pin the output length, the
 * key handling, the filler removed on decryption and the error messages; the stream tests check
 * salting, wrong passphrases and the openssl tool.
 */
#include "tolvek/DesUtil.h"

#include "TestEnv.h"
#include "tolvek/Errors.h"

#include <QBuffer>
#include <QFile>
#include <QProcess>
#include <QStandardPaths>
#include <gtest/gtest.h>

namespace {

// Builds a string from raw character codes, including 0 and other control codes that string
// literals cannot easily hold.
QString Chars(std::initializer_list<int> codes) {
    QString text;
    for (int code : codes)
        text.append(QChar(code));
    return text;
}

// Fails the test if the action returns normally; an exception other than ETolvekError is not
// caught here.
void ExpectError(const std::function<void()>& action, const QString& message) {
    try {
        action();
        ADD_FAILURE() << "expected the error " << message.toStdString();
    } catch (const ETolvekError& error) {
        EXPECT_EQ(error.Message(), message);
    }
}

} // namespace

TEST(DesTextCipher, MatchesTheStandardTestVectors) {
    // The worked example of FIPS 46-3 DES (key 133457799BBCDFF1) and the NBS "Now is t" vector; the
    // second block is the filler of 8 characters of code 8.
    const QString fips = DesEncryptText(Chars({0x01, 0x23, 0x45, 0x67, 0x89, 0xAB, 0xCD, 0xEF}),
                                        Chars({0x13, 0x34, 0x57, 0x79, 0x9B, 0xBC, 0xDF, 0xF1}));
    // 32 hex digits make two 8-byte blocks; only the first block is compared with the vector.
    ASSERT_EQ(fips.size(), 32);
    EXPECT_EQ(fips.left(16), "85E813540F0AB405");
    const QString nbs = DesEncryptText("Now is t", Chars({0x01, 0x23, 0x45, 0x67, 0x89, 0xAB, 0xCD, 0xEF}));
    EXPECT_EQ(nbs.left(16), "3FA40E8A984D4815");
}

TEST(DesTextCipher, FillsUpToWholeBlocksAndRoundTrips) {
    const QString key = "field-key-longer-than-eight";
    // Each block gives 16 digits, and the block count is length/8 + 1: 7 characters give one
    // block, 8 give two and 16 give three, so filling always adds at least one character. The
    // accented row shows that characters above 127 survive the round trip.
    const struct {
        QString text;
        int digits;
    } cases[] = {
        {"", 16},
        {"a", 16},
        {"1234567", 16},
        {"12345678", 32},
        {"123456789", 32},
        {"user@example.com", 48},
        {QString::fromUtf8("pässwörd ÿ"), 32},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.text.toStdString());
        const QString hex = DesEncryptText(c.text, key);
        EXPECT_EQ(hex.size(), c.digits);
        EXPECT_EQ(hex, hex.toUpper());
        EXPECT_EQ(DesDecryptText(hex, key), c.text);
        EXPECT_EQ(DesDecryptText(hex.toLower(), key), c.text);
    }
}

TEST(DesTextCipher, KeyCountsOnlyItsFirstEightCharactersFilledWithZeros) {
    EXPECT_EQ(DesEncryptText("secret", "12345678"), DesEncryptText("secret", "12345678 and more"));
    EXPECT_EQ(DesEncryptText("secret", "ab"), DesEncryptText("secret", Chars({'a', 'b', 0, 0, 0, 0, 0, 0})));
    EXPECT_EQ(DesDecryptText(DesEncryptText("secret", "ab"), "ab"), "secret");
    // d differs from b in more than the lowest bit, so this key changes the result.
    EXPECT_NE(DesEncryptText("secret", "ab"), DesEncryptText("secret", "ad"));
    // b and c differ only in the lowest bit, a parity bit that DES ignores.
    EXPECT_EQ(DesEncryptText("secret", "ab"), DesEncryptText("secret", "ac"));
}

TEST(DesTextCipher, DecryptingIgnoresPartialInputAndTrailingFiller) {
    const QString key = "k";
    const QString hex = DesEncryptText("abcdefgh", key);
    // Decryption reads only whole 16-digit groups, so a trailing odd digit or a shorter remainder
    // is dropped.
    EXPECT_EQ(DesDecryptText(hex + "F", key), "abcdefgh");                        // odd last digit
    EXPECT_EQ(DesDecryptText(hex + "00112233", key), "abcdefgh");                 // rest shorter than a block
    // Decryption strips trailing codes 0 to 8, so the 5 and 8 that this text itself ends with are
    // lost along with the filler, leaving "x".
    EXPECT_EQ(DesDecryptText(DesEncryptText(Chars({'x', 5, 8}), key), key), "x"); // codes 0-8 at the end go
    EXPECT_EQ(DesDecryptText("", key), "");
}

TEST(DesTextCipher, RejectsBadInput) {
    // The 16th digit G makes the input non-hex even though its length is a whole block, and a text
    // ending in code 0 is refused on encryption.
    ExpectError([] { DesDecryptText("0123456789ABCDEG", "k"); }, "Error: not a Hex String");
    ExpectError([] { DesDecryptText("zz", "k"); }, "Error: not a Hex String");
    ExpectError([] { DesEncryptText(Chars({'a', 0}), "k"); }, "Error: the last char is NULL char.");
}

TEST(FileCipher, StreamsRoundTripAndWrongPassphraseFails) {
    QBuffer plain;
    plain.setData(QByteArray("{\"Users\":[]}\n"));
    plain.open(QIODevice::ReadWrite);
    QBuffer cipher;
    cipher.open(QIODevice::ReadWrite);
    // The header is the 8 characters "Salted__" followed by an 8-byte salt; the 13-byte text
    // becomes 16 bytes of cipher text. The cipher buffer is rewound to 0 afterwards.
    ASSERT_TRUE(TDesUtil::EntryptStream(plain, cipher, "passphrase"));
    EXPECT_EQ(cipher.pos(), 0);
    EXPECT_TRUE(cipher.data().startsWith("Salted__"));
    EXPECT_EQ(cipher.data().size(), 16 + 16); // header and two blocks of cipher text

    QBuffer other;
    other.open(QIODevice::ReadWrite);
    EXPECT_TRUE(TDesUtil::EntryptStream(plain, other, "passphrase"));
    EXPECT_NE(other.data(), cipher.data()); // a fresh salt every time

    QBuffer decrypted;
    decrypted.open(QIODevice::ReadWrite);
    ASSERT_TRUE(TDesUtil::DecryptStream(decrypted, cipher, "passphrase"));
    EXPECT_EQ(decrypted.readAll(), "{\"Users\":[]}\n");

    QBuffer wrong;
    wrong.open(QIODevice::ReadWrite);
    // A wrong passphrase, or garbage after a valid header, makes DecryptStream return false
    // instead of throwing.
    EXPECT_FALSE(TDesUtil::DecryptStream(wrong, cipher, "another passphrase"));
    QBuffer random;
    random.setData(QByteArray("Salted__") + QByteArray(40, 'x'));
    random.open(QIODevice::ReadOnly);
    EXPECT_FALSE(TDesUtil::DecryptStream(wrong, random, "passphrase"));

    const QString text = QString::fromUtf8("texte chiffré");
    EXPECT_EQ(TDesUtil::DecryptString(TDesUtil::EncryptString(text, "p"), "p"), text);
    // DecryptString signals a wrong passphrase with an empty string instead of an error.
    EXPECT_EQ(TDesUtil::DecryptString(TDesUtil::EncryptString(text, "p"), "q"), "");
}

TEST(FileCipher, OpensWithTheStandardTool) {
    const QString openssl = QStandardPaths::findExecutable("openssl");
    if (openssl.isEmpty()) GTEST_SKIP() << "the openssl command is not installed";
    const QString path = TestHome() + "/tool.enc";
    QBuffer plain;
    plain.setData("readable by openssl enc");
    plain.open(QIODevice::ReadOnly);
    QFile cipher(path);
    ASSERT_TRUE(cipher.open(QIODevice::ReadWrite | QIODevice::Truncate));
    ASSERT_TRUE(TDesUtil::EntryptStream(plain, cipher, "pass phrase"));
    cipher.close();

    QProcess tool;
    // These settings name the scheme the stream format must match: AES-256-CBC with a key derived
    // by PBKDF2 over SHA-256 in 10000 rounds.
    tool.start(openssl, {"enc", "-d", "-aes-256-cbc", "-pbkdf2", "-md", "sha256", "-iter", "10000", "-pass",
                         "pass:pass phrase", "-in", path});
    ASSERT_TRUE(tool.waitForFinished(30000));
    EXPECT_EQ(tool.exitCode(), 0) << tool.readAllStandardError().constData();
    EXPECT_EQ(tool.readAllStandardOutput(), "readable by openssl enc");
}
