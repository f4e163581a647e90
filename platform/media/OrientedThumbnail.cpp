#include "platform/media/OrientedThumbnail.h"

#include <turbojpeg.h>

#include <algorithm>
#include <memory>

namespace platform {

namespace {

struct Decompressor {
    tjhandle handle = tjInitDecompress();
    ~Decompressor() {
        if (handle) tjDestroy(handle);
    }
};

std::uint32_t readTiff(std::span<const std::uint8_t> tiff, std::size_t at, int size, bool little) {
    std::uint32_t value = 0;
    for (int i = 0; i < size; ++i) {
        std::uint32_t byte = tiff[at + static_cast<std::size_t>(i)];
        value |= little ? byte << (8 * i) : byte << (8 * (size - 1 - i));
    }
    return value;
}

// The orientation tag of IFD0 in a TIFF block; 1 when missing or out of bounds.
int tiffOrientation(std::span<const std::uint8_t> tiff) {
    if (tiff.size() < 8) return 1;
    bool little = tiff[0] == 'I' && tiff[1] == 'I';
    if (!little && !(tiff[0] == 'M' && tiff[1] == 'M')) return 1;
    if (readTiff(tiff, 2, 2, little) != 42) return 1;
    std::size_t ifd = readTiff(tiff, 4, 4, little);
    if (ifd + 2 > tiff.size()) return 1;
    std::size_t count = readTiff(tiff, ifd, 2, little);
    for (std::size_t i = 0; i < count; ++i) {
        std::size_t entry = ifd + 2 + i * 12;
        if (entry + 12 > tiff.size()) return 1;
        if (readTiff(tiff, entry, 2, little) != 0x0112) continue;
        if (readTiff(tiff, entry + 2, 2, little) != 3) return 1;  // SHORT
        int value = static_cast<int>(readTiff(tiff, entry + 8, 2, little));
        return value >= 1 && value <= 8 ? value : 1;
    }
    return 1;
}

// Which stored pixel shows at upright (x, y), for an image stored `w` by `h`.
std::pair<int, int> storedPixel(int orientation, int x, int y, int w, int h) {
    switch (orientation) {
        case 2: return {w - 1 - x, y};
        case 3: return {w - 1 - x, h - 1 - y};
        case 4: return {x, h - 1 - y};
        case 5: return {y, x};
        case 6: return {y, h - 1 - x};
        case 7: return {w - 1 - y, h - 1 - x};
        case 8: return {w - 1 - y, x};
        default: return {x, y};
    }
}

}  // namespace

int jpegExifOrientation(std::span<const std::uint8_t> jpeg) {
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
        auto body = jpeg.subspan(i + 4, length - 2);
        static constexpr std::uint8_t exif[] = {'E', 'x', 'i', 'f', 0, 0};
        if (marker == 0xE1 && body.size() >= 6 && std::equal(exif, exif + 6, body.begin()))
            return tiffOrientation(body.subspan(6));
        i += 2 + length;
    }
    return 1;
}

std::optional<RGBImage> jpegOrientedThumbnail(std::span<const std::uint8_t> jpeg, int maxPixelSize) {
    Decompressor tj;
    if (!tj.handle || jpeg.empty() || maxPixelSize <= 0) return std::nullopt;
    int width = 0, height = 0, subsampling = 0, colorspace = 0;
    if (tjDecompressHeader3(tj.handle, jpeg.data(), jpeg.size(), &width, &height, &subsampling, &colorspace) != 0 ||
        width <= 0 || height <= 0)
        return std::nullopt;
    const int orientation = jpegExifOrientation(jpeg);
    const bool turned = orientation >= 5;

    // The thumbnail's size, upright.
    const int uprightWidth = turned ? height : width, uprightHeight = turned ? width : height;
    int thumbWidth = uprightWidth, thumbHeight = uprightHeight;
    const int longSide = std::max(width, height);
    if (longSide > maxPixelSize) {
        const double scale = static_cast<double>(maxPixelSize) / longSide;
        thumbWidth = std::max(1, static_cast<int>(uprightWidth * scale + 0.5));
        thumbHeight = std::max(1, static_cast<int>(uprightHeight * scale + 0.5));
    }
    const int storedThumbWidth = turned ? thumbHeight : thumbWidth, storedThumbHeight = turned ? thumbWidth : thumbHeight;

    // The smallest DCT scale whose image still covers the thumbnail.
    int count = 0;
    tjscalingfactor* factors = tjGetScalingFactors(&count);
    int decodedWidth = width, decodedHeight = height;
    for (int i = 0; i < count; ++i) {
        int w = TJSCALED(width, factors[i]);
        int h = TJSCALED(height, factors[i]);
        if (w >= storedThumbWidth && h >= storedThumbHeight &&
            static_cast<long long>(w) * h < static_cast<long long>(decodedWidth) * decodedHeight) {
            decodedWidth = w;
            decodedHeight = h;
        }
    }
    std::vector<std::uint8_t> decoded(static_cast<std::size_t>(decodedWidth) * decodedHeight * 3);
    if (tjDecompress2(tj.handle, jpeg.data(), jpeg.size(), decoded.data(), decodedWidth, decodedWidth * 3, decodedHeight,
                      TJPF_RGB, 0) != 0 &&
        tjGetErrorCode(tj.handle) == TJERR_FATAL)
        return std::nullopt;

    // Averaged over the stored area each upright thumbnail pixel covers, then turned.
    RGBImage thumb{thumbWidth, thumbHeight, std::vector<std::uint8_t>(static_cast<std::size_t>(thumbWidth) * thumbHeight * 3)};
    for (int ty = 0; ty < thumbHeight; ++ty) {
        for (int tx = 0; tx < thumbWidth; ++tx) {
            auto [sx, sy] = storedPixel(orientation, tx, ty, storedThumbWidth, storedThumbHeight);
            const int x0 = sx * decodedWidth / storedThumbWidth;
            const int x1 = std::max(x0 + 1, (sx + 1) * decodedWidth / storedThumbWidth);
            const int y0 = sy * decodedHeight / storedThumbHeight;
            const int y1 = std::max(y0 + 1, (sy + 1) * decodedHeight / storedThumbHeight);
            std::uint64_t sum[3] = {0, 0, 0};
            for (int y = y0; y < y1; ++y) {
                const std::uint8_t* row = decoded.data() + static_cast<std::size_t>(y) * decodedWidth * 3;
                for (int x = x0; x < x1; ++x)
                    for (int c = 0; c < 3; ++c) sum[c] += row[x * 3 + c];
            }
            const std::uint64_t n = static_cast<std::uint64_t>(y1 - y0) * static_cast<std::uint64_t>(x1 - x0);
            std::uint8_t* out = thumb.pixels.data() + (static_cast<std::size_t>(ty) * thumbWidth + tx) * 3;
            for (int c = 0; c < 3; ++c) out[c] = static_cast<std::uint8_t>((sum[c] + n / 2) / n);
        }
    }
    return thumb;
}

}  // namespace platform
