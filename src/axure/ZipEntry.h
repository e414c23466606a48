#pragma once

#include <QByteArray>
#include <QtGlobal>

// One file's data ready to go into a package: deflated, or stored as it is when deflating does not make
// it smaller, with the size and CRC-32 of the original bytes. Made on any thread; each thread keeps one
// deflate state for all the entries it makes.
class TZipEntry {
public:
    // Throws ETolvekError when zlib fails (out of memory).
    static TZipEntry Make(const QByteArray& content);
    // Stored as it is, for data that is compressed already (PNG, JPEG and GIF pictures): deflating it again
    // would cost time and gain next to nothing.
    static TZipEntry Store(const QByteArray& content);

    QByteArray Data; // what the archive stores
    qint64 Size = 0; // of the original bytes
    quint32 Crc = 0; // of the original bytes
    bool Stored = false;
};
