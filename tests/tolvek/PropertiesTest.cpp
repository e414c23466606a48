/*
 * Tests the ordered name/value list read from and written to "name=value" text, through
 * QBuffer-backed Load and Saved helpers. The cases fix the parsing rules: trimming, comments, and
 * lines without a name or "=". They also cover case-sensitive names, the three line break kinds,
 * order by first appearance, and loading that merges into existing items. The encoding is chosen
 * by byte order mark or by a default, and saving writes no mark and CRLF after each item.
 */
#include "tolvek/Properties.h"

#include "TestEnv.h"
#include "tolvek/Errors.h"

#include <QBuffer>
#include <QFile>
#include <gtest/gtest.h>

namespace {

// Presents the bytes as a read-only stream for LoadFromStream.
void Load(TProperties& properties, const QByteArray& bytes) {
    QBuffer buffer;
    buffer.setData(bytes);
    buffer.open(QIODevice::ReadOnly);
    properties.LoadFromStream(buffer);
}

// Returns every byte the save wrote into the in-memory buffer.
QByteArray Saved(const TProperties& properties) {
    QBuffer buffer;
    buffer.open(QIODevice::ReadWrite);
    properties.SaveToStream(buffer);
    return buffer.data();
}

} // namespace

// ";" makes a comment only as the very first character, so " ;spaced" is trimmed to a name that
// keeps its ";". Lines without "=" or without a name are skipped, as are blank lines. Control
// characters such as \x01 and \x02 are trimmed along with blanks and tabs.
TEST(Properties, ParsesNamesValuesCommentsAndBlankLines) {
    TProperties properties;
    Load(properties, "  key = a=b  \n"
                     ";comment=skipped\n"
                     " ;spaced=kept\n"
                     "no equals sign\n"
                     "=no name\n"
                     "   \t \n"
                     "\tTab\x01=\x02value\t\n"
                     "empty=\n");
    const QList<QPair<QString, QString>> expected = {
        {"key", "a=b"}, {";spaced", "kept"}, {"Tab", "value"}, {"empty", ""}};
    // ASSERT ends the test on a count mismatch, before the loop could index past the end of
    // expected.
    ASSERT_EQ(properties.Count(), expected.size());
    for (int i = 0; i < properties.Count(); ++i) {
        EXPECT_EQ(properties.Item(i).Name, expected[i].first);
        EXPECT_EQ(properties.Item(i).Value, expected[i].second);
    }
}

TEST(Properties, NamesAreCaseSensitive) {
    TProperties properties;
    Load(properties, "Key=1");
    EXPECT_EQ(properties.GetProperty("Key"), "1");
    EXPECT_EQ(properties.GetProperty("key", "none"), "none");
}

// CRLF, LF and a lone CR each end a line, and the last line needs no break.
TEST(Properties, SplitsAtEveryLineBreakKind) {
    TProperties properties;
    Load(properties, "a=1\r\nb=2\nc=3\rd=4");
    EXPECT_EQ(properties.Count(), 4);
    EXPECT_EQ(properties.GetProperty("c"), "3");
    EXPECT_EQ(properties.GetProperty("d"), "4");
}

// A repeated name keeps its first position but takes the last value.
TEST(Properties, SavesFirstSeenOrderWithLastValues) {
    TProperties properties;
    Load(properties, "b=1\na=2\nb=3\n");
    EXPECT_EQ(Saved(properties), QByteArray("b=3\r\na=2\r\n"));
}

// Loading does not clear first: existing names keep their place and take the new values, and new
// names are appended.
TEST(Properties, LoadingKeepsExistingItemsAndOverwritesTheirValues) {
    TProperties properties;
    properties.SetProperty("x", "old");
    properties.SetProperty("y", "kept");
    Load(properties, "x=new\nz=added");
    EXPECT_EQ(Saved(properties), QByteArray("x=new\r\ny=kept\r\nz=added\r\n"));
}

// Setting an existing name changes its value in place, and removing an unknown name is ignored.
// GetProperty without a default gives empty text.
TEST(Properties, SetRemoveAndClearKeepTheOrder) {
    TProperties properties;
    properties.SetProperty("a", "1");
    properties.SetProperty("b", "2");
    properties.SetProperty("c", "3");
    properties.SetProperty("a", "changed");
    properties.RemoveProperty("b");
    properties.RemoveProperty("unknown");
    EXPECT_EQ(Saved(properties), QByteArray("a=changed\r\nc=3\r\n"));
    EXPECT_EQ(properties.GetProperty("b", "gone"), "gone");
    properties.Clear();
    EXPECT_EQ(properties.Count(), 0);
    EXPECT_EQ(properties.GetProperty("a"), "");
}

// A mark decides the encoding even against the default, as the UTF-8-with-mark case under a UTF-16
// default shows; without a mark the default decides.
TEST(Properties, ByteOrderMarkSelectsTheEncodingAndSavingWritesNone) {
    const QString text = QString::fromUtf8("名前=值 ü\r\n");
    struct Case {
        const char* name;
        QByteArray bytes;
        TTextEncoding defaultEncoding;
    };
    const Case cases[] = {
        {"UTF-8 without mark", text.toUtf8(), TTextEncoding::Utf8},
        {"UTF-8 with mark", "\xEF\xBB\xBF" + text.toUtf8(), TTextEncoding::Utf16LE},
        {"UTF-16 LE with mark",
         QByteArray("\xFF\xFE") + QByteArray(reinterpret_cast<const char*>(text.utf16()), text.size() * 2),
         TTextEncoding::Utf8},
        {"UTF-16 LE without mark", QByteArray(reinterpret_cast<const char*>(text.utf16()), text.size() * 2),
         TTextEncoding::Utf16LE},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        TProperties properties;
        properties.SetDefaultEncoding(c.defaultEncoding);
        Load(properties, c.bytes);
        EXPECT_EQ(properties.GetProperty(QString::fromUtf8("名前")), QString::fromUtf8("值 ü"));
    }
    // Saving writes UTF-8 without a mark even when the input had one.
    TProperties properties;
    Load(properties, "\xEF\xBB\xBF" + text.toUtf8());
    EXPECT_EQ(Saved(properties), text.toUtf8());
}

// A failed load throws an error whose message names the file and leaves the items already loaded
// untouched.
TEST(Properties, FileRoundTripAndMissingFile) {
    const QString path = TestHome() + "/round.property";
    TProperties written;
    written.SetProperty("Language", "en_US");
    written.SaveToFile(path);
    TProperties read;
    read.LoadFromFile(path);
    EXPECT_EQ(read.GetProperty("Language"), "en_US");

    try {
        read.LoadFromFile(TestHome() + "/missing.property");
        FAIL() << "loading a missing file must throw";
    } catch (const ETolvekError& error) {
        EXPECT_TRUE(error.Message().contains("missing.property"));
    }
    EXPECT_EQ(read.Count(), 1);
}
