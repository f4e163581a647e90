#include "platform/media/PhotoScaling.h"

#include <algorithm>
#include <cmath>
#include <utility>

namespace platform {

namespace {

bool swapsSides(int orientation) { return orientation >= 5 && orientation <= 8; }

std::uint16_t read16(std::span<const std::uint8_t> b, std::size_t at, bool bigEndian) {
    return bigEndian ? static_cast<std::uint16_t>((b[at] << 8) | b[at + 1])
                     : static_cast<std::uint16_t>((b[at + 1] << 8) | b[at]);
}

std::uint32_t read32(std::span<const std::uint8_t> b, std::size_t at, bool bigEndian) {
    std::uint32_t v = 0;
    for (int i = 0; i < 4; ++i) {
        const std::size_t k = bigEndian ? at + i : at + 3 - i;
        v = (v << 8) | b[k];
    }
    return v;
}

// The orientation tag of IFD0 inside one APP1 "Exif" segment's payload; 1 when absent or malformed.
int orientationInExif(std::span<const std::uint8_t> exif) {
    constexpr std::uint8_t head[] = {'E', 'x', 'i', 'f', 0, 0};
    if (exif.size() < 14 || !std::equal(std::begin(head), std::end(head), exif.begin())) return 1;
    auto tiff = exif.subspan(6);
    bool bigEndian;
    if (tiff[0] == 'M' && tiff[1] == 'M')
        bigEndian = true;
    else if (tiff[0] == 'I' && tiff[1] == 'I')
        bigEndian = false;
    else
        return 1;
    if (read16(tiff, 2, bigEndian) != 42) return 1;
    const std::uint32_t ifd = read32(tiff, 4, bigEndian);
    if (ifd > tiff.size() || tiff.size() - ifd < 2) return 1;
    const std::size_t entries = read16(tiff, ifd, bigEndian);
    for (std::size_t i = 0; i < entries; ++i) {
        const std::size_t at = ifd + 2 + i * 12;
        if (at + 12 > tiff.size()) return 1;
        if (read16(tiff, at, bigEndian) != 0x0112) continue;
        if (read16(tiff, at + 2, bigEndian) != 3) return 1;  // SHORT
        const int value = read16(tiff, at + 8, bigEndian);
        return value >= 1 && value <= 8 ? value : 1;
    }
    return 1;
}

}  // namespace

PixelSize fittingWithin(PixelSize size, int longestSide) {
    const int longest = std::max(size.width, size.height);
    if (longest <= longestSide || longestSide <= 0) return size;
    const double factor = static_cast<double>(longestSide) / longest;
    return {std::clamp(static_cast<int>(std::lround(size.width * factor)), 1, longestSide),
            std::clamp(static_cast<int>(std::lround(size.height * factor)), 1, longestSide)};
}

RGBImage scaledByArea(const RGBImage& image, int width, int height) {
    if (image.empty() || width <= 0 || height <= 0 ||
        image.pixels.size() < static_cast<std::size_t>(image.width) * image.height * 3)
        return {};
    RGBImage out{width, height, std::vector<std::uint8_t>(static_cast<std::size_t>(width) * height * 3)};
    const std::size_t stride = static_cast<std::size_t>(image.width) * 3;
    for (int ty = 0; ty < height; ++ty) {
        const int y0 = static_cast<int>(static_cast<long long>(ty) * image.height / height);
        const int y1 = std::max(y0 + 1, static_cast<int>(static_cast<long long>(ty + 1) * image.height / height));
        for (int tx = 0; tx < width; ++tx) {
            const int x0 = static_cast<int>(static_cast<long long>(tx) * image.width / width);
            const int x1 = std::max(x0 + 1, static_cast<int>(static_cast<long long>(tx + 1) * image.width / width));
            std::uint64_t sum[3] = {0, 0, 0};
            for (int y = y0; y < y1; ++y) {
                const std::uint8_t* p = image.pixels.data() + static_cast<std::size_t>(y) * stride +
                                        static_cast<std::size_t>(x0) * 3;
                for (int x = x0; x < x1; ++x, p += 3) {
                    sum[0] += p[0];
                    sum[1] += p[1];
                    sum[2] += p[2];
                }
            }
            const std::uint64_t n = static_cast<std::uint64_t>(y1 - y0) * static_cast<std::uint64_t>(x1 - x0);
            std::uint8_t* q = out.pixels.data() + (static_cast<std::size_t>(ty) * width + tx) * 3;
            for (int c = 0; c < 3; ++c) q[c] = static_cast<std::uint8_t>((sum[c] + n / 2) / n);
        }
    }
    return out;
}

RGBImage orientedUpright(RGBImage image, int orientation) {
    if (orientation < 2 || orientation > 8 || image.empty()) return image;
    const int w = image.width, h = image.height;
    const bool swap = swapsSides(orientation);
    RGBImage out{swap ? h : w, swap ? w : h, std::vector<std::uint8_t>(image.pixels.size())};
    for (int y = 0; y < out.height; ++y)
        for (int x = 0; x < out.width; ++x) {
            int sx = x, sy = y;
            switch (orientation) {
                case 2: sx = w - 1 - x; break;
                case 3:
                    sx = w - 1 - x;
                    sy = h - 1 - y;
                    break;
                case 4: sy = h - 1 - y; break;
                case 5:
                    sx = y;
                    sy = x;
                    break;
                case 6:
                    sx = y;
                    sy = h - 1 - x;
                    break;
                case 7:
                    sx = w - 1 - y;
                    sy = h - 1 - x;
                    break;
                case 8:
                    sx = w - 1 - y;
                    sy = x;
                    break;
            }
            const std::uint8_t* p = image.pixels.data() + (static_cast<std::size_t>(sy) * w + sx) * 3;
            std::uint8_t* q = out.pixels.data() + (static_cast<std::size_t>(y) * out.width + x) * 3;
            q[0] = p[0];
            q[1] = p[1];
            q[2] = p[2];
        }
    return out;
}

int jpegOrientation(std::span<const std::uint8_t> jpeg) {
    // The marker segments before the start of scan; the first APP1 that is EXIF decides.
    if (jpeg.size() < 4 || jpeg[0] != 0xFF || jpeg[1] != 0xD8) return 1;
    std::size_t i = 2;
    while (i + 4 <= jpeg.size()) {
        if (jpeg[i] != 0xFF) return 1;
        const std::uint8_t marker = jpeg[i + 1];
        if (marker == 0xFF) {
            ++i;
            continue;
        }
        if (marker == 0xDA || marker == 0xD9) return 1;
        const std::size_t length = (static_cast<std::size_t>(jpeg[i + 2]) << 8) | jpeg[i + 3];
        if (length < 2 || i + 2 + length > jpeg.size()) return 1;
        if (marker == 0xE1) {
            auto payload = jpeg.subspan(i + 4, length - 2);
            if (payload.size() >= 6 && payload[0] == 'E' && payload[1] == 'x') return orientationInExif(payload);
        }
        i += 2 + length;
    }
    return 1;
}

std::optional<PixelSize> uprightJpegSize(std::span<const std::uint8_t> jpeg) {
    auto info = jpegInfo(jpeg);
    if (!info) return std::nullopt;
    if (swapsSides(jpegOrientation(jpeg))) return PixelSize{info->height, info->width};
    return PixelSize{info->width, info->height};
}

std::optional<RGBImage> decodeUprightJpeg(std::span<const std::uint8_t> jpeg, int width, int height) {
    if (width <= 0 || height <= 0) return std::nullopt;
    const int orientation = jpegOrientation(jpeg);
    const bool swap = swapsSides(orientation);
    auto decoded = decodeJpegRGB(jpeg, swap ? height : width, swap ? width : height);
    if (!decoded) return std::nullopt;
    RGBImage upright = orientedUpright(std::move(*decoded), orientation);
    if (upright.width == width && upright.height == height) return upright;
    RGBImage scaled = scaledByArea(upright, width, height);
    if (scaled.empty()) return std::nullopt;
    return scaled;
}

std::optional<RGBImage> jpegOrientedThumbnail(std::span<const std::uint8_t> jpeg, int maxPixelSize) {
    auto size = uprightJpegSize(jpeg);
    if (!size || maxPixelSize <= 0) return std::nullopt;
    const PixelSize fitting = fittingWithin(*size, maxPixelSize);
    return decodeUprightJpeg(jpeg, fitting.width, fitting.height);
}

std::optional<Data> encodeJpeg(const RGBImage& image, int quality) {
    if (image.empty()) return std::nullopt;
    return encodeJpegFromRGB(image.pixels.data(), image.width, image.height, image.width * 3,
                             std::clamp(quality, 1, 100));
}

}  // namespace platform
