/*
 * Implements the upload cache. Base hashes go through TAxureCacheConfig and are saved on every
 * change. A stored full package is loaded into memory and opened with libzip so its info.xml can
 * be compared with TempProject. IDs from the service are checked before they become file names.
 * AxureCacheManager creates one manager per process on first use, and FreeAxureCacheManager
 * destroys it.
 */
#include "AxureCacheManager.h"

#include "tolvek/AppUtils.h"
#include "tolvek/Errors.h"
#include "tolvek/Logger.h"
#include "tolvek/SystemUtils.h"

#include <QFile>
#include <QFileInfo>
#include <zip.h>

namespace {

// unique_ptr deleters: zip_discard closes the archive without writing anything back, and
// zip_fclose closes one entry.
struct TZipDiscard {
    void operator()(zip_t* zip) const { zip_discard(zip); }
};
struct TZipFileClose {
    void operator()(zip_file_t* file) const { zip_fclose(file); }
};

[[noreturn]] void RaiseZipError(const QString& what, zip_error_t* error) {
    const QString reason = QString::fromUtf8(zip_error_strerror(error));
    zip_error_fini(error);
    throw ETolvekError(QStringLiteral("%1: %2").arg(what, reason));
}

// The whole content of one entry of a zip archive held in memory. Throws ETolvekError naming what failed
// when the archive cannot be opened, lacks the entry or the entry cannot be read (including a wrong
// checksum).
QByteArray ReadZipEntry(const QByteArray& archive, const char* name) {
    zip_error_t error;
    zip_error_init(&error);
    // freep 0 borrows `archive` without copying or freeing it; the archive outlives the source
    // because both end with this call.
    zip_source_t* source =
        zip_source_buffer_create(archive.constData(), static_cast<zip_uint64_t>(archive.size()), 0, &error);
    if (!source) RaiseZipError(QStringLiteral("not readable as a zip archive"), &error);
    // ZIP_CHECKCONS adds consistency checks on open. On success the archive owns the source; on
    // failure the source is still ours, hence the free below.
    std::unique_ptr<zip_t, TZipDiscard> zip(zip_open_from_source(source, ZIP_RDONLY | ZIP_CHECKCONS, &error));
    if (!zip) {
        zip_source_free(source);
        RaiseZipError(QStringLiteral("not a zip archive"), &error);
    }
    zip_error_fini(&error);
    const zip_int64_t index = zip_name_locate(zip.get(), name, 0);
    if (index < 0) throw ETolvekError(QStringLiteral("no entry %1").arg(QString::fromUtf8(name)));
    std::unique_ptr<zip_file_t, TZipFileClose> file(
        zip_fopen_index(zip.get(), static_cast<zip_uint64_t>(index), 0));
    if (!file)
        throw ETolvekError(QStringLiteral("entry %1 cannot be opened: %2")
                               .arg(QString::fromUtf8(name), QString::fromUtf8(zip_strerror(zip.get()))));
    QByteArray content;
    char buffer[16384];
    zip_int64_t read = 0;
    // zip_fread returns 0 at the end and a negative value on an error, which the check below turns
    // into an exception.
    while ((read = zip_fread(file.get(), buffer, sizeof buffer)) > 0)
        content.append(buffer, read);
    if (read < 0)
        throw ETolvekError(
            QStringLiteral("entry %1 cannot be read: %2")
                .arg(QString::fromUtf8(name), QString::fromUtf8(zip_file_strerror(file.get()))));
    return content;
}

// Example: "a_B-9" passes, while "", "../x", "é" or 65 characters fail. Only ASCII letters,
// digits, "_" and "-" are let through, so an ID cannot bring a path separator into the file name.
bool IsValidPrototypeID(const QString& id) {
    if (id.isEmpty() || id.size() > 64) return false;
    for (const QChar c : id) {
        const char16_t u = c.unicode();
        const bool allowed = (u >= u'A' && u <= u'Z') || (u >= u'a' && u <= u'z') ||
                             (u >= u'0' && u <= u'9') || u == u'_' || u == u'-';
        if (!allowed) return false;
    }
    return true;
}

QString CheckedPrototypeID(const QString& id) {
    if (!IsValidPrototypeID(id))
        throw ETolvekError(
            QStringLiteral("The prototype ID \"%1\" given by the service cannot name a package "
                           "file (only letters, digits, \"_\" and \"-\", at most 64). Choose "
                           "the prototype again or ask the service's administrator.")
                .arg(id.left(80)));
    return id;
}

} // namespace

TAxureCacheManager::TAxureCacheManager() : TAxureCacheManager(GetPrototypeXmlFile()) {}

TAxureCacheManager::TAxureCacheManager(const QString& prototypeXmlFile) : FConfig(prototypeXmlFile) {}

TAxurePrototype* TAxureCacheManager::GetPrototypeByID(const QString& prototypeID) const {
    return FConfig.GetPrototypeByID(prototypeID);
}

// The first entry with that ID is updated in place, otherwise one is appended; the whole file is
// rewritten on every call.
void TAxureCacheManager::AddPrototypeHash(const QString& prototypeID, const QString& baseHash) {
    if (TAxurePrototype* prototype = FConfig.GetPrototypeByID(prototypeID))
        prototype->BaseHash = baseHash;
    else
        FConfig.AddPrototype(prototypeID, baseHash);
    FConfig.Save();
}

bool TAxureCacheManager::CheckPageList(const QString& prototypeID, QList<TAxurePage>& addList,
                                       QList<TAxurePage>& removeList) {
    // An unusable ID throws here, before any file is touched.
    const QString path = UploadZipFile(prototypeID);
    if (!QFileInfo::exists(path)) return false;

    TAxureProject stored;
    try {
        QFile file(path);
        if (!file.open(QIODevice::ReadOnly)) throw ETolvekError(file.errorString());
        const QByteArray info = ReadZipEntry(file.readAll(), "info.xml");
        // An empty info.xml gives false but leaves the package in place.
        if (info.isEmpty()) return false;
        stored.ReadXMLInfo(info);
    } catch (const ETolvekError& error) {
        TLogger::GetInstance().Error(
            QStringLiteral("The stored package %1 is damaged (%2); it is deleted and "
                           "the prototype will be uploaded whole.")
                .arg(path, error.Message()));
        DeleteFileIfExists(path, true);
        return false;
    }

    // Pages match by FileURL, and results are appended to the lists without clearing them.
    // Example: stored a(md5 1), b(2), d(5) and temp a(1), b(3), c(4) give addList b, c and
    // removeList d. A package of another project gives false and leaves both lists untouched.
    if (stored.ProjectID != FTempProject.ProjectID) return false;
    for (const TAxurePage& page : FTempProject.PageList) {
        const TAxurePage* before = stored.GetPageByURL(page.FileURL);
        if (!before || before->DataMD5 != page.DataMD5) addList.append(page);
    }
    for (const TAxurePage& page : stored.PageList)
        if (!FTempProject.GetPageByURL(page.FileURL)) removeList.append(page);
    return true;
}

void TAxureCacheManager::ClearPackages(const QString& prototypeID) {
    DeleteFileIfExists(UploadZipFile(prototypeID), true);
    DeleteFileIfExists(PatchZipFile(prototypeID), true);
}

QString TAxureCacheManager::UploadZipFile(const QString& prototypeID) {
    return GetUploadZipFile(CheckedPrototypeID(prototypeID));
}

QString TAxureCacheManager::PatchZipFile(const QString& prototypeID) {
    return GetPatchZipFile(CheckedPrototypeID(prototypeID));
}

namespace {
std::unique_ptr<TAxureCacheManager>& ManagerInstance() {
    static std::unique_ptr<TAxureCacheManager> instance;
    return instance;
}
} // namespace

TAxureCacheManager& AxureCacheManager() {
    auto& manager = ManagerInstance();
    // If the constructor throws inside make_unique, the pointer stays null, so the next call tries
    // again.
    if (!manager) manager = std::make_unique<TAxureCacheManager>();
    return *manager;
}

void FreeAxureCacheManager() {
    ManagerInstance().reset();
}
