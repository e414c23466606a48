/*
 * Saves a finished download from memory to SavePath, replacing any existing file. If the old file
 * cannot be deleted and AutoRename is on, it picks the first free numbered name instead. QSaveFile
 * writes to a temporary file and commits it, so a failed write leaves no partial file. Any failure
 * throws ETolvekError.
 */
#include "FileDownloader.h"

#include "tolvek/Errors.h"
#include "tolvek/SystemUtils.h"

#include <QDir>
#include <QFileInfo>
#include <QSaveFile>

std::shared_ptr<TFileDownloader> TFileDownloader::Create(const QString& url) {
    return std::make_shared<TFileDownloader>(url);
}

QString TFileDownloader::SavePath() const {
    std::lock_guard lock(FPathLock);
    return FSavePath;
}

void TFileDownloader::SetSavePath(const QString& path) {
    std::lock_guard lock(FPathLock);
    FSavePath = path;
}

void TFileDownloader::SaveData() {
    if (FDownloaderSaveType != TDownloaderSaveType::dmMemoryCache) return;
    QString path = SavePath();
    // One level only; a missing parent shows up as a failed write below.
    QDir().mkdir(QFileInfo(path).absolutePath());
    try {
        DeleteFileIfExists(path, true);
    } catch (const ETolvekError&) {
        // Without AutoRename, the deletion error goes up unchanged.
        if (!FAutoRename) throw;
        path = GetRenamedPath();
        SetSavePath(path);
    }
    QSaveFile file(path);
    if (!file.open(QIODevice::WriteOnly) || file.write(FDownloadStream) != FDownloadStream.size() ||
        !file.commit())
        throw ETolvekError(
            QStringLiteral("Cannot save the download to %1: %2. Check the folder and the free disk space.")
                .arg(path, file.errorString()));
}

QString TFileDownloader::GetRenamedPath() const {
    const QFileInfo info(SavePath());
    const QString folder = info.absolutePath();
    const QString name = info.completeBaseName().trimmed();
    // Example: "d/report.tar.gz" gives name "report.tar" and extension ".gz", so the first free
    // candidate is "d/report.tar(1).gz".
    const QString extension = info.suffix().isEmpty() ? QString() : QLatin1Char('.') + info.suffix();
    for (int n = 1;; ++n) {
        const QString candidate =
            JoinPath(folder, QStringLiteral("%1(%2)%3").arg(name).arg(n).arg(extension));
        if (!QFileInfo::exists(candidate)) return candidate;
    }
}
