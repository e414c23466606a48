/*
 * Tests path and system helpers: folder locations under the test home, the per-user temporary
 * folder, and ForceFolder's creation rules and depth limit. It also covers deleting read-only
 * files, MD5 digests as uppercase hex, locale-independent number text, random and GUID text, URL
 * encoding and a description of the running Linux system. The number test switches both the Qt and
 * the C locale and restores them before its last check.
 */
#include "tolvek/SystemUtils.h"

#include "TestEnv.h"
#include "tolvek/AppUtils.h"
#include "tolvek/Errors.h"
#include "tolvek/SysUtils.h"

#include <QBuffer>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QLocale>
#include <QRegularExpression>
#include <clocale>
#include <filesystem>
#include <gtest/gtest.h>
#include <sys/stat.h>

// The data, config, language and update folders and the prototype file sit under one data folder
// below .local/share of the test home, with logs beside it. Zip names are the given id plus a
// suffix in the temp folder.
TEST(Folders, PathsAreComposedUnderHomeAndTemp) {
    const QString home = TestHome() + "/.local/share";
    EXPECT_EQ(GetDataFolder(), home + "/VeltForQx");
    EXPECT_EQ(GetConfigFolder(), home + "/VeltForQx/config");
    EXPECT_EQ(GetLanguageFolder(), home + "/VeltForQx/language");
    EXPECT_EQ(GetUpdateFolder(), home + "/VeltForQx/update");
    EXPECT_EQ(GetPrototypeXmlFile(), home + "/VeltForQx/prototype.xml");
    EXPECT_EQ(GetLogFolder(), home + "/Logs");
    EXPECT_EQ(GetPatchZipFile("abc"), GetTempFolder() + "/abc_patch.zip");
    EXPECT_EQ(GetUploadZipFile("abc"), GetTempFolder() + "/abc_upload.zip");
}

// The temp folder ends with the numeric user id and has mode 0700, so only its owner can list or
// enter it.
TEST(Folders, TemporaryFolderIsPrivateToTheUser) {
    const QString temp = GetTempFolder();
    EXPECT_TRUE(temp.endsWith(QString("/zanthera-%1").arg(getuid())));
    struct stat info {};
    ASSERT_EQ(stat(QFile::encodeName(temp).constData(), &info), 0);
    EXPECT_EQ(info.st_mode & 0777, 0700u);
}

// Forcing an existing folder changes nothing and leaves the working directory as it was. A
// trailing slash is accepted, and ForceFileFolder makes the file's parent folders but not the
// file.
TEST(ForceFolder, CreatesMissingLevelsAndLeavesExistingOnesAlone) {
    const QString base = TestHome() + "/force";
    ASSERT_TRUE(QDir().mkpath(base));
    const QString cwd = QDir::currentPath();

    ForceFolder(base);
    EXPECT_EQ(QDir::currentPath(), cwd);

    ForceFolder(base + "/a/b/c/");
    EXPECT_TRUE(QFileInfo(base + "/a/b/c").isDir());
    ForceFileFolder(base + "/x/y/file.txt");
    EXPECT_TRUE(QFileInfo(base + "/x/y").isDir());
    EXPECT_FALSE(QFileInfo::exists(base + "/x/y/file.txt"));
}

// A relative path is resolved against the Documents folder, not the working directory.
TEST(ForceFolder, RelativePathEndsUpUnderDocuments) {
    ForceFolder("rel/inner");
    EXPECT_TRUE(QFileInfo(GetDocumentsFolder() + "/rel/inner").isDir());
}

// path99 adds 99 missing levels, while path100 adds "too" plus 99, making 100. At 100
// EDirPathError is thrown before anything is made, so even "too" is absent afterwards.
TEST(ForceFolder, NinetyNineMissingLevelsAreMadeAHundredAreInvalid) {
    const QString base = TestHome() + "/deep";
    ASSERT_TRUE(QDir().mkpath(base));
    QString path99 = base, path100 = base + "/too";
    for (int i = 0; i < 99; ++i) {
        path99 += "/d";
        path100 += "/d";
    }
    try {
        ForceFolder(path100);
        FAIL() << "expected EDirPathError";
    } catch (const EDirPathError& e) {
        EXPECT_STREQ(e.what(), "Dir is Invalid.");
    }
    EXPECT_FALSE(QFileInfo::exists(base + "/too"));

    ForceFolder(path99);
    EXPECT_TRUE(QFileInfo(path99).isDir());
}

// A path below a regular file fails inside the filesystem library, and its filesystem_error
// reaches the caller unchanged.
TEST(ForceFolder, FolderUnderAFileRaisesTheSystemError) {
    const QString file = TestHome() + "/plain.txt";
    QFile(file).open(QIODevice::WriteOnly);
    EXPECT_THROW(ForceFolder(file + "/sub"), std::filesystem::filesystem_error);
}

// With the flag true a file without write permission is still removed, and a second call on the
// now missing file does not throw.
TEST(DeleteFileIfExists, DeletesReadOnlyFilesAndIgnoresMissingOnes) {
    const QString file = TestHome() + "/readonly.txt";
    {
        QFile f(file);
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
        f.write("x");
    }
    QFile::setPermissions(file, QFileDevice::ReadOwner);
    DeleteFileIfExists(file, true);
    EXPECT_FALSE(QFileInfo::exists(file));
    EXPECT_NO_THROW(DeleteFileIfExists(file, true));
}

// The non-ASCII case shows that text is hashed as its UTF-8 bytes.
TEST(Md5, TextAndStreamDigestsAreUpperCaseHex) {
    const struct {
        QString Text;
        QString Digest;
    } cases[] = {
        {"", "D41D8CD98F00B204E9800998ECF8427E"},
        {"abc", "900150983CD24FB0D6963F7D28E17F72"},
        {QString::fromUtf8("中"), "AED1DFBC31703955E64806B799B67645"},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(TextMD5(c.Text), c.Digest) << c.Text.toStdString();
        QByteArray bytes = c.Text.toUtf8();
        QBuffer buffer(&bytes);
        buffer.open(QIODevice::ReadOnly);
        // Seeking to the end first shows that StreamMD5 hashes from the start of the stream, not
        // from its current position.
        buffer.seek(bytes.size()); // the whole content counts, wherever the stream stands
        EXPECT_EQ(StreamMD5(buffer), c.Digest);
    }
}

// German locales use a comma, yet FloatToText writes a point and drops a zero fraction.
// TextToFloat accepts only the point and throws EConvertError for anything else.
TEST(Numbers, DecimalPointWhateverTheLocale) {
    const QLocale saved;
    QLocale::setDefault(QLocale(QLocale::German, QLocale::Germany));
    const char* cLocale = std::setlocale(LC_NUMERIC, "de_DE.UTF-8");
    EXPECT_EQ(FloatToText(1.5), "1.5");
    EXPECT_EQ(FloatToText(-0.25), "-0.25");
    EXPECT_EQ(FloatToText(3), "3");
    EXPECT_DOUBLE_EQ(TextToFloat("1.5"), 1.5);
    EXPECT_THROW(TextToFloat("1,5"), EConvertError);
    EXPECT_THROW(TextToFloat("abc"), EConvertError);
    // setlocale returns null when the locale is not installed; then nothing changed and no reset
    // is needed.
    if (cLocale) std::setlocale(LC_NUMERIC, "C");
    QLocale::setDefault(saved);
    EXPECT_EQ(SizeToText(1920, 1080), "(1920,1080)");
}

// RandomText uses only ASCII letters and digits, two 32-character results differ, and length 0
// gives empty text. NewGuidText gives uppercase 8-4-4-4-12 hex groups without braces.
TEST(Texts, RandomGuidAndUrlHelpers) {
    const QString random = RandomText(10);
    EXPECT_TRUE(QRegularExpression("^[A-Za-z0-9]{10}$").match(random).hasMatch()) << random.toStdString();
    EXPECT_NE(RandomText(32), RandomText(32));
    EXPECT_EQ(RandomText(0), "");

    EXPECT_TRUE(QRegularExpression("^[0-9A-F]{8}-[0-9A-F]{4}-[0-9A-F]{4}-[0-9A-F]{4}-[0-9A-F]{12}$")
                    .match(NewGuidText())
                    .hasMatch());

    const QString name = QString::fromUtf8("页面 1/a&b");
    // The text is encoded as UTF-8, and every byte other than letters and digits, including the
    // blank, "/" and "&", is percent-encoded. A sequence that is not valid UTF-8 decodes to its
    // input unchanged.
    EXPECT_EQ(UrlEncodeSafe(name), "%E9%A1%B5%E9%9D%A2%201%2Fa%26b");
    EXPECT_EQ(UrlDecodeSafe(UrlEncodeSafe(name)), name);
    EXPECT_EQ(UrlDecodeSafe("%FF%FE"), "%FF%FE");
}

TEST(Platform, NamesAndDescriptionsOfTheRunningSystem) {
    EXPECT_EQ(PlatformName(), "linux");
    EXPECT_EQ(SlashToBackslash("a/b/c"), "a/b/c");

    // The description ends with CRLF, so splitting gives ten entries: an unchecked first line,
    // eight prefixed lines, and an empty last entry.
    const QStringList lines = GetOSDescription().split("\r\n");
    ASSERT_EQ(lines.size(), 10);
    EXPECT_EQ(lines[9], "");
    const QStringList prefixes{"Architecture: ",
                               "Platform: ",
                               "Build: ",
                               "Major: ",
                               "Minor: ",
                               "Name: ",
                               "Service Pack - Major: ",
                               "Service Pack - Minor: "};
    for (int i = 0; i < prefixes.size(); ++i)
        EXPECT_TRUE(lines[i + 1].startsWith(prefixes[i])) << lines[i + 1].toStdString();
    EXPECT_EQ(lines[2], "Platform: Linux");

    // Without a GUI the mouse request throws ETolvekError, and so does an unknown resource;
    // RaiseUnknownError throws a runtime_error with a fixed message.
    try {
        GetMousePosition();
        FAIL() << "a console application has no mouse";
    } catch (const ETolvekError& e) {
        EXPECT_STREQ(e.what(), "Can not support the MouseService.");
    }
    EXPECT_THROW(LoadResourceStream("NO_SUCH_RESOURCE"), ETolvekError);
    try {
        RaiseUnknownError();
    } catch (const std::runtime_error& e) {
        EXPECT_STREQ(e.what(), "UnKnown Error.");
    }
}
