/*
 * Tests for SaveFileReplacing, which writes the complete content before it takes the place of the
 * old file. They check that a writer throwing midway leaves the old content and no extra file,
 * that the owner-only flag gives mode 0600 even when replacing an existing file, and that a
 * missing folder raises an ETolvekError naming the path.
 */
#include "tolvek/FileSaver.h"

#include "TestEnv.h"
#include "tolvek/Errors.h"

#include <QDir>
#include <QFile>
#include <QIODevice>
#include <gtest/gtest.h>
#include <stdexcept>
#include <sys/stat.h>

namespace {
QByteArray ReadAll(const QString& path) {
    QFile file(path);
    // A marker instead of empty bytes keeps a missing file distinct from an empty one.
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray("<unreadable>");
}
} // namespace

TEST(FileSaver, InterruptedSaveLeavesThePreviousFileIntact) {
    const QString folder = TestHome() + "/saver";
    ASSERT_TRUE(QDir().mkpath(folder));
    const QString path = folder + "/target.txt";
    SaveFileReplacing(path, QByteArray("previous content"));

    // The writer finishes its output, then the process is "interrupted" before the rename.
    EXPECT_THROW(SaveFileReplacing(path,
                                   [](QIODevice& device) {
                                       device.write("new");
                                       throw std::runtime_error("interrupted");
                                   }),
                 std::runtime_error);
    EXPECT_EQ(ReadAll(path), "previous content");
    // A listing that holds only target.txt shows that the partly written file was removed after
    // the throw.
    EXPECT_EQ(QDir(folder).entryList(QDir::Files), QStringList({"target.txt"}));

    SaveFileReplacing(path, QByteArray("next"));
    EXPECT_EQ(ReadAll(path), "next");
}

TEST(FileSaver, OwnerOnlyFilesAreMode0600EvenWhenReplaced) {
    const QString path = TestHome() + "/secret.dat";
    SaveFileReplacing(path, QByteArray("plain"));
    SaveFileReplacing(path, QByteArray("secret"), true);
    struct stat info {};
    ASSERT_EQ(stat(QFile::encodeName(path).constData(), &info), 0);
    // Masking with 0777 keeps only the permission bits and drops the file type bits.
    EXPECT_EQ(info.st_mode & 0777, 0600u);
    EXPECT_EQ(ReadAll(path), "secret");
}

TEST(FileSaver, MissingFolderRaisesAClearError) {
    const QString path = TestHome() + "/no/such/folder/file.txt";
    try {
        SaveFileReplacing(path, QByteArray("x"));
        FAIL() << "saving into a missing folder must throw";
    } catch (const ETolvekError& error) {
        EXPECT_TRUE(error.Message().startsWith("Cannot save " + path));
    }
}
