/*
 * Resolves the program's per-user folders and files from platform locations. Data paths derive
 * from the home folder and package paths from the temporary folder. Outside Windows the temporary
 * folder is first made a folder that only this user can enter, falling back to the cache location
 * when the shared name is unusable.
 */
#include "AppUtils.h"

#include "SystemUtils.h"

#include <QDir>
#include <QStandardPaths>

#ifndef Q_OS_WIN
#include <sys/stat.h>
#include <unistd.h>
#endif

QString GetHomeFolder() {
#ifdef Q_OS_WIN
    return QDir::toNativeSeparators(qEnvironmentVariable("APPDATA"));
#else
    return QStandardPaths::writableLocation(QStandardPaths::GenericDataLocation);
#endif
}

QString GetDocumentsFolder() {
    return QDir::toNativeSeparators(QStandardPaths::writableLocation(QStandardPaths::DocumentsLocation));
}

#ifdef Q_OS_WIN
QString GetTempFolder() {
    return QDir::toNativeSeparators(QDir::tempPath());
}
#else
namespace {
// A folder only this user can enter: created 0700, and used only if it is a real folder of ours.
bool EnsurePrivateFolder(const QString& path) {
    const QByteArray native = QFile::encodeName(path);
    // mkdir reports EEXIST when the name is already taken, so an existing entry goes on to the
    // ownership checks below instead of failing here.
    if (::mkdir(native.constData(), 0700) != 0 && errno != EEXIST) return false;
    struct stat info {};
    // lstat does not follow symbolic links, so a link placed at the name fails S_ISDIR. A folder
    // owned by another user ID is refused as well.
    if (::lstat(native.constData(), &info) != 0 || !S_ISDIR(info.st_mode) || info.st_uid != ::getuid())
        return false;
    // A folder of ours with wider permissions is narrowed to 0700 rather than refused.
    return (info.st_mode & 0777) == 0700 || ::chmod(native.constData(), 0700) == 0;
}
} // namespace

QString GetTempFolder() {
    // The user ID in the name, for example zanthera-1000, gives each user a separate folder.
    const QString name = QStringLiteral("zanthera-%1").arg(::getuid());
    const QString shared = JoinPath(QDir::tempPath(), name);
    if (EnsurePrivateFolder(shared)) return shared;
    // Someone else holds the name in the shared temporary folder: use one under our own cache.
    const QString own =
        JoinPath(QStandardPaths::writableLocation(QStandardPaths::GenericCacheLocation), name);
    // Creates the cache location itself, so that mkdir of the last level can succeed.
    QDir().mkpath(QFileInfo(own).absolutePath());
    // The result is not checked; the cache path is returned either way.
    EnsurePrivateFolder(own);
    return own;
}
#endif

QString GetDataFolder() {
    return JoinPath(GetHomeFolder(), QStringLiteral("VeltForQx"));
}
QString GetConfigFolder() {
    return JoinPath(GetDataFolder(), QStringLiteral("config"));
}
QString GetLanguageFolder() {
    return JoinPath(GetDataFolder(), QStringLiteral("language"));
}
QString GetUpdateFolder() {
    return JoinPath(GetDataFolder(), QStringLiteral("update"));
}
QString GetPrototypeXmlFile() {
    return JoinPath(GetDataFolder(), QStringLiteral("prototype.xml"));
}
QString GetOptionsFile() {
    return JoinPath(GetDataFolder(), QStringLiteral("options.zto"));
}
QString GetUserFile() {
    return JoinPath(GetDataFolder(), QStringLiteral("VeltForAxure.dat"));
}
QString GetLogFolder() {
    return JoinPath(GetHomeFolder(), QStringLiteral("Logs"));
}

QString GetPatchZipFile(const QString& name) {
    return JoinPath(GetTempFolder(), name + QStringLiteral("_patch.zip"));
}
QString GetUploadZipFile(const QString& name) {
    return JoinPath(GetTempFolder(), name + QStringLiteral("_upload.zip"));
}
