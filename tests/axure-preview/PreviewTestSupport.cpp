/*
 * Helpers shared by the preview tests. FetchPath percent-encodes a path segment by segment and
 * sends one GET to a server on 127.0.0.1. ReadDiskFile and ListFiles read the expected content
 * from disk. RunTool runs a program to its end with some environment variables removed, then
 * collects its exit code and both output streams.
 */
#include "PreviewTestSupport.h"

#include <QDir>
#include <QDirIterator>
#include <QFile>
#include <QProcess>
#include <QUrl>
#include <httplib.h>

TFetched FetchPath(int port, const QString& path) {
    QByteArray encoded;
    for (const QString& segment : path.split('/')) {
        // A slash goes before every non-empty segment and after any earlier output. Tracing
        // "/a/b": the split gives "", "a", "b", and the result is "/a/b". Tracing "a/b" gives
        // "/a/b" as well.
        if (!encoded.isEmpty() || !segment.isEmpty()) encoded += '/';
        encoded += QUrl::toPercentEncoding(segment);
    }
    httplib::Client client("127.0.0.1", port);
    // The path is already percent-encoded, so the client must not encode its "%" signs a second
    // time.
    client.set_url_encode(false);
    TFetched fetched;
    // When nothing answers, the result is empty and fetched keeps Status 0 and an empty body.
    if (auto result = client.Get(encoded.toStdString())) {
        fetched.Status = result->status;
        fetched.Body = QByteArray::fromStdString(result->body);
        fetched.ContentType = QString::fromStdString(result->get_header_value("Content-Type"));
    }
    return fetched;
}

QByteArray ReadDiskFile(const QString& path) {
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly)) return QByteArray();
    return file.readAll();
}

QStringList ListFiles(const QString& dir) {
    QStringList files;
    QDirIterator it(dir, QDir::Files, QDirIterator::Subdirectories);
    while (it.hasNext())
        files << QDir(dir).relativeFilePath(it.next());
    files.sort();
    return files;
}

TToolRun RunTool(const QString& program, const QStringList& args, const QStringList& unset) {
    QProcess process;
    QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
    for (const QString& name : unset)
        environment.remove(name);
    process.setProcessEnvironment(environment);
    process.start(program, args);
    process.waitForFinished(60000);
    TToolRun run;
    // A crashed run is reported as -1, so it cannot pass for a real exit code.
    run.ExitCode = process.exitStatus() == QProcess::NormalExit ? process.exitCode() : -1;
    run.Out = QString::fromUtf8(process.readAllStandardOutput());
    run.Err = QString::fromUtf8(process.readAllStandardError());
    return run;
}
