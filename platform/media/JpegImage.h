#pragma once
// JPEG images with libjpeg-turbo: small grey thumbnails through DCT scaling, encoding of camera frames,
// and decoding to planes for the movie encoder. Safe from any thread.
//
// Every JPEG encoded here carries the mean grey level of the pixels it was made from, in a small application
// segment: the photo checks read it there instead of decoding the photo again.
#include <cstdint>
#include <optional>
#include <span>
#include <vector>

#include "platform/foundation/Data.h"

namespace platform {

struct GreyImage {
    int width = 0;
    int height = 0;
    std::vector<std::uint8_t> pixels;  // width * height, rows top to bottom
};

struct RGBImage {
    int width = 0;
    int height = 0;
    std::vector<std::uint8_t> pixels;  // width * height * 3, rows top to bottom

    bool empty() const { return width <= 0 || height <= 0; }
};

struct JpegInfo {
    int width = 0;
    int height = 0;
    int subsampling = 0;  // TJSAMP_*
};

/// Planar Y'CbCr as stored in the JPEG (full range), chroma at the JPEG's subsampling.
struct YUVPlanes {
    int width = 0;
    int height = 0;
    int subsampling = 0;  // TJSAMP_*
    std::vector<std::uint8_t> planes[3];
    int strides[3] = {0, 0, 0};
};

/// Width, height and subsampling from the header; none when it is not a JPEG.
std::optional<JpegInfo> jpegInfo(std::span<const std::uint8_t> jpeg);

/// A grey thumbnail whose longer side is at most `maxPixelSize` (an image that is smaller stays as it is):
/// decoded at the smallest DCT scale that still covers the thumbnail, then averaged over areas.
std::optional<GreyImage> jpegGreyThumbnail(std::span<const std::uint8_t> jpeg, int maxPixelSize);

/// Decodes a JPEG to packed RGB (3 bytes a pixel) in its stored orientation, at the smallest DCT scale
/// whose size still covers `coverWidth` x `coverHeight` (0 x 0: full size).
std::optional<RGBImage> decodeJpegRGB(std::span<const std::uint8_t> jpeg, int coverWidth = 0, int coverHeight = 0);

/// Decodes a JPEG to its planes (full size).
std::optional<YUVPlanes> decodeJpegPlanes(std::span<const std::uint8_t> jpeg);

/// A JPEG of packed 4:2:2 frames (Y0 U Y1 V), as cameras deliver them.
std::optional<Data> encodeJpegFromYUYV(const std::uint8_t* yuyv, int width, int height, int pitch, int quality);
/// A JPEG of planes at the given subsampling.
std::optional<Data> encodeJpegFromPlanes(const YUVPlanes& planes, int quality);
/// A JPEG of 8-bit grey pixels.
std::optional<Data> encodeJpegFromGrey(const GreyImage& image, int quality);
/// A JPEG of packed RGB pixels (3 bytes each).
std::optional<Data> encodeJpegFromRGB(const std::uint8_t* rgb, int width, int height, int pitch, int quality);

/// The mean grey level (0 black, 1 white) that the encoders here wrote into the JPEG; none for a JPEG
/// made elsewhere (decode it then). Reads the header only.
std::optional<double> jpegStoredMeanGrey(std::span<const std::uint8_t> jpeg);

/// The mean grey level (0 black, 1 white) of a sequential Huffman-coded JPEG (a camera's frame, our photos) from
/// the DC coefficients of its luma blocks, as a 1/8-scale decode would make them, without decoding any pixel;
/// none for one it does not read (progressive, arithmetic-coded, RGB, damaged): decode a thumbnail then.
std::optional<double> jpegDCMeanGrey(std::span<const std::uint8_t> jpeg);

/// Whether the JPEG carries its own Huffman tables (camera Motion-JPEG frames often do not).
bool jpegHasHuffmanTables(std::span<const std::uint8_t> jpeg);

}  // namespace platform
