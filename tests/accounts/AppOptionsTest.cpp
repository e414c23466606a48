/*
 * Tests the application options object that GetAppOptions hands out: one shared instance, loaded
 * from the options file in the data folder on first use, dropped by DestroyAppOptions so the next
 * call reads the file again, and written as compact JSON by Save. The fixture makes sure the data
 * folder exists and removes the options file, so each test begins with defaults. The tests check
 * the exact saved bytes, round trips through a restart, and partial or foreign members. They also
 * cover files that cannot be read, a missing data folder and the TMapEntity list that backs
 * LastSelectProjectID.
 */
#include "accounts/AppOptions.h"

#include "tolvek/AppUtils.h"

#include <QDir>
#include <QFile>
#include <gtest/gtest.h>

namespace {

// The exact bytes after only the window position changed: members appear in the order Team,
// Project, VeltData, Context, with no blanks, an empty list as [] and HasUsed written as the text
// "False" rather than a JSON boolean.
const QByteArray FirstRunAfterDrag = R"({"Team":{"TeamID":""},"Project":{"ProjectID":"","PrototypeID":""},)"
                                     R"("VeltData":{"LastSelectProjectID":[],"PrivateAddress":""},)"
                                     R"("Context":{"HasUsed":"False","WindowX":120,"WindowY":80}})";

QByteArray ReadOptionsFile() {
    QFile file(GetOptionsFile());
    // A missing file reads as "<missing>", so comparisons tell an absent file apart from an empty
    // one written by the unreadable-file test.
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray("<missing>");
}

void WriteOptionsFile(const QByteArray& bytes) {
    QFile file(GetOptionsFile());
    ASSERT_TRUE(file.open(QIODevice::WriteOnly | QIODevice::Truncate));
    file.write(bytes);
}

// Every test starts with an existing data folder (the user profile makes it at start) and no options.
class AppOptions : public ::testing::Test {
protected:
    void SetUp() override {
        // Drops any instance left by an earlier test so GetAppOptions loads from disk again, after
        // the file is removed below.
        DestroyAppOptions();
        ASSERT_TRUE(QDir().mkpath(GetDataFolder()));
        QFile::remove(GetOptionsFile());
    }
    void TearDown() override { DestroyAppOptions(); }
};

void ExpectDefaults(TAppOptions& options) {
    EXPECT_EQ(options.Team().TeamID, "");
    EXPECT_EQ(options.Project().ProjectID, "");
    EXPECT_EQ(options.Project().PrototypeID, "");
    EXPECT_TRUE(options.VeltData().LastSelectProjectID.empty());
    EXPECT_EQ(options.VeltData().PrivateAddress, "");
    EXPECT_FALSE(options.Context().HasUsed);
    EXPECT_EQ(options.Context().WindowX, 0);
    EXPECT_EQ(options.Context().WindowY, 0);
}

} // namespace

TEST_F(AppOptions, FirstRunAfterADragWritesTheExactFile) {
    TAppOptions& options = GetAppOptions();
    ExpectDefaults(options);
    // A second call must return the same instance, not a new load.
    EXPECT_EQ(&options, &GetAppOptions());
    options.Context().WindowX = 120;
    options.Context().WindowY = 80;
    options.Save();
    EXPECT_EQ(ReadOptionsFile(), FirstRunAfterDrag);
}

TEST_F(AppOptions, ChoicesSurviveARestart) {
    TAppOptions& options = GetAppOptions();
    options.Team().TeamID = "team-1";
    options.Project().ProjectID = QString::fromUtf8("项目");
    options.Project().PrototypeID = "proto\n1";
    options.VeltData().PrivateAddress = "https://velt.example";
    options.VeltData().SetLastSelectProjectID("t1", "p1");
    options.VeltData().SetLastSelectProjectID("t2", "p2");
    options.Context().HasUsed = true;
    options.Context().WindowX = -1200;
    options.Save();
    EXPECT_TRUE(ReadOptionsFile().contains(R"("ProjectID":"\u9879\u76ee","PrototypeID":"proto\u000a1")"));
    EXPECT_TRUE(ReadOptionsFile().contains(
        R"("LastSelectProjectID":[{"Key":"t1","Value":"p1"},{"Key":"t2","Value":"p2"}])"));
    const QByteArray saved = ReadOptionsFile();

    // After the restart the instance is rebuilt from the saved file only, and saving it again must
    // reproduce the same bytes.
    DestroyAppOptions();
    TAppOptions& restarted = GetAppOptions();
    EXPECT_EQ(restarted.Team().TeamID, "team-1");
    EXPECT_EQ(restarted.Project().ProjectID, QString::fromUtf8("项目"));
    EXPECT_EQ(restarted.Project().PrototypeID, "proto\n1");
    EXPECT_EQ(restarted.VeltData().GetLastSelectProjectID("t2"), "p2");
    EXPECT_TRUE(restarted.Context().HasUsed);
    EXPECT_EQ(restarted.Context().WindowX, -1200);
    restarted.Save();
    EXPECT_EQ(ReadOptionsFile(), saved);
}

TEST_F(AppOptions, PartialFilesKeepDefaultsAndDropUnknownMembers) {
    // "Extra" is an unknown top-level member and "Other" an unknown Context member; both are
    // ignored on load and gone after the next save.
    WriteOptionsFile(R"({"Team":{"TeamID":"42"},"Extra":{"a":1},"Context":{"WindowY":7,"Other":true}})");
    TAppOptions& options = GetAppOptions();
    EXPECT_EQ(options.Team().TeamID, "42");
    EXPECT_EQ(options.Context().WindowY, 7);
    // Putting back the two loaded values lets ExpectDefaults prove every other member kept its
    // default.
    options.Context().WindowY = 0;
    options.Team().TeamID = "";
    ExpectDefaults(options);
    options.Team().TeamID = "42";
    options.Save();
    EXPECT_FALSE(ReadOptionsFile().contains("Extra"));
    EXPECT_TRUE(ReadOptionsFile().startsWith(R"({"Team":{"TeamID":"42"},"Project":)"));
}

TEST_F(AppOptions, UnreadableFilesGiveDefaultsAndAreOverwrittenAtTheNextSave) {
    // Each content makes the whole load fall back to defaults: not JSON, empty, an array at the
    // top, a text where a number belongs, 4294967296 (2^32, beyond a 32-bit int), a HasUsed text
    // the loader refuses and a list given as an object.
    const QByteArray files[] = {
        "not json at all",
        "",
        "[1,2,3]",
        R"({"Context":{"WindowX":"left"}})",
        R"({"Context":{"WindowX":4294967296}})",
        R"({"Context":{"HasUsed":"Maybe"}})",
        R"({"VeltData":{"LastSelectProjectID":{"Key":"a"}}})",
    };
    for (const QByteArray& content : files) {
        SCOPED_TRACE(content.constData());
        // Destroyed on every pass so each content gets a fresh load.
        DestroyAppOptions();
        WriteOptionsFile(content);
        TAppOptions& options = GetAppOptions();
        ExpectDefaults(options);
        EXPECT_EQ(ReadOptionsFile(), content); // nothing is written before the save
        options.Save();
        EXPECT_TRUE(ReadOptionsFile().startsWith(R"({"Team":{"TeamID":""})"));
    }
}

TEST_F(AppOptions, SaveWithoutADataFolderIsIgnored) {
    // With the folder gone Save writes nothing and does not make the folder.
    ASSERT_TRUE(QDir(GetDataFolder()).removeRecursively());
    GetAppOptions().Team().TeamID = "t";
    GetAppOptions().Save();
    EXPECT_FALSE(QFile::exists(GetOptionsFile()));
}

// Get returns the value of the first entry whose key matches exactly, case included, or an empty
// text; Push overwrites every matching entry (both "a" entries become "4") and appends only when
// no key matches, so the size stays 3.
TEST(MapEntity, GetFindsTheFirstExactKeyAndPushSetsEveryMatch) {
    TMapEntity map;
    EXPECT_EQ(map.Get("a"), "");
    map.Push("a", "1");
    map.push_back({"a", "2"});
    map.Push("A", "3");
    EXPECT_EQ(map.Get("a"), "1");
    EXPECT_EQ(map.Get("A"), "3");
    map.Push("a", "4");
    ASSERT_EQ(map.size(), 3u);
    EXPECT_EQ(map[0].Value, "4");
    EXPECT_EQ(map[1].Value, "4");
}
