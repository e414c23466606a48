#pragma once

#include <string>

// A QR code of a text as a PNG image (black on white, with the standard quiet zone).
class TQrImage {
public:
    // The PNG file's bytes; raises std::runtime_error when the text cannot be encoded.
    static std::string Png(const std::string& text, int pixelsPerModule = 6);
};
