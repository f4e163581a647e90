#pragma once
// The JPEG round trip that photos take before they leave the computer: decoded upright (the EXIF
// orientation applied to the pixels), scaled down by averaging over areas, and encoded again without any
// of the original's markers (no EXIF, no GPS).
//
//   auto size = uprightJpegSize(photo);                        // none: not a JPEG
//   auto image = decodeUprightJpeg(photo, 1280, 960);          // decoded at the smallest DCT scale that covers
//   auto jpeg = encodeJpeg(*image, 75);
//
// Pure functions, safe on any thread.
#include <cstdint>
#include <optional>
#include <span>

#include "platform/foundation/Data.h"
#include "platform/media/JpegImage.h"

namespace platform {

struct PixelSize {
    int width = 0;
    int height = 0;
    bool operator==(const PixelSize&) const = default;
};

/// `size` scaled down so that its longer side is at most `longestSide`, each side rounded half away from
/// zero and at least 1; a size that fits already is kept (never enlarged).
PixelSize fittingWithin(PixelSize size, int longestSide);

/// The image scaled to `width` x `height`, each target pixel the average of the source area it covers.
/// Meant for shrinking; a larger target repeats pixels. An empty image or size gives an empty image.
RGBImage scaledByArea(const RGBImage& image, int width, int height);

/// The image turned upright for an EXIF orientation (1 to 8); other values hand it back as it is, not copied.
RGBImage orientedUpright(RGBImage image, int orientation);

/// The EXIF orientation of a JPEG (1 to 8); 1 when it carries none or it cannot be read.
int jpegOrientation(std::span<const std::uint8_t> jpeg);

/// The size of the JPEG as seen upright (width and height swapped for orientations 5 to 8); none when the
/// bytes are not a JPEG.
std::optional<PixelSize> uprightJpegSize(std::span<const std::uint8_t> jpeg);

/// The JPEG upright at exactly `width` x `height` (upright sizes): decoded at the smallest DCT scale whose
/// pixels still cover that size, turned, then averaged down. None when it cannot be decoded.
std::optional<RGBImage> decodeUprightJpeg(std::span<const std::uint8_t> jpeg, int width, int height);

/// The JPEG upright with its longer side at most `maxPixelSize` (a smaller photo keeps its size), always
/// from the full image, never from a thumbnail stored in the file. None when it is not a JPEG.
std::optional<RGBImage> jpegOrientedThumbnail(std::span<const std::uint8_t> jpeg, int maxPixelSize);

/// A baseline JPEG (4:2:0) at `quality` 1 to 100, with no markers beyond the image's own.
std::optional<Data> encodeJpeg(const RGBImage& image, int quality);

}  // namespace platform
