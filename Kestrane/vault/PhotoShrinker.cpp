#include "Kestrane/vault/PhotoShrinker.h"

#include <cmath>

#include "platform/media/JpegImage.h"

namespace vestagon::PhotoShrinker {

namespace {

struct Step {
    int maxPixels;
    double quality;
};
constexpr Step steps[] = {{2048, 0.8}, {1600, 0.7}, {1280, 0.6}, {1024, 0.5}};

}  // namespace

Encoder jpegEncoder() {
    return [](const platform::RGBImage& image, double quality) -> std::optional<platform::Data> {
        int q = static_cast<int>(std::lround(quality * 100));
        return platform::encodeJpegFromRGB(image.pixels.data(), image.width, image.height, image.width * 3, q);
    };
}

std::optional<platform::Data> shrinkJPEG(std::span<const std::uint8_t> jpeg, const Encoder& encode) {
    for (const Step& step : steps) {
        auto image = platform::jpegOrientedThumbnail(jpeg, step.maxPixels);
        if (!image) return std::nullopt;
        auto bytes = encode(*image, step.quality);
        if (!bytes) return std::nullopt;
        if (bytes->size() <= maxPhotoBytes) return bytes;
    }
    return std::nullopt;
}

}  // namespace vestagon::PhotoShrinker
