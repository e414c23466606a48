/*
 * Tests the in-memory INI store. Byte arrays go through QBuffer into LoadFromStream, and results
 * are read back with the section, key and typed accessors or taken from SaveToStream output in
 * another buffer. The cases fix parsing (trimming, comments, lines before any section), integer
 * formats and typed round trips. They also cover case-insensitive lookup that can be switched off,
 * backslash-separated sub-sections and deletion. Finally they show how a byte order mark picks the
 * encoding that saving writes again. Each test builds its own object, so only the file under
 * TestHome outlives a test.
 */
#include "tolvek/MemoryIniFile.h"

#include "TestEnv.h"
#include "tolvek/Errors.h"

#include <QBuffer>
#include <QFile>
#include <gtest/gtest.h>

namespace {

// Wraps the bytes in a read-only buffer so LoadFromStream parses them as if they were file
// content; the buffer lives only for this call.
void Load(TMemoryIniFile& ini, const QByteArray& bytes) {
    QBuffer buffer;
    buffer.setData(bytes);
    buffer.open(QIODevice::ReadOnly);
    ini.LoadFromStream(buffer);
}

// Collects everything SaveToStream writes and returns it, so tests can compare the exact saved
// form, including mark and line ends.
QByteArray Saved(const TMemoryIniFile& ini) {
    QBuffer buffer;
    buffer.open(QIODevice::WriteOnly);
    ini.SaveToStream(buffer);
    return buffer.data();
}

// Copies the string's UTF-16 code units into bytes, two per unit, in the host's byte order, to
// build UTF-16 input without a codec.
QByteArray Utf16LE(const QString& text) {
    return QByteArray(reinterpret_cast<const char*>(text.utf16()), text.size() * 2);
}

} // namespace

// The text holds a line before any section, which is discarded, and a header with blanks inside
// and around the brackets, which is trimmed to "Main". It also has a comment, a padded key whose
// value itself holds "=", a line without "=", a blank line, and a later section "main" that
// differs only in case.
TEST(MemoryIniFile, ParsesSectionsCommentsAndLines) {
    TMemoryIniFile ini;
    Load(ini, "dropped=before any section\n"
              "  [ Main ]  \n"
              "; a comment\n"
              "  key  =  value with = sign \n"
              "bare line\n"
              "\n"
              "[Other]\n"
              "x=1\n"
              "[main]\n"
              "key=second section\n");
    // Section names keep their loaded spelling and order, and "Main" and "main" stay separate
    // sections even though lookups ignore case.
    EXPECT_EQ(ini.ReadSections(), QStringList({"Main", "Other", "main"}));
    // Only the first "=" splits name from value, and both parts are trimmed.
    EXPECT_EQ(ini.ReadString("Main", "key", "-"), "value with = sign");
    EXPECT_EQ(ini.ReadSection("Main"), QStringList({"key"}));
    // ReadSectionValues returns the stored lines, so the bare line shows up there, while
    // ReadSection lists only names that have a value.
    EXPECT_EQ(ini.ReadSectionValues("Main"), QStringList({"key=value with = sign", "bare line"}));
    EXPECT_EQ(ini.ReadString("Main", "dropped", "-"), "-");
    // GetStrings rebuilds the text with headers normalized to "[Name]" and the comment and
    // pre-section lines gone; each section ends with a single empty line.
    EXPECT_EQ(ini.GetStrings(), QStringList({"[Main]", "key=value with = sign", "bare line", "", "[Other]",
                                             "x=1", "", "[main]", "key=second section", ""}));

    // "MAIN" matches "Main" case-insensitively, so the write lands in the first matching section,
    // not in the later "main", and is appended after its existing lines.
    ini.WriteString("MAIN", "new", "v"); // writes go to the first section of the name
    EXPECT_EQ(ini.ReadSectionValues("Main").last(), "new=v");
}

// Lines before any header are dropped, so a file of bare key lines yields no sections and no text
// at all.
TEST(MemoryIniFile, FileWithoutSectionsLoadsEmpty) {
    TMemoryIniFile ini;
    Load(ini, "a=1\nb=2\n");
    EXPECT_TRUE(ini.ReadSections().isEmpty());
    EXPECT_TRUE(ini.GetStrings().isEmpty());
}

// Only whole decimal text or hex with a "0x", "0X" or "$" prefix is accepted. Hex digits without a
// prefix, a prefix without digits, empty text or trailing junk all give the default -1, never a
// partial number.
TEST(MemoryIniFile, ReadsIntegersInDecimalAndHexadecimal) {
    const struct {
        const char* text;
        int expected;
    } cases[] = {{"42", 42}, {"-7", -7}, {"0x1F", 31}, {"0X1f", 31}, {"$1F", 31},
                 {"1F", -1}, {"0x", -1}, {"$", -1},    {"", -1},     {"12abc", -1}};
    TMemoryIniFile ini;
    for (const auto& c : cases) {
        SCOPED_TRACE(c.text);
        // The same key is overwritten in each round, so each case reads only its own text.
        ini.WriteString("n", "v", c.text);
        EXPECT_EQ(ini.ReadInteger("n", "v", -1), c.expected);
    }
    EXPECT_EQ(ini.ReadInteger("n", "missing", 5), 5);
}

// Typed writers store text: true as "1", false as "0", 1.5 as "1.5". Each typed reader parses that
// text back to the same value.
TEST(MemoryIniFile, TypedValuesRoundTrip) {
    TMemoryIniFile ini;
    ini.WriteInteger("s", "int", -12);
    ini.WriteBool("s", "yes", true);
    ini.WriteBool("s", "no", false);
    ini.WriteFloat("s", "float", 1.5);
    ini.WriteTime("s", "time", QTime(13, 45, 10));
    EXPECT_EQ(ini.ReadString("s", "int", ""), "-12");
    EXPECT_EQ(ini.ReadString("s", "yes", ""), "1");
    EXPECT_EQ(ini.ReadString("s", "no", ""), "0");
    EXPECT_EQ(ini.ReadString("s", "float", ""), "1.5");
    EXPECT_EQ(ini.ReadInteger("s", "int", 0), -12);
    EXPECT_TRUE(ini.ReadBool("s", "yes", false));
    EXPECT_FALSE(ini.ReadBool("s", "no", true));
    EXPECT_DOUBLE_EQ(ini.ReadFloat("s", "float", 0), 1.5);
    EXPECT_EQ(ini.ReadTime("s", "time", QTime()), QTime(13, 45, 10));

    // "1,5x" is neither a valid float nor a valid time, so ReadFloat and ReadTime fall back to
    // their defaults. ReadBool returns true, which is also its default here.
    ini.WriteString("s", "junk", "1,5x");
    EXPECT_DOUBLE_EQ(ini.ReadFloat("s", "junk", 2.25), 2.25);
    EXPECT_EQ(ini.ReadTime("s", "junk", QTime(1, 2)), QTime(1, 2));
    EXPECT_TRUE(ini.ReadBool("s", "junk", true));
}

// By default both names match regardless of case. Writing "sec"/"KEY" replaces the value in place
// and the key takes the new spelling "KEY", while the section keeps "Sec".
TEST(MemoryIniFile, CaseSensitivityAppliesToSectionsAndKeys) {
    TMemoryIniFile ini;
    ini.WriteString("Sec", "Key", "v");
    EXPECT_EQ(ini.ReadString("sec", "key", "-"), "v");
    EXPECT_TRUE(ini.ValueExists("SEC", "KEY"));
    ini.WriteString("sec", "KEY", "w");
    EXPECT_EQ(ini.GetStrings(), QStringList({"[Sec]", "KEY=w", ""}));

    // After switching to case-sensitive matching only exact spellings match, and ValueExists
    // follows the same rule.
    ini.SetCaseSensitive(true);
    EXPECT_EQ(ini.ReadString("sec", "KEY", "-"), "-");
    EXPECT_EQ(ini.ReadString("Sec", "key", "-"), "-");
    EXPECT_EQ(ini.ReadString("Sec", "KEY", "-"), "w");
    EXPECT_FALSE(ini.ValueExists("Sec", "key"));
}

// Sub-sections are names below a parent joined by backslashes; "ab" shares the prefix "a" but is
// not below it.
TEST(MemoryIniFile, SubSectionsFollowBackslashLevels) {
    TMemoryIniFile ini;
    for (const char* section : {"a", "a\\b", "a\\b\\c", "ab", "a\\d", "x\\y"})
        ini.WriteString(section, "k", "v");
    // Without the flag only existing sections one level down are listed, with the parent prefix
    // removed. "a\b\c" sits two levels down and is left out.
    EXPECT_EQ(ini.ReadSubSections("a"), QStringList({"b", "d"}));
    // The second argument adds all deeper levels, and "A" still finds "a" because lookups ignore
    // case.
    EXPECT_EQ(ini.ReadSubSections("A", true), QStringList({"b", "b\\c", "d"}));
    // ReadSections with a parent returns the full names of every descendant rather than relative
    // ones.
    EXPECT_EQ(ini.ReadSections("a"), QStringList({"a\\b", "a\\b\\c", "a\\d"}));
    // An empty parent lists top-level names that exist as sections; "x" appears only inside "x\y"
    // and is not listed.
    EXPECT_EQ(ini.ReadSubSections(""), QStringList({"a", "ab"}));
    EXPECT_TRUE(ini.ReadSubSections("a\\d").isEmpty());
}

// A section with no lines counts as not existing, just like an unknown name, and deleting an
// absent key changes nothing. EraseSection matches the name case-insensitively and removes the
// whole section, while the empty one stays listed.
TEST(MemoryIniFile, EraseDeleteAndExistence) {
    TMemoryIniFile ini;
    Load(ini, "[empty]\n[full]\na=1\nb=2\n");
    EXPECT_FALSE(ini.SectionExists("empty"));
    EXPECT_TRUE(ini.SectionExists("full"));
    EXPECT_FALSE(ini.SectionExists("none"));
    ini.DeleteKey("full", "a");
    ini.DeleteKey("full", "unknown");
    EXPECT_EQ(ini.ReadSectionValues("full"), QStringList({"b=2"}));
    EXPECT_FALSE(ini.ValueExists("full", "a"));
    ini.EraseSection("FULL");
    EXPECT_EQ(ini.ReadSections(), QStringList({"empty"}));
    ini.Clear();
    EXPECT_TRUE(ini.ReadSections().isEmpty());
}

// CRLF line ends and non-ASCII names are used; input without a mark is reported as Ansi, and its
// UTF-8 bytes still read back as the same text.
TEST(MemoryIniFile, EncodingComesFromTheByteOrderMarkAndIsSavedWithIt) {
    const QString text = QString::fromUtf8("[言語]\r\nkey=値\r\n");
    const struct {
        const char* name;
        QByteArray bytes;
        TTextEncoding expected;
    } cases[] = {
        {"no mark", text.toUtf8(), TTextEncoding::Ansi},
        {"UTF-8", "\xEF\xBB\xBF" + text.toUtf8(), TTextEncoding::Utf8},
        {"UTF-16 LE", "\xFF\xFE" + Utf16LE(text), TTextEncoding::Utf16LE},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        TMemoryIniFile ini;
        Load(ini, c.bytes);
        EXPECT_EQ(ini.Encoding(), c.expected);
        EXPECT_EQ(ini.ReadString(QString::fromUtf8("言語"), "key", ""), QString::fromUtf8("値"));
        // Saving writes the same mark and encoding back, plus one more CRLF, encoded like the
        // rest, for the empty line that ends the section.
        EXPECT_EQ(Saved(ini), c.bytes + (c.expected == TTextEncoding::Utf16LE ? Utf16LE("\r\n") : "\r\n"));
    }
}

// An encoding given to the constructor decodes unmarked input, and a leading mark of that same
// encoding is skipped rather than read as text; saving still writes the mark.
TEST(MemoryIniFile, SetEncodingIsUsedAndItsOwnMarkSkipped) {
    const QString text = QString::fromUtf8("[s]\r\nk=ä\r\n");
    TMemoryIniFile withMark(TTextEncoding::Utf16LE);
    Load(withMark, "\xFF\xFE" + Utf16LE(text));
    EXPECT_EQ(withMark.ReadString("s", "k", ""), QString::fromUtf8("ä"));
    TMemoryIniFile withoutMark(TTextEncoding::Utf16LE);
    Load(withoutMark, Utf16LE(text));
    EXPECT_EQ(withoutMark.ReadString("s", "k", ""), QString::fromUtf8("ä"));
    EXPECT_TRUE(Saved(withoutMark).startsWith("\xFF\xFE"));
}

// The saved UTF-16 LE file carries a mark, so a default-constructed reader detects the encoding;
// loading a missing file throws ETolvekError.
TEST(MemoryIniFile, FileRoundTripAndMissingFile) {
    const QString path = TestHome() + "/round.ini";
    TMemoryIniFile written(TTextEncoding::Utf16LE);
    written.WriteString("Lang", "OK", QString::fromUtf8("确定"));
    written.SaveToFile(path);
    TMemoryIniFile read;
    read.LoadFromFile(path);
    EXPECT_EQ(read.Encoding(), TTextEncoding::Utf16LE);
    EXPECT_EQ(read.ReadString("Lang", "OK", ""), QString::fromUtf8("确定"));
    EXPECT_THROW(read.LoadFromFile(TestHome() + "/missing.ini"), ETolvekError);
}
