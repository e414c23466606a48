/*
 * Tests option documents that keep a JSON object in a file. TSecureOptions stores it encrypted
 * through TDesUtil with a passphrase, and TPlainOptions stores plain JSON. Create loads the file;
 * when the file is missing, unreadable or not an object, it writes the default text at once. Save
 * writes the current object, and a failed save is logged while the object stays in memory.
 * Environment variables override the passphrase and the field key, and each test works on its own
 * file path taken from its name.
 */
#include "tolvek/SecurityOptionBase.h"

#include "TestEnv.h"
#include "tolvek/AppUtils.h"
#include "tolvek/DesUtil.h"
#include "tolvek/SettingDefaults.h"

#include <QBuffer>
#include <QDate>
#include <QDir>
#include <QFile>
#include <gtest/gtest.h>
#include <nlohmann/json.hpp>
#include <sys/stat.h>

namespace {

// The default document that the cases compare with; AsJSON(false) is compared to it as text, so
// its spelling matters.
const char DefaultText[] = R"({"Users":[],"LastUser":""})";

// Supplies only a file name and default text, to reach the unencrypted behaviour of the base.
class TPlainOptions : public TAppOptionBase {
public:
    explicit TPlainOptions(QString path) : FPath(std::move(path)) {}

protected:
    QString GetFileName() const override { return FPath; }
    QString GetDefaultText() const override { return DefaultText; }

private:
    QString FPath;
};

// Same as the plain subclass but on the encrypting base, and it makes the protected field cipher
// methods callable from tests.
class TSecureOptions : public TSecurityOptionBase {
public:
    explicit TSecureOptions(QString path) : FPath(std::move(path)) {}
    using TSecurityOptionBase::DecryptText;
    using TSecurityOptionBase::EncryptText;

protected:
    QString GetFileName() const override { return FPath; }
    QString GetDefaultText() const override { return DefaultText; }

private:
    QString FPath;
};

// A file that cannot be opened gives empty bytes, so here it looks the same as an empty file.
QByteArray ReadFile(const QString& path) {
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

// Creates the parent folders first and truncates any earlier content.
void WriteFile(const QString& path, const QByteArray& bytes) {
    QDir().mkpath(QFileInfo(path).absolutePath());
    QFile file(path);
    ASSERT_TRUE(file.open(QIODevice::WriteOnly | QIODevice::Truncate));
    file.write(bytes);
}

// The file's JSON text decrypted with the passphrase, or empty when it does not decrypt.
QByteArray Decrypted(const QString& path, const QString& passphrase = ZANTHERA_FILE_PASSPHRASE_DEFAULT) {
    // Decrypts the whole file content from one in-memory buffer into another; a failed decryption
    // gives empty bytes.
    QBuffer cipher;
    cipher.setData(ReadFile(path));
    cipher.open(QIODevice::ReadOnly);
    QBuffer plain;
    plain.open(QIODevice::ReadWrite);
    return TDesUtil::DecryptStream(plain, cipher, passphrase) ? plain.readAll() : QByteArray();
}

// Parsing both sides makes comparisons independent of the whitespace in the saved text.
nlohmann::ordered_json Json(const QByteArray& text) {
    return nlohmann::ordered_json::parse(text.toStdString());
}

class SecurityOptionBase : public ::testing::Test {
protected:
    // Building the path from the running test's name gives each test its own folder, so files
    // never carry over between tests.
    void SetUp() override {
        const auto* test = ::testing::UnitTest::GetInstance()->current_test_info();
        FPath = TestHome() + "/options/" + test->name() + "/user.dat";
    }
    QString FPath;
};

} // namespace

// Without a file the default is written encrypted: the raw bytes lack the plain key "Users" yet
// decrypt to the default, and the file mode is 0600, owner read and write only.
TEST_F(SecurityOptionBase, WithoutAFileTheDefaultIsWrittenEncryptedForTheOwnerOnly) {
    const auto options = TAppOptionBase::Create<TSecureOptions>(FPath);
    EXPECT_EQ(options->AsJSON(false), DefaultText);
    ASSERT_TRUE(QFile::exists(FPath));
    EXPECT_FALSE(ReadFile(FPath).contains("Users"));
    EXPECT_EQ(Json(Decrypted(FPath)), Json(DefaultText));
    struct stat info {};
    ASSERT_EQ(stat(QFile::encodeName(FPath).constData(), &info), 0);
    EXPECT_EQ(info.st_mode & 0777, 0600u);
}

// The inner scope ends the first object before reopening, so the second reads what Save wrote.
// Clear leaves an empty object, shown by AsJSON(true) as "{}".
TEST_F(SecurityOptionBase, SavedDocumentIsReadBack) {
    {
        const auto options = TAppOptionBase::Create<TSecureOptions>(FPath);
        options->AsJSONObject()["LastUser"] = "ü@example.com";
        options->Save();
    }
    const auto reopened = TAppOptionBase::Create<TSecureOptions>(FPath);
    EXPECT_EQ(reopened->AsJSONObject()["LastUser"], "ü@example.com");
    reopened->Clear();
    EXPECT_EQ(reopened->AsJSON(true), "{}");
}

// Builds two well-formed encrypted files that must still be rejected: one under another passphrase
// and one whose content is a JSON array rather than an object.
TEST_F(SecurityOptionBase, UnreadableFilesAreReplacedByTheDefault) {
    QBuffer foreignPlain;
    foreignPlain.setData(R"({"Users":["someone"]})");
    foreignPlain.open(QIODevice::ReadOnly);
    QBuffer foreign;
    foreign.open(QIODevice::ReadWrite);
    ASSERT_TRUE(TDesUtil::EntryptStream(foreignPlain, foreign, "a foreign passphrase"));
    QBuffer arrayPlain;
    arrayPlain.setData("[1,2]");
    arrayPlain.open(QIODevice::ReadOnly);
    QBuffer array;
    array.open(QIODevice::ReadWrite);
    ASSERT_TRUE(TDesUtil::EntryptStream(arrayPlain, array, ZANTHERA_FILE_PASSPHRASE_DEFAULT));

    const struct {
        const char* name;
        QByteArray bytes;
    } cases[] = {
        {"random bytes", QByteArray::fromHex("8f3a5c0011d2e4b79a6c5e3f20417d9b5aa0c1e2f3041526")},
        {"foreign passphrase", foreign.data()},
        {"empty file", QByteArray()},
        {"plain JSON", DefaultText},
        {"not an object", array.data()},
    };
    // Every bad file makes Create fall back to the default and rewrite the file right away,
    // encrypted with the default passphrase.
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        WriteFile(FPath, c.bytes);
        const auto options = TAppOptionBase::Create<TSecureOptions>(FPath);
        EXPECT_EQ(options->AsJSON(false), DefaultText);
        EXPECT_EQ(Json(Decrypted(FPath)), Json(DefaultText)); // overwritten at once
    }
}

// The environment variable replaces the default passphrase for both writing and reading. Once it
// is unset the file no longer decrypts, so the default is used and LastUser reads empty.
TEST_F(SecurityOptionBase, PassphraseComesFromItsSetting) {
    qputenv("ZANTHERA_FILE_PASSPHRASE", "my own passphrase");
    {
        const auto options = TAppOptionBase::Create<TSecureOptions>(FPath);
        options->AsJSONObject()["LastUser"] = "kept";
        options->Save();
    }
    EXPECT_EQ(Json(Decrypted(FPath, "my own passphrase"))["LastUser"], "kept");
    EXPECT_EQ(TAppOptionBase::Create<TSecureOptions>(FPath)->AsJSONObject()["LastUser"], "kept");
    qunsetenv("ZANTHERA_FILE_PASSPHRASE");
    EXPECT_EQ(TAppOptionBase::Create<TSecureOptions>(FPath)->AsJSONObject()["LastUser"], "");
}

// A regular file where a folder is needed makes Save fail. The value stays in memory, and an error
// line naming the path appears in the day's yyyy-MM-dd.log file.
TEST_F(SecurityOptionBase, FailedSaveIsLoggedAndKeepsTheDocument) {
    const QString blocker = TestHome() + "/blocker";
    WriteFile(blocker, "a file where a folder should be");
    const QString path = blocker + "/user.dat";
    const auto options = TAppOptionBase::Create<TSecureOptions>(path);
    options->AsJSONObject()["LastUser"] = "still here";
    options->Save();
    EXPECT_EQ(options->AsJSONObject()["LastUser"], "still here");
    const QString log = QString::fromUtf8(
        ReadFile(GetLogFolder() + "/" + QDate::currentDate().toString("yyyy-MM-dd") + ".log"));
    EXPECT_TRUE(log.contains("Error: TSecurityOptionBase.Save " + path + "  Cannot save"))
        << log.toStdString();
}

// EncryptText gives the same hex as DesEncryptText with the default field key. Non-hex text, empty
// text and text holding a NUL character give empty results rather than errors. The field key
// environment variable takes effect on the next call.
TEST_F(SecurityOptionBase, FieldCipherUsesTheFieldKeyAndTurnsFailuresIntoEmptyText) {
    const auto options = TAppOptionBase::Create<TSecureOptions>(FPath);
    const QString hex = options->EncryptText("token-123");
    EXPECT_EQ(hex, DesEncryptText("token-123", ZANTHERA_FIELD_KEY_DEFAULT));
    EXPECT_EQ(options->DecryptText(hex), "token-123");
    EXPECT_EQ(options->DecryptText("not hex"), "");
    EXPECT_EQ(options->DecryptText(""), "");
    EXPECT_EQ(options->EncryptText(QString("x") + QChar(0)), "");
    qputenv("ZANTHERA_FIELD_KEY", "otherkey");
    EXPECT_EQ(options->EncryptText("token-123"), DesEncryptText("token-123", "otherkey"));
    qunsetenv("ZANTHERA_FIELD_KEY");
}

// A plain document has its UTF-8 mark skipped before parsing; unparsable text and a missing file
// both lead to the default being written as plain JSON.
TEST_F(SecurityOptionBase, PlainDocumentsFallBackAndHonourByteOrderMarks) {
    WriteFile(FPath, "\xEF\xBB\xBF{\"LastUser\":\"\xC3\xA4\"}");
    EXPECT_EQ(TAppOptionBase::Create<TPlainOptions>(FPath)->AsJSONObject()["LastUser"], "ä");
    WriteFile(FPath, "not json");
    EXPECT_EQ(TAppOptionBase::Create<TPlainOptions>(FPath)->AsJSON(false), DefaultText);
    EXPECT_EQ(Json(ReadFile(FPath)), Json(DefaultText));
    QFile::remove(FPath);
    TAppOptionBase::Create<TPlainOptions>(FPath);
    EXPECT_EQ(Json(ReadFile(FPath)), Json(DefaultText));
}
