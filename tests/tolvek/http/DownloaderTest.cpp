/*
 * Drives memory downloads, file downloads and multipart uploads against the local test peer and
 * checks their callbacks, progress, saved files and what reached the peer. Most tests go through
 * Run, which attaches counting callbacks, starts the request, drops the test's only strong
 * reference and waits for the weak pointer to expire. A request therefore has to keep itself alive
 * while it works and let go once it ends. ServeInChunks makes the peer stream a body slowly, with
 * or without a declared length, so several progress reports occur. A per-fixture temporary folder
 * holds the files that file downloads write and uploads read.
 */
#include "RequestTestSupport.h"
#include "tolvek/http/FileDownloader.h"
#include "tolvek/http/FileUploader.h"
#include "tolvek/http/MemoryDownload.h"

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include <QThread>
#include <chrono>

namespace {

// What the callbacks observed during one transfer; Run returns a copy, so the result stays valid
// after the request is gone.
struct TTransferOutcome {
    int Completions = 0;
    int Failures = 0;
    std::vector<int> Progress;
    // Starts true and is ANDed with every callback's check, so one callback off the application's
    // main thread makes it false for good.
    bool AllOnInterfaceThread = true;
    // Set only when the completing sender is a TFileDownloader, and holds where the file actually
    // landed after any renaming.
    QString SavePath;
};

class DownloaderTest : public PeerTest {
protected:
    // Starts the transfer, lets go of it and waits until it is released.
    template <typename T> TTransferOutcome Run(std::shared_ptr<T>&& request) {
        // Shared with every callback, so the callbacks can write into it no matter when the
        // request invokes them.
        auto outcome = std::make_shared<TTransferOutcome>();
        const auto onInterface = [outcome] {
            outcome->AllOnInterfaceThread =
                outcome->AllOnInterfaceThread &&
                QThread::currentThread() == QCoreApplication::instance()->thread();
        };
        request->SetOnProgressProc([outcome, onInterface](int percent) {
            onInterface();
            outcome->Progress.push_back(percent);
        });
        request->SetOnFailedProc([outcome, onInterface] {
            onInterface();
            ++outcome->Failures;
        });
        // Tests set SetOnCompleteProc before calling Run and still expect their own handler to
        // fire, so this sender-taking handler occupies a separate slot.
        request->SetOnComplete([outcome, onInterface](TDownloader& sender) {
            onInterface();
            ++outcome->Completions;
            if (const auto* file = dynamic_cast<TFileDownloader*>(&sender))
                outcome->SavePath = file->SavePath();
        });
        // Only this weak_ptr outlives the reset below, so WaitReleased succeeds only once the
        // request has dropped every reference it holds to itself.
        const std::weak_ptr<T> weak = request;
        request->Start();
        request.reset();
        EXPECT_TRUE(WaitReleased(weak));
        return *outcome;
    }

    // Answers with the body in chunks, announcing its length or not.
    void ServeInChunks(const std::string& body, bool announceLength) {
        // The provider is called with growing offsets; each call sleeps 5 ms and writes at most
        // 4096 bytes, so a 100000-byte body takes 24 full pieces and one of 1696 bytes, leaving
        // the client time to report progress several times.
        Peer.Answer([body, announceLength](const httplib::Request&, httplib::Response& response) {
            const auto provide = [body](size_t offset, httplib::DataSink& sink) {
                // Calling done() at the end is what finishes the chunked variant, which has no
                // declared length to stop at.
                if (offset >= body.size()) {
                    sink.done();
                    return true;
                }
                std::this_thread::sleep_for(std::chrono::milliseconds(5));
                const size_t piece = std::min<size_t>(4096, body.size() - offset);
                return sink.write(body.data() + offset, piece);
            };
            // With a known size the response carries a length; the chunked provider declares none,
            // which exercises the path where a percentage cannot be computed.
            if (announceLength)
                response.set_content_provider(body.size(), "application/octet-stream",
                                              [provide](size_t offset, size_t, httplib::DataSink& sink) {
                                                  return provide(offset, sink);
                                              });
            else
                response.set_chunked_content_provider("application/octet-stream", provide);
        });
    }

    // Created fresh with each fixture, so the file cases start from an empty folder.
    QTemporaryDir Folder;
};

// Repeats a to z; for example, Pattern(28) is the alphabet followed by "ab", so shifted, dropped
// or truncated data shows up as a mismatch.
std::string Pattern(size_t size) {
    std::string data(size, '\0');
    for (size_t i = 0; i < size; ++i)
        data[i] = static_cast<char>('a' + i % 26);
    return data;
}

QByteArray ReadFile(const QString& path) {
    QFile file(path);
    // A marker is returned instead of empty bytes, so a missing file differs from an empty one in
    // a failed comparison.
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray("<missing>");
}

// A download created without an address must fail exactly once and never reach the peer.
TEST_F(DownloaderTest, EmptyAddressFailsWithoutTraffic) {
    const TTransferOutcome outcome = Run(TMemoryDownload::Create());
    EXPECT_EQ(outcome.Failures, 1);
    EXPECT_EQ(outcome.Completions, 0);
    EXPECT_TRUE(Peer.Requests().empty());
}

TEST_F(DownloaderTest, ReportsProgressOnTheInterfaceThreadAndKeepsTheData) {
    const std::string body = Pattern(100000);
    for (const bool announced : {true, false}) {
        SCOPED_TRACE(announced ? "with length" : "without length");
        ServeInChunks(body, announced);
        auto download = TMemoryDownload::Create(Peer.Url("/data.bin"));
        QByteArray received;
        // A raw pointer is captured because capturing the shared_ptr would make the request own a
        // reference to itself, and it would never be released.
        download->SetOnCompleteProc([&received, raw = download.get()] { received = raw->MemoryStream(); });
        const TTransferOutcome outcome = Run(std::move(download));
        EXPECT_EQ(outcome.Completions, 1);
        EXPECT_EQ(outcome.Failures, 0);
        EXPECT_EQ(received.toStdString(), body);
        EXPECT_TRUE(outcome.AllOnInterfaceThread);
        ASSERT_FALSE(outcome.Progress.empty());
        // With a declared length the reports must rise to 100; without one every report must be 0.
        if (announced) {
            EXPECT_TRUE(std::is_sorted(outcome.Progress.begin(), outcome.Progress.end()));
            EXPECT_EQ(outcome.Progress.back(), 100);
        } else {
            EXPECT_EQ(outcome.Progress, std::vector<int>(outcome.Progress.size(), 0));
        }
    }
}

TEST_F(DownloaderTest, RedirectFailsUnlessFollowed) {
    Peer.Answer([](const httplib::Request& request, httplib::Response& response) {
        // The peer answers /moved with a 302 to /here and serves the body at any other path.
        if (request.path == "/moved") return response.set_redirect("/here");
        response.set_content("here", "text/plain");
    });
    for (const bool follow : {false, true}) {
        auto download = TMemoryDownload::Create(Peer.Url("/moved"));
        download->SetHandleRedirect(follow);
        const TTransferOutcome outcome = Run(std::move(download));
        EXPECT_EQ(outcome.Completions, follow ? 1 : 0);
        EXPECT_EQ(outcome.Failures, follow ? 0 : 1);
    }
    // Only the unfollowed pass can produce this line, so it shows the failure came from the 302
    // status.
    EXPECT_TRUE(Log->Contains("http response code = 302"));
}

TEST_F(DownloaderTest, FileDownloadReplacesRenamesOrFails) {
    Peer.Answer([](const httplib::Request&, httplib::Response& response) {
        response.set_content("new content", "application/octet-stream");
    });
    const QString folder = Folder.path();
    const QString target = folder + "/setup.exe";
    // A target that cannot be deleted: a folder with something in it.
    const auto makeUndeletable = [&] {
        QDir().mkpath(target);
        QFile marker(target + "/marker");
        ASSERT_TRUE(marker.open(QIODevice::WriteOnly));
    };
    // The cases run in order and share the folder. Case three leaves a directory at setup.exe, so
    // case three saves to setup(1).exe. Case four then finds setup(1).exe taken and uses
    // setup(2).exe. Case five has renaming off and fails.
    const struct {
        const char* Name;
        std::function<void()> Prepare;
        bool AutoRename;
        TDownloaderSaveType SaveType;
        bool Completes;
        QString SavedAt;
    } cases[] = {
        {"new file", [] {}, true, TDownloaderSaveType::dmMemoryCache, true, target},
        {"existing file replaced",
         [&] {
             QFile old(target);
             ASSERT_TRUE(old.open(QIODevice::WriteOnly));
             old.write("old content that is longer");
         },
         true, TDownloaderSaveType::dmMemoryCache, true, target},
        {"undeletable target renamed", [&] { QFile::remove(target), makeUndeletable(); }, true,
         TDownloaderSaveType::dmMemoryCache, true, folder + "/setup(1).exe"},
        {"second rename", [] {}, true, TDownloaderSaveType::dmMemoryCache, true, folder + "/setup(2).exe"},
        {"undeletable target without rename", [] {}, false, TDownloaderSaveType::dmMemoryCache, false, {}},
        {"immediate save writes nothing", [] {}, true, TDownloaderSaveType::dmImmediatelySave, true, target},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.Name);
        c.Prepare();
        // Snapshot of plain files, compared afterwards for the cases that must not write.
        const QStringList before = QDir(folder).entryList(QDir::Files);
        auto download = TFileDownloader::Create(Peer.Url("/setup.exe"));
        download->SetSavePath(target);
        download->SetAutoRename(c.AutoRename);
        download->SetDownloaderSaveType(c.SaveType);
        const TTransferOutcome outcome = Run(std::move(download));
        EXPECT_EQ(outcome.Completions, c.Completes ? 1 : 0);
        EXPECT_EQ(outcome.Failures, c.Completes ? 0 : 1);
        if (c.Completes) {
            EXPECT_EQ(outcome.SavePath, c.SavedAt);
        }
        // The other cases compare saved content; the old content was longer, so equality also
        // shows the file was truncated rather than overwritten in place.
        if (c.SaveType == TDownloaderSaveType::dmImmediatelySave || !c.Completes) {
            EXPECT_EQ(QDir(folder).entryList(QDir::Files), before);
        } else {
            EXPECT_EQ(ReadFile(c.SavedAt), QByteArray("new content"));
        }
    }
}

// The parent folders do not exist and are not created, so saving fails and is logged.
TEST_F(DownloaderTest, FileDownloadIntoAMissingFolderFails) {
    auto download = TFileDownloader::Create(Peer.Url("/setup.exe"));
    download->SetSavePath(Folder.path() + "/missing/deeper/setup.exe");
    EXPECT_EQ(Run(std::move(download)).Failures, 1);
    EXPECT_TRUE(Log->Contains("Cannot save the download to"));
}

// The reply is a JSON error object, yet the upload completes: the reply is handed back as text
// without being interpreted.
TEST_F(DownloaderTest, UploadSendsTextFieldsAndFilesAndKeepsTheReply) {
    const QString zip = Folder.path() + "/pkg.zip";
    {
        QFile file(zip);
        ASSERT_TRUE(file.open(QIODevice::WriteOnly));
        file.write(QByteArray::fromStdString(Pattern(50000)));
    }
    Peer.Answer([](const httplib::Request&, httplib::Response& response) {
        response.set_content(R"({"code":1,"message":"refused"})", "application/json");
    });
    auto upload = TFileUploader::Create(Peer.Url("/upload?projectId=7"));
    // The é must arrive as its two UTF-8 bytes, as checked below.
    upload->AddFormHeader(QStringLiteral("partial"), QString::fromUtf8("1 é"), TFormHeaderType::FhText);
    upload->AddFormHeader(QStringLiteral("file"), zip, TFormHeaderType::FhFile);
    // A FhStream entry given as a plain string is expected to be left out of the form entirely.
    upload->AddFormHeader(QStringLiteral("ignored"), QStringLiteral("x"), TFormHeaderType::FhStream);
    QString response;
    upload->SetOnCompleteProc([&response, raw = upload.get()] { response = raw->Response(); });
    const TTransferOutcome outcome = Run(std::move(upload));
    EXPECT_EQ(outcome.Completions, 1);
    EXPECT_EQ(response, QStringLiteral(R"({"code":1,"message":"refused"})"));
    ASSERT_FALSE(outcome.Progress.empty());
    EXPECT_EQ(outcome.Progress.back(), 100);
    const TRecordedRequest sent = Peer.Last();
    EXPECT_EQ(sent.Method, "POST");
    EXPECT_EQ(sent.Query(), "projectId=7");
    ASSERT_EQ(sent.Files.count("partial"), 1u);
    EXPECT_EQ(sent.Files.find("partial")->second.content, "1 \xC3\xA9");
    ASSERT_EQ(sent.Files.count("file"), 1u);
    const auto& file = sent.Files.find("file")->second;
    EXPECT_EQ(file.filename, "pkg.zip");
    // The part's content type is expected to follow the .zip extension.
    EXPECT_EQ(file.content_type, "application/zip");
    EXPECT_EQ(file.content, Pattern(50000));
    EXPECT_EQ(sent.Files.count("ignored"), 0u);
}

// The missing file is noticed before any connection, so the peer sees nothing and the log names
// the file.
TEST_F(DownloaderTest, UploadOfAMissingFileFailsWithoutTraffic) {
    auto upload = TFileUploader::Create(Peer.Url("/upload"));
    upload->AddFormHeader(QStringLiteral("file"), Folder.path() + "/none.zip", TFormHeaderType::FhFile);
    EXPECT_EQ(Run(std::move(upload)).Failures, 1);
    EXPECT_TRUE(Peer.Requests().empty());
    EXPECT_TRUE(Log->Contains("none.zip"));
}

TEST_F(DownloaderTest, CancellingAnUploadWhileItSendsStopsIt) {
    const QString big = Folder.path() + "/big.zip";
    {
        QFile file(big);
        ASSERT_TRUE(file.open(QIODevice::WriteOnly));
        // Writes 64 blocks of 1 MiB, so the first progress report arrives while the upload is
        // still sending.
        const QByteArray block(1024 * 1024, 'z');
        for (int i = 0; i < 64; ++i)
            file.write(block);
    }
    auto upload = TFileUploader::Create(Peer.Url("/upload"));
    upload->AddFormHeader(QStringLiteral("file"), big, TFormHeaderType::FhFile);
    int progressAfterCancel = 0;
    int endings = 0;
    bool cancelled = false;
    // Cancels at the first report; any later report, completion or failure counts as delivery
    // after the cancel.
    upload->SetOnProgressProc([&, raw = upload.get()](int) {
        if (cancelled) ++progressAfterCancel;
        cancelled = true;
        raw->Cancel();
    });
    upload->SetOnCompleteProc([&] { ++endings; });
    upload->SetOnFailedProc([&] { ++endings; });
    const std::weak_ptr<TFileUploader> weak = upload;
    upload->Start();
    upload.reset();
    // A cancelled upload must still release itself, and must do so without calling its completion
    // or failure handler.
    EXPECT_TRUE(WaitReleased(weak));
    EXPECT_TRUE(cancelled);
    EXPECT_EQ(progressAfterCancel, 0);
    EXPECT_EQ(endings, 0);
}

} // namespace
