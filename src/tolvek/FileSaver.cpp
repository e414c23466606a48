/*
 * Writes a file through QSaveFile, which writes to a temporary file and replaces the target only
 * on commit. The byte-array overload wraps the callback overload. Every failure becomes an
 * ETolvekError that names the path and the device's error text.
 */
#include "FileSaver.h"

#include "Errors.h"

#include <QSaveFile>

namespace {
[[noreturn]] void RaiseSaveError(const QString& path, const QString& reason) {
    throw ETolvekError(QStringLiteral("Cannot save %1: %2. Check that the folder exists, is writable and "
                                      "has free space.")
                           .arg(path, reason));
}
} // namespace

void SaveFileReplacing(const QString& path, const std::function<void(QIODevice&)>& write, bool ownerOnly) {
    QSaveFile file(path);
    if (!file.open(QIODevice::WriteOnly)) RaiseSaveError(path, file.errorString());
    // Permissions are set on the temporary file before any content is written, so the secret
    // content is never readable by others.
    if (ownerOnly && !file.setPermissions(QFileDevice::ReadOwner | QFileDevice::WriteOwner))
        RaiseSaveError(path, file.errorString());
    // Leaving without commit() (also by an exception) discards the temporary file.
    write(file);
    if (!file.commit()) RaiseSaveError(path, file.errorString());
}

void SaveFileReplacing(const QString& path, const QByteArray& content, bool ownerOnly) {
    SaveFileReplacing(
        path,
        [&](QIODevice& device) {
            // A short write throws, and the throw skips commit, which discards the temporary file.
            if (device.write(content) != content.size()) RaiseSaveError(path, device.errorString());
        },
        ownerOnly);
}
