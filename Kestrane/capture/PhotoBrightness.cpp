#include "Kestrane/capture/PhotoBrightness.h"

#include <algorithm>

#include "platform/media/JpegImage.h"

namespace vestagon {

namespace {

bool isUsable(const platform::Data& photo) {
    auto brightness = photoBrightness(photo);
    return !brightness || *brightness >= usableThreshold;
}

/// The index of the highest rating, the earliest among equals.
std::size_t brightestIndex(const std::vector<double>& ratings) {
    std::size_t best = 0;
    for (std::size_t i = 1; i < ratings.size(); ++i)
        if (ratings[i] > ratings[best]) best = i;
    return best;
}

}  // namespace

std::optional<double> photoBrightness(const platform::Data& photo) {
    // The program's own photos say it; a camera's own frame is read from its blocks' DC coefficients; only
    // a JPEG that walk does not read (progressive, damaged) is decoded to a thumbnail.
    if (auto stored = platform::jpegStoredMeanGrey(photo)) return stored;
    if (auto walked = platform::jpegDCMeanGrey(photo)) return walked;
    auto thumb = platform::jpegGreyThumbnail(photo, 32);
    if (!thumb || thumb->pixels.empty()) return std::nullopt;
    std::uint64_t sum = 0;
    for (auto p : thumb->pixels) sum += p;
    return static_cast<double>(sum) / (static_cast<double>(thumb->pixels.size()) * 255.0);
}

std::size_t usableCount(const std::vector<platform::Data>& photos) {
    return static_cast<std::size_t>(std::count_if(photos.begin(), photos.end(), isUsable));
}

std::vector<platform::Data> pickPhotos(const std::vector<platform::Data>& photos, int count) {
    if (photos.empty()) return {};
    const std::size_t wanted = static_cast<std::size_t>(std::max(1, count));
    std::vector<platform::Data> usable;
    std::vector<double> ratings;
    for (const auto& photo : photos) {
        auto brightness = photoBrightness(photo);
        if (!brightness || *brightness >= usableThreshold) {
            if (usable.size() < wanted) usable.push_back(photo);
        } else {
            ratings.push_back(*brightness);
        }
    }
    if (!usable.empty()) return usable;
    // Every photo is readable and too dark here, so ratings line up with photos.
    return {photos[brightestIndex(ratings)]};
}

std::vector<platform::Data> pickBurstPhotos(const std::vector<platform::Data>& photos, int count,
                                            std::size_t flashStart) {
    if (flashStart < photos.size()) {
        std::vector<platform::Data> underFlash(photos.begin() + static_cast<std::ptrdiff_t>(flashStart), photos.end());
        if (usableCount(underFlash) > 0) return pickPhotos(underFlash, count);
    }
    return pickPhotos(photos, count);
}

std::vector<platform::Data> usablePhotos(const std::vector<platform::Data>& photos) {
    if (photos.empty()) return {};
    std::vector<double> ratings;
    std::vector<platform::Data> shown;
    for (const auto& photo : photos) {
        ratings.push_back(photoBrightness(photo).value_or(1.0));
        if (ratings.back() >= showableThreshold) shown.push_back(photo);
    }
    if (!shown.empty()) return shown;
    return {photos[brightestIndex(ratings)]};
}

}  // namespace vestagon
