/*
 * Builds picture files of a requested byte size from the caller's 64-bit Mersenne Twister. Make
 * converts kilobytes to bytes and picks a writer by extension. Each writer wraps random data in
 * its format's framing so that the file length lands near the requested size. PNG packs random
 * pixel rows with zlib, GIF and JPEG carry random bytes in comment blocks, and SVG repeats random
 * circle elements. Every writer draws from the shared engine, so the number of bytes drawn shifts
 * every later random value.
 */
#include "PictureMaker.h"

#include <algorithm>
#include <stdexcept>
#include <zlib.h>

namespace {

const char GifBytes[] =
    "GIF89a\x01\x00\x01\x00\x80\x00\x00\x00\x00\x00\xff\xff\xff"
    "\x21\xf9\x04\x01\x00\x00\x00\x00\x2c\x00\x00\x00\x00\x01\x00\x01\x00\x00\x02\x01\x44\x00\x3b";
// Where the logical screen and colour table end: comment blocks may follow there.
constexpr std::size_t GifHeaderSize = 19;

// Each engine draw supplies 8 bytes, lowest byte first. For 10 bytes, the second draw gives only
// its two low bytes.
std::string RandomBytes(std::size_t count, std::mt19937_64& random) {
    std::string bytes(count, '\0');
    for (std::size_t i = 0; i < count; i += 8) {
        std::uint64_t value = random();
        for (std::size_t k = 0; k < 8 && i + k < count; ++k)
            bytes[i + k] = static_cast<char>((value >> (8 * k)) & 0xFF);
    }
    return bytes;
}

void AppendBigEndian32(std::string& out, std::uint32_t value) {
    for (int shift = 24; shift >= 0; shift -= 8)
        out.push_back(static_cast<char>((value >> shift) & 0xFF));
}

void AppendPngChunk(std::string& out, const char* type, const std::string& data) {
    AppendBigEndian32(out, static_cast<std::uint32_t>(data.size()));
    std::string typed = std::string(type, 4) + data;
    out += typed;
    // The chunk CRC covers the type and the data but not the length, as PNG requires.
    uLong crc = crc32(0L, reinterpret_cast<const Bytef*>(typed.data()), static_cast<uInt>(typed.size()));
    AppendBigEndian32(out, static_cast<std::uint32_t>(crc));
}

std::string MakePng(std::size_t size, std::mt19937_64& random) {
    const std::uint32_t width = 64;
    const std::size_t rowBytes = 1 + width * 3; // filter byte, then RGB
    // A row holds 193 bytes, so 1 KB (1024 bytes) gives 5 rows, 965 bytes of noise. Any size below
    // one row, including 0, still gives one row.
    const std::uint32_t height = static_cast<std::uint32_t>(std::max<std::size_t>(1, size / rowBytes));
    std::string raw = RandomBytes(rowBytes * height, random);
    for (std::size_t row = 0; row < height; ++row)
        raw[row * rowBytes] = 0; // filter "none"
    uLongf packedSize = compressBound(static_cast<uLong>(raw.size()));
    std::string packed(packedSize, '\0');
    // Level 1 is the fastest setting. Random pixels hardly compress at any level, so the file
    // stays close to the raw size.
    if (compress2(reinterpret_cast<Bytef*>(packed.data()), &packedSize,
                  reinterpret_cast<const Bytef*>(raw.data()), static_cast<uLong>(raw.size()), 1) != Z_OK)
        throw std::runtime_error("compressing a PNG picture failed: the machine is out of memory");
    packed.resize(packedSize);

    std::string header;
    AppendBigEndian32(header, width);
    AppendBigEndian32(header, height);
    header += std::string("\x08\x02\x00\x00\x00", 5); // 8 bits, RGB, deflate, no filter set, no interlace
    std::string png("\x89PNG\r\n\x1a\n", 8);
    AppendPngChunk(png, "IHDR", header);
    AppendPngChunk(png, "IDAT", packed);
    AppendPngChunk(png, "IEND", std::string());
    return png;
}

std::string MakeGif(std::size_t size, std::mt19937_64& random) {
    const std::string gif(GifBytes, sizeof(GifBytes) - 1);
    std::string out = gif.substr(0, GifHeaderSize);
    out += "\x21\xfe"; // comment extension: sub-blocks of up to 255 bytes, then a zero
    // Padding brings the whole file to about size bytes. A size no larger than the base picture
    // still gets one padding byte.
    std::size_t left = size > gif.size() ? size - gif.size() : 1;
    while (left > 0) {
        std::size_t block = std::min<std::size_t>(255, left);
        out.push_back(static_cast<char>(block));
        out += RandomBytes(block, random);
        left -= block;
    }
    out.push_back('\0');
    out += gif.substr(GifHeaderSize);
    return out;
}

std::string MakeJpeg(std::size_t size, std::mt19937_64& random) {
    std::string out("\xff\xd8\xff\xe0\x00\x10JFIF\x00\x01\x01\x00\x00\x01\x00\x01\x00\x00", 20);
    // left is size minus the 22 bytes of header and end marker, but at least 2. For 1 KB this
    // gives one 1002-byte segment with length field 1004, so the file is 1028 bytes including the
    // 4 marker and length bytes.
    std::size_t left = std::max<std::size_t>(size, 24) - 22;
    while (left > 0) {
        std::size_t block = std::min<std::size_t>(60000, left);
        out += "\xff\xfe";
        // The big-endian length field counts its own two bytes, hence block + 2. Capping blocks at
        // 60000 keeps the field below 65536.
        out.push_back(static_cast<char>(((block + 2) >> 8) & 0xFF));
        out.push_back(static_cast<char>((block + 2) & 0xFF));
        out += RandomBytes(block, random);
        left -= block;
    }
    out += "\xff\xd9";
    return out;
}

std::string MakeSvg(std::size_t size, std::mt19937_64& random) {
    std::string out =
        "<svg xmlns=\"http://www.w3.org/2000/svg\" width=\"64\" height=\"64\" viewBox=\"0 0 64 64\">\n";
    // At least one circle is always written. The 7 added to the size is the length of the closing
    // "</svg>\n", so the loop ends once the finished file would reach size. The fill takes 100000
    // to 999999, always six decimal digits, and each is also a valid hex digit.
    do {
        out += "  <circle cx=\"" + std::to_string(random() % 64) + "\" cy=\"" +
               std::to_string(random() % 64) + "\" r=\"" + std::to_string(1 + random() % 16) + "\" fill=\"#" +
               std::to_string(100000 + random() % 900000) + "\"/>\n";
    } while (out.size() + 7 < size);
    return out + "</svg>\n";
}

} // namespace

std::string TPictureMaker::Make(const std::string& extension, int kilobytes, std::mt19937_64& random) {
    // A negative kilobyte count is treated as 0, which still yields a small, valid file of each
    // format.
    const std::size_t size = static_cast<std::size_t>(std::max(kilobytes, 0)) * 1024;
    if (extension == "png") return MakePng(size, random);
    if (extension == "gif") return MakeGif(size, random);
    if (extension == "jpg") return MakeJpeg(size, random);
    if (extension == "svg") return MakeSvg(size, random);
    throw std::invalid_argument("no picture format for the extension \"" + extension +
                                "\": use png, jpg, gif or svg");
}

std::string TPictureMaker::TransparentGif() {
    return std::string(GifBytes, sizeof(GifBytes) - 1);
}
