/*
 * Builds the zip packages that a publication uploads. A full package crawls the preview from a few
 * fixed start addresses and follows every reference the resolver finds. The crawl runs on several
 * threads, but entries are written in queue order; the temp project's info.xml is then added and
 * the package's MD5 is reported as the new base hash. An update package holds only the added pages
 * and what they reference, a fresh document.js and styles.css, and a JSON list of removed pages.
 * It falls back to a full package when there is no previous upload to patch. FinishUpload, run
 * once the service has processed an upload, records the result in the cache.
 */
#include "PackageBuilder.h"

#include "AxureCacheManager.h"
#include "AxureResolver.h"
#include "OrderedWork.h"
#include "URLContent.h"
#include "ZipEntry.h"
#include "ZipPackage.h"
#include "tolvek/Errors.h"
#include "tolvek/Logger.h"
#include "tolvek/SystemUtils.h"

#include <QBuffer>
#include <QFile>
#include <QFileInfo>
#include <QSet>
#include <deque>
#include <nlohmann/json.hpp>

namespace {

const QString FetchingResources = QStringLiteral("正在获取资源");
// Enough readers to keep both the preview and the deflating busy on a small machine; the window bounds
// the entries read ahead of the package.
const int CrawlThreads = 4;
const int CrawlWindow = 256;

QByteArray ProjectInfo() {
    QBuffer info;
    info.open(QIODevice::WriteOnly);
    AxureCacheManager().TempProject().SaveToStream(info);
    return info.data();
}

QByteArray Fetch(const QString& address) {
    QBuffer body;
    body.open(QIODevice::ReadWrite);
    GetURLContent(address, body);
    return body.data();
}

// The extension of the address's last part, lower case with its dot (".png"), or empty.
QString Extension(const QString& address) {
    // Only the part after the last slash counts, so a dot in a folder name is ignored:
    // "/files/v1.2/logo.PNG" gives ".png" and "/data/document" gives an empty string.
    const QString name = address.mid(address.lastIndexOf(QLatin1Char('/')) + 1);
    const qsizetype dot = name.lastIndexOf(QLatin1Char('.'));
    return dot < 0 ? QString() : name.mid(dot).toLower();
}

bool IsCompressedPicture(const QString& address) {
    static const QSet<QString> Compressed{QStringLiteral(".png"), QStringLiteral(".jpg"),
                                          QStringLiteral(".jpeg"), QStringLiteral(".gif")};
    return Compressed.contains(Extension(address));
}

// One address of the full package, read on a crawl thread: its entry and, unless it is a picture, the
// addresses it refers to.
struct TCrawledFile {
    TZipEntry Entry;
    QStringList References;
};

TCrawledFile ReadEntry(const TAxureResolver& resolver, const QString& address) {
    const QByteArray body = Fetch(address);
    TCrawledFile file;
    // Formats that are already compressed get a Store entry; every other file, svg included, gets
    // a Make entry.
    file.Entry = IsCompressedPicture(address) ? TZipEntry::Store(body) : TZipEntry::Make(body);
    // Pictures, including svg, bmp and ico, are not scanned for references.
    if (!TPackageBuilder::IsImageFile(address))
        file.References = resolver.GetResourceList(address, QString::fromUtf8(body));
    return file;
}

void DeleteStoredPackage(const QString& fileName) {
    DeleteFileIfExists(fileName, true);
}

} // namespace

TPackageBuilder::TPackageBuilder(const TAxureResolver& resolver, QString prototypeID, TProgress progress,
                                 TBaseHashEvent baseHash)
    : FResolver(resolver), FPrototypeID(std::move(prototypeID)), FProgress(std::move(progress)),
      FBaseHash(std::move(baseHash)) {}

bool TPackageBuilder::IsImageFile(const QString& address) {
    static const QSet<QString> Images{QStringLiteral(".jpg"), QStringLiteral(".jpeg"), QStringLiteral(".png"),
                                      QStringLiteral(".gif"), QStringLiteral(".svg"),  QStringLiteral(".bmp"),
                                      QStringLiteral(".ico")};
    return Images.contains(Extension(address));
}

QString TPackageBuilder::EntryName(const QString& address) const {
    QString name = address;
    return name.remove(FResolver.RootAddress + QLatin1Char('/'));
}

void TPackageBuilder::Report(int percent, const QString& message) const {
    if (FProgress) FProgress(QStringLiteral("stage_resource"), percent, message);
}

QString TPackageBuilder::BuildFullPackage() {
    const QString target = TAxureCacheManager::UploadZipFile(FPrototypeID);
    TZipPackage zip(target);
    // Reading, parsing and deflating run on a few threads (the preview answers one request at a time per
    // connection); the entries are taken in queue order.
    TOrderedWork<TCrawledFile> crawl([this](const QString& address) { return ReadEntry(FResolver, address); },
                                     CrawlThreads, CrawlWindow);
    QSet<QString> seen; // everything queued: each address is fetched once
    // These five addresses are always queued; every other address enters only through references
    // found in fetched files.
    for (const char* seed : {"/start.html", "/index.html", "/resources/images/resize.svg",
                             "/resources/images/close_x.svg", "/resources/reload.html"}) {
        seen.insert(FResolver.RootAddress + QLatin1String(seed));
        crawl.Enqueue(FResolver.RootAddress + QLatin1String(seed));
    }
    // total grows as references are found, so the percentage can fall: 3 of 5 done reports 60, and
    // if that file adds 10 new addresses the next report is 4 of 15, which is 26.
    qsizetype done = 0, total = seen.size();
    TOrderedWork<TCrawledFile>::TResult read;
    while (crawl.Next(read)) {
        ++done;
        try {
            // A failed read is logged and skipped: its entry is left out, its references are never
            // followed, and it still counts as done.
            if (!read.Error.isEmpty()) throw ETolvekError(read.Error);
            zip.Put(EntryName(read.Item), read.Value.Entry);
            for (const QString& reference : read.Value.References)
                if (!seen.contains(reference)) {
                    seen.insert(reference);
                    crawl.Enqueue(reference);
                    ++total;
                }
            Report(static_cast<int>(done * 100 / total),
                   FetchingResources + QStringLiteral("\r\n%1/%2").arg(done).arg(total));
        } catch (const std::exception& e) {
            TLogger::GetInstance().Error(read.Item + QStringLiteral("  ") + QString::fromUtf8(e.what()));
        }
    }
    // info.xml is written after the crawl from the temp project, which is emptied right
    // afterwards.
    zip.Add(QStringLiteral("info.xml"), ProjectInfo());
    const QString written = zip.Close();
    AxureCacheManager().TempProject().Clear();

    // Any earlier package at target is deleted before Commit; the base hash is the MD5 of the file
    // that Close wrote, and it is reported before Commit.
    DeleteStoredPackage(target);
    QFile file(written);
    if (!file.open(QIODevice::ReadOnly))
        throw ETolvekError(
            QStringLiteral("Cannot read the package %1 back: %2").arg(written, file.errorString()));
    const QString baseHash = StreamMD5(file);
    file.close();
    if (FBaseHash) FBaseHash(baseHash);
    zip.Commit();
    return target;
}

TPackageBuilder::TUpdatePackage TPackageBuilder::BuildUpdatePackage() {
    QList<TAxurePage> added, removed;
    // Without a previous full upload on disk, or when CheckPageList reports failure, only a full
    // package can be sent.
    if (!QFileInfo::exists(TAxureCacheManager::UploadZipFile(FPrototypeID)) ||
        !AxureCacheManager().CheckPageList(FPrototypeID, added, removed))
        return {BuildFullPackage(), false, QString()};

    const QString target = TAxureCacheManager::PatchZipFile(FPrototypeID);
    TZipPackage zip(target);
    for (const TAxurePage& page : added)
        AddPageResources(zip, page.Name);

    TUpdatePackage package;
    if (!removed.isEmpty()) {
        // Removed pages are sent by name as a JSON array such as ["Home","Old page"]; with none
        // removed, DeletedPages stays empty.
        nlohmann::json names = nlohmann::json::array();
        for (const TAxurePage& page : removed)
            names.push_back(page.Name.toStdString());
        package.DeletedPages = QString::fromStdString(names.dump());
    }
    // document.js and styles.css are always fetched fresh, whatever pages changed.
    zip.Put(QStringLiteral("data/document.js"),
            Fetch(FResolver.RootAddress + QStringLiteral("/data/document.js")));
    Report(100, FetchingResources + QStringLiteral("1/1"));
    zip.Put(QStringLiteral("data/styles.css"),
            Fetch(FResolver.RootAddress + QStringLiteral("/data/styles.css")));
    Report(100, FetchingResources + QStringLiteral("2/2"));
    zip.Close();
    DeleteStoredPackage(target);
    zip.Commit();
    package.Path = target;
    return package;
}

void TPackageBuilder::AddPageResources(TZipPackage& zip, const QString& name) {
    // Breadth-first from the page's own .html, one address at a time on this thread.
    std::deque<QString> queue{FResolver.RootAddress + QLatin1Char('/') + name + QStringLiteral(".html")};
    QSet<QString> seen{queue.front()};
    qsizetype fetched = 0, total = 1;
    while (!queue.empty()) {
        const QString address = queue.front();
        queue.pop_front();
        ++fetched;
        const QByteArray body = Fetch(address);
        zip.Put(EntryName(address), body);
        if (!IsImageFile(address))
            for (const QString& reference : FResolver.GetResourceList(address, QString::fromUtf8(body)))
                if (reference.contains(name) && !seen.contains(reference)) {
                    seen.insert(reference);
                    queue.push_back(reference);
                    ++total;
                }
        Report(static_cast<int>(fetched * 100 / total),
               FetchingResources + QStringLiteral("\r\n%1/%2").arg(fetched).arg(total));
    }
}

void TPackageBuilder::FinishUpload(const QString& prototypeID, bool isPartialUpdate,
                                   const QString& baseHash) {
    // After a partial update the stored full package gets the current temp project's info.xml in
    // place of its old one; the prototype's base hash is then recorded in the cache.
    if (isPartialUpdate)
        TZipPackage::ReplaceEntry(TAxureCacheManager::UploadZipFile(prototypeID), QStringLiteral("info.xml"),
                                  ProjectInfo());
    AxureCacheManager().AddPrototypeHash(prototypeID, baseHash);
}
