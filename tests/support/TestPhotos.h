#pragma once
// JPEG photos of a known brightness, for tests of the photo rules.
#include <cmath>
#include <vector>

#include "platform/foundation/Data.h"
#include "platform/media/JpegImage.h"

namespace testsupport {

/// A small uniform grey JPEG whose mean brightness is `level` (0 black, 1 white).
inline platform::Data greyJpeg(double level) {
    platform::GreyImage image;
    image.width = 32;
    image.height = 24;
    image.pixels.assign(static_cast<std::size_t>(image.width * image.height),
                        static_cast<std::uint8_t>(std::lround(level * 255.0)));
    return platform::encodeJpegFromGrey(image, 90).value_or(platform::Data{});
}

}  // namespace testsupport
