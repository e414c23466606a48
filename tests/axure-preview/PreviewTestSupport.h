#pragma once

#include <QByteArray>
#include <QString>
#include <QStringList>

// What a GET returned: status 0 when nothing answered.
struct TFetched {
    int Status = 0;
    QByteArray Body;
    QString ContentType;
};

// GET http://127.0.0.1:port + path, each path segment percent-encoded as UTF-8 ("/页面 1.html").
TFetched FetchPath(int port, const QString& path);

QByteArray ReadDiskFile(const QString& path);
// Every file under the folder, as "/"-separated paths relative to it, sorted.
QStringList ListFiles(const QString& dir);

// A tool run to its end (at most 60 s), without the environment variables named in `unset`.
struct TToolRun {
    int ExitCode = -1;
    QString Out;
    QString Err;
};
TToolRun RunTool(const QString& program, const QStringList& args, const QStringList& unset = {});
