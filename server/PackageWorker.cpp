/*
 * Publishes uploaded packages, either on a single background thread fed by a queue or, for a
 * direct upload, on the caller's thread. FProcessLock lets only one Process run at a time across
 * both paths. Process skips tasks that are not in the Processing state and calls Publish, which
 * checks the size, the claimed MD5 and every entry name before unpacking into a staging folder and
 * swapping it for the published folder. The task then ends Finished, or Failed with the exception
 * text as its reason, and the staging folders and the upload file are removed. FQueueLock guards
 * the queue and the stop flag, and FWake wakes the thread.
 */
#include "PackageWorker.h"

#include <QCryptographicHash>
#include <QFile>
#include <algorithm>
#include <fstream>
#include <nlohmann/json.hpp>
#include <stdexcept>
#include <zip.h>

namespace fs = std::filesystem;

namespace {
// A ZIP archive opened for reading, closed on scope exit.
class TZipReader {
public:
    // ZIP_CHECKCONS makes libzip run consistency checks while opening. A failure throws, and the
    // exception text becomes the task's reason in Process.
    explicit TZipReader(const fs::path& file) {
        int error = 0;
        FZip = zip_open(file.string().c_str(), ZIP_RDONLY | ZIP_CHECKCONS, &error);
        if (!FZip)
            throw std::runtime_error(
                "The package is not a readable ZIP archive: build it again and upload it again.");
    }
    // zip_discard closes the archive without writing anything back. The constructor throws when
    // opening fails, so this only runs with an open archive.
    ~TZipReader() { zip_discard(FZip); }
    zip_t* Get() const { return FZip; }

private:
    zip_t* FZip = nullptr;
};

// Hashes the whole file as uppercase hex, to match the form produced by Upper(task.BasedHash) in
// Publish.
std::string FileMd5(const fs::path& file) {
    QFile f(QString::fromStdString(file.string()));
    if (!f.open(QIODevice::ReadOnly))
        throw std::runtime_error("The uploaded package cannot be read back from the data folder.");
    QCryptographicHash hash(QCryptographicHash::Md5);
    hash.addData(&f);
    return hash.result().toHex().toUpper().toStdString();
}

std::string Upper(std::string text) {
    std::transform(text.begin(), text.end(), text.begin(),
                   [](unsigned char c) { return char(std::toupper(c)); });
    return text;
}

// The deleted pages: a JSON array of page names, each a plain name (no folders).
std::vector<std::string> ParseDeletedPages(const std::string& text) {
    std::vector<std::string> pages;
    if (text.empty()) return pages;
    // With exceptions disabled, text that is not valid JSON parses to a discarded value, which is
    // not an array. It therefore gets the same message as valid JSON of another type.
    const auto json = nlohmann::json::parse(text, nullptr, false);
    if (!json.is_array())
        throw std::runtime_error(
            "\"deleteFiles\" is not a JSON array of page names: send for example [\"a\",\"b\"].");
    for (const auto& item : json) {
        if (!item.is_string())
            throw std::runtime_error("\"deleteFiles\" holds something other than a page name.");
        const std::string name = item.get<std::string>();
        // Each name is appended to paths under the staging folder for removal, so path separators,
        // drive colons, "." and ".." are refused.
        if (name.empty() || name == "." || name == ".." || name.find_first_of("/\\:") != std::string::npos)
            throw std::runtime_error("\"deleteFiles\" names an unsafe page \"" + name + "\".");
        pages.push_back(name);
    }
    return pages;
}

void CopyTree(const fs::path& from, const fs::path& to) {
    // overwrite_existing lets a copy land in a folder that already has files.
    fs::copy(from, to, fs::copy_options::recursive | fs::copy_options::overwrite_existing);
}

// Cleanup ignores errors, including paths that do not exist.
void RemoveQuietly(const fs::path& path) {
    std::error_code ignored;
    fs::remove_all(path, ignored);
}
} // namespace

TPackageWorker::TPackageWorker(TVeltStore& store, fs::path dataFolder, uint64_t maxPackageBytes)
    : FStore(store), FDataFolder(std::move(dataFolder)), FMaxPackageBytes(maxPackageBytes) {
    // All three subfolders exist before any task runs; create_directories throws if one cannot be
    // made.
    fs::create_directories(FDataFolder / "uploads");
    fs::create_directories(FDataFolder / "published");
    fs::create_directories(FDataFolder / "staging");
}

TPackageWorker::~TPackageWorker() {
    Stop();
}

// Stop clears only the in-memory queue, so tasks it dropped are still Processing in the store and
// are queued here again before the thread starts. Resetting FStopping lets the worker start again
// after a Stop.
void TPackageWorker::Start() {
    {
        std::lock_guard lock(FQueueLock);
        FStopping = false;
        for (const auto& task : FStore.TasksInState(TTaskState::Processing))
            FQueue.push_back(task.Key);
    }
    FThread = std::thread([this] { Run(); });
}

// Run returns as soon as it sees FStopping, so only the package already inside Process is
// finished. join waits for it.
void TPackageWorker::Stop() {
    {
        std::lock_guard lock(FQueueLock);
        FStopping = true;
        FQueue.clear();
    }
    FWake.notify_all();
    if (FThread.joinable()) FThread.join();
}

void TPackageWorker::Enqueue(const std::string& taskKey) {
    {
        std::lock_guard lock(FQueueLock);
        FQueue.push_back(taskKey);
    }
    FWake.notify_one();
}

// Takes FProcessLock inside Process, so a direct upload waits while the thread publishes another
// package.
TTaskRow TPackageWorker::ProcessNow(const std::string& taskKey) {
    Process(taskKey);
    return *FStore.FindTask(taskKey);
}

fs::path TPackageWorker::UploadPath(const std::string& taskKey) const {
    return FDataFolder / "uploads" / (taskKey + ".zip");
}

fs::path TPackageWorker::PublishedFolder(const std::string& prototypeId) const {
    return FDataFolder / "published" / prototypeId;
}

// Rejects absolute names, backslashes, drive colons and embedded NULs, then checks each
// "/"-separated segment. "a/../b" has segments "a", "..", "b" and is refused, while "a/..b" passes
// because only a segment that is exactly ".." matches.
bool TPackageWorker::IsSafeEntryName(const std::string& name) {
    if (name.empty() || name.front() == '/' || name.find_first_of("\\:") != std::string::npos ||
        name.find('\0') != std::string::npos)
        return false;
    size_t start = 0;
    while (start <= name.size()) {
        const size_t end = std::min(name.find('/', start), name.size());
        if (name.compare(start, end - start, "..") == 0) return false;
        start = end + 1;
    }
    return true;
}

// FStopping is checked before the queue, so a stop wins even when keys are waiting. Process runs
// outside FQueueLock, so Enqueue does not block during a publish.
void TPackageWorker::Run() {
    for (;;) {
        std::string key;
        {
            std::unique_lock lock(FQueueLock);
            FWake.wait(lock, [this] { return FStopping || !FQueue.empty(); });
            if (FStopping) return;
            key = FQueue.front();
            FQueue.pop_front();
        }
        Process(key);
    }
}

void TPackageWorker::Process(const std::string& taskKey) {
    std::lock_guard lock(FProcessLock);
    const auto task = FStore.FindTask(taskKey);
    // A task that has already ended or no longer exists is skipped. A key queued twice, or queued
    // by Start and also processed directly, is therefore published only once.
    if (!task || task->State != TTaskState::Processing) return;
    try {
        Publish(*task);
        FStore.EndTask(taskKey, TTaskState::Finished, "");
    } catch (const std::exception& e) {
        FStore.EndTask(taskKey, TTaskState::Failed, e.what());
    }
    // Cleanup runs after both success and failure, so nothing is left in staging or uploads.
    RemoveQuietly(FDataFolder / "staging" / taskKey);
    RemoveQuietly(FDataFolder / "staging" / (taskKey + ".old"));
    RemoveQuietly(UploadPath(taskKey));
}

void TPackageWorker::Publish(const TTaskRow& task) {
    const auto prototype = FStore.FindPrototype(task.PrototypeId);
    if (!prototype) throw std::runtime_error("The prototype of this upload no longer exists.");
    const fs::path upload = UploadPath(task.Key);
    std::error_code sizeError;
    const uint64_t packageSize = fs::file_size(upload, sizeError);
    if (sizeError)
        throw std::runtime_error("The uploaded package is missing from the data folder: upload it again.");
    // The limit is shown in whole MiB by integer division: 104857600 bytes gives "100 MB", and
    // 150000000 bytes gives "143 MB".
    const std::string limitText = std::to_string(FMaxPackageBytes / (1024 * 1024)) + " MB";
    if (packageSize > FMaxPackageBytes)
        throw std::runtime_error(
            "The package is larger than this service accepts (" + limitText +
            "): publish a smaller prototype or ask the administrator to raise the limit.");

    std::string md5;
    // A patch must be based on the prototype's last full package. Its own file is not hashed, so
    // md5 stays empty when passed to SetPublished.
    if (task.IsPartial) {
        if (prototype->FullMd5.empty() || Upper(task.BasedHash) != prototype->FullMd5)
            throw std::runtime_error(
                "The patch does not fit the published prototype (its basedClientHash is not "
                "the last full package): upload the whole prototype.");
    } else {
        // A full package must hash to exactly the MD5 it claims. The comparison ignores case only
        // on the claim's side.
        md5 = FileMd5(upload);
        if (Upper(task.BasedHash) != md5)
            throw std::runtime_error(
                "The package was damaged on the way (its MD5 differs from basedClientHash): "
                "upload it again.");
    }
    // The deleted-page list is parsed before anything is unpacked, so a bad list fails the task
    // with no files touched.
    const auto deletedPages = ParseDeletedPages(task.DeleteFiles);

    TZipReader zip(upload);
    const zip_int64_t count = zip_get_num_entries(zip.Get(), 0);
    uint64_t total = 0;
    // The first pass checks every name and the sum of declared sizes before any file is written.
    // An entry without a size counts as 0 here; the second pass limits the bytes actually read.
    for (zip_int64_t i = 0; i < count; ++i) {
        zip_stat_t stat;
        if (zip_stat_index(zip.Get(), zip_uint64_t(i), 0, &stat) != 0 || !(stat.valid & ZIP_STAT_NAME))
            throw std::runtime_error("The package has an unreadable entry: build it again.");
        if (!IsSafeEntryName(stat.name))
            throw std::runtime_error(std::string("The package has an unsafe entry name \"") + stat.name +
                                     "\": nothing was published.");
        total += (stat.valid & ZIP_STAT_SIZE) ? stat.size : 0;
        if (total > FMaxPackageBytes)
            throw std::runtime_error("The package unpacks to more than this service accepts (" + limitText +
                                     "): publish a smaller prototype.");
    }

    const fs::path staging = FDataFolder / "staging" / task.Key;
    const fs::path published = PublishedFolder(task.PrototypeId);
    // Clears staging left by an earlier attempt on the same task.
    RemoveQuietly(staging);
    fs::create_directories(staging);
    // A patch starts from a copy of the current published files. Without a published folder it
    // starts empty.
    if (task.IsPartial && fs::exists(published)) CopyTree(published, staging);

    uint64_t written = 0;
    std::vector<char> buffer(1 << 16);
    for (zip_int64_t i = 0; i < count; ++i) {
        const std::string name = zip_get_name(zip.Get(), zip_uint64_t(i), 0);
        if (name == "info.xml") // the client's own record of its pages, not part of the prototype
            continue;
        // u8path reads the entry name as UTF-8.
        const fs::path target = staging / fs::u8path(name);
        // An entry ending in "/" is a folder and has no data to read.
        if (name.back() == '/') {
            fs::create_directories(target);
            continue;
        }
        // Creates the parent folder for files whose folder has no entry of its own.
        fs::create_directories(target.parent_path());
        zip_file_t* entry = zip_fopen_index(zip.Get(), zip_uint64_t(i), 0);
        if (!entry)
            throw std::runtime_error("The package entry \"" + name +
                                     "\" cannot be unpacked: build the package again.");
        // trunc replaces any file copied from the published tree for a patch.
        std::ofstream out(target, std::ios::binary | std::ios::trunc);
        zip_int64_t n = 0;
        // written counts across all entries, so the limit applies to the whole unpacked tree.
        while ((n = zip_fread(entry, buffer.data(), buffer.size())) > 0) {
            written += uint64_t(n);
            if (written > FMaxPackageBytes) {
                zip_fclose(entry);
                throw std::runtime_error("The package unpacks to more than this service accepts (" +
                                         limitText + "): publish a smaller prototype.");
            }
            out.write(buffer.data(), n);
        }
        zip_fclose(entry);
        // n < 0 means a read error from libzip, and !out means a failed write.
        if (n < 0 || !out)
            throw std::runtime_error(
                "The package entry \"" + name +
                "\" is damaged or could not be written: check the disk and upload again.");
    }
    // A removed page takes its page file, its page data folder and its pictures with it.
    for (const auto& page : deletedPages) {
        // Removing a page that is absent does not throw; fs::remove and remove_all report a
        // missing path by their return value.
        fs::remove(staging / fs::u8path(page + ".html"));
        fs::remove_all(staging / "files" / fs::u8path(page));
        fs::remove_all(staging / "images" / fs::u8path(page));
    }

    // Swap the folders; should the second rename fail, the old files go back in place.
    const fs::path old = FDataFolder / "staging" / (task.Key + ".old");
    // Until the rename below succeeds, the previous files sit in the ".old" folder, which Process
    // deletes afterward. An error from SetPublished also restores them, because it runs inside the
    // same try.
    const bool hadFiles = fs::exists(published);
    if (hadFiles) fs::rename(published, old);
    try {
        fs::rename(staging, published);
        FStore.SetPublished(task.PrototypeId, md5, task.PageHash);
    } catch (...) {
        if (hadFiles) {
            RemoveQuietly(published);
            fs::rename(old, published);
        }
        throw;
    }
}
