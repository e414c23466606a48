/*
 * Runs the axure-preview and axure-gen programs as separate processes against prototypes made by
 * the generator. PreviewProcess starts the preview on port 0 and reads the port it prints as its
 * first output line. The tests then fetch files, send SIGTERM, and check both the exit code and
 * that nothing else was printed. Table-driven cases feed bad arguments to both tools through
 * RunTool and match the exit code and stderr text. The generator cases also compare folder
 * snapshots, showing that failed runs leave the folders as they were.
 */
#include "PreviewServer.h"
#include "PreviewTestSupport.h"
#include "PrototypeGenerator.h"

#include <QDir>
#include <QFile>
#include <QProcess>
#include <QTemporaryDir>
#include <gtest/gtest.h>
#include <map>

namespace {

// The paths of the built programs come from compile-time macros.
const QString GenProgram = QStringLiteral(AXURE_GEN_PATH);
const QString PreviewProgram = QStringLiteral(AXURE_PREVIEW_PATH);

// Generates a three-page prototype in a subfolder of the temporary directory. The name may hold
// spaces, as in "Shop Demo".
QString MakePrototype(const QTemporaryDir& dir, const QString& name) {
    const QString path = dir.path() + "/" + name;
    TGeneratorOptions options;
    options.Pages = 3;
    TPrototypeGenerator::Generate(path.toUtf8().toStdString(), options);
    return path;
}

// Every file of the folder with its content.
std::map<QString, QByteArray> Snapshot(const QString& dir) {
    std::map<QString, QByteArray> files;
    // Keys are relative paths, so two snapshots of one folder compare equal exactly when no file
    // was added, removed or changed.
    for (const QString& file : ListFiles(dir))
        files[file] = ReadDiskFile(dir + "/" + file);
    return files;
}

// axure-preview run as a program on a free port; stopped with SIGTERM.
class PreviewProcess {
public:
    explicit PreviewProcess(const QStringList& args) {
        // Port 0 lets the tool pick a free port, which it is expected to print as its first line.
        FProcess.start(PreviewProgram, args + QStringList{"--port", "0"});
        // If no line arrives within 20 s, FPort stays 0, and the tests treat that as a failed
        // start.
        if (FProcess.waitForReadyRead(20000))
            FPort = QString::fromUtf8(FProcess.readLine()).trimmed().toInt();
    }
    ~PreviewProcess() {
        // Kills a process the test left running, so no server outlives its test.
        if (FProcess.state() != QProcess::NotRunning) {
            FProcess.kill();
            FProcess.waitForFinished();
        }
    }
    int Port() const { return FPort; }
    // SIGTERM, then the exit code (-1 when it did not stop by itself).
    int Terminate() {
        FProcess.terminate();
        // A timeout or a signal death both count as not stopping by itself.
        if (!FProcess.waitForFinished(20000) || FProcess.exitStatus() != QProcess::NormalExit) return -1;
        return FProcess.exitCode();
    }
    QString Output() {
        // Everything printed after the port line, with stdout and stderr joined.
        return QString::fromUtf8(FProcess.readAllStandardOutput() + FProcess.readAllStandardError());
    }

private:
    QProcess FProcess;
    int FPort = 0;
};

// Three ways of naming the fragment are covered. --file-name gives "Shop", and a folder path
// ending in "/" gives the folder's own name "Shop Demo". With --no-file-name, start.html must
// match the disk byte for byte.
TEST(AxurePreviewTool, ServesUntilTerminatedAndLogsNothing) {
    QTemporaryDir dir;
    const QString path = MakePrototype(dir, "Shop Demo");
    const struct {
        QStringList Args;
        const char* Name; // nullptr: no fragment
    } cases[] = {
        {{"--dir", path, "--file-name", "Shop"}, "Shop"},
        {{"--dir", path + "/"}, "Shop Demo"},
        {{"--dir", path, "--no-file-name"}, nullptr},
    };
    for (const auto& c : cases) {
        PreviewProcess preview(c.Args);
        ASSERT_GT(preview.Port(), 0) << c.Args.join(' ').toStdString();
        const TFetched start = FetchPath(preview.Port(), "/start.html");
        ASSERT_EQ(start.Status, 200);
        // The served start.html must carry the name inside a "{ fileName : '...'}" fragment.
        if (c.Name)
            EXPECT_TRUE(start.Body.contains(QByteArray("{ fileName : '") + c.Name + "'}")) << c.Name;
        else
            EXPECT_EQ(start.Body, ReadDiskFile(path + "/start.html"));
        // data/document.js is served unchanged in every case.
        EXPECT_EQ(FetchPath(preview.Port(), "/data/document.js").Body,
                  ReadDiskFile(path + "/data/document.js"));
        EXPECT_EQ(preview.Terminate(), 0);
        EXPECT_EQ(preview.Output(), "") << "only the port, already read, is printed";
    }
}

TEST(AxurePreviewTool, ReportsBadArgumentsAndTakenPorts) {
    QTemporaryDir dir;
    const QString path = MakePrototype(dir, "proto");
    // A server inside this test process holds a port, so giving that port to the tool must fail
    // with "in use".
    TPreviewServer holder(path.toStdString(), std::nullopt);
    const QString taken = QString::number(holder.Start("127.0.0.1", 0));
    const struct {
        QStringList Args;
        int ExitCode;
        const char* Message;
    } cases[] = {
        {{"--dir", path + "/nowhere", "--port", "0"}, 1, "is not a folder"},
        {{"--dir", path, "--port", taken}, 1, "the port is in use"},
        {{"--dir", path, "--port", "70000"}, 2, "--port takes a whole number from 0 to 65535"},
        {{"--dir", path, "--file-name", "x", "--no-file-name"}, 2, "not both"},
        {{"--dir", path, "--bogus"}, 2, "unknown argument \"--bogus\""},
        {{"--port", "0"}, 2, "--dir is required"},
        {{"--dir", path, "--port", "0", "--window-title", "Shop - Axure RP 9"},
         1,
         "cannot open the X display"},
    };
    for (const auto& c : cases) {
        // Removing DISPLAY makes the --window-title case fail to reach an X server. In these
        // tables, argument errors expect exit code 2 and failures found while running expect 1.
        const TToolRun run = RunTool(PreviewProgram, c.Args, {"DISPLAY"});
        EXPECT_EQ(run.ExitCode, c.ExitCode) << c.Args.join(' ').toStdString();
        EXPECT_TRUE(run.Err.contains(c.Message)) << run.Err.toStdString();
    }
}

TEST(AxureGenTool, ReportsBadArgumentsAndWritesNothing) {
    QTemporaryDir dir;
    const QString existing = MakePrototype(dir, "existing");
    const auto before = Snapshot(existing);
    const QString damaged = MakePrototype(dir, "damaged");
    // Deleting page_2.html leaves a prototype that mutate must refuse as damaged.
    QFile::remove(damaged + "/page_2.html");
    const auto damagedBefore = Snapshot(damaged);
    const QString fresh = dir.path() + "/fresh";
    const struct {
        QStringList Args;
        int ExitCode;
        const char* Message;
    } cases[] = {
        {{"--out", fresh}, 2, "--pages is required"},
        {{"--out", fresh, "--pages", "0"}, 2, "--pages takes a whole number from 1"},
        {{"--out", fresh, "--pages", "3x"}, 2, "--pages takes a whole number"},
        {{"--out", fresh, "--pages", "3", "--image-kb"}, 2, "--image-kb needs a value"},
        {{"--out", existing, "--pages", "3"}, 1, "already holds a prototype"},
        {{"mutate", "--dir", fresh, "--change", "1"}, 1, "holds no generated prototype"},
        {{"mutate", "--dir", existing, "--remove", "3"},
         1,
         "cannot remove 3 pages: only 2 besides the home page"},
        {{"mutate", "--dir", existing, "--remove", "1", "--change", "3"}, 1, "cannot change 3 pages: only 2"},
        {{"mutate", "--dir", existing, "--pages", "3"}, 2, "unknown argument \"--pages\""},
        {{"mutate", "--dir", damaged, "--remove", "1", "--change", "1"}, 1, "page_2.html is missing"},
    };
    for (const auto& c : cases) {
        // Every case runs in the same folders, so any case that wrongly writes shows up in the
        // checks below.
        const TToolRun run = RunTool(GenProgram, c.Args);
        EXPECT_EQ(run.ExitCode, c.ExitCode) << c.Args.join(' ').toStdString();
        EXPECT_TRUE(run.Err.contains(c.Message)) << run.Err.toStdString();
    }
    // No case may create the fresh folder, not even the ones that name it as --out.
    EXPECT_FALSE(QDir(fresh).exists());
    EXPECT_EQ(Snapshot(existing), before);
    EXPECT_EQ(Snapshot(damaged), damagedBefore);
}

} // namespace
