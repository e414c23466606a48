#pragma once

#include <cstdint>
#include <random>
#include <string>

// Picture files of a chosen size. The client never decodes pictures, it only moves their bytes, so what
// matters is a real format signature and bytes that are not text: PNG and GIF files are valid images of
// noise (GIF padded with comment blocks), SVG files are drawings of random circles, JPEG files carry
// the JFIF header and random comment segments.
class TPictureMaker {
public:
    // The bytes of a picture of about `kilobytes` KB (at least a few bytes) in the format of `extension`
    // ("png", "jpg", "gif" or "svg"). Throws std::invalid_argument for another extension.
    static std::string Make(const std::string& extension, int kilobytes, std::mt19937_64& random);

    // A 1x1 transparent GIF, as Axure ships one.
    static std::string TransparentGif();
};
