/*
 * Builds a zip package without letting libzip compress anything. Each entry's ready bytes are
 * appended to a side data file next to a uniquely named temporary archive. A libzip source
 * callback serves them back from a mapped window of that file, with the size, CRC and method
 * already known. Close flushes the side file and lets libzip write the archive, and Commit moves
 * it over the package's name. ReplaceEntry edits a finished package in place, serving the entry
 * from memory.
 */
#include "ZipPackage.h"

#include "ZipEntry.h"
#include "tolvek/Errors.h"

#include <QFileInfo>
#include <QUuid>
#include <cstring>
#include <ctime>
#include <zip.h>

namespace {

QString ZipError(zip_t* archive) {
    return QString::fromUtf8(zip_strerror(archive));
}

// A libzip source serving one entry's ready data, from a range of the side file or from memory. The
// stat tells libzip the data is already deflated (or stored) with its size and CRC, so libzip copies it
// without compressing again.
struct TReadyEntry {
    TZipPackage::TSideWindow* Side; // null: the data is Held
    qint64 Offset;                  // in the side file
    qint64 Length;                  // of the ready data
    QByteArray Held;
    // Size and Crc describe the original bytes and Length the ready bytes; they differ when Stored
    // is false.
    qint64 Size;
    quint32 Crc;
    bool Stored;
    time_t Time = std::time(nullptr);
    const uchar* Data = nullptr; // while open
    qint64 Position = 0;
    zip_error_t Error{};
};

zip_int64_t ServeReadyEntry(void* state, void* data, zip_uint64_t length, zip_source_cmd_t command) {
    auto* entry = static_cast<TReadyEntry*>(state);
    switch (command) {
    case ZIP_SOURCE_OPEN:
        entry->Position = 0;
        // The side range is mapped only when libzip opens the source, which happens while it
        // writes the archive, after Close has flushed the side file.
        entry->Data = entry->Side ? entry->Side->Range(entry->Offset, entry->Length)
                                  : reinterpret_cast<const uchar*>(entry->Held.constData());
        // A mapping failure is an error only for non-empty data; Range returns null for zero
        // length, and READ then yields nothing.
        if (!entry->Data && entry->Length > 0) {
            zip_error_set(&entry->Error, ZIP_ER_READ, 0);
            return -1;
        }
        return 0;
    case ZIP_SOURCE_READ: {
        const qint64 wanted = std::min<qint64>(static_cast<qint64>(length), entry->Length - entry->Position);
        if (wanted <= 0) return 0;
        std::memcpy(data, entry->Data + entry->Position, static_cast<size_t>(wanted));
        entry->Position += wanted;
        return wanted;
    }
    case ZIP_SOURCE_CLOSE:
        entry->Data = nullptr;
        return 0;
    case ZIP_SOURCE_STAT: {
        auto* stat = static_cast<zip_stat_t*>(data);
        zip_stat_init(stat);
        stat->valid =
            ZIP_STAT_SIZE | ZIP_STAT_COMP_SIZE | ZIP_STAT_COMP_METHOD | ZIP_STAT_CRC | ZIP_STAT_MTIME;
        stat->size = static_cast<zip_uint64_t>(entry->Size);
        stat->comp_size = static_cast<zip_uint64_t>(entry->Length);
        stat->comp_method = entry->Stored ? ZIP_CM_STORE : ZIP_CM_DEFLATE;
        stat->crc = entry->Crc;
        stat->mtime = entry->Time;
        return sizeof(zip_stat_t);
    }
    case ZIP_SOURCE_ERROR:
        return zip_error_to_data(&entry->Error, data, length);
    case ZIP_SOURCE_FREE:
        // libzip calls this once, when it drops the source, which then frees the entry it owns.
        zip_error_fini(&entry->Error);
        delete entry;
        return 0;
    case ZIP_SOURCE_SUPPORTS:
        return zip_source_make_command_bitmap(ZIP_SOURCE_OPEN, ZIP_SOURCE_READ, ZIP_SOURCE_CLOSE,
                                              ZIP_SOURCE_STAT, ZIP_SOURCE_ERROR, ZIP_SOURCE_FREE, -1);
    default:
        zip_error_set(&entry->Error, ZIP_ER_OPNOTSUPP, 0);
        return -1;
    }
}

// Adds the ready entry to the archive under the name (replacing one of that name when asked).
void AddReady(zip_t* archive, const QString& name, TReadyEntry* ready, bool replace,
              const QString& fileName) {
    // Read first: from here on the source owns the entry and frees it when dropped.
    const bool stored = ready->Stored;
    zip_error_init(&ready->Error);
    zip_source_t* source = zip_source_function(archive, ServeReadyEntry, ready);
    if (!source) {
        zip_error_fini(&ready->Error);
        delete ready;
        throw ETolvekError(
            QStringLiteral("Cannot pack %1 into %2: %3").arg(name, fileName, ZipError(archive)));
    }
    const QByteArray utf8 = name.toUtf8();
    const zip_int64_t index =
        zip_file_add(archive, utf8.constData(), source, ZIP_FL_ENC_UTF_8 | (replace ? ZIP_FL_OVERWRITE : 0));
    if (index < 0) {
        // Freeing the source also frees the entry, through ZIP_SOURCE_FREE.
        zip_source_free(source);
        throw ETolvekError(
            QStringLiteral("Cannot pack %1 into %2: %3").arg(name, fileName, ZipError(archive)));
    }
    // Keeps the entry's method the same as the one the source's stat reports.
    zip_set_file_compression(archive, static_cast<zip_uint64_t>(index),
                             stored ? ZIP_CM_STORE : ZIP_CM_DEFLATE, 0);
}

zip_t* OpenArchive(const QString& fileName, int flags) {
    int error = 0;
    zip_t* archive = zip_open(QFile::encodeName(fileName).constData(), flags, &error);
    if (!archive) {
        zip_error_t details;
        zip_error_init_with_code(&details, error);
        const QString message = QString::fromUtf8(zip_error_strerror(&details));
        zip_error_fini(&details);
        throw ETolvekError(QStringLiteral("Cannot open the package %1: %2").arg(fileName, message));
    }
    return archive;
}

} // namespace

TZipPackage::TSideWindow::TSideWindow(const QString& fileName) : File(fileName) {}

const uchar* TZipPackage::TSideWindow::Range(qint64 offset, qint64 length) {
    if (length <= 0) return nullptr;
    // A new window is mapped when none exists or the range runs past it; it spans at least
    // WindowBytes, cut at the end of the file. Example: with a 3 MiB side file, a 10-byte read at
    // 2.5 MiB maps the last 0.5 MiB when WindowBytes is at least that.
    if (!Window || offset < Start || offset + length > Start + Length) {
        if (Window) File.unmap(Window);
        Start = offset;
        Length = std::min(Size - offset, std::max(length, WindowBytes));
        Window = File.map(Start, Length);
        if (!Window) return nullptr;
    }
    return Window + (offset - Start);
}

// The temporary names carry a fresh UUID, so two packages of the same name built at once do not
// share files.
TZipPackage::TZipPackage(const QString& fileName)
    : FFileName(fileName), FTempName(fileName + QStringLiteral(".") +
                                     QUuid::createUuid().toString(QUuid::Id128) + QStringLiteral(".part")),
      FSide(FTempName + QStringLiteral(".data")) {
    if (!FSide.File.open(QIODevice::ReadWrite | QIODevice::Truncate))
        throw ETolvekError(
            QStringLiteral("Cannot start the package %1: %2").arg(fileName, FSide.File.errorString()));
    FArchive = OpenArchive(FTempName, ZIP_CREATE | ZIP_TRUNCATE);
}

TZipPackage::~TZipPackage() {
    // FArchive is null after Close, whether it succeeded or failed; an unfinished archive is
    // dropped without being written.
    if (FArchive) zip_discard(FArchive);
    FSide.File.close();
    FSide.File.remove();
    QFile::remove(FTempName);
}

void TZipPackage::Put(const QString& name, const QByteArray& content) {
    Store(name, TZipEntry::Make(content), true);
}

void TZipPackage::Put(const QString& name, const TZipEntry& entry) {
    Store(name, entry, true);
}

void TZipPackage::Add(const QString& name, const QByteArray& content) {
    // Add keeps the first entry of a name: the content of a later one is not even compressed.
    if (zip_name_locate(FArchive, name.toUtf8().constData(), ZIP_FL_ENC_UTF_8) < 0)
        Store(name, TZipEntry::Make(content), false);
}

void TZipPackage::Store(const QString& name, const TZipEntry& entry, bool replace) {
    // Only appended to, through QFile's buffer: no seek or size query per entry.
    if (FSide.File.write(entry.Data) != entry.Data.size())
        throw ETolvekError(QStringLiteral("Cannot pack %1 into %2: %3 (check the free space of its folder)")
                               .arg(name, FFileName, FSide.File.errorString()));
    // The entry's offset is the side file's size before this write: after entries of 100 and 40
    // ready bytes, the next one starts at 140.
    AddReady(FArchive, name,
             new TReadyEntry{&FSide, FSide.Size, entry.Data.size(), {}, entry.Size, entry.Crc, entry.Stored},
             replace, FFileName);
    // Counted by hand because the side file is only appended to; a replaced entry's bytes stay in
    // it unused.
    FSide.Size += entry.Data.size();
}

QString TZipPackage::Close() {
    // An archive without entries is not written by libzip: give it its empty form.
    const bool empty = zip_get_num_entries(FArchive, 0) == 0;
    const bool ready = FSide.File.flush(); // libzip reads the entries back while it writes the archive
    // On failure the archive is discarded and FArchive cleared, so the destructor does not touch
    // it again.
    if (!ready || zip_close(FArchive) != 0) {
        const QString message = ready ? ZipError(FArchive) : FSide.File.errorString();
        zip_discard(FArchive);
        FArchive = nullptr;
        throw ETolvekError(QStringLiteral("Cannot write the package %1: %2").arg(FFileName, message));
    }
    FArchive = nullptr;
    FSide.File.close();
    FSide.File.remove();
    if (empty) {
        QFile file(FTempName);
        if (!file.open(QIODevice::WriteOnly) ||
            file.write(QByteArray("PK\x05\x06", 4) + QByteArray(18, '\0')) != 22)
            throw ETolvekError(
                QStringLiteral("Cannot write the package %1: %2").arg(FFileName, file.errorString()));
    }
    return FTempName;
}

void TZipPackage::Commit() {
    // QFile::rename does not overwrite, so the old package is removed first; if the rename then
    // fails, no package of that name remains.
    QFile::remove(FFileName);
    if (!QFile::rename(FTempName, FFileName))
        throw ETolvekError(
            QStringLiteral("Cannot store the package %1: check the free space and rights of its folder.")
                .arg(FFileName));
}

void TZipPackage::ReplaceEntry(const QString& fileName, const QString& name, const QByteArray& content) {
    // Flags 0: the package must already exist; zip_close rewrites it in place.
    zip_t* archive = OpenArchive(fileName, 0);
    try {
        const TZipEntry entry = TZipEntry::Make(content);
        // The ready data is held in memory, since this package has no side file.
        AddReady(
            archive, name,
            new TReadyEntry{nullptr, 0, entry.Data.size(), entry.Data, entry.Size, entry.Crc, entry.Stored},
            true, fileName);
    } catch (...) {
        zip_discard(archive);
        throw;
    }
    if (zip_close(archive) != 0) {
        const QString message = ZipError(archive);
        zip_discard(archive);
        throw ETolvekError(QStringLiteral("Cannot update the package %1: %2").arg(fileName, message));
    }
}
