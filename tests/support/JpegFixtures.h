#pragma once
// Small JPEG fixtures made on the spot. Header-only, so that only tests that link the media library use it.
#include <cstdint>

#include "platform/media/JpegImage.h"

namespace testsupport {

/// A JPEG of one grey level (0 black, 255 white).
inline platform::Data solidJpeg(int grey, int width = 64, int height = 48) {
    platform::GreyImage image{width, height, std::vector<std::uint8_t>(static_cast<std::size_t>(width) * height,
                                                                       static_cast<std::uint8_t>(grey))};
    return platform::encodeJpegFromGrey(image, 95).value();
}

}  // namespace testsupport
