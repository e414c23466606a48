/*
 * Tests two pieces of the packaging code. TZipPackage collects entries through Put and Add; Close
 * and then Commit write the archive at its path. Each archive is read back through libzip to check
 * contents, compression methods and replacement rules, and the folder is checked for anything left
 * behind. TOrderedWork runs a function on queued strings in worker threads, and Next hands back
 * the results in queue order. Its tests check that order, the errors caught per item, items queued
 * from inside the result loop, how many items start ahead of the caller, and that it is dropped
 * without hanging.
 */
#include "TestEnv.h"
#include "axure/OrderedWork.h"
#include "axure/ZipEntry.h"
#include "axure/ZipPackage.h"
#include "tolvek/Errors.h"

#include <QDir>
#include <QFile>
#include <QRandomGenerator>
#include <atomic>
#include <chrono>
#include <gtest/gtest.h>
#include <map>
#include <thread>
#include <zip.h>

namespace {

// What libzip reports for one entry: its uncompressed bytes and its compression method, which
// stays -1 until ReadArchive fills it in.
struct TStoredEntry {
    QByteArray Content;
    int Method = -1;
};

// Every entry of the archive, read through libzip (which checks each entry's CRC as it reads).
std::map<QString, TStoredEntry> ReadArchive(const QString& path) {
    std::map<QString, TStoredEntry> entries;
    int error = 0;
    // ZIP_CHECKCONS makes libzip check the archive's consistency on open, so a malformed directory
    // fails here with an error code.
    zip_t* archive = zip_open(QFile::encodeName(path).constData(), ZIP_RDONLY | ZIP_CHECKCONS, &error);
    EXPECT_NE(archive, nullptr) << "libzip error " << error;
    // An empty map after the failed expectation makes the callers' size assertions fail instead of
    // crashing.
    if (!archive) return entries;
    for (zip_int64_t i = 0; i < zip_get_num_entries(archive, 0); ++i) {
        zip_stat_t stat;
        zip_stat_index(archive, static_cast<zip_uint64_t>(i), 0, &stat);
        QByteArray content(static_cast<qsizetype>(stat.size), '\0');
        zip_file_t* file = zip_fopen_index(archive, static_cast<zip_uint64_t>(i), 0);
        EXPECT_EQ(zip_fread(file, content.data(), stat.size), static_cast<zip_int64_t>(stat.size))
            << stat.name;
        // libzip reports a CRC mismatch when the entry is closed after being read in full.
        EXPECT_EQ(zip_fclose(file), 0) << "CRC of " << stat.name;
        entries[QString::fromUtf8(stat.name)] = {content, stat.comp_method};
    }
    zip_close(archive);
    return entries;
}

// Deterministic random bytes: the same seed always gives the same bytes, so a test can build its
// expected content again. The word count rounds up; for 70 KiB that is 71680 / 4 + 1 = 17921 words
// (71684 bytes), and only the first size bytes are returned.
QByteArray Noise(qsizetype size, quint32 seed = 7) {
    std::vector<quint32> words(static_cast<std::size_t>(size / 4 + 1));
    QRandomGenerator(seed).fillRange(words.data(), static_cast<qsizetype>(words.size()));
    return QByteArray(reinterpret_cast<const char*>(words.data()), size);
}

// Repetitive markup that compresses well. Whole lines are appended until the text reaches size,
// then it is cut to exactly size bytes.
QByteArray Text(qsizetype size) {
    QByteArray text;
    for (int line = 0; text.size() < size; ++line)
        text += "<div id=\"u" + QByteArray::number(line) + "\" class=\"ax_default\">Seite " +
                QByteArray::number(line % 97) + "</div>\n";
    return text.left(size);
}

// The files in the folder, so a test can see what a package leaves behind.
QStringList Leftovers(const QString& folder) {
    return QDir(folder).entryList(QDir::Files | QDir::NoDotAndDotDot);
}

class ZipPackageTest : public ::testing::Test {
protected:
    // Each test gets its own folder, named after the test and wiped first, so the leftover checks
    // see only that test's files.
    void SetUp() override {
        FFolder = TestHome() + "/zip-" + ::testing::UnitTest::GetInstance()->current_test_info()->name();
        QDir(FFolder).removeRecursively();
        QDir().mkpath(FFolder);
    }
    QString FFolder;
};

TEST_F(ZipPackageTest, EntriesComeBackExactlyAndCompressOnlyWhenItHelps) {
    struct TCase {
        QString Name;
        QByteArray Content;
        bool Deflated;
    };
    // The empty and the 7-byte contents are expected stored, like the noise. Only the long
    // repetitive texts are expected deflated.
    const std::vector<TCase> cases{
        {"empty.txt", {}, false},
        {"short.html", "<html/>", false},
        {"pages/long page.html", Text(300 * 1024), true}, // several deflate blocks
        {"images/noise.png", Noise(70 * 1024), false},    // incompressible: stored
        {"页面/首页.html", Text(5000), true},             // UTF-8 name
    };
    const QString path = FFolder + "/p_upload.zip";
    TZipPackage zip(path);
    for (const TCase& entry : cases)
        zip.Put(entry.Name, entry.Content);
    // Store keeps this compressible text uncompressed, against what the size rule would choose.
    zip.Put("picture.jpg", TZipEntry::Store(Text(2000))); // taken as it is, never deflated
    zip.Close();
    zip.Commit();

    const auto entries = ReadArchive(path);
    ASSERT_EQ(entries.size(), cases.size() + 1);
    for (const TCase& entry : cases) {
        SCOPED_TRACE(entry.Name.toStdString());
        ASSERT_TRUE(entries.count(entry.Name));
        EXPECT_EQ(entries.at(entry.Name).Content, entry.Content);
        EXPECT_EQ(entries.at(entry.Name).Method, entry.Deflated ? ZIP_CM_DEFLATE : ZIP_CM_STORE);
    }
    EXPECT_EQ(entries.at("picture.jpg").Content, Text(2000));
    EXPECT_EQ(entries.at("picture.jpg").Method, ZIP_CM_STORE);
    EXPECT_EQ(Leftovers(FFolder), QStringList{"p_upload.zip"}) << "no temporary files stay behind";
}

// Entry data is read back through a window of the side file that moves on as the entries go by; entries
// here straddle its edges.
TEST_F(ZipPackageTest, APackageLargerThanTheReadingWindowComesBackWhole) {
    const QString path = FFolder + "/p_upload.zip";
    // Each entry is 3/8 of the window, so the six entries fill 2.25 windows. Entry 2 spans 6/8 to
    // 9/8 of the first window, and entry 5 spans 15/8 to 18/8, so both cross a window edge.
    const qsizetype size = TZipPackage::TSideWindow::WindowBytes * 3 / 8;
    TZipPackage zip(path);
    for (quint32 i = 0; i < 6; ++i)
        zip.Put(QString("images/%1.png").arg(i), TZipEntry::Store(Noise(size, i)));
    zip.Close();
    zip.Commit();

    const auto entries = ReadArchive(path);
    ASSERT_EQ(entries.size(), 6u);
    for (quint32 i = 0; i < 6; ++i)
        EXPECT_TRUE(entries.at(QString("images/%1.png").arg(i)).Content == Noise(size, i)) << i;
}

TEST_F(ZipPackageTest, PutReplacesAddKeepsAndReplaceEntryUpdatesAClosedPackage) {
    const QString path = FFolder + "/p_upload.zip";
    TZipPackage zip(path);
    // A second Put replaces "first", while a second Add leaves "<kept/>" in place.
    zip.Put("a.html", "first");
    zip.Put("a.html", "second");
    zip.Add("info.xml", "<kept/>");
    zip.Add("info.xml", "<ignored/>");
    zip.Close();
    zip.Commit();
    // ReplaceEntry is static and rewrites one entry of a committed archive found by its path.
    TZipPackage::ReplaceEntry(path, "info.xml", Text(4000));

    const auto entries = ReadArchive(path);
    ASSERT_EQ(entries.size(), 2u);
    EXPECT_EQ(entries.at("a.html").Content, "second");
    EXPECT_EQ(entries.at("info.xml").Content, Text(4000));
}

TEST_F(ZipPackageTest, AnEmptyPackageIsAValidArchiveAndAnAbandonedOneLeavesNothing) {
    const QString path = FFolder + "/p_upload.zip";
    {
        // Committing with no entries still gives an archive that opens under the consistency
        // check.
        TZipPackage zip(path);
        zip.Close();
        zip.Commit();
    }
    EXPECT_TRUE(ReadArchive(path).empty());
    {
        // Destroyed without Close or Commit, this package must leave neither q_upload.zip nor any
        // temporary file.
        TZipPackage abandoned(FFolder + "/q_upload.zip");
        abandoned.Put("a.html", Text(1000));
    }
    EXPECT_EQ(Leftovers(FFolder), QStringList{"p_upload.zip"});
}

TEST_F(ZipPackageTest, AFolderThatCannotTakeThePackageIsReported) {
    EXPECT_THROW(TZipPackage(FFolder + "/missing/p_upload.zip"), ETolvekError);
}

// Results come in queue order whatever order the workers finish in, and the items the caller queues on
// the way follow on in the same order. The queue is long enough for every worker to start.
TEST(OrderedWorkTest, ResultsFollowTheQueueOrder) {
    // Item 0 sleeps 16 ms, item 7 sleeps 2 ms, and items from 8 on do not sleep. Items 7 and 57
    // throw. Items below 10 yield two follow-ons (for 3: "103", "203"), and the follow-ons yield
    // nothing. The follow-ons 107 and 207 would also throw, but they are never queued because item
    // 7 throws.
    TOrderedWork<QStringList> work(
        [](const QString& item) {
            const int number = item.toInt();
            // Early items take longest, so later ones finish first.
            std::this_thread::sleep_for(std::chrono::milliseconds(number < 8 ? 2 * (8 - number) : 0));
            if (number % 50 == 7) throw ETolvekError("cannot read " + item);
            return number < 10 ? QStringList{QString::number(number + 100), QString::number(number + 200)}
                               : QStringList{};
        },
        4, 8);
    QStringList expected;
    for (int i = 0; i < 64; ++i) {
        work.Enqueue(QString::number(i));
        expected << QString::number(i);
    }
    // The expected order is items 0 to 63, then the follow-ons in the order of the items that
    // produced them, without 7's.
    for (int i = 0; i < 10; ++i)
        if (i != 7) expected << QString::number(i + 100) << QString::number(i + 200);
    QStringList order, errors;
    TOrderedWork<QStringList>::TResult result;
    // The loop ends only once nothing is queued or pending. Queuing follow-ons inside it keeps it
    // going.
    while (work.Next(result)) {
        order << result.Item;
        if (!result.Error.isEmpty()) errors << result.Error;
        for (const QString& next : result.Value)
            work.Enqueue(next);
    }
    EXPECT_EQ(order, expected);
    EXPECT_EQ(errors, (QStringList{"cannot read 7", "cannot read 57"}));
}

TEST(OrderedWorkTest, WorkersStayWithinTheWindowAndStopWhenDropped) {
    // Atomic, because the worker threads increment it.
    std::atomic<int> started{0};
    {
        TOrderedWork<int> work(
            [&](const QString&) {
                ++started;
                return 0;
            },
            4, 3);
        for (int i = 0; i < 20; ++i)
            work.Enqueue(QString::number(i));
        std::this_thread::sleep_for(std::chrono::milliseconds(100));
        // With the arguments 4, 3, exactly three of the 20 items have started while no result has
        // been taken.
        EXPECT_EQ(started, 3) << "no more results are read ahead than the window allows";
        TOrderedWork<int>::TResult result;
        ASSERT_TRUE(work.Next(result));
        EXPECT_EQ(result.Item, "0");
    } // dropped with results not taken and workers waiting: must not hang
    // Taking one result frees one place, so at most one more item can start before the object is
    // destroyed.
    EXPECT_LE(started, 4);
}

} // namespace
