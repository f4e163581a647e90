#pragma once
// Upright colour thumbnails of JPEG photos: the EXIF orientation is applied to the pixels, the longer side
// is bounded, and nothing of the file's metadata survives (the pixels are all that is kept). Safe from any
// thread.
//
//   auto image = platform::jpegOrientedThumbnail(bytes, 2048);   // none: not a JPEG
//   auto jpeg = platform::encodeJpegFromRGB(image->pixels.data(), image->width, image->height,
//                                           image->width * 3, 80);
#include <cstdint>
#include <optional>
#include <span>
#include <vector>

namespace platform {

struct RGBImage {
    int width = 0;
    int height = 0;
    std::vector<std::uint8_t> pixels;  // 3 bytes a pixel, rows top to bottom, no padding
};

/// The EXIF orientation (1 to 8) of a JPEG's first APP1 block; 1 when it has none or it can't be read.
int jpegExifOrientation(std::span<const std::uint8_t> jpeg);

/// The photo turned upright, its longer side at most `maxPixelSize` (a smaller photo keeps its size):
/// decoded at the smallest DCT scale that still covers the thumbnail, then averaged over areas. Always
/// from the full image, never from a thumbnail stored in the file. None when it is not a JPEG.
std::optional<RGBImage> jpegOrientedThumbnail(std::span<const std::uint8_t> jpeg, int maxPixelSize);

}  // namespace platform
