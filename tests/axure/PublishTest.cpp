/*
 * Runs whole publications end to end. A prototype generated by RunAxureGen is served by a
 * TPreviewProcess and published by a TAxureWorker to an in-process TVeltServiceHost. Publish
 * gathers the worker's events into a TOutcome. Each test then compares the published folder with
 * the files on disk, inspects the stored full package and the patch archive, or reads the log.
 * SetUp points the model at the host and sets its token, project and prototype; TearDown removes
 * the log appender, stops the preview and frees the model.
 */
#include "PreviewProcess.h"
#include "VeltServiceHost.h"
#include "VeltStore.h"
#include "axure/AxureCacheManager.h"
#include "axure/AxureWorker.h"
#include "axure/PageHasher.h"
#include "language/LanguageManager.h"
#include "service/VeltModel.h"
#include "tolvek/AppUtils.h"
#include "tolvek/Appender.h"
#include "tolvek/Logger.h"
#include "tolvek/LoggingEvent.h"

#include <QDateTime>
#include <QDir>
#include <QFileInfo>
#include <QDirIterator>
#include <QFile>
#include <QTemporaryDir>
#include <QTest>
#include <gtest/gtest.h>
#include <map>
#include <mutex>
#include <set>
#include <zip.h>

namespace {

using TFiles = std::map<QString, QByteArray>;

// Every file under the folder by its relative path.
TFiles FilesUnder(const QString& folder) {
    // A file that cannot be opened reads as empty content.
    TFiles files;
    QDirIterator it(folder, QDir::Files, QDirIterator::Subdirectories);
    while (it.hasNext()) {
        const QString path = it.next();
        QFile file(path);
        file.open(QIODevice::ReadOnly);
        files[QDir(folder).relativeFilePath(path)] = file.readAll();
    }
    return files;
}

// The paths that differ between the prototype on disk and the published one ("-" missing, "+" extra,
// "~" changed); empty when equal. The preview names the prototype in the start page it serves, and a
// page data script whose page did not change keeps its older time stamp on the service.
QStringList Differences(const TFiles& expected, const TFiles& actual) {
    // start.html always counts as equal. A data.js file counts as equal once the first "new
    // Date(...)" is removed from both sides.
    const auto same = [](const QString& path, const QByteArray& a, const QByteArray& b) {
        if (path == "start.html") return true;
        if (path.endsWith("/data.js"))
            return TPageHasher::RemoveTimeStamp(QString::fromUtf8(a)) ==
                   TPageHasher::RemoveTimeStamp(QString::fromUtf8(b));
        return a == b;
    };
    QStringList differences;
    // For example, expected {a: x} and actual {a: y, b: z} give ["~a", "+b"].
    for (const auto& [path, content] : expected) {
        const auto found = actual.find(path);
        if (found == actual.end())
            differences << "-" + path;
        else if (!same(path, content, found->second))
            differences << "~" + path;
    }
    for (const auto& [path, content] : actual)
        if (!expected.count(path)) differences << "+" + path;
    return differences;
}

// Only the names of the entries; an archive that cannot be opened gives an empty set.
std::set<QString> ZipEntries(const QString& fileName) {
    std::set<QString> names;
    int error = 0;
    zip_t* archive = zip_open(QFile::encodeName(fileName).constData(), ZIP_RDONLY, &error);
    if (!archive) return names;
    for (zip_int64_t i = 0; i < zip_get_num_entries(archive, 0); ++i)
        names.insert(QString::fromUtf8(zip_get_name(archive, i, ZIP_FL_ENC_GUESS)));
    // zip_discard closes the archive without writing anything back.
    zip_discard(archive);
    return names;
}

// Reads the named entry in 4 KiB pieces. A missing archive or entry gives an empty array.
QByteArray ZipEntry(const QString& fileName, const char* name) {
    int error = 0;
    zip_t* archive = zip_open(QFile::encodeName(fileName).constData(), ZIP_RDONLY, &error);
    QByteArray content;
    if (zip_file_t* file = archive ? zip_fopen(archive, name, 0) : nullptr) {
        char buffer[4096];
        // The loop stops on 0 at the end of the entry and on -1 on a read error.
        for (zip_int64_t n; (n = zip_fread(file, buffer, sizeof buffer)) > 0;)
            content.append(buffer, n);
        zip_fclose(file);
    }
    if (archive) zip_discard(archive);
    return content;
}

// Keeps the root logger's messages while installed.
class TLogCapture : public TAppender {
public:
    // Returns a copy taken under the lock, since DoAppend may run on the worker's threads.
    QStringList Lines() const {
        std::lock_guard lock(FLock);
        return FLines;
    }

protected:
    // Keeps only each event's message text.
    void DoAppend(const TLoggingEvent& event) override {
        std::lock_guard lock(FLock);
        FLines << event.Msg();
    }

private:
    mutable std::mutex FLock;
    QStringList FLines;
};

// What one publication reported.
struct TOutcome {
    // Result holds the key from OnEndEvent and Error the message from OnErrorEvent; only one of
    // them is set per run.
    QString Result, Error, BaseHash, TaskKey;
    bool Partial = false;
    QStringList Stages;
    // The percent values reported while the stage is stage_polling.
    std::vector<int> PollingTags;
};

} // namespace

// Publications of axure-gen prototypes served by axure-preview to an in-process velt-server.
class PublishTest : public testing::Test {
protected:
    static void SetUpTestSuite() { ASSERT_TRUE(TLanguageManager::GetInstance().LoadDefaultLanguage()); }

    void SetUp() override {
        TVeltModel& model = VeltModel();
        model.InitServiceURLs(Host.Base());
        model.SetToken(QString::fromStdString(Host.Store().IssueToken(Host.Ann)));
        auto project = std::make_shared<TVeltZtProject>();
        project->ID = QString::fromStdString(Host.Landing);
        model.SetCurrentProject(project);
        auto prototype = std::make_shared<TVeltPrototype>();
        prototype->ID = QString::fromStdString(Host.Home);
        model.SetCurrentPrototype(prototype);
        // The generated prototype goes into a new temporary folder for each test.
        Folder = Temp.filePath("shop");
        Log->SetName("capture");
        // The appender is found by this name when TearDown removes it.
        TLogger::GetInstance().AddAppender(Log);
    }

    void TearDown() override {
        TLogger::GetInstance().GetAllAppenders().Delete(Log->GetName());
        Preview.reset();
        FreeVeltModel();
    }

    // Runs one publication and waits up to 120 s for the end or error event. tweak runs after the
    // default handlers are set, so it can replace any of them.
    TOutcome Publish(const std::function<void(TAxureWorker&, TOutcome&)>& tweak = {}) {
        TOutcome outcome;
        auto worker = std::make_unique<TAxureWorker>();
        bool ended = false;
        worker->OnProgressEvent = [&](const QString& stage, int percent, const QString&) {
            // Only a change of stage is recorded: checking, checking, resource becomes
            // ["stage_checking", "stage_resource"].
            if (outcome.Stages.isEmpty() || outcome.Stages.back() != stage) outcome.Stages << stage;
            if (stage == "stage_polling") outcome.PollingTags.push_back(percent);
        };
        worker->OnBaseHashEvent = [&](const QString& hash) { outcome.BaseHash = hash; };
        worker->OnTaskKeyEvent = [&](const QString& key, bool partial) {
            outcome.TaskKey = key, outcome.Partial = partial;
        };
        worker->OnEndEvent = [&](const QString& key) { outcome.Result = key, ended = true; };
        worker->OnErrorEvent = [&](const QString& message) { outcome.Error = message, ended = true; };
        if (tweak) tweak(*worker, outcome);
        worker->StartWorker(QStringLiteral("http://127.0.0.1:%1").arg(Port));
        // qWaitFor keeps processing events while it polls ended.
        EXPECT_TRUE(QTest::qWaitFor([&] { return ended; }, 120000));
        return outcome;
    }

    QString Published() const {
        return QString::fromStdString(Host.DataFolder()) + "/published/" + QString::fromStdString(Host.Home);
    }
    QString PrototypeID() const { return QString::fromStdString(Host.Home); }

    TVeltServiceHost Host;
    QTemporaryDir Temp;
    QString Folder;
    // Serves the folder on a free port.
    void StartPreview(const QStringList& arguments = {}) {
        // One free port for each preview.
        Port = FreePortRange(1);
        Preview = std::make_unique<TPreviewProcess>(Folder, Port, arguments);
    }

    int Port = 0;
    std::unique_ptr<TPreviewProcess> Preview;
    std::shared_ptr<TLogCapture> Log = std::make_shared<TLogCapture>();
};

TEST_F(PublishTest, FullThenNothingThenPatchOfAMutatedGeneration) {
    RunAxureGen({"--out", Folder, "--pages", "12", "--seed", "7"});
    StartPreview({"--file-name", "Shop"});

    const TOutcome full = Publish();
    ASSERT_EQ(full.Result, "key_upload_success") << full.Error.toStdString();
    EXPECT_FALSE(full.Partial);
    EXPECT_EQ(full.Stages.front(), "stage_checking");
    EXPECT_TRUE(full.Stages.contains("stage_resource") && full.Stages.contains("stage_upload"));
    // The published copy matches the disk apart from start.html and data.js time stamps.
    EXPECT_EQ(Differences(FilesUnder(Folder), FilesUnder(Published())), QStringList());
    const TAxurePrototype* recorded = AxureCacheManager().GetPrototypeByID(PrototypeID());
    ASSERT_NE(recorded, nullptr);
    EXPECT_EQ(recorded->BaseHash, full.BaseHash);
    QFile prototypeXml(GetPrototypeXmlFile());
    ASSERT_TRUE(prototypeXml.open(QIODevice::ReadOnly));
    EXPECT_TRUE(prototypeXml.readAll().contains(full.BaseHash.toUtf8()));

    // The second publication runs with nothing changed. It must report key_none_update, start no
    // task, leave the stored full package's timestamp unchanged and write no patch archive.
    const QString stored = TAxureCacheManager::UploadZipFile(PrototypeID());
    const QDateTime storedAt = QFileInfo(stored).lastModified();
    const TOutcome again = Publish();
    EXPECT_EQ(again.Result, "key_none_update") << again.Error.toStdString();
    EXPECT_TRUE(again.TaskKey.isEmpty());
    EXPECT_EQ(QFileInfo(stored).lastModified(), storedAt); // nothing written
    EXPECT_FALSE(QFile::exists(TAxureCacheManager::PatchZipFile(PrototypeID())));

    // Each line of mutate's output is taken as a kind and a page name split at the first ": ".
    // Lines starting with "removed" name the removed page; the rest (2 changed + 1 added) are the
    // 3 pages expected in the patch.
    const QString changes = RunAxureGen(
        {"mutate", "--dir", Folder, "--change", "2", "--add", "1", "--remove", "1", "--seed", "3"});
    QStringList crawled, removed;
    for (const QString& line : changes.split('\n', Qt::SkipEmptyParts)) {
        const QString name = line.section(": ", 1);
        (line.startsWith("removed") ? removed : crawled) << name;
    }
    ASSERT_EQ(crawled.size(), 3);
    ASSERT_EQ(removed.size(), 1);

    const TOutcome patch = Publish();
    ASSERT_EQ(patch.Result, "key_upload_success") << patch.Error.toStdString();
    EXPECT_TRUE(patch.Partial);
    EXPECT_TRUE(patch.BaseHash.isEmpty()); // a patch keeps the base of the full package
    // The patch holds document.js, styles.css and, for each crawled page, its .html file and
    // everything under files/<page>/ and images/<page>/. The removed page contributes nothing.
    std::set<QString> expected{"data/document.js", "data/styles.css"};
    for (const auto& [path, content] : FilesUnder(Folder))
        for (const QString& page : crawled)
            if (path == page + ".html" || path.startsWith("files/" + page + "/") ||
                path.startsWith("images/" + page + "/"))
                expected.insert(path);
    EXPECT_EQ(ZipEntries(TAxureCacheManager::PatchZipFile(PrototypeID())), expected);
    EXPECT_EQ(Differences(FilesUnder(Folder), FilesUnder(Published())), QStringList());
    // The stored full package now describes the pages just uploaded.
    const QByteArray info = ZipEntry(TAxureCacheManager::UploadZipFile(PrototypeID()), "info.xml");
    for (const QString& page : crawled)
        EXPECT_TRUE(info.contains(("name=\"" + page + "\"").toUtf8())) << page.toStdString();
    EXPECT_FALSE(info.contains(("name=\"" + removed.front() + "\"").toUtf8()));
}

TEST_F(PublishTest, PatchWithoutTheStoredPackageIsSentFull) {
    RunAxureGen({"--out", Folder, "--pages", "6", "--cjk"});
    StartPreview();
    ASSERT_EQ(Publish().Result, "key_upload_success");
    RunAxureGen({"mutate", "--dir", Folder, "--change", "1"});
    // Deleting the stored full package leaves nothing to patch against, so the next publication
    // must be full and report a base hash.
    ASSERT_TRUE(QFile::remove(TAxureCacheManager::UploadZipFile(PrototypeID())));

    const TOutcome outcome = Publish();
    ASSERT_EQ(outcome.Result, "key_upload_success") << outcome.Error.toStdString();
    EXPECT_FALSE(outcome.Partial);
    EXPECT_FALSE(outcome.BaseHash.isEmpty());
    EXPECT_EQ(Differences(FilesUnder(Folder), FilesUnder(Published())),
              QStringList()); // Chinese names and blanks survive
}

TEST_F(PublishTest, ChineseNamesArePatchedToo) {
    RunAxureGen({"--out", Folder, "--pages", "8", "--cjk", "--seed", "5"});
    StartPreview();
    ASSERT_EQ(Publish().Result, "key_upload_success");
    RunAxureGen({"mutate", "--dir", Folder, "--change", "2", "--add", "1", "--remove", "1"});
    const TOutcome patch = Publish();
    ASSERT_EQ(patch.Result, "key_upload_success") << patch.Error.toStdString();
    EXPECT_TRUE(patch.Partial);
    EXPECT_EQ(Differences(FilesUnder(Folder), FilesUnder(Published())), QStringList());
}

TEST_F(PublishTest, PreviewThatStopsDuringHashingEndsInTheErrorEvent) {
    RunAxureGen({"--out", Folder, "--pages", "6"});
    StartPreview();
    // The first checking report above 0 stops the preview, so a later page fetch fails.
    const TOutcome outcome = Publish([&](TAxureWorker& worker, TOutcome&) {
        worker.OnProgressEvent = [&](const QString& stage, int percent, const QString&) {
            if (stage == "stage_checking" && percent > 0)
                Preview.reset(); // the worker waits for this handler, then fetches the next page
        };
    });
    EXPECT_TRUE(outcome.Result.isEmpty());
    EXPECT_FALSE(outcome.Error.isEmpty());
    int lines = 0;
    for (const QString& line : Log->Lines())
        if (line.startsWith("DoAxureThreadWorker ")) {
            ++lines;
            EXPECT_EQ(line, "DoAxureThreadWorker " + outcome.Error);
        }
    EXPECT_EQ(lines, 1);
}

TEST_F(PublishTest, UploadRefusedByTheServiceGivesItsMessage) {
    RunAxureGen({"--out", Folder, "--pages", "3"});
    StartPreview();
    // The token is revoked in the base-hash handler, once the package is built and before it is
    // sent.
    const TOutcome outcome = Publish([&](TAxureWorker& worker, TOutcome& result) {
        // The package is built; the token dies before it is sent.
        worker.OnBaseHashEvent = [&](const QString& hash) {
            result.BaseHash = hash;
            Host.Store().RevokeToken(VeltModel().Token().toStdString());
        };
    });
    EXPECT_TRUE(outcome.Result.isEmpty());
    EXPECT_TRUE(outcome.TaskKey.isEmpty());
    EXPECT_FALSE(outcome.Error.isEmpty());
    EXPECT_NE(outcome.Error, "Failed to upload"); // the service's own message
}

TEST_F(PublishTest, TaskThatFailsGivesItsMessage) {
    // The restarted host refuses packages over 2000 bytes, and the service URLs are read again
    // from it.
    Host.Restart([](TServerOptions& options) { options.MaxPackageBytes = 2000; });
    VeltModel().InitServiceURLs(Host.Base());
    RunAxureGen({"--out", Folder, "--pages", "4"});
    StartPreview();
    const TOutcome outcome = Publish();
    EXPECT_TRUE(outcome.Result.isEmpty());
    // A task key is given, so the upload was accepted and the task then failed.
    EXPECT_FALSE(outcome.TaskKey.isEmpty());
    EXPECT_FALSE(outcome.Error.isEmpty());
    EXPECT_NE(outcome.Error, "Failed to upload");
    EXPECT_EQ(AxureCacheManager().GetPrototypeByID(PrototypeID()), nullptr); // nothing recorded
}
