#include "PackageBuilder.h"

#include "AxureCacheManager.h"
#include "AxureResolver.h"
#include "URLContent.h"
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

QByteArray ProjectInfo() {
    QBuffer info;
    info.open(QIODevice::WriteOnly);
    AxureCacheManager().TempProject().SaveToStream(info);
    return info.data();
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
    const QString name = address.mid(address.lastIndexOf(QLatin1Char('/')) + 1);
    const qsizetype dot = name.lastIndexOf(QLatin1Char('.'));
    return dot >= 0 && Images.contains(name.mid(dot).toLower());
}

QByteArray TPackageBuilder::Fetch(const QString& address) const {
    QBuffer body;
    body.open(QIODevice::ReadWrite);
    GetURLContent(address, body);
    return body.data();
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
    std::deque<QString> queue;
    QSet<QString> seen; // everything queued or done: each address is fetched once
    for (const char* seed : {"/start.html", "/index.html", "/resources/images/resize.svg",
                             "/resources/images/close_x.svg", "/resources/reload.html"}) {
        queue.push_back(FResolver.RootAddress + QLatin1String(seed));
        seen.insert(queue.back());
    }
    qsizetype done = 0, total = static_cast<qsizetype>(queue.size());
    while (!queue.empty()) {
        const QString address = queue.front();
        queue.pop_front();
        ++done;
        try {
            const QByteArray body = Fetch(address);
            zip.Put(EntryName(address), body);
            if (!IsImageFile(address))
                for (const QString& reference : FResolver.GetResourceList(address, QString::fromUtf8(body)))
                    if (!seen.contains(reference)) {
                        seen.insert(reference);
                        queue.push_back(reference);
                        ++total;
                    }
            Report(static_cast<int>(done * 100 / total),
                   FetchingResources + QStringLiteral("\r\n%1/%2").arg(done).arg(total));
        } catch (const std::exception& e) {
            TLogger::GetInstance().Error(address + QStringLiteral("  ") + QString::fromUtf8(e.what()));
        }
    }
    zip.Add(QStringLiteral("info.xml"), ProjectInfo());
    const QString written = zip.Close();
    AxureCacheManager().TempProject().Clear();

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
    if (!QFileInfo::exists(TAxureCacheManager::UploadZipFile(FPrototypeID)) ||
        !AxureCacheManager().CheckPageList(FPrototypeID, added, removed))
        return {BuildFullPackage(), false, QString()};

    const QString target = TAxureCacheManager::PatchZipFile(FPrototypeID);
    TZipPackage zip(target);
    for (const TAxurePage& page : added)
        AddPageResources(zip, page.Name);

    TUpdatePackage package;
    if (!removed.isEmpty()) {
        nlohmann::json names = nlohmann::json::array();
        for (const TAxurePage& page : removed)
            names.push_back(page.Name.toStdString());
        package.DeletedPages = QString::fromStdString(names.dump());
    }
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
    if (isPartialUpdate)
        TZipPackage::ReplaceEntry(TAxureCacheManager::UploadZipFile(prototypeID), QStringLiteral("info.xml"),
                                  ProjectInfo());
    AxureCacheManager().AddPrototypeHash(prototypeID, baseHash);
}
