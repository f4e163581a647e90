#include "Kestrane/alerts/ShrinkJPEG.h"

#include "platform/media/PhotoScaling.h"

namespace vestagon {

std::array<ShrinkStep, 4> shrinkLadder(int largestSide) {
    return {ShrinkStep{largestSide, 75}, ShrinkStep{largestSide, 55}, ShrinkStep{largestSide * 3 / 4, 50},
            ShrinkStep{largestSide / 2, 50}};
}

std::optional<platform::Data> shrinkJPEG(const platform::Data& photo, int largestSide, std::size_t maxBytes) {
    auto size = platform::uprightJpegSize(photo);
    if (!size || largestSide <= 0) return std::nullopt;
    std::optional<platform::RGBImage> image;  // the thumbnail of the last side, reused by the next step
    int imageSide = -1;
    for (const ShrinkStep& step : shrinkLadder(largestSide)) {
        if (step.longestSide <= 0) return std::nullopt;
        if (step.longestSide != imageSide) {
            const platform::PixelSize fitted = platform::fittingWithin(*size, step.longestSide);
            image = platform::decodeUprightJpeg(photo, fitted.width, fitted.height);
            imageSide = step.longestSide;
            if (!image) return std::nullopt;
        }
        auto jpeg = platform::encodeJpeg(*image, step.quality);
        if (!jpeg) return std::nullopt;
        if (jpeg->size() <= maxBytes) return jpeg;
    }
    return std::nullopt;
}

}  // namespace vestagon
