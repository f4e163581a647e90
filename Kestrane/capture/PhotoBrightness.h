#pragma once
// The brightness test of photos and the rules built on it: which photos of a burst count, which are kept,
// and which the try-it demo shows. Pure functions, safe on any thread.
#include <cstddef>
#include <limits>
#include <optional>
#include <vector>

#include "platform/foundation/Data.h"

namespace vestagon {

/// Below this a readable photo turns the burst's flash on.
inline constexpr double flashThreshold = 0.3;
/// A photo is usable when it is unreadable or at least this bright.
inline constexpr double usableThreshold = 0.12;
/// The try-it demo shows photos at least this bright (an unreadable one counts as 1.0).
inline constexpr double showableThreshold = 0.055;

/// The mean grey level (0 black, 1 white): as the program's JPEG encoder stored it from the frame, else that
/// of the photo's thumbnail of at most 32 pixels a side; none when the data is not an image.
std::optional<double> photoBrightness(const platform::Data& photo);

/// How many photos are usable.
std::size_t usableCount(const std::vector<platform::Data>& photos);

/// The first max(1, count) usable photos; when none is usable, the brightest one alone (the earliest among
/// equals); nothing for no photos.
std::vector<platform::Data> pickPhotos(const std::vector<platform::Data>& photos, int count);

/// No flash in a burst.
inline constexpr std::size_t noFlash = std::numeric_limits<std::size_t>::max();

/// The burst's result: photos taken under the flash (from index flashStart on) when one of them is usable,
/// otherwise a pick of all photos.
std::vector<platform::Data> pickBurstPhotos(const std::vector<platform::Data>& photos, int count,
                                            std::size_t flashStart);

/// The photos fit to show in the try-it demo: all at least 0.055 bright, else the brightest one alone.
std::vector<platform::Data> usablePhotos(const std::vector<platform::Data>& photos);

}  // namespace vestagon
