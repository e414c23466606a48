#pragma once

#include <QByteArray>
#include <QString>
#include <functional>

class QIODevice;

// Saves a file so that it is either the old one or the whole new one: the content goes to a temporary
// file in the same folder, which is renamed over the target only after everything was written. If
// writing throws or fails, the target stays as it was and the temporary file is removed. With ownerOnly
// the file is readable and writable by its owner only (for files holding secrets).
// Throws ETolvekError when the file cannot be written.
void SaveFileReplacing(const QString& path, const std::function<void(QIODevice&)>& write,
                       bool ownerOnly = false);
void SaveFileReplacing(const QString& path, const QByteArray& content, bool ownerOnly = false);
