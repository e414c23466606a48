#pragma once

#include <QFile>
#include <QString>

class TZipEntry;
struct zip;

// A ZIP package being written: entries deflated, names in UTF-8 with "/" separators. Entry data goes to
// a side file as it is added, so memory holds one entry at a time however large the package grows. The
// archive goes to a temporary file beside the target and only Commit moves it into place, so a failed
// build never leaves a half-written package under the target's name.
class TZipPackage {
public:
    // Starts an empty package for the file; throws ETolvekError when its folder cannot take it.
    explicit TZipPackage(const QString& fileName);
    ~TZipPackage();
    TZipPackage(const TZipPackage&) = delete;
    TZipPackage& operator=(const TZipPackage&) = delete;

    // Adds the entry, replacing one of the same name.
    void Put(const QString& name, const QByteArray& content);
    // The same with data already made by TZipEntry::Make (on any thread).
    void Put(const QString& name, const TZipEntry& entry);
    // Adds the entry unless one of that name exists.
    void Add(const QString& name, const QByteArray& content);
    // Writes the archive to the temporary file and returns its path (Commit renames it into place).
    QString Close();
    // Replaces the target with the closed archive.
    void Commit();

    // Replaces (or adds) one entry of an existing archive file.
    static void ReplaceEntry(const QString& fileName, const QString& name, const QByteArray& content);

    // The side file holding the entries' data, read back through a window mapped a few megabytes at a
    // time as libzip copies the entries in order: the package never has to fit in memory.
    struct TSideWindow {
        explicit TSideWindow(const QString& fileName);
        // The bytes at offset, valid until the next call; null when they cannot be mapped.
        const uchar* Range(qint64 offset, qint64 length);

        static constexpr qint64 WindowBytes = 16 << 20;
        QFile File;
        qint64 Size = 0; // written so far
        uchar* Window = nullptr;
        qint64 Start = 0, Length = 0;
    };

private:
    void Store(const QString& name, const TZipEntry& entry, bool replace);

    QString FFileName;
    QString FTempName;
    TSideWindow FSide; // the entries' data, in the order added
    zip* FArchive = nullptr;
};
