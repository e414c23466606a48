#include "ZipPackage.h"

#include "tolvek/Errors.h"

#include <QFile>
#include <QFileInfo>
#include <QUuid>
#include <cstdlib>
#include <cstring>
#include <zip.h>

namespace {

QString ZipError(zip_t* archive) {
    return QString::fromUtf8(zip_strerror(archive));
}

// Hands a copy of the bytes to libzip, which frees it when the archive is written.
void AddEntry(zip_t* archive, const QString& name, const QByteArray& content, bool replace,
              const QString& fileName) {
    void* copy = std::malloc(std::max<qsizetype>(content.size(), 1));
    if (!copy) throw ETolvekError(QStringLiteral("Out of memory while packing %1.").arg(name));
    std::memcpy(copy, content.constData(), content.size());
    zip_source_t* source = zip_source_buffer(archive, copy, content.size(), 1);
    if (!source) {
        std::free(copy);
        throw ETolvekError(
            QStringLiteral("Cannot pack %1 into %2: %3").arg(name, fileName, ZipError(archive)));
    }
    const QByteArray utf8 = name.toUtf8();
    const zip_int64_t index =
        zip_file_add(archive, utf8.constData(), source, ZIP_FL_ENC_UTF_8 | (replace ? ZIP_FL_OVERWRITE : 0));
    if (index < 0) {
        zip_source_free(source);
        throw ETolvekError(
            QStringLiteral("Cannot pack %1 into %2: %3").arg(name, fileName, ZipError(archive)));
    }
    zip_set_file_compression(archive, static_cast<zip_uint64_t>(index), ZIP_CM_DEFLATE, 0);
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

TZipPackage::TZipPackage(const QString& fileName)
    : FFileName(fileName), FTempName(fileName + QStringLiteral(".") +
                                     QUuid::createUuid().toString(QUuid::Id128) + QStringLiteral(".part")) {
    FArchive = OpenArchive(FTempName, ZIP_CREATE | ZIP_TRUNCATE);
}

TZipPackage::~TZipPackage() {
    if (FArchive) zip_discard(FArchive);
    QFile::remove(FTempName);
}

void TZipPackage::Put(const QString& name, const QByteArray& content) {
    AddEntry(FArchive, name, content, true, FFileName);
}

void TZipPackage::Add(const QString& name, const QByteArray& content) {
    if (zip_name_locate(FArchive, name.toUtf8().constData(), ZIP_FL_ENC_UTF_8) < 0)
        AddEntry(FArchive, name, content, false, FFileName);
}

QString TZipPackage::Close() {
    // An archive without entries is not written by libzip: give it its empty form.
    const bool empty = zip_get_num_entries(FArchive, 0) == 0;
    if (zip_close(FArchive) != 0) {
        const QString message = ZipError(FArchive);
        zip_discard(FArchive);
        FArchive = nullptr;
        throw ETolvekError(QStringLiteral("Cannot write the package %1: %2").arg(FFileName, message));
    }
    FArchive = nullptr;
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
    QFile::remove(FFileName);
    if (!QFile::rename(FTempName, FFileName))
        throw ETolvekError(
            QStringLiteral("Cannot store the package %1: check the free space and rights of its folder.")
                .arg(FFileName));
}

void TZipPackage::ReplaceEntry(const QString& fileName, const QString& name, const QByteArray& content) {
    zip_t* archive = OpenArchive(fileName, 0);
    try {
        AddEntry(archive, name, content, true, fileName);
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
