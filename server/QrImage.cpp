/*
 * Encodes a text with libqrencode and writes the PNG by hand: each module becomes a square of
 * pixels inside a four-module white border, and the grey-scale rows are deflated with zlib and
 * packed into header, data and end chunks.
 */
#include "QrImage.h"

#include <memory>
#include <qrencode.h>
#include <stdexcept>
#include <vector>
#include <zlib.h>

namespace {
// PNG stores integers big-endian, most significant byte first.
void PutUint32(std::string& out, uint32_t value) {
    for (int shift = 24; shift >= 0; shift -= 8)
        out += static_cast<char>((value >> shift) & 0xFF);
}

// A chunk is its data length, the four-letter type, the data, then a CRC-32 over type and data but
// not the length.
void PutChunk(std::string& out, const char* type, const std::string& data) {
    PutUint32(out, static_cast<uint32_t>(data.size()));
    const std::string body = std::string(type, 4) + data;
    out += body;
    PutUint32(
        out, static_cast<uint32_t>(crc32(0, reinterpret_cast<const Bytef*>(body.data()), uInt(body.size()))));
}
} // namespace

std::string TQrImage::Png(const std::string& text, int pixelsPerModule) {
    std::unique_ptr<QRcode, void (*)(QRcode*)> code(QRcode_encodeString8bit(text.c_str(), 0, QR_ECLEVEL_M),
                                                    QRcode_free);
    if (!code) throw std::runtime_error("the text cannot be encoded as a QR code (too long?)");
    constexpr int quiet = 4;
    const int modules = code->width + 2 * quiet;
    const int size = modules * pixelsPerModule;

    // Grey-scale rows, each led by filter type 0.
    std::string raw;
    // Each row holds one filter byte and size pixels; a 21-module code at six pixels per module
    // gives size (21+8)*6=174.
    raw.reserve(size_t(size) * size_t(size + 1));
    for (int y = 0; y < size; ++y) {
        raw += '\0';
        const int my = y / pixelsPerModule - quiet;
        for (int x = 0; x < size; ++x) {
            // Pixel 30 at six per module gives module 5-4=1; negative or too large indices fall in
            // the white border.
            const int mx = x / pixelsPerModule - quiet;
            const bool dark = mx >= 0 && my >= 0 && mx < code->width && my < code->width &&
                              (code->data[my * code->width + mx] & 1);
            raw += dark ? '\0' : '\xFF';
        }
    }
    uLongf packedSize = compressBound(uLong(raw.size()));
    std::vector<Bytef> packed(packedSize);
    if (compress2(packed.data(), &packedSize, reinterpret_cast<const Bytef*>(raw.data()), uLong(raw.size()),
                  9) != Z_OK)
        throw std::runtime_error("compressing the QR image failed");

    std::string png = "\x89PNG\r\n\x1a\n";
    std::string header;
    PutUint32(header, uint32_t(size));
    PutUint32(header, uint32_t(size));
    header += std::string("\x08\x00\x00\x00\x00", 5); // 8-bit grey, deflate, no filter set, no interlace
    PutChunk(png, "IHDR", header);
    PutChunk(png, "IDAT", std::string(reinterpret_cast<const char*>(packed.data()), packedSize));
    PutChunk(png, "IEND", "");
    return png;
}
