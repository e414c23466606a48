/*
 * Turns a file's bytes into a package entry. Store records the size and CRC-32 and keeps the bytes
 * as they are. Make also deflates them with a per-thread raw deflate stream and keeps the deflated
 * form only when it is strictly smaller.
 */
#include "ZipEntry.h"

#include "tolvek/Errors.h"

#include <algorithm>
#include <zlib.h>

namespace {

// A raw deflate stream at zip's default level, reset between entries: setting one up costs far more
// than deflating a typical page.
class TDeflateState {
public:
    TDeflateState() {
        if (deflateInit2(&FStream, Z_DEFAULT_COMPRESSION, Z_DEFLATED, -MAX_WBITS, 8, Z_DEFAULT_STRATEGY) !=
            Z_OK)
            throw ETolvekError(QStringLiteral("Cannot start the deflate compressor (out of memory?)."));
    }
    ~TDeflateState() { deflateEnd(&FStream); }
    TDeflateState(const TDeflateState&) = delete;
    TDeflateState& operator=(const TDeflateState&) = delete;

    QByteArray Deflate(const QByteArray& content) {
        deflateReset(&FStream);
        // deflateBound gives the largest output this input can need, so one buffer holds the whole
        // result; it is cut to size at the end.
        QByteArray out(static_cast<qsizetype>(deflateBound(&FStream, static_cast<uLong>(content.size()))),
                       Qt::Uninitialized);
        FStream.next_in = reinterpret_cast<Bytef*>(const_cast<char*>(content.constData()));
        FStream.next_out = reinterpret_cast<Bytef*>(out.data());
        qsizetype inLeft = content.size(), outLeft = out.size();
        int result = Z_OK;
        // zlib counts in 32-bit units: feed larger inputs in slices.
        while (result == Z_OK) {
            // Each pass offers at most 1 GiB each way and asks to finish once the rest of the
            // input fits: 2.5 GiB, if each slice is fully taken, goes in as 1 GiB, 1 GiB, then 0.5
            // GiB with Z_FINISH.
            const uInt in = static_cast<uInt>(std::min<qsizetype>(inLeft, 1 << 30));
            const uInt outSlice = static_cast<uInt>(std::min<qsizetype>(outLeft, 1 << 30));
            FStream.avail_in = in;
            FStream.avail_out = outSlice;
            result = deflate(&FStream, inLeft == in ? Z_FINISH : Z_NO_FLUSH);
            inLeft -= in - FStream.avail_in;
            outLeft -= outSlice - FStream.avail_out;
        }
        // The loop ends on any result other than Z_OK; only Z_STREAM_END means all the input was
        // deflated and written out.
        if (result != Z_STREAM_END)
            throw ETolvekError(QStringLiteral("The deflate compressor failed (zlib error %1).").arg(result));
        out.truncate(out.size() - outLeft);
        return out;
    }

private:
    z_stream FStream{};
};

} // namespace

TZipEntry TZipEntry::Make(const QByteArray& content) {
    thread_local TDeflateState state;
    TZipEntry entry = Store(content);
    QByteArray deflated = state.Deflate(content);
    // Example: a 40-byte text that deflates to 45 bytes keeps its stored form, and Stored stays
    // true.
    if (deflated.size() < content.size()) {
        entry.Data = std::move(deflated);
        entry.Stored = false;
    }
    return entry;
}

TZipEntry TZipEntry::Store(const QByteArray& content) {
    TZipEntry entry;
    entry.Data = content;
    entry.Size = content.size();
    entry.Crc = static_cast<quint32>(crc32_z(0, reinterpret_cast<const Bytef*>(content.constData()),
                                             static_cast<z_size_t>(content.size())));
    entry.Stored = true;
    return entry;
}
