#pragma once
// Small JPEG fixtures made on the spot. Header-only, so that only tests that link the media library use it.
#include <cstdint>

#include "platform/media/JpegImage.h"

namespace testsupport {

/// A JPEG of one grey level (0 black, 255 white).
inline platform::Data solidJpeg(int grey, int width = 64, int height = 48) {
    platform::GreyImage image{
        width, height,
        std::vector<std::uint8_t>(static_cast<std::size_t>(width) * height, static_cast<std::uint8_t>(grey))};
    return platform::encodeJpegFromGrey(image, 95).value();
}

/// The same JPEG without the mean grey segment our encoders add: as a camera's own frame would come.
inline platform::Data withoutStoredGrey(platform::Data jpeg) {
    std::size_t i = 2;
    while (i + 4 <= jpeg.size() && jpeg[i] == 0xFF && jpeg[i + 1] != 0xDA) {
        const std::size_t length = (static_cast<std::size_t>(jpeg[i + 2]) << 8) | jpeg[i + 3];
        if (jpeg[i + 1] == 0xEF) {
            jpeg.erase(jpeg.begin() + static_cast<std::ptrdiff_t>(i),
                       jpeg.begin() + static_cast<std::ptrdiff_t>(i + 2 + length));
            continue;
        }
        i += 2 + length;
    }
    return jpeg;
}

}  // namespace testsupport
